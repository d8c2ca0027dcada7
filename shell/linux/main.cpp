// vyn: the Commodore 64 emulator on GTK 3.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/machine/machine.h"
#include "frontend/frontend.h"
#include "frontend/input.h"
#include "frontend/messages.h"
#include "frontend/shell.h"
#include "shell/linux/linux_shell.h"
#include "shell/linux/settings_keyfile.h"

namespace {

LinuxShell g_shell;
AudioOutput g_audio;

constexpr guint TICK_INTERVAL_MS = 2;
constexpr gint TICK_PRIORITY = 300;

// The folder of the running executable, "" when the link cannot be read.
std::string program_folder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string path(buf, (size_t)n);
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

const char* env_or_null(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] ? v : nullptr;
}

}  // namespace

LinuxShell* linux_shell() { return &g_shell; }
AudioOutput* linux_audio() { return &g_audio; }

// Shortcut commands that the program can carry out before its menus exist.
void linux_run_command(int command) {
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  switch (command) {
  case 100: {
    auto path = shell_choose_file(DIALOG_ANY, false, message_text(1), "", "");
    if (path) frontend_open_path(*path, true);
    break;
  }
  case 104:
    if (fe->single_game && m->roms_loaded) {
      frontend_open_data(fe->game_name, fe->game_payload.data, fe->game_payload.length, true);
    } else {
      machine_reset(m);
      shell_set_title(frontend_base_title());
    }
    break;
  case 133:
    frontend_release_all_input();
    fe->keyboard_joystick = !fe->keyboard_joystick;
    frontend_show_status(3000);
    break;
  case 134: fe->max_speed = !fe->max_speed; break;
  case 137: fe->paused = !fe->paused; break;
  case 145: shell_set_fullscreen(!fe->fullscreen); break;
  default: break;
  }
}

int main(int argc, char** argv) {
  g_set_prgname("vyn");
  g_set_application_name("VYN");
  gtk_init(&argc, &argv);
  LinuxShell* sh = &g_shell;
  sh->program_folder = program_folder();
  joysticks_init(&sh->joysticks, env_or_null("VYN_JOYSTICK_PREFIX"));

  static SettingsStore settings = linux_settings_open();
  FrontEndPaths paths;
  paths.program_folder = sh->program_folder;
  paths.config_folder = g_get_user_config_dir();
  paths.data_folder = g_get_user_data_dir();
  if (!frontend_startup_begin(&settings, paths)) return 1;

  linux_create_window();
  frontend_startup_window_shown();

  const char* library = env_or_null("VYN_PULSE_LIBRARY");
  audio_open(&g_audio, library ? library : "libpulse-simple.so.0");

  frontend_startup_finish(argc > 1 ? argv[1] : "");

  g_timeout_add_full(TICK_PRIORITY, TICK_INTERVAL_MS, linux_tick, nullptr, nullptr);
  gtk_main();

  audio_close(&g_audio);
  joysticks_close(&sh->joysticks);
  return 0;
}
