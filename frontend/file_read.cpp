#include <algorithm>
#include <filesystem>
#include <fstream>

#include "frontend/frontend.h"

std::optional<std::vector<u8>> frontend_read_file(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Opening a FIFO or a device to read it "whole" would block or never end:
  // only regular files are read, and that is settled before opening.
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::is_regular_file(st)) return std::nullopt;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size == 0 || size > FILE_MAX_BYTES) return std::nullopt;

  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  // The file may have changed since it was measured: keep reading while it
  // fills the buffer, up to one byte beyond the limit, and judge by what was
  // really read.
  std::vector<u8> data(size_t(size) + 1);
  size_t got = 0;
  for (;;) {
    f.read(reinterpret_cast<char*>(data.data() + got), std::streamsize(data.size() - got));
    got += size_t(f.gcount());
    if (f.bad() || got < data.size() || got > FILE_MAX_BYTES) break;
    data.resize(std::min<size_t>(data.size() + 65536, FILE_MAX_BYTES + 1));
  }
  if (f.bad() || got == 0 || got > FILE_MAX_BYTES) return std::nullopt;
  data.resize(got);
  return data;
}
