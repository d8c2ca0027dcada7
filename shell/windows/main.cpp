// vyn.exe: the Commodore 64 emulator on Win32.
// The core's headers come before the system's: these define macros with
// the names of some of the core's constants.
#include "core/machine/machine.h"
#include "frontend/frontend.h"
#include "frontend/input.h"
#include "frontend/shell.h"

#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <string>
#include "shell/windows/own_file.h"
#include "shell/windows/pacing.h"
#include "shell/windows/settings.h"
#include "shell/windows/text.h"
#include "shell/windows/win_shell.h"

namespace {

constexpr int TURBO_FRAMES_PER_PASS = 8;

std::string first_argument() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::string file;
  if (argv && argc >= 2) file = win_utf8(argv[1]);
  if (argv) LocalFree(argv);
  return file;
}

// Frames of one pass; false when none was due (the pass then ends without
// drawing).
bool run_frames(WinShell* sh) {
  if (frontend_turbo_wanted()) {
    for (int i = 0; i < TURBO_FRAMES_PER_PASS; i++) frontend_run_frame(false);
    return true;
  }
  if (sh->audio.device) {
    int n = 0;
    while (wave_pending(&sh->audio) <= WAVE_PENDING_LIMIT) {
      frontend_run_frame(true);
      n++;
    }
    if (n == 0) Sleep(1);
    return n > 0;
  }
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  if (!clock_frame_due(now.QuadPart, &sh->deadline, sh->frame_period)) {
    Sleep(1);
    return false;
  }
  frontend_run_frame(false);
  return true;
}

void draw_now(WinShell* sh) {
  HDC dc = GetDC(sh->window);
  if (!dc) return;
  win_draw(dc);
  ReleaseDC(sh->window, dc);
}

}  // namespace

void win_idle_pass() {
  WinShell* sh = win_shell();
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  frontend_update_cursor();
  frontend_expire_status();
  if (fe->paused || !m->roms_loaded) {
    Sleep(10);
    if (m->roms_loaded) return;
    draw_now(sh);
    return;
  }
  if (fe->frame_period == 0) {
    frontend_frame_period((u64)sh->counter_rate.QuadPart);
    sh->frame_period = (double)sh->counter_rate.QuadPart / machine_frame_rate(m);
  }
  frontend_port_value(shell_poll_gamepads());
  if (!run_frames(sh)) return;
  frontend_after_frames();
  draw_now(sh);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  WinShell* sh = win_shell();
  sh->instance = instance;
  // The folder browser's new style needs OLE on this thread.
  OleInitialize(nullptr);
  sh->program_folder = win_program_folder();

  static WinSettings settings_file{sh->program_folder, L""};
  static SettingsStore settings = win_settings_store(&settings_file);
  FrontEndPaths paths;
  paths.program_folder = win_utf8(sh->program_folder);
  // A single-game copy finds its chunk list at the end of its own file.
  paths.own_executable = win_utf8(win_module_file_name());
  if (!frontend_startup_begin(&settings, paths)) return 1;

  win_create_window(show);
  if (!sh->window) return 1;
  frontend_startup_window_shown();

  timeBeginPeriod(1);
  wave_open(&sh->audio);
  joysticks_load_xinput(&sh->joysticks);
  joysticks_enumerate(&sh->joysticks);

  frontend_startup_finish(first_argument());

  QueryPerformanceFrequency(&sh->counter_rate);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  sh->deadline = now.QuadPart;
  MSG msg;
  for (;;) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      continue;
    }
    win_idle_pass();
  }
  wave_close(&sh->audio);
  timeEndPeriod(1);
  return 0;
}
