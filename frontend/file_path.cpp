// Paths reach the front end in UTF-8 from every shell. The C library and
// std::filesystem take a narrow name on Windows in the ANSI code page, so a
// name outside it (a "Größe.d64" on a Japanese system, any CJK name on a
// Western one) would not be found: there the name goes over as UTF-16.
#include <cstring>
#include <string>

#include "frontend/frontend.h"

std::filesystem::path frontend_fs_path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string frontend_utf8_path(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

std::FILE* frontend_fopen(const std::string& utf8, const char* mode) {
#ifdef _WIN32
  const std::wstring wide_mode(mode, mode + std::strlen(mode));
  return _wfopen(frontend_fs_path(utf8).c_str(), wide_mode.c_str());
#else
  return std::fopen(utf8.c_str(), mode);
#endif
}
