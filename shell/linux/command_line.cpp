/*
 * Sorts the words of the command line into an action, a FILE and leftovers. vyn_early_action looks
 * for help or version alone and passes over what it does not know, since GTK's options are still
 * among the words. vyn_parse_command_line runs on what GTK leaves, so there an unknown option is
 * an error.
 */
#include "shell/linux/command_line.h"

VynCommandLine::Action vyn_early_action(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") return VynCommandLine::HELP;
    if (a == "--version") return VynCommandLine::VERSION;
  }
  return VynCommandLine::RUN;
}

VynCommandLine vyn_parse_command_line(const std::vector<std::string>& args) {
  VynCommandLine c;
  bool options_ended = false;
  for (const std::string& a : args) {
    if (!options_ended && a == "--") {
      options_ended = true;
      continue;
    }
    // A lone "-" has size 1 and so counts as a FILE name.
    if (!options_ended && a.size() > 1 && a[0] == '-') {
      if (a == "--help" || a == "-h" || a == "--version") {
        // The first of these options wins, but reading goes on, so a later unknown option still
        // gives USAGE_ERROR.
        if (c.action == VynCommandLine::RUN)
          c.action = a == "--version" ? VynCommandLine::VERSION : VynCommandLine::HELP;
        continue;
      }
      c.action = VynCommandLine::USAGE_ERROR;
      c.error = "unknown option " + a;
      return c;
    }
    if (a.empty()) {
      c.action = VynCommandLine::USAGE_ERROR;
      c.error = "the FILE name is empty";
      return c;
    }
    if (c.file.empty())
      c.file = a;
    else
      c.extra.push_back(a);
  }
  return c;
}

const char* vyn_usage() {
  return "Usage: vyn [options] [--] [FILE]\n"
         "The Commodore 64 emulator. Opens FILE (a program, disk, tape, cartridge\n"
         "or snapshot), resets the machine and starts it.\n"
         "\n"
         "  --help       this text\n"
         "  --version    print the program's version and end\n"
         "  --           the word after it is the FILE, even when it begins with -\n"
         "\n"
         "GTK's own options (such as --display) are understood too.\n"
         "Exit status: 0 normal end, 1 a damaged single-game file, 2 wrong usage.\n";
}
