/*
 * Stands in for the window system behind the front end: calls are mostly recorded in one global
 * object, and questions and dialogs are answered from a script set by the test. The front end
 * calls the shell functions, and the test reads the records afterwards. Records and script last
 * until fake_shell_reset().
 */
#include "tests/frontend/support/fake_shell.h"

#include "frontend/frontend.h"
#include "frontend/shell.h"

namespace {
FakeShell g_fake;
}

FakeShell& fake_shell() { return g_fake; }
// Assigning keeps the object in place, so references to it stay valid; pointers into its lists do
// not.
void fake_shell_reset() { g_fake = FakeShell{}; }

void shell_message(int kind, const std::string& text) { g_fake.messages.push_back({kind, text}); }

int shell_ask(const std::string& text, int) {
  g_fake.asks.push_back(text);
  // Scripted answers are used up one by one; after the last, ask_answer is given every time.
  if (!g_fake.ask_answers.empty()) {
    const int a = g_fake.ask_answers.front();
    g_fake.ask_answers.erase(g_fake.ask_answers.begin());
    return a;
  }
  return g_fake.ask_answer;
}

std::optional<std::string> shell_choose_file(int kind, bool save, const std::string& title,
                                             const std::string& initial_name,
                                             const std::string& default_extension) {
  g_fake.file_dialogs.push_back({kind, save, title, initial_name, default_extension});
  if (!g_fake.file_answers.empty()) {
    // An empty optional in the script is a cancelled dialog, not the end of the script.
    const std::optional<std::string> a = g_fake.file_answers.front();
    g_fake.file_answers.erase(g_fake.file_answers.begin());
    return a;
  }
  return g_fake.file_answer;
}

std::optional<std::string> shell_choose_folder(const std::string& title) {
  g_fake.folder_titles.push_back(title);
  return g_fake.folder_answer;
}

void shell_set_title(const std::string& text) { g_fake.titles.push_back(text); }
void shell_redraw() { g_fake.redraws++; }

void shell_set_fullscreen(bool on) {
  g_fake.fullscreen_calls.push_back(on);
  // The front end's own state has to follow, as no real window reports the change.
  frontend()->fullscreen = on;
  frontend_save_fullscreen(on);
}

void shell_set_window_scale(int n) { frontend()->window_scale = n; }
void shell_rebuild_menus() { g_fake.menu_rebuilds++; }
int shell_system_language() { return g_fake.system_language; }
int shell_capture_key(const std::string&) {
  g_fake.captures++;
  return g_fake.capture_answer;
}
void shell_update_menu_states() { g_fake.menu_updates++; }
void shell_message_titled(const std::string& title, const std::string& text) {
  g_fake.titled.push_back({title, text});
}
void shell_open_web_page(const std::string& address) { g_fake.web_pages.push_back(address); }
std::string shell_key_name(int code) {
  // Code 65 gives K65.
  std::string name = "K";
  name += std::to_string(code);
  return name;
}
u64 shell_now_ms() { return g_fake.now_ms; }
bool shell_audio_open() { return g_fake.audio_open; }

void shell_audio_write(const i16*, int count) {
  g_fake.audio_blocks++;
  // The samples are only counted, never kept.
  g_fake.samples_written += u64(count);
}

u8 shell_poll_gamepads() { return 0; }
void shell_set_cursor_hidden(bool hidden) { g_fake.cursor_calls.push_back(hidden); }
bool shell_window_active() { return g_fake.window_active; }
void shell_quit() { g_fake.quits++; }
