// Writing a file whole: saved disks and tapes.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/frontend.h"

std::string frontend_write_file(const std::string& path, const u8* data, std::size_t length) {
  std::FILE* f = frontend_fopen(path, "wb");
  if (f == nullptr) return std::strerror(errno);
  std::string problem;
  if (std::fwrite(data, 1, length, f) != length) problem = std::strerror(errno);
  // Buffered bytes may reach the file only at the close, so its result counts too; an earlier
  // write error keeps its own text.
  if (std::fclose(f) != 0 && problem.empty()) problem = std::strerror(errno);
  return problem;
}
