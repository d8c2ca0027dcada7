// The operations the front end asks of the platform, on Win32.
// The core's headers come before the system's (see main.cpp).
#include "core/machine/machine.h"
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/settings.h"
#include "frontend/shell.h"

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>
#include <string>
#include "shell/windows/dialogs.h"
#include "shell/windows/keys.h"
#include "shell/windows/text.h"
#include "shell/windows/win_shell.h"

namespace {

// The window handle starts out null, so the functions below test it or pass it on as "no owner"
// until win_create_window has run.
WinShell g_shell;

constexpr int PATH_CHARS = 260;

HWND owner() { return g_shell.window; }

UINT icon_of(int kind) {
  return kind == SHELL_ERROR ? MB_ICONERROR : kind == SHELL_WARNING ? MB_ICONWARNING : MB_ICONINFORMATION;
}

int dialog_message(int kind) {
  switch (kind) {
    case DIALOG_ANY: return 80;
    case DIALOG_DISKS: return 81;
    case DIALOG_TAPES: return 82;
    case DIALOG_CARTRIDGES: return 83;
    case DIALOG_SNAPSHOTS: return 84;
    default: return 85;
  }
}

// Window procedure of the prompt that shell_capture_key opens. It answers through capture_result,
// where any value but -1 ends that function's loop: 0 for a cancel, otherwise the key's code.
LRESULT CALLBACK key_procedure(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  WinShell* sh = &g_shell;
  switch (msg) {
    case WM_CLOSE:
      sh->capture_result = 0;
      DestroyWindow(w);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Alt and F10 are keys like any other here; only Esc cancels.
      sh->capture_result = wp == VK_ESCAPE ? 0 : win_key_code(lp);
      DestroyWindow(w);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT r;
      GetClientRect(w, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
      InflateRect(&r, -16, -16);
      HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      DrawTextW(dc, sh->capture_prompt.c_str(), (int)sh->capture_prompt.size(), &r,
                DT_WORDBREAK | DT_CENTER);
      SelectObject(dc, old);
      EndPaint(w, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(w, msg, wp, lp);
  }
}

}  // namespace

WinShell* win_shell() { return &g_shell; }

void shell_message(int kind, const std::string& text) {
  MessageBoxW(owner(), win_wide(text).c_str(), L"VYN", MB_OK | icon_of(kind));
}

int shell_ask(const std::string& text, int buttons) {
  const std::wstring t = win_wide(text);
  if (buttons == SHELL_YES_NO)
    return MessageBoxW(owner(), t.c_str(), L"VYN", MB_YESNO | MB_ICONINFORMATION) == IDYES ? SHELL_YES
                                                                                           : SHELL_NO;
  // Esc, the close box and a failed call all end up as SHELL_CANCEL.
  const int r = MessageBoxW(owner(), t.c_str(), L"VYN", MB_YESNOCANCEL | MB_ICONQUESTION);
  return r == IDYES ? SHELL_YES : r == IDNO ? SHELL_NO : SHELL_CANCEL;
}

void shell_message_titled(const std::string& title, const std::string& text) {
  MessageBoxW(owner(), win_wide(text).c_str(), win_wide(title).c_str(), MB_OK | MB_ICONINFORMATION);
}

std::optional<std::string> shell_choose_file(int kind, bool save, const std::string&,
                                             const std::string& initial_name,
                                             const std::string& default_extension) {
  const std::wstring filter =
      win_dialog_filter(message_text(dialog_message(kind)), win_dialog_patterns(kind), message_text(86));
  wchar_t file[PATH_CHARS] = {};
  const std::wstring initial = win_wide(initial_name);
  // A name of 260 characters or more would not fit with its terminating zero, so it is dropped and
  // the box opens without a name.
  if (initial.size() < PATH_CHARS) std::wcscpy(file, initial.c_str());
  const std::wstring extension = win_wide(default_extension);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = PATH_CHARS;
  // With a null pointer the dialog adds no extension to a name typed without one.
  ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  ofn.Flags = save ? OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  const BOOL ok = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  // Cancelling and a failed dialog look the same to the caller.
  if (!ok) return std::nullopt;
  return win_utf8(file);
}

std::optional<std::string> shell_choose_folder(const std::string& title) {
  const std::wstring text = win_wide(title);
  BROWSEINFOW bi{};
  bi.hwndOwner = owner();
  bi.lpszTitle = text.c_str();
  bi.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST item = SHBrowseForFolderW(&bi);
  if (!item) return std::nullopt;
  wchar_t path[MAX_PATH] = {};
  const bool ok = SHGetPathFromIDListW(item, path) != FALSE;
  // The item list was allocated by the Windows shell and is the caller's to free; doing it here
  // covers both returns below.
  CoTaskMemFree(item);
  if (!ok) return std::nullopt;
  return win_utf8(path);
}

void shell_set_title(const std::string& text) {
  if (g_shell.window) SetWindowTextW(g_shell.window, win_wide(text).c_str());
}

// Only marks the client area as dirty; the drawing happens when WM_PAINT reaches main_procedure.
void shell_redraw() {
  if (g_shell.window) InvalidateRect(g_shell.window, nullptr, FALSE);
}

// Switches the one main window between a framed window and a borderless one over the whole
// monitor. Without a window only the flag and the saved setting change.
void shell_set_fullscreen(bool on) {
  FrontEnd* fe = frontend();
  if (fe->fullscreen == on) return;
  fe->fullscreen = on;
  frontend_save_fullscreen(on);
  HWND w = g_shell.window;
  if (!w) return;
  if (on) {
    // The length must be set or the call fails. The placement has to be read before the style and
    // size change, since it is what the way back restores.
    g_shell.placement.length = sizeof g_shell.placement;
    GetWindowPlacement(w, &g_shell.placement);
    HMONITOR monitor = MonitorFromWindow(w, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(monitor, &mi);
    // Taking the menu off does not destroy it; menu_bar keeps the handle for the return to a
    // window.
    SetMenu(w, nullptr);
    SetWindowLongPtrW(w, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    const RECT& r = mi.rcMonitor;
    SetWindowPos(w, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  } else {
    SetWindowLongPtrW(w, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    if (g_shell.menu_bar) SetMenu(w, g_shell.menu_bar);
    SetWindowPlacement(w, &g_shell.placement);
    // Moves and resizes nothing: SWP_FRAMECHANGED makes Windows work out the frame again after the
    // style change.
    SetWindowPos(w, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  }
}

// Full screen is left first, because the size worked out here includes a frame and a menu bar. The
// window's position stays as it is.
void shell_set_window_scale(int n) {
  FrontEnd* fe = frontend();
  if (fe->fullscreen) shell_set_fullscreen(false);
  fe->window_scale = n;
  if (!g_shell.window) return;
  const SIZE s = win_window_size(n);
  SetWindowPos(g_shell.window, nullptr, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

void shell_open_web_page(const std::string& address) {
  ShellExecuteW(owner(), L"open", win_wide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

int shell_system_language() { return language_from_windows_langid(GetUserDefaultUILanguage()); }

// Opens a small prompt, disables the main window and runs a message loop of its own until
// key_procedure stores an answer. The loop makes no idle pass, so no frames run meanwhile. Returns
// the key's code, or 0 when cancelled, when the program is quitting or when the prompt cannot be
// created.
int shell_capture_key(const std::string& label) {
  WinShell* sh = &g_shell;
  // Registered on the first capture only; a failed registration is tried again on the next one.
  if (!sh->key_class_registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = key_procedure;
    wc.hInstance = sh->instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = KEY_CLASS;
    sh->key_class_registered = RegisterClassW(&wc) != 0;
  }
  std::wstring prompt = win_wide(message_with_text(47, label));
  if (prompt.size() > 256) prompt.resize(256);
  sh->capture_prompt = prompt;
  constexpr int W = 420, H = 150;
  RECT m{0, 0, 0, 0};
  if (sh->window) GetWindowRect(sh->window, &m);
  // Centred on the main window: for one reaching from 100 to 900 across, x is 500 - 210 = 290.
  const int x = (m.left + m.right) / 2 - W / 2, y = (m.top + m.bottom) / 2 - H / 2;
  HWND w = CreateWindowExW(WS_EX_TOPMOST | WS_EX_DLGMODALFRAME, KEY_CLASS, L"VYN",
                           WS_POPUPWINDOW | WS_VISIBLE | WS_DLGFRAME, x, y, W, H, sh->window,
                           nullptr, sh->instance, nullptr);
  if (!w) return 0;
  // Still holds the previous answer here, which would end the loop at once.
  sh->capture_result = -1;
  if (sh->window) EnableWindow(sh->window, FALSE);
  SetFocus(w);
  MSG msg;
  while (sh->capture_result == -1) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage((int)msg.wParam);  // the main loop ends too
      break;
    }
    // Untranslated: the key itself is wanted, not its character.
    DispatchMessageW(&msg);
  }
  // The prompt is still open only when the loop ended without an answer.
  if (IsWindow(w)) DestroyWindow(w);
  // The prompt closed while its owner was disabled, so Windows may have activated another program;
  // the main window is brought back to the front.
  if (sh->window) {
    EnableWindow(sh->window, TRUE);
    SetForegroundWindow(sh->window);
  }
  // A -1 left by a loop that broke off becomes 0 as well.
  return sh->capture_result > 0 ? sh->capture_result : 0;
}

// GetKeyNameText wants the scan code in bits 16 to 23 and the extended flag in bit 24, so a code
// has nine bits: 285 (256 + 29) asks for the extended key with scan code 29. Codes out of range or
// without a name get a made-up one.
std::string shell_key_name(int code) {
  wchar_t name[64] = {};
  if (code > 0 && code < 512 && GetKeyNameTextW((LONG)code << 16, name, 64) > 0) return win_utf8(name);
  return win_unnamed_key(code);
}

u64 shell_now_ms() { return GetTickCount64(); }

bool shell_audio_open() { return g_shell.audio.device != nullptr; }

void shell_audio_write(const i16* samples, int count) { wave_write(&g_shell.audio, samples, count); }

u8 shell_poll_gamepads() { return (u8)joysticks_bits(&g_shell.joysticks); }

// ShowCursor keeps a counter, not a flag: two hides in a row need two shows before the cursor is
// back.
void shell_set_cursor_hidden(bool hidden) { ShowCursor(hidden ? FALSE : TRUE); }

bool shell_window_active() { return g_shell.window && GetForegroundWindow() == g_shell.window; }

// Destroying the window makes main_procedure post the quit message. This skips the question about
// disk changes that WM_CLOSE asks.
void shell_quit() {
  if (g_shell.window) DestroyWindow(g_shell.window);
}
