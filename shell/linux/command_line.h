#pragma once
// The command line of vyn, read before GTK opens the display, so that --help,
// --version and wrong usage need no display.
#include <string>
#include <vector>

struct VynCommandLine {
  enum Action { RUN, HELP, VERSION, USAGE_ERROR } action = RUN;
  std::string file;                // empty: start to the BASIC prompt
  std::vector<std::string> extra;  // FILE words after the first, not opened
  std::string error;               // for USAGE_ERROR
};

// args are the words after the program name, GTK's own options already
// taken out.
VynCommandLine vyn_parse_command_line(const std::vector<std::string>& args);

// Whether args ask for --help or --version before any "--": those are
// answered before GTK sees the command line.
VynCommandLine::Action vyn_early_action(const std::vector<std::string>& args);

const char* vyn_usage();
