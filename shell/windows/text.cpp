/*
 * Converts between UTF-8 and UTF-16 with two calls each way, one to measure and one to fill a
 * string of that size; empty input or a failed measurement gives an empty string.
 */
#include "shell/windows/text.h"

#include <windows.h>

std::wstring win_wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out((size_t)n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), out.data(), n);
  return out;
}

std::string win_utf8(const wchar_t* wide) {
  if (wide == nullptr || wide[0] == 0) return std::string();
  // The length -1 makes the count include the terminating zero.
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string out((size_t)n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
  out.resize((size_t)n - 1);  // without the terminating zero
  return out;
}
