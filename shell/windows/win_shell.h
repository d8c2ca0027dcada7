#pragma once
// State of the Win32 program shared by its source files. One thread: the
// message loop runs the window, the emulation and the drawing.
#include <windows.h>

#include <string>
#include <vector>

#include "shell/windows/audio.h"
#include "shell/windows/joystick.h"

constexpr UINT WM_VYN_REDEFINE_KEY = WM_APP;
constexpr UINT_PTR JOYSTICK_RESCAN_TIMER = 1;
constexpr const wchar_t* MAIN_CLASS = L"VYNWindow";
constexpr const wchar_t* KEY_CLASS = L"VYNKey";

struct WinShell {
  HINSTANCE instance;
  HWND window;
  HMENU menu_bar;  // none in single-game mode
  HMENU popup;     // while one is tracked
  std::vector<int> bar_items, popup_items;  // commands in each menu
  BITMAPINFO picture;  // the Framebuffer as a 32-bit top-down bitmap
  std::wstring program_folder;

  WaveOut audio;
  Joysticks joysticks;

  // Pacing without sound.
  LARGE_INTEGER counter_rate;
  i64 deadline;
  double frame_period;  // counter ticks per frame; 0: computed again

  // Key capture.
  int capture_result;  // -1 while waiting
  std::wstring capture_prompt;
  bool key_class_registered;

  WINDOWPLACEMENT placement;  // kept while in full screen
};

WinShell* win_shell();

// window.cpp
bool win_register_main_class();
void win_create_window(int show);
void win_draw(HDC dc);
// The window size whose client area is n x 384 by n x 272 pixels.
SIZE win_window_size(int n);

// menus.cpp
HMENU win_build_menu_bar();
HMENU win_build_popup();
void win_show_popup(int x, int y);

// main.cpp: the idle pass of the message loop.
void win_idle_pass();
