#pragma once
// A shell for front-end tests: records every call and answers from a script.
#include <optional>
#include <string>
#include <vector>

#include "core/types.h"

struct FakeMessage {
  int kind;
  std::string text;
};

struct FakeShell {
  // Recorded calls.
  std::vector<FakeMessage> messages;
  std::vector<std::string> asks;
  std::vector<std::string> folder_titles;
  struct FileDialog {
    int kind;
    bool save;
    std::string title, initial_name, default_extension;
  };
  std::vector<FileDialog> file_dialogs;
  std::vector<std::string> titles;
  std::vector<bool> fullscreen_calls;
  std::vector<bool> cursor_calls;
  int redraws = 0;
  int menu_rebuilds = 0;
  int menu_updates = 0;
  std::vector<std::pair<std::string, std::string>> titled;  // title, text
  std::vector<std::string> web_pages;
  int quits = 0;
  int captures = 0;
  u64 samples_written = 0;
  int audio_blocks = 0;

  // Script.
  int ask_answer = 1;  // SHELL_NO
  std::vector<int> ask_answers;  // taken first, in order, before ask_answer
  std::optional<std::string> folder_answer;
  std::optional<std::string> file_answer;
  std::vector<std::optional<std::string>> file_answers;  // taken first, in order, before file_answer
  int capture_answer = 0;
  u64 now_ms = 1000;
  bool audio_open = false;
  bool window_active = true;
  int system_language = 1;  // English
};

// The one fake, reset to a fresh script.
FakeShell& fake_shell();
void fake_shell_reset();
