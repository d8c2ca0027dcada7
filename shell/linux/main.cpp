// vyn: the Commodore 64 emulator on GTK 3.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/machine/machine.h"
#include "frontend/frontend.h"
#include "shell/common/glib_settings.h"
#include "shell/linux/command_line.h"
#include "shell/linux/linux_shell.h"

namespace {

constexpr guint TICK_INTERVAL_MS = 2;
// GLib runs larger numbers later, so at 300 the tick gives way to events, redraws and default idle
// callbacks.
constexpr gint TICK_PRIORITY = 300;

// A variable set to an empty string counts as unset, so the built-in default applies.
const char* env_or_null(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] ? v : nullptr;
}

// Skips the program name. With argc 0 both ends of the range are equal and the list is empty.
std::vector<std::string> words(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version are answered before GTK, which would need a display.
  switch (vyn_early_action(words(argc, argv))) {
  case VynCommandLine::HELP:
    std::fputs(vyn_usage(), stdout);
    return 0;
  case VynCommandLine::VERSION:
    std::puts("vyn (VYN) " VYN_VERSION);
    return 0;
  default:
    break;
  }
  g_set_prgname("vyn");
  g_set_application_name("VYN");
  // GTK takes out its own options (without opening the display yet); what is
  // left is ours.
  gtk_parse_args(&argc, &argv);
  const VynCommandLine command_line = vyn_parse_command_line(words(argc, argv));
  if (command_line.action == VynCommandLine::USAGE_ERROR) {
    std::fprintf(stderr, "vyn: %s\nTry 'vyn --help'.\n", command_line.error.c_str());
    return 2;
  }
  if (!command_line.extra.empty())
    std::fprintf(stderr, "vyn: only one FILE is opened: %s; the %zu after it %s left alone\n",
                 command_line.file.c_str(), command_line.extra.size(),
                 command_line.extra.size() == 1 ? "is" : "are");
  gtk_init(&argc, &argv);
  LinuxShell* sh = linux_shell();
  sh->program_folder = linux_program_folder();
  joysticks_init(&sh->joysticks, env_or_null("VYN_JOYSTICK_PREFIX"));

  static SettingsStore settings =
      glib_settings_store(glib_settings_open(glib_settings_default_path()));
  FrontEndPaths paths;
  paths.program_folder = sh->program_folder;
  // A single-game copy finds its game at the end of its own file.
  paths.own_executable = "/proc/self/exe";
  paths.config_folder = g_get_user_config_dir();
  paths.data_folder = g_get_user_data_dir();
  if (!frontend_startup_begin(&settings, paths)) return 1;

  linux_create_window();
  frontend_startup_window_shown();

  const char* library = env_or_null("VYN_PULSE_LIBRARY");
  audio_open(linux_audio(), library ? library : "libpulse-simple.so.0");

  frontend_startup_finish(command_line.file);
  // Declined or failed: say on standard error where the ROMs were looked for.
  if (!frontend_machine()->roms_loaded || frontend()->builtin_roms)
    for (const std::string& problem : frontend_rom_search_problems())
      std::fprintf(stderr, "vyn: no ROMs in %s\n", problem.c_str());
  if (frontend()->builtin_roms) std::fputs("vyn: running on VYN's built-in free ROMs\n", stderr);

  g_timeout_add_full(TICK_PRIORITY, TICK_INTERVAL_MS, linux_tick, nullptr, nullptr);
  gtk_main();

  audio_close(linux_audio());
  joysticks_close(&sh->joysticks);
  return 0;
}
