/*
 * Turns stored text into the front end's settings and back, on top of a SettingsStore that
 * supplies the actual storage. The load functions fill FrontEnd fields and put a default in place
 * of missing or unusable values; the save functions write the current fields back, so a field must
 * be changed before its save call. Reads and writes go through small helpers that accept a null
 * store, in which case defaults apply and nothing is kept. A store held in memory is also
 * provided.
 */
#include "frontend/settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <utility>

#include "frontend/frontend.h"

// Indexed by the KEY_* slots, so the order must follow that enum, as must both default tables.
// Changing a name makes keys already saved under the old one read as missing.
const char* const KEY_SETTING_NAMES[KEY_SLOTS] = {
    "up", "down", "left", "right", "fire", "fire2", "runstop", "restore", "commodore", "ctrl",
};

// Cursor keys, left Ctrl (fire), left Shift (second fire), Esc, Page Up,
// left Ctrl (Commodore) and Tab.
const int WINDOWS_DEFAULT_KEYS[KEY_SLOTS] = {
    0x148, 0x150, 0x14B, 0x14D, 0x1D, 0x2A, 0x01, 0x149, 0x1D, 0x0F,
};
// Code 37 appears twice, for fire and for Commodore, just as 0x1D does in the Windows table.
const int LINUX_DEFAULT_KEYS[KEY_SLOTS] = {111, 116, 113, 114, 37, 50, 9, 112, 37, 23};

const int* host_default_keys() {
#ifdef _WIN32
  return WINDOWS_DEFAULT_KEYS;
#else
  return LINUX_DEFAULT_KEYS;
#endif
}

// The position is the language index kept in FrontEnd, so reordering would change what existing
// index values mean.
const char* const LANGUAGE_CODES[7] = {"it", "en", "fr", "de", "es", "ja", "zh"};

int settings_language_index(const std::string& code) {
  for (int i = 0; i < 7; i++)
    if (code == LANGUAGE_CODES[i]) return i;
  return -1;
}

// Must stay the inverse of settings_expansion_from_text. A value outside the known ones is written
// as "none", and unknown text is read back as EXPANSION_NONE.
const char* settings_expansion_text(int expansion) {
  switch (expansion) {
    case EXPANSION_REU512: return "reu512";
    case EXPANSION_REU16M: return "reu16m";
    case EXPANSION_GEORAM: return "georam";
    default: return "none";
  }
}

int settings_expansion_from_text(const std::string& text) {
  if (text == "reu512") return EXPANSION_REU512;
  if (text == "reu16m") return EXPANSION_REU16M;
  if (text == "georam") return EXPANSION_GEORAM;
  return EXPANSION_NONE;
}

std::optional<std::string> settings_get_string(const SettingsStore* s, const std::string& section,
                                               const std::string& key) {
  if (!s) return std::nullopt;
  std::string value;
  if (!s->get_string(s->impl, section, key, &value)) return std::nullopt;
  return value;
}

std::optional<int> settings_get_int(const SettingsStore* s, const std::string& section,
                                    const std::string& key) {
  auto text = settings_get_string(s, section, key);
  if (!text) return std::nullopt;
  const char* begin = text->c_str();
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(begin, &end, 10);
  // Rejects text without digits and values too large. The INT limits matter where long is wider
  // than int: 3000000000 fits a 64-bit long but not the result.
  if (end == begin || errno == ERANGE || v < INT_MIN || v > INT_MAX) return std::nullopt;
  while (*end == ' ' || *end == '\t' || *end == '\r') end++;
  // Only blanks may follow the number: "12 " gives 12, while "12x" counts as missing.
  if (*end) return std::nullopt;
  return int(v);
}

void settings_put_string(SettingsStore* s, const std::string& section, const std::string& key,
                         const std::string& value) {
  if (!s) return;
  s->set_string(s->impl, section, key, value);
  // A file that cannot be written is not reported: the choice lives on for
  // the run.
  (void)s->save(s->impl);
}

void settings_put_int(SettingsStore* s, const std::string& section, const std::string& key,
                      int value) {
  settings_put_string(s, section, key, std::to_string(value));
}

// Values are keyed by the pair of section and key, so the same key name can exist in two sections.
struct MemorySettings {
  std::map<std::pair<std::string, std::string>, std::string> values;
  int saves;
};

MemorySettings* memory_settings_new() { return new MemorySettings{{}, 0}; }
void memory_settings_free(MemorySettings* ms) { delete ms; }
int memory_settings_save_count(const MemorySettings* ms) { return ms->saves; }

// The returned store only points at ms, which the caller still owns and must keep alive as long as
// the store or a copy of it is used. The lambdas capture nothing, which lets them become plain
// function pointers; their state arrives through impl.
SettingsStore memory_settings_store(MemorySettings* ms) {
  SettingsStore s;
  s.impl = ms;
  s.get_string = [](void* impl, const std::string& section, const std::string& key,
                    std::string* value) {
    auto* m = static_cast<MemorySettings*>(impl);
    auto it = m->values.find({section, key});
    if (it == m->values.end()) return false;
    *value = it->second;
    return true;
  };
  s.set_string = [](void* impl, const std::string& section, const std::string& key,
                    const std::string& value) {
    static_cast<MemorySettings*>(impl)->values[{section, key}] = value;
  };
  s.save = [](void* impl) {
    static_cast<MemorySettings*>(impl)->saves++;
    return true;
  };
  return s;
}

namespace {

// Any nonzero number means on. Text that is not a number, such as "yes", gives the fallback rather
// than off.
bool read_flag(const char* key, bool fallback) {
  auto v = settings_get_int(frontend()->settings, "machine", key);
  return v ? *v != 0 : fallback;
}

void save_flag(const char* key, bool on) {
  settings_put_string(frontend()->settings, "machine", key, on ? "1" : "0");
}

}  // namespace

void frontend_load_key_settings() {
  FrontEnd* fe = frontend();
  const int* defaults = host_default_keys();
  for (int i = 0; i < KEY_SLOTS; i++) {
    auto v = settings_get_int(fe->settings, "keys", KEY_SETTING_NAMES[i]);
    // Each slot falls back on its own, so one bad entry doesn't reset the other keys.
    fe->keys[i] = v && *v >= 1 && *v <= HOST_KEY_MAX ? *v : defaults[i];
  }
}

void frontend_load_language_setting() {
  auto v = settings_get_string(frontend()->settings, "ui", "lang");
#ifdef _WIN32
  // The private-profile read keeps at most 7 characters.
  if (v && v->size() > 7) v->resize(7);
#endif
  // The "auto" written by frontend_save_language is not in the code table, so it reads back as -1,
  // like a missing key.
  frontend()->language_setting = v ? settings_language_index(*v) : -1;
}

void frontend_load_machine_settings() {
  FrontEnd* fe = frontend();
  fe->auto_warp = read_flag("autowarp", true);
  fe->true_drive = read_flag("truedrive", true);
  fe->ntsc = read_flag("ntsc", false);
  auto sid = settings_get_int(fe->settings, "machine", "sid");
  // Only 8580 selects the newer chip; a missing or different number means 6581.
  fe->sid_8580 = sid && *sid == 8580;
  auto model = settings_get_string(fe->settings, "machine", "model");
  fe->c64c = model && *model == "c64c";
  auto exp = settings_get_string(fe->settings, "machine", "expansion");
  fe->expansion = exp ? settings_expansion_from_text(*exp) : EXPANSION_NONE;
}

std::string frontend_rom_dir_setting() {
  return settings_get_string(frontend()->settings, "roms", "dir").value_or("");
}

bool frontend_fullscreen_setting() {
  auto v = settings_get_int(frontend()->settings, "window", frontend_fullscreen_key());
  return v && *v != 0;
}

void frontend_save_keys() {
  FrontEnd* fe = frontend();
  // This check is needed because the store's functions are called directly below, without the
  // helper that tolerates null. Going direct lets all slots be set first and saved once.
  if (!fe->settings) return;
  for (int i = 0; i < KEY_SLOTS; i++)
    fe->settings->set_string(fe->settings->impl, "keys", KEY_SETTING_NAMES[i],
                             std::to_string(fe->keys[i]));
  (void)fe->settings->save(fe->settings->impl);
}

void frontend_save_language() {
  const int ls = frontend()->language_setting;
  settings_put_string(frontend()->settings, "ui", "lang",
                      ls >= 0 && ls < 7 ? LANGUAGE_CODES[ls] : "auto");
}

// The key must be one of the names compared here; another name writes nothing. The value comes
// from FrontEnd, not from the caller.
void frontend_save_machine_key(const char* key) {
  FrontEnd* fe = frontend();
  const std::string k = key;
  if (k == "autowarp") save_flag(key, fe->auto_warp);
  else if (k == "truedrive") save_flag(key, fe->true_drive);
  else if (k == "ntsc") save_flag(key, fe->ntsc);
  else if (k == "sid") settings_put_string(fe->settings, "machine", key, fe->sid_8580 ? "8580" : "6581");
  else if (k == "model") settings_put_string(fe->settings, "machine", key, fe->c64c ? "c64c" : "c64");
  else if (k == "expansion")
    settings_put_string(fe->settings, "machine", key, settings_expansion_text(fe->expansion));
}

void frontend_save_rom_dir(const std::string& folder) {
  // The folder is kept in FrontEnd as well, so it holds for this run even without a store.
  frontend()->rom_dir = folder;
  settings_put_string(frontend()->settings, "roms", "dir", folder);
}

// Only the value 1 counts as chosen, stricter than read_flag, where any nonzero number is on.
bool frontend_builtin_roms_setting() {
  return settings_get_int(frontend()->settings, "roms", "builtin").value_or(0) == 1;
}

void frontend_save_builtin_roms(bool on) {
  settings_put_string(frontend()->settings, "roms", "builtin", on ? "1" : "0");
}

void frontend_save_fullscreen(bool on) {
  settings_put_string(frontend()->settings, "window", frontend_fullscreen_key(), on ? "1" : "0");
}

std::string frontend_fullscreen_key() {
  const FrontEnd* fe = frontend();
  if (!fe->single_game) return "fullscreen";
  // A game name must never break the settings file: a line break, "=",
  // ";", "[", "]" or "#" in it would end the key or start a new line. Only
  // plainly safe characters are kept; each other character (a whole UTF-8
  // sequence counts as one) becomes "_".
  constexpr size_t MAX_NAME = 128;
  std::string name;
  const std::string& t = fe->game_title;
  // The limit counts characters of the result, not bytes of the title, so a long UTF-8 sequence
  // uses up just one place.
  for (size_t i = 0; i < t.size() && name.size() < MAX_NAME; i++) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == ' ' || c == '_' || c == '.' || c == '-';
    // Skips the continuation bytes (binary 10xxxxxx) after a lead byte, so the two bytes C3 A9
    // give one "_" instead of two.
    if (c >= 0x80) {
      while (i + 1 < t.size() && (static_cast<unsigned char>(t[i + 1]) & 0xC0) == 0x80) i++;
    }
    name += safe ? char(c) : '_';
  }
  // A key may not end in a blank (the GLib key file refuses such keys).
  for (size_t i = name.size(); i > 0 && name[i - 1] == ' '; i--) name[i - 1] = '_';
  // An empty title still gets a name, making the key "fullscreen _" rather than one that ends in a
  // blank.
  if (name.empty()) name.push_back('_');
  std::string key = "fullscreen ";
  key += name;
  return key;
}
