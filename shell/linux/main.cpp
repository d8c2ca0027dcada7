// vyn: the Commodore 64 emulator on GTK 3.
#include <cstdlib>
#include <string>

#include "frontend/frontend.h"
#include "shell/linux/linux_shell.h"
#include "shell/common/glib_settings.h"

namespace {

constexpr guint TICK_INTERVAL_MS = 2;
constexpr gint TICK_PRIORITY = 300;

const char* env_or_null(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] ? v : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  g_set_prgname("vyn");
  g_set_application_name("VYN");
  gtk_init(&argc, &argv);
  LinuxShell* sh = linux_shell();
  sh->program_folder = linux_program_folder();
  joysticks_init(&sh->joysticks, env_or_null("VYN_JOYSTICK_PREFIX"));

  static SettingsStore settings =
      glib_settings_store(glib_settings_open(glib_settings_default_path()));
  FrontEndPaths paths;
  paths.program_folder = sh->program_folder;
  paths.config_folder = g_get_user_config_dir();
  paths.data_folder = g_get_user_data_dir();
  if (!frontend_startup_begin(&settings, paths)) return 1;

  linux_create_window();
  frontend_startup_window_shown();

  const char* library = env_or_null("VYN_PULSE_LIBRARY");
  audio_open(linux_audio(), library ? library : "libpulse-simple.so.0");

  frontend_startup_finish(argc > 1 ? argv[1] : "");

  g_timeout_add_full(TICK_PRIORITY, TICK_INTERVAL_MS, linux_tick, nullptr, nullptr);
  gtk_main();

  audio_close(linux_audio());
  joysticks_close(&sh->joysticks);
  return 0;
}
