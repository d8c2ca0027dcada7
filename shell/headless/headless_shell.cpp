// The shell operations of the windowless program: messages go to standard
// error, every question is answered No, no dialog ever opens, there is no
// window, sound output or game controller. Runs stay reproducible.
//
// The only question that can come up is start-up's offer to choose a ROM
// folder; the main program says in one line what is missing instead.
#include <chrono>
#include <cstdio>

#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/shell.h"
#include "shell/headless/headless_shell.h"

namespace {
bool g_quit_requested = false;
bool g_warnings_are_errors = false;
}  // namespace

void headless_shell_set_warnings_are_errors(bool on) { g_warnings_are_errors = on; }

// Whether the front end asked to end the run (for the headless main loop).
bool headless_shell_quit_requested() { return g_quit_requested; }

void shell_message(int kind, const std::string& text) {
  if (kind == SHELL_WARNING && g_warnings_are_errors) kind = SHELL_ERROR;
  const char* label = kind == SHELL_ERROR ? "error" : kind == SHELL_WARNING ? "warning" : "info";
  // One line per message: the line breaks a dialog would show become
  // blanks. The text is written as it is: a "%" in a file name stays a "%".
  std::string line;
  for (char c : text) {
    if (c != '\n') line += c;
    else if (!line.empty() && line.back() != ' ') line += ' ';
  }
  std::fprintf(stderr, "VYN %s: %s\n", label, line.c_str());
}

int shell_ask(const std::string&, int) { return SHELL_NO; }

std::optional<std::string> shell_choose_file(int, bool, const std::string&, const std::string&,
                                             const std::string&) {
  return std::nullopt;
}

std::optional<std::string> shell_choose_folder(const std::string&) { return std::nullopt; }

void shell_set_title(const std::string&) {}
void shell_redraw() {}

void shell_set_fullscreen(bool on) {
  frontend()->fullscreen = on;
  frontend_save_fullscreen(on);
}

void shell_set_window_scale(int n) {
  if (frontend()->fullscreen) shell_set_fullscreen(false);
  frontend()->window_scale = n;
}

void shell_rebuild_menus() {}
void shell_update_menu_states() {}
void shell_message_titled(const std::string& title, const std::string& text) {
  shell_message(SHELL_INFO, title + ": " + text);
}
// No browser is opened from a script.
void shell_open_web_page(const std::string&) {}
// Scripts and tests get the same texts on every system.
int shell_system_language() { return LANGUAGE_ENGLISH; }
int shell_capture_key(const std::string&) { return 0; }
std::string shell_key_name(int code) {
  std::string name = "#";
  name += std::to_string(code);
  return name;
}

u64 shell_now_ms() {
  using namespace std::chrono;
  return u64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool shell_audio_open() { return false; }
void shell_audio_write(const i16*, int) {}
u8 shell_poll_gamepads() { return 0; }
void shell_set_cursor_hidden(bool) {}
bool shell_window_active() { return false; }
void shell_quit() { g_quit_requested = true; }
