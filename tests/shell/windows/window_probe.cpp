// window_probe CLASS: prints the title of the top-level window of that
// window class (UTF-8) and ends with 0, or ends with 1 when there is none.
// Run under Wine beside the program, it shows what X cannot: the window's
// class.
#include <windows.h>

#include <cstdio>

#include "shell/windows/text.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  HWND w = FindWindowW(argv[1], nullptr);
  if (!w) return 1;
  wchar_t title[512] = {};
  GetWindowTextW(w, title, 512);
  std::printf("%s\n", win_utf8(title).c_str());
  return 0;
}
