// The program's single shell state and the key shortcuts it carries out.
#include <unistd.h>

#include <string>

#include "core/machine/machine.h"
#include "frontend/frontend.h"
#include "frontend/input.h"
#include "frontend/messages.h"
#include "frontend/shell.h"
#include "shell/linux/linux_shell.h"

namespace {

LinuxShell g_shell;
AudioOutput g_audio;

}  // namespace

// The folder of the running executable, "" when the link cannot be read.
std::string linux_program_folder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string path(buf, (size_t)n);
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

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
  case 119: frontend_cart_freeze(); break;
  case 120: frontend_cart_detach(); break;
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

