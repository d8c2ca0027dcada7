// The interface language: the automatic choice on each system and the
// switch from the Language menu.
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/settings.h"
#include "frontend/shell.h"

// The position is the language index used throughout, so CODES and the numbers returned for
// Windows must keep the same order.
const char* const LANGUAGE_LABELS[LANGUAGE_COUNT] = {
    "&Italiano", "&English", "&Français", "&Deutsch", "E&spañol", "日本語 (&J)", "中文（简体）(&Z)",
};

namespace {

const char* const CODES[LANGUAGE_COUNT] = {"it", "en", "fr", "de", "es", "ja", "zh"};

}  // namespace

// The first usable name wins: "de_DE.UTF-8" gives 3, while a three-letter code such as "deu" is
// skipped.
int language_from_names(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (name.size() < 2) continue;
    const char third = name.size() > 2 ? name[2] : '\0';
    if (third != '\0' && third != '.' && third != '@' && third != '_') continue;
    for (int i = 0; i < LANGUAGE_COUNT; ++i)
      if (name.compare(0, 2, CODES[i]) == 0) return i;
  }
  return LANGUAGE_ENGLISH;
}

int language_from_windows_langid(unsigned langid) {
  // The low ten bits are the primary language, so regional variants agree: 0x0C0C gives 0x0C,
  // French.
  switch (langid & 0x3FF) {
    case 0x04: return 6;
    case 0x07: return 3;
    case 0x0A: return 4;
    case 0x0C: return 2;
    case 0x10: return 0;
    case 0x11: return 5;
    default: return LANGUAGE_ENGLISH;
  }
}

void frontend_set_language(int index) {
  FrontEnd* fe = frontend();
  // -1 means automatic, and out-of-range values become that too.
  if (index < -1 || index >= LANGUAGE_COUNT) index = -1;
  fe->language_setting = index;
  fe->language = index >= 0 ? index : shell_system_language();
  // Before the window exists, the choice is set but neither saved nor shown in menus.
  if (!fe->window_exists) return;
  frontend_save_language();
  shell_rebuild_menus();
}
