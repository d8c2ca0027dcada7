// The program's single shell state and the key shortcuts it carries out.
#include <unistd.h>

#include <string>

#include "core/machine/machine.h"
#include "frontend/commands.h"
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

// A key shortcut's command.
void linux_run_command(int command) { frontend_command(command); }

