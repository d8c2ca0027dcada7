#pragma once
// "vyn.ini" through the private-profile calls, one key per call: nothing is
// held open and every write reaches the file at once.
#include <string>

#include "frontend/settings.h"

struct WinSettings {
  std::wstring program_folder;
  std::wstring path;  // empty until the first use decides where the file lives
};

// Where the file lives. Normal mode: "vyn.ini" in the program's folder when
// it can be opened for appending there (which leaves an empty file behind
// when there was none). Otherwise, and always in single-game mode, "VYN\vyn.ini"
// in the per-user application data folder (appdata; empty when it cannot be
// had), unless that folder's path is longer than 244 characters; the
// program's folder when nothing else works.
std::wstring win_settings_path(const std::wstring& program_folder, bool single_game,
                               const std::wstring& appdata);
// The per-user application data folder (created if needed); empty when none.
std::wstring win_appdata_folder();

// The store decides its file on first use, once the program knows whether it
// is a single-game copy, and then tells the front end the folder it chose.
SettingsStore win_settings_store(WinSettings* ws);
