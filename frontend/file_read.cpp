#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/files/snapshot.h"
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/shell.h"

namespace {

std::optional<std::vector<u8>> refuse(std::string* problem, const std::string& path,
                                      const std::string& reason) {
  if (problem != nullptr) *problem = path + ": " + reason;
  return std::nullopt;
}

std::string too_large(std::uintmax_t limit, std::uintmax_t size) {
  return "larger than the limit of " + std::to_string(limit) + " bytes (" + std::to_string(size) +
         " bytes)";
}

// A snapshot holds the whole record (with a 16 MB REU, more than any other
// file): a file that starts like one may be as large as the largest one this
// build writes.
bool starts_as_snapshot(const std::string& path) {
  std::FILE* f = frontend_fopen(path, "rb");
  if (f == nullptr) return false;
  u8 head[SNAPSHOT_HEADER_SIZE];
  const size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return snapshot_is_snapshot(head, got);
}

}  // namespace

std::optional<std::vector<u8>> frontend_read_file(const std::string& path, std::string* problem) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Opening a FIFO or a device to read it "whole" would block or never end:
  // only regular files are read, and that is settled before opening.
  const fs::file_status st = fs::status(frontend_fs_path(path), ec);
  if (st.type() == fs::file_type::not_found) return refuse(problem, path, "not found");
  if (ec) return refuse(problem, path, "unreadable: " + ec.message());
  if (fs::is_directory(st)) return refuse(problem, path, "not a regular file (a folder)");
  if (!fs::is_regular_file(st)) return refuse(problem, path, "not a regular file");
  const std::uintmax_t size = fs::file_size(frontend_fs_path(path), ec);
  if (ec) return refuse(problem, path, "unreadable: " + ec.message());
  if (size == 0) return refuse(problem, path, "empty");
  std::uintmax_t limit = FILE_MAX_BYTES;
  if (size > limit && starts_as_snapshot(path)) limit = snapshot_max_size();
  if (size > limit) return refuse(problem, path, too_large(limit, size));

  std::FILE* f = frontend_fopen(path, "rb");
  if (f == nullptr) return refuse(problem, path, std::string("unreadable: ") + std::strerror(errno));
  // The file may have changed since it was measured: keep reading while it
  // fills the buffer, up to one byte beyond the limit, and judge by what was
  // really read.
  std::vector<u8> data(size_t(size) + 1);
  size_t got = 0;
  int error = 0;
  for (;;) {
    got += std::fread(data.data() + got, 1, data.size() - got, f);
    if (std::ferror(f)) error = errno != 0 ? errno : EIO;
    if (error != 0 || got < data.size() || got > limit) break;
    data.resize(std::min<size_t>(data.size() + 65536, size_t(limit) + 1));
  }
  std::fclose(f);
  if (error != 0) return refuse(problem, path, std::string("unreadable: ") + std::strerror(error));
  if (got == 0) return refuse(problem, path, "empty");
  if (got > limit) return refuse(problem, path, too_large(limit, got));
  data.resize(got);
  return data;
}

void frontend_show_problem(int kind, int message, const std::string& detail) {
  std::string text = message_text(message);
  if (!detail.empty()) text += "\n\n" + detail;
  shell_message(kind, text);
}
