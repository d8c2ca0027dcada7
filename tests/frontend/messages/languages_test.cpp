// The seven languages: every entry translated with the marks the menus and
// the fill-in rely on, the automatic choice on both systems, and switching.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/settings.h"
#include "tests/frontend/support/fake_shell.h"

namespace {

// Counts without overlap, going on after each match. what must not be empty, or the search would
// never move forward.
int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

// The accelerator part after the tab, with the key labels that differ by
// keyboard put back into the English ones.
std::string accelerator(const std::string& s) {
  const auto tab = s.find('\t');
  // Entries without a tab all give the empty string, so they compare as equal.
  if (tab == std::string::npos) return "";
  std::string a = s.substr(tab + 1);
  const std::pair<const char*, const char*> labels[] = {
      {"Strg", "Ctrl"},     {"Eingabe", "Enter"}, {"Invio", "Enter"},
      {"Entrée", "Enter"}, {"Intro", "Enter"},   {"Pausa", "Pause"},
  };
  // Turns "Strg+O" into "Ctrl+O". The length replaced is in bytes, which matters for "Entrée",
  // where one letter takes two.
  for (const auto& [local, english] : labels)
    if (auto at = a.find(local); at != std::string::npos) a.replace(at, std::string(local).size(), english);
  return a;
}

// Walks the string one character at a time, taking the length from the lead byte. 0xC3 >> 5 is 6,
// so two bytes; a stray continuation byte matches no pattern and gives 0, which fails.
bool valid_utf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Also catches a character cut off at the end, before the loop below reads past it.
    if (len == 0 || i + len > s.size()) return false;
    // The bytes after the first must have 10 as their top two bits.
    for (int k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

TEST(Languages, EveryEntryKeepsTheMarksOfTheEnglishOne) {
  for (int lang = 0; lang < LANGUAGE_COUNT; ++lang) {
    for (int n = 0; n < MESSAGE_COUNT; ++n) {
      const std::string en = message_text_in(LANGUAGE_ENGLISH, n);
      const std::string t = message_text_in(lang, n);
      SCOPED_TRACE("language " + std::to_string(lang) + " entry " + std::to_string(n) + ": " + t);
      EXPECT_FALSE(t.empty());
      EXPECT_TRUE(valid_utf8(t));
      EXPECT_EQ(count(t, "&"), count(en, "&"));
      EXPECT_EQ(count(t, "\t"), count(en, "\t"));
      EXPECT_EQ(accelerator(t), accelerator(en));
      EXPECT_EQ(count(t, "%ls"), count(en, "%ls"));
      EXPECT_EQ(count(t, "%d"), count(en, "%d"));
      // After the two counts above, this one finds a percent sign of some other kind that the
      // English entry does not have.
      EXPECT_EQ(count(t, "%"), count(en, "%"));
      // A mnemonic marks a letter or digit, never the end or a space.
      if (const auto at = t.find('&'); at != std::string::npos) {
        // An ASSERT, since the next line reads the character after the mark.
        ASSERT_LT(at + 1, t.size());
        EXPECT_NE(t[at + 1], ' ');
      }
      // Japanese and Chinese put the mnemonic in parentheses after the text.
      if ((lang == 5 || lang == 6) && count(en, "&") == 1) {
        EXPECT_NE(t.find("(&"), std::string::npos);
      }
    }
  }
}

TEST(Languages, TheEntriesGivenInEveryLanguage) {
  // Fixes the order of the languages: Italian, English, French, German, Spanish, Japanese,
  // Chinese. The numbers 0 to 6 in the other tests follow it.
  const char* const entry1[LANGUAGE_COUNT] = {
      "&Apri e avvia...\tCtrl+O",  "&Open and run...\tCtrl+O",
      "&Ouvrir et lancer...\tCtrl+O", "Ö&ffnen und starten...\tStrg+O",
      "&Abrir y ejecutar...\tCtrl+O",
      "\xE9\x96\x8B\xE3\x81\x84\xE3\x81\xA6\xE5\xAE\x9F\xE8\xA1\x8C(&O)...\tCtrl+O",
      "\xE6\x89\x93\xE5\xBC\x80\xE5\xB9\xB6\xE8\xBF\x90\xE8\xA1\x8C(&O)...\tCtrl+O",
  };
  for (int lang = 0; lang < LANGUAGE_COUNT; ++lang) EXPECT_STREQ(message_text_in(lang, 1), entry1[lang]) << lang;
  EXPECT_STREQ(message_text_in(3, 62), "Zweiter Feuerknopf aktiv: %ls");
  EXPECT_STREQ(message_text_in(0, 60),
               "Joystick da tastiera ATTIVO (porta %d)  \xC2\xB7  F11: tastiera  \xC2\xB7  clic destro: menu");
  EXPECT_STREQ(message_text_in(4, 47), "Pulsa la tecla para: %ls\n\nEsc cancela.");
  EXPECT_STREQ(message_text_in(2, 79), "Le jeu contenu dans ce fichier est endommagé : recréez-le avec VYN.");
  EXPECT_STREQ(message_text_in(9, 0), "&File");  // out of range reads English
}

// The names are tried in order. A language matches when its two letters stand alone or are
// followed by "_", "." or "@"; names too short to hold a code are passed over, and English is the
// answer when nothing matches.
TEST(Languages, LinuxNameListRules) {
  const struct {
    std::vector<std::string> names;
    int want;
  } cases[] = {
      {{"de_DE.UTF-8", "de_DE", "de", "C"}, 3},
      {{"pt_BR", "pt", "C"}, LANGUAGE_ENGLISH},
      {{"zh_CN.UTF-8"}, 6},
      {{"ja@modifier"}, 5},
      {{"itx", "fr"}, 2},  // "itx" matches nothing; the next name decides
      {{"it"}, 0},
      {{"es.UTF-8"}, 4},
      {{"C", "POSIX"}, LANGUAGE_ENGLISH},
      {{"", "e", "en_GB"}, LANGUAGE_ENGLISH},
      {{"fr_CA", "de"}, 2},  // the first match wins
      {{}, LANGUAGE_ENGLISH},
  };
  // The list may be empty, so the label must not read its first name unchecked.
  for (const auto& c : cases) EXPECT_EQ(language_from_names(c.names), c.want) << (c.names.empty() ? "" : c.names[0]);
}

// The primary language is in the low ten bits of the id and the region above them. 0x0807 & 0x3FF
// is 7, the same as for 0x0407, so Swiss German reads as German.
TEST(Languages, WindowsPrimaryLanguageRule) {
  const struct {
    unsigned id;
    int want;
  } cases[] = {
      {0x0804, 6}, {0x0407, 3}, {0x0807, 3} /* Swiss German */, {0x0C0A, 4}, {0x040C, 2},
      {0x0410, 0}, {0x0411, 5}, {0x0409, 1}, {0x0416, 1} /* Portuguese */, {0x0000, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(language_from_windows_langid(c.id), c.want) << std::hex << c.id;
}

class LanguageSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_shell_reset();
    ms = memory_settings_new();
    store = memory_settings_store(ms);
    frontend_init(&store, {});
  }
  void TearDown() override {
    // Takes the store away from the front end before the memory behind it is freed.
    frontend_init(nullptr, {});
    memory_settings_free(ms);
  }
  MemorySettings* ms = nullptr;
  SettingsStore store{};
};

TEST_F(LanguageSwitch, AtStartUpNothingIsWrittenOrBuilt) {
  fake_shell().system_language = 3;
  // -1 asks for the automatic choice, which takes the language the fake shell reports.
  frontend_set_language(-1);
  EXPECT_EQ(frontend()->language, 3);
  EXPECT_STREQ(message_text(0), "&Datei");
  frontend_set_language(5);
  EXPECT_EQ(frontend()->language, 5);
  EXPECT_EQ(memory_settings_save_count(ms), 0);
  EXPECT_EQ(fake_shell().menu_rebuilds, 0);
}

TEST_F(LanguageSwitch, FromTheMenuItIsSavedAndTheMenusRebuilt) {
  // This flag separates a choice from the menu from the one made at start-up. With it set, a
  // change is saved and the menus are rebuilt.
  frontend()->window_exists = true;
  fake_shell().system_language = 2;
  frontend_set_language(4);
  EXPECT_EQ(frontend()->language, 4);
  EXPECT_EQ(settings_get_string(&store, "ui", "lang").value_or(""), "es");
  EXPECT_EQ(fake_shell().menu_rebuilds, 1);
  // Automatic writes "auto" and resolves again at once.
  frontend_set_language(-1);
  // The setting stays at -1 while language holds the resolved number, so the choice remains
  // automatic.
  EXPECT_EQ(frontend()->language_setting, -1);
  EXPECT_EQ(frontend()->language, 2);
  EXPECT_EQ(settings_get_string(&store, "ui", "lang").value_or(""), "auto");
  EXPECT_EQ(fake_shell().menu_rebuilds, 2);
  // rfind from position 0 can only match at the very start, so a result of 0 means the text begins
  // this way.
  EXPECT_EQ(message_with_number(60, 1).rfind("Joystick au clavier ACTIV\xC3\x89 (port 1)", 0), 0u);
}

}  // namespace
