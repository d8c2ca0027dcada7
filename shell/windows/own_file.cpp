#include "shell/windows/own_file.h"

#include <windows.h>

#include <cstdio>

namespace {

std::wstring module_file_name() {
  wchar_t buf[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  return std::wstring(buf, n);
}

}  // namespace

std::wstring win_program_folder() {
  const std::wstring path = module_file_name();
  const size_t at = path.rfind(L'\\');
  return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}

std::vector<u8> win_read_own_executable() {
  std::vector<u8> bytes;
  const std::wstring path = module_file_name();
  if (path.empty()) return bytes;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return bytes;
  u8 buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  if (std::ferror(f)) bytes.clear();
  std::fclose(f);
  return bytes;
}
