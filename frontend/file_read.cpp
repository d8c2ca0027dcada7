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
  // The file may have changed since it was measured: read at most one byte
  // beyond the limit and judge by what was really read.
  std::vector<u8> data(FILE_MAX_BYTES + 1);
  f.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
  const std::streamsize got = f.gcount();
  if (f.bad() || got <= 0 || u64(got) > FILE_MAX_BYTES) return std::nullopt;
  data.resize(size_t(got));
  data.shrink_to_fit();
  return data;
}
