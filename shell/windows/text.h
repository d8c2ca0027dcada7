#pragma once
// UTF-8 (the front end's text) and UTF-16 (the Win32 wide calls).
#include <string>

std::wstring win_wide(const std::string& utf8);
std::string win_utf8(const wchar_t* wide);
inline std::string win_utf8(const std::wstring& wide) { return win_utf8(wide.c_str()); }
