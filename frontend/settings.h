#pragma once
// The lasting choices ("vyn.ini"): the key names, their defaults and the
// parsing live here; the storage is the platform's, behind SettingsStore.
#include <optional>
#include <string>

// One INI-style store of sections and keys. get_string answers false when the
// key is missing. set_string changes the store; save writes it out (false when
// it cannot be written, which the program never reports).
struct SettingsStore {
  void* impl;
  bool (*get_string)(void* impl, const std::string& section, const std::string& key,
                     std::string* value);
  void (*set_string)(void* impl, const std::string& section, const std::string& key,
                     const std::string& value);
  bool (*save)(void* impl);
};

std::optional<std::string> settings_get_string(const SettingsStore* s, const std::string& section,
                                               const std::string& key);
// A decimal integer, optionally signed and surrounded by blanks; anything
// else (or a value outside int) counts as missing.
std::optional<int> settings_get_int(const SettingsStore* s, const std::string& section,
                                    const std::string& key);
// Set and save at once: every setting is written the moment it changes.
void settings_put_string(SettingsStore* s, const std::string& section, const std::string& key,
                         const std::string& value);
void settings_put_int(SettingsStore* s, const std::string& section, const std::string& key,
                      int value);

// A store that lives only in memory (the headless shell's default, and tests).
struct MemorySettings;
MemorySettings* memory_settings_new();
void memory_settings_free(MemorySettings* ms);
SettingsStore memory_settings_store(MemorySettings* ms);
// How many times the store was saved.
int memory_settings_save_count(const MemorySettings* ms);

// Slots of the ten redefinable keys and their names in section "keys".
constexpr int KEY_SLOTS = 10;
enum : int {
  KEY_UP = 0, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_FIRE,
  KEY_FIRE2, KEY_RUNSTOP, KEY_RESTORE, KEY_COMMODORE, KEY_CTRL,
};
extern const char* const KEY_SETTING_NAMES[KEY_SLOTS];

// Host key codes: Windows scan codes (+256 when extended), 1..511; Linux X
// keyboard codes, 1..255.
extern const int WINDOWS_DEFAULT_KEYS[KEY_SLOTS];
extern const int LINUX_DEFAULT_KEYS[KEY_SLOTS];
#ifdef _WIN32
constexpr int HOST_KEY_MAX = 511;
#else
constexpr int HOST_KEY_MAX = 255;
#endif
const int* host_default_keys();

// Memory-expansion command numbers, also the values kept in FrontEnd.
enum : int {
  EXPANSION_NONE = 121, EXPANSION_REU512 = 122, EXPANSION_REU16M = 123, EXPANSION_GEORAM = 124,
};

extern const char* const LANGUAGE_CODES[7];
// "it".."zh" give 0..6; anything else -1 (automatic).
int settings_language_index(const std::string& code);
const char* settings_expansion_text(int expansion);
int settings_expansion_from_text(const std::string& text);

// Readers, each in its own step of the start-up order.
void frontend_load_key_settings();
void frontend_load_language_setting();
void frontend_load_machine_settings();
std::string frontend_rom_dir_setting();
bool frontend_fullscreen_setting();

// Writers: each writes and saves its keys at once.
void frontend_save_keys();
void frontend_save_language();
void frontend_save_machine_key(const char* key);  // "autowarp", "truedrive", ...
void frontend_save_rom_dir(const std::string& folder);
// "builtin" of section "roms": the user chose to start on the built-in ROMs
// instead of choosing a ROM folder.
bool frontend_builtin_roms_setting();
void frontend_save_builtin_roms(bool on);
void frontend_save_fullscreen(bool on);

// "fullscreen", or in single-game mode "fullscreen " and the game name with
// every character that is unsafe in a key replaced by "_".
std::string frontend_fullscreen_key();
