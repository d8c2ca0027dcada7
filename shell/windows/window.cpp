// The main window: its message handling and the drawing of the picture
// with the status and drive overlays.
// The core's headers come before the system's (see main.cpp).
#include "core/machine/machine.h"
#include "frontend/commands.h"
#include "frontend/frontend.h"
#include "frontend/input.h"
#include "frontend/shell.h"

#include <windows.h>
#include <windowsx.h>
#include <shellapi.h>

#include <string>
#include "shell/windows/keys.h"
#include "shell/windows/text.h"
#include "shell/windows/win_shell.h"

namespace {

constexpr COLORREF BOX_COLOUR = RGB(16, 14, 24);
constexpr COLORREF TEXT_COLOUR = RGB(240, 237, 250);

// The overlay fonts, made again only when the picture's size changes them;
// they live until the program ends.
struct OverlayFont {
  int pixels;
  HFONT font;
};
OverlayFont g_status_font, g_drive_font;

// A change of size deletes the old font, which must not be selected into a device context at that
// moment. The drawing functions below therefore put the previous font back before they return.
HFONT overlay_font(OverlayFont* f, int pixels) {
  if (f->font && f->pixels == pixels) return f->font;
  if (f->font) DeleteObject(f->font);
  f->pixels = pixels;
  // A negative height asks for the height of the characters rather than of the whole cell.
  f->font = CreateFontW(-pixels, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH,
                        L"Segoe UI");
  return f->font;
}

// Empty or negative sizes draw nothing, so win_draw can pass its border sizes unchecked.
void fill(HDC dc, int x, int y, int w, int h, HBRUSH brush) {
  if (w <= 0 || h <= 0) return;
  RECT r{x, y, x + w, y + h};
  FillRect(dc, &r, brush);
}

// The status box in picture coordinates; its geometry for the drive
// indicator above it.
StatusBox draw_status(HDC dc, const PixelRect& pic, const std::wstring& text, HBRUSH box) {
  const int u = frontend_status_unit(pic);
  HGDIOBJ old = SelectObject(dc, overlay_font(&g_status_font, u));
  // DT_CALCRECT draws nothing; it fits the rectangle to the wrapped text, and the box is then
  // built around that size.
  RECT measure{0, 0, frontend_status_wrap_width(pic), 0};
  DrawTextW(dc, text.c_str(), (int)text.size(), &measure,
            DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
  const StatusBox sb =
      frontend_status_box(pic, measure.right - measure.left, measure.bottom - measure.top);
  fill(dc, sb.box.x, sb.box.y, sb.box.w, sb.box.h, box);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, TEXT_COLOUR);
  // Inset by u at the sides and u / 2 above and below: 16 and 8 pixels for a unit of 16. The
  // wrapping flags match those of the measuring call, so the lines break by the same rules.
  RECT inside{sb.box.x + u, sb.box.y + u / 2, sb.box.x + sb.box.w - u, sb.box.y + sb.box.h - u / 2};
  DrawTextW(dc, text.c_str(), (int)text.size(), &inside, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  return sb;
}

// Bits 8 to 15 of status are the number shown and bit 1 picks the bright light: 0x0802 draws "8"
// beside a bright red dot. A null sb means that no status box is on screen.
void draw_drive(HDC dc, const PixelRect& pic, u32 status, const StatusBox* sb, HBRUSH box) {
  const int c = frontend_drive_unit(pic);
  // Whole-number sizes: a unit of 12 gives a padding of 6 and a dot of 8.
  const int pad = c / 2, dot = 2 * c / 3;
  HGDIOBJ old_font = SelectObject(dc, overlay_font(&g_drive_font, c));
  const std::wstring label = std::to_wstring((status >> 8) & 0xFF);
  SIZE ts{};
  GetTextExtentPoint32W(dc, label.c_str(), (int)label.size(), &ts);
  const DriveIndicator d = frontend_drive_indicator(pic, ts.cx, ts.cy, sb);
  fill(dc, d.box.x, d.box.y, d.box.w, d.box.h, box);
  HBRUSH led = CreateSolidBrush((status & 2) ? RGB(255, 64, 48) : RGB(96, 26, 22));
  HGDIOBJ old_brush = SelectObject(dc, led);
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
  const int left = d.box.x + pad;
  // The dot starts above the box's middle by 3 pixels for pictures up to 373 high, and by a share
  // of the height beyond that: 544 / 102 gives 5.
  const int top = d.box.y + d.box.h / 2 - (pic.h > 373 ? pic.h / 102 : 3);
  Ellipse(dc, left, top, left + dot + 1, top + dot + 1);
  SelectObject(dc, old_pen);
  // The brush has to be out of the device context before it can be deleted.
  SelectObject(dc, old_brush);
  DeleteObject(led);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, TEXT_COLOUR);
  RECT r{left + dot + pad, d.box.y, d.box.x + d.box.w, d.box.y + d.box.h};
  DrawTextW(dc, label.c_str(), (int)label.size(), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, old_font);
}

void stretch_picture(HDC dc, int x, int y, int w, int h) {
  WinShell* sh = win_shell();
  // This mode drops or repeats pixels instead of blending them, so enlarged pixels keep hard
  // edges.
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, x, y, w, h, 0, 0, FB_WIDTH, FB_HEIGHT, frontend_machine()->framebuffer,
                &sh->picture, DIB_RGB_COLORS, SRCCOPY);
}

// Gathers what a key message says into one record. The fields altgr_ctrl and shift_held are left
// to key_down and key_up, which each set the one they need.
InputKey key_event(WPARAM wp, LPARAM lp) {
  InputKey k{};
  k.code = win_key_code(lp);
  k.key = win_host_key((unsigned)wp, k.code);
  k.ch = win_shortcut_char((unsigned)wp);
  k.alt = win_key_alt(lp);
  k.ctrl = GetKeyState(VK_CONTROL) < 0;
  k.repeat = win_key_repeat(lp);
  return k;
}

// The Ctrl press Windows puts in front of an AltGr press: the next key
// message is the right Alt (extended) going down at the same time.
bool ctrl_before_altgr(WPARAM wp) {
  if (wp != VK_CONTROL) return false;
  MSG next;
  // Only looks at the queue: the Alt message stays there and is handled in its turn.
  if (!PeekMessageW(&next, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE)) return false;
  return (next.message == WM_KEYDOWN || next.message == WM_SYSKEYDOWN) && next.wParam == VK_MENU &&
         ((next.lParam >> 24) & 1) && next.time == (DWORD)GetMessageTime();
}

bool shift_held() { return GetKeyState(VK_SHIFT) < 0; }

// Shift+F10 is the keyboard's way to the popup menu (on its release), not
// the F10 shortcut.
bool popup_key(WPARAM wp) { return wp == VK_F10 && shift_held(); }

// The position -1 marks a request from the keyboard, for which main_procedure takes the window's
// centre.
void popup_at_centre(HWND w) { SendMessageW(w, WM_CONTEXTMENU, (WPARAM)w, (LPARAM)-1); }

// True when the key was used up, by the popup or by a command; WM_SYSKEYDOWN goes on to the system
// otherwise.
bool key_down(WPARAM wp, LPARAM lp) {
  if (popup_key(wp)) return true;
  InputKey k = key_event(wp, lp);
  k.altgr_ctrl = ctrl_before_altgr(wp);
  const InputAnswer a = frontend_key_down(&k, win_shell()->popup != nullptr);
  if (a.command) frontend_command(a.command);
  return a.command != 0;
}

void key_up(WPARAM wp, LPARAM lp) {
  InputKey k = key_event(wp, lp);
  // After one Shift key is released the other may still be down, so both sides are asked.
  k.shift_held = GetKeyState(VK_LSHIFT) < 0 || GetKeyState(VK_RSHIFT) < 0;
  frontend_key_up(&k);
}

void drop_files(HDROP drop) {
  wchar_t path[MAX_PATH] = {};
  // Index 0: when several files are dropped, only the first is opened.
  const bool got = DragQueryFileW(drop, 0, path, MAX_PATH) > 0;
  if (got) {
    frontend_open_path(win_utf8(path), true);
    frontend_update_menu_states();
  }
  // Frees the memory Windows set aside for the drop, so the path must have been copied out by now.
  DragFinish(drop);
  SetForegroundWindow(win_shell()->window);
}

// A case that returns has dealt with the message; one that breaks passes it on to DefWindowProcW.
// Message boxes, menus and the key prompt run loops of their own that also deliver messages here,
// so this can run in the middle of another operation.
LRESULT CALLBACK main_procedure(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  WinShell* sh = win_shell();
  switch (msg) {
    case WM_DESTROY:
      // Ends the main loop. If shell_capture_key's loop takes the quit message first, it posts it
      // again.
      PostQuitMessage(0);
      return 0;
    case WM_KILLFOCUS:
      frontend_focus_lost();
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      win_draw(dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_CLOSE:
      if (frontend_confirm_disk_change()) DestroyWindow(w);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased: win_draw covers the client area itself, and erasing it
      // first would flicker.
      return 1;
    case WM_CONTEXTMENU: {
      // These macros keep the sign, which matters on monitors left of or above the primary one,
      // where coordinates are negative.
      int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
      if (x == -1 && y == -1) {  // from the keyboard: the window's centre
        RECT r;
        GetWindowRect(w, &r);
        x = (r.left + r.right) / 2;
        y = (r.top + r.bottom) / 2;
      }
      win_show_popup(x, y);
      return 0;
    }
    case WM_KEYDOWN:
      key_down(wp, lp);
      return 0;
    case WM_SYSKEYDOWN:
      // Keys without a command of their own still reach the system (Alt+F4).
      if (key_down(wp, lp)) return 0;
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (popup_key(wp)) {
        popup_at_centre(w);
        return 0;
      }
      key_up(wp, lp);
      // Neither F10 nor Alt alone may take the keyboard to the menu bar.
      if (wp == VK_F10 || wp == VK_MENU) return 0;
      break;
    case WM_CHAR:
      frontend_key_char((u32)wp);
      return 0;
    case WM_SYSCHAR:
      if (win_system_char_consumed((u32)wp, frontend()->single_game)) return 0;
      break;
    case WM_COMMAND: {
      // Commands 147 to 156 become the indices 0 to 9, so 150 posts a 3. Posting rather than
      // calling lets this message finish first.
      const int n = LOWORD(wp);
      // A key is captured once the menu that chose the item has closed.
      if (n >= 147 && n <= 156)
        PostMessageW(w, WM_VYN_REDEFINE_KEY, (WPARAM)(n - 147), 0);
      else
        frontend_command(n);
      return 0;
    }
    case WM_TIMER:
      if (wp != JOYSTICK_RESCAN_TIMER) break;
      // A Windows timer repeats until it is killed; this one is wanted once.
      KillTimer(w, JOYSTICK_RESCAN_TIMER);
      joysticks_enumerate(&sh->joysticks);
      return 0;
    // Sent just before a menu opens, so the items show the current state.
    case WM_INITMENUPOPUP:
      frontend_update_menu_states();
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      frontend_mouse_activity();
      break;
    // Setting a timer that is already running restarts it, so a burst of these messages leads to
    // one rescan, a second after the last of them.
    case WM_DEVICECHANGE:
      // A joystick plugged in is listed once it has settled.
      SetTimer(w, JOYSTICK_RESCAN_TIMER, 1000, nullptr);
      break;
    case WM_DROPFILES:
      drop_files(reinterpret_cast<HDROP>(wp));
      return 0;
    case WM_VYN_REDEFINE_KEY:
      frontend_redefine_key((int)wp);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

DWORD window_style() { return WS_OVERLAPPEDWINDOW; }

}  // namespace

// Paints the whole client area, for WM_PAINT and after the frames of an idle pass alike: first the
// picture, then black around it. The picture goes straight to the window unless a status text or a
// drive indicator has to lie on top.
void win_draw(HDC dc) {
  WinShell* sh = win_shell();
  RECT client;
  GetClientRect(sh->window, &client);
  const int aw = client.right, ah = client.bottom;
  const PixelRect pic = frontend_picture_rect(aw, ah);
  if (pic.w > 0 && pic.h > 0) {
    const FrontEnd* fe = frontend();
    const u32 drive = frontend_drive_status();
    const bool status = !fe->status_text.empty();
    // With the two low bits clear there is no drive indicator to draw.
    if (!status && !(drive & 3)) {
      stretch_picture(dc, pic.x, pic.y, pic.w, pic.h);
    } else {
      // Off screen first, so that the overlays never flicker.
      HDC mem = CreateCompatibleDC(dc);
      HBITMAP bmp = CreateCompatibleBitmap(dc, pic.w, pic.h);
      HGDIOBJ old = SelectObject(mem, bmp);
      stretch_picture(mem, 0, 0, pic.w, pic.h);
      // The bitmap holds the picture alone, so the overlays are placed from 0, 0 and the BitBlt
      // adds the offset in the window.
      const PixelRect local{0, 0, pic.w, pic.h};
      HBRUSH box = CreateSolidBrush(BOX_COLOUR);
      StatusBox sb{};
      if (status) sb = draw_status(mem, local, win_wide(fe->status_text), box);
      if (drive & 3) draw_drive(mem, local, drive, status ? &sb : nullptr, box);
      DeleteObject(box);
      BitBlt(dc, pic.x, pic.y, pic.w, pic.h, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteObject(bmp);
      DeleteDC(mem);
    }
  }
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // The bars above and below span the full width, those at the sides only the picture's height. A
  // 768 x 544 picture at 16, 28 in an 800 x 600 client area leaves 28 rows above and below and 16
  // columns on each side.
  fill(dc, 0, 0, aw, pic.y, black);
  fill(dc, 0, pic.y + pic.h, aw, ah - pic.y - pic.h, black);
  fill(dc, 0, pic.y, pic.x, pic.h, black);
  fill(dc, pic.x + pic.w, pic.y, aw - pic.x - pic.w, pic.h, black);
}

SIZE win_window_size(int n) {
  RECT r{0, 0, n * FB_WIDTH, n * FB_HEIGHT};
  // Adds the frame and, if there is a menu bar, one row for it. The menu bar must therefore exist
  // before the size is asked for, as in win_create_window.
  AdjustWindowRect(&r, window_style(), win_shell()->menu_bar != nullptr);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

bool win_register_main_class() {
  WinShell* sh = win_shell();
  WNDCLASSW wc{};
  wc.style = 0;
  wc.lpfnWndProc = main_procedure;
  wc.hInstance = sh->instance;
  wc.hIcon = LoadIconW(sh->instance, MAKEINTRESOURCEW(1));
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // No background brush, so Windows paints nothing of its own before win_draw.
  wc.hbrBackground = nullptr;
  wc.lpszClassName = MAIN_CLASS;
  return RegisterClassW(&wc) != 0;
}

// Describes the Framebuffer for StretchDIBits, then builds the menu, the size and the window in
// that order, as each needs the one before. On failure sh->window stays null, which wWinMain takes
// as the end of the program.
void win_create_window(int show) {
  WinShell* sh = win_shell();
  FrontEnd* fe = frontend();
  BITMAPINFOHEADER& h = sh->picture.bmiHeader;
  h = BITMAPINFOHEADER{};
  h.biSize = sizeof h;
  h.biWidth = FB_WIDTH;
  h.biHeight = -FB_HEIGHT;  // rows top-down, as the Framebuffer has them
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  win_register_main_class();
  sh->menu_bar = fe->single_game ? nullptr : win_build_menu_bar();
  const SIZE size = win_window_size(fe->window_scale);
  sh->window = CreateWindowExW(0, MAIN_CLASS, win_wide(frontend_base_title()).c_str(),
                               window_style(), CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy,
                               nullptr, sh->menu_bar, sh->instance, nullptr);
  if (!sh->window) return;
  if (!fe->single_game) DragAcceptFiles(sh->window, TRUE);
  shell_update_menu_states();
  ShowWindow(sh->window, show);
  // Sends the first WM_PAINT at once. By now sh->window is set, which win_draw needs to find the
  // client area.
  UpdateWindow(sh->window);
}
