/*
 * Asks Windows for the running module's path and cuts the folder from it, so a failed or cut-off
 * name leaves both results empty.
 */
#include "shell/windows/own_file.h"

#include <windows.h>


std::wstring win_module_file_name() {
  wchar_t buf[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  return std::wstring(buf, n);
}

std::wstring win_program_folder() {
  const std::wstring path = win_module_file_name();
  const size_t at = path.rfind(L'\\');
  return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}
