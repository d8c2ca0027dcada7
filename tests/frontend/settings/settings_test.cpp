/*
 * Runs the front end's load and save functions against an in-memory store and checks both
 * directions: what loading makes of stored text, and what text saving leaves behind. SetUp makes a
 * fresh store and passes its address to frontend_init. A test then sets fields of frontend(),
 * saves or loads, and looks at the fields, at the stored text or at the count of saves. The front
 * end is state shared by all tests of the process, which is why each one starts with
 * frontend_init. The file-name rules of the full-screen key are tested without the fixture, as
 * they need no store.
 */
#include <gtest/gtest.h>

#include "frontend/frontend.h"
#include "frontend/settings.h"
#include "tests/frontend/support/fake_shell.h"

namespace {

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_shell_reset();
    // The store refers to ms through store.impl, and the front end is given the address of store,
    // so both must live until TearDown.
    ms = memory_settings_new();
    store = memory_settings_store(ms);
    frontend_init(&store, {});
  }
  void TearDown() override {
    // The front end lets go of the store before the memory behind it is freed; the other order
    // would leave it pointing at freed memory.
    frontend_init(nullptr, {});
    memory_settings_free(ms);
  }
  void put(const char* section, const char* key, const char* value) {
    store.set_string(store.impl, section, key, value);
  }
  std::string get(const char* section, const std::string& key) {
    // A key that was not stored reads as "<missing>", so a failed comparison can be told from one
    // with an empty value.
    return settings_get_string(&store, section, key).value_or("<missing>");
  }
  void load_all() {
    frontend_load_key_settings();
    frontend_load_language_setting();
    frontend_load_machine_settings();
  }
  MemorySettings* ms = nullptr;
  SettingsStore store{};
};

TEST_F(Settings, EmptyFileGivesTheDefaults) {
  load_all();
  const FrontEnd* fe = frontend();
  EXPECT_TRUE(fe->auto_warp);
  EXPECT_TRUE(fe->true_drive);
  EXPECT_FALSE(fe->ntsc);
  EXPECT_FALSE(fe->sid_8580);
  EXPECT_FALSE(fe->c64c);
  EXPECT_EQ(fe->expansion, EXPANSION_NONE);
  EXPECT_EQ(fe->language_setting, -1);
  for (int i = 0; i < KEY_SLOTS; i++) EXPECT_EQ(fe->keys[i], LINUX_DEFAULT_KEYS[i]) << i;
  EXPECT_EQ(frontend_rom_dir_setting(), "");
  EXPECT_FALSE(frontend_fullscreen_setting());
  EXPECT_EQ(memory_settings_save_count(ms), 0);  // reading never writes
}

TEST_F(Settings, EveryKeySurvivesWriteAndRead) {
  FrontEnd* fe = frontend();
  fe->auto_warp = false;
  fe->true_drive = false;
  fe->ntsc = true;
  fe->sid_8580 = true;
  fe->c64c = true;
  fe->expansion = EXPANSION_GEORAM;
  fe->language_setting = 3;
  // Slot i gets 40 + i, so no two slots hold the same code and a swapped pair would show. The
  // stored "ctrl" of 49 checked further down is therefore slot 9.
  for (int i = 0; i < KEY_SLOTS; i++) fe->keys[i] = 40 + i;
  for (const char* k : {"autowarp", "truedrive", "ntsc", "sid", "model", "expansion"})
    frontend_save_machine_key(k);
  frontend_save_language();
  frontend_save_keys();
  frontend_save_rom_dir("/home/u/c64 roms");
  frontend_save_fullscreen(true);

  EXPECT_EQ(get("machine", "autowarp"), "0");
  EXPECT_EQ(get("machine", "sid"), "8580");
  EXPECT_EQ(get("machine", "model"), "c64c");
  EXPECT_EQ(get("machine", "expansion"), "georam");
  EXPECT_EQ(get("ui", "lang"), "de");
  EXPECT_EQ(get("keys", "ctrl"), "49");

  // Starts the front end again on the same store and loads, so that the fields checked next have
  // gone through the stored text and back.
  frontend_init(&store, {});
  load_all();
  fe = frontend();
  EXPECT_FALSE(fe->auto_warp);
  EXPECT_FALSE(fe->true_drive);
  EXPECT_TRUE(fe->ntsc);
  EXPECT_TRUE(fe->sid_8580);
  EXPECT_TRUE(fe->c64c);
  EXPECT_EQ(fe->expansion, EXPANSION_GEORAM);
  EXPECT_EQ(fe->language_setting, 3);
  for (int i = 0; i < KEY_SLOTS; i++) EXPECT_EQ(fe->keys[i], 40 + i) << i;
  EXPECT_EQ(frontend_rom_dir_setting(), "/home/u/c64 roms");
  EXPECT_TRUE(frontend_fullscreen_setting());

  // And back to the other values of every two-way key.
  fe->auto_warp = fe->true_drive = true;
  fe->ntsc = fe->sid_8580 = fe->c64c = false;
  fe->language_setting = -1;
  for (const char* k : {"autowarp", "truedrive", "ntsc", "sid", "model"}) frontend_save_machine_key(k);
  frontend_save_language();
  EXPECT_EQ(get("machine", "autowarp"), "1");
  EXPECT_EQ(get("machine", "ntsc"), "0");
  EXPECT_EQ(get("machine", "sid"), "6581");
  EXPECT_EQ(get("machine", "model"), "c64");
  EXPECT_EQ(get("ui", "lang"), "auto");
}

TEST_F(Settings, EachExpansionAndLanguageCodeRoundTrips) {
  for (int e : {EXPANSION_NONE, EXPANSION_REU512, EXPANSION_REU16M, EXPANSION_GEORAM}) {
    frontend()->expansion = e;
    frontend_save_machine_key("expansion");
    // The field is overwritten between save and load; without this the comparison would hold even
    // if loading did nothing.
    frontend()->expansion = 0;
    frontend_load_machine_settings();
    EXPECT_EQ(frontend()->expansion, e);
  }
  // Covers -1 for automatic and the codes 0 to 6. The 99 set before the load lies outside that
  // range, so it cannot be mistaken for a loaded value.
  for (int l = -1; l < 7; l++) {
    frontend()->language_setting = l;
    frontend_save_language();
    frontend()->language_setting = 99;
    frontend_load_language_setting();
    EXPECT_EQ(frontend()->language_setting, l);
  }
}

TEST_F(Settings, OddValuesFallBackByTheirRules) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  // Each of these must read as the default (or the "other" value).
  const Case cases[] = {
      {"machine", "sid", "8581"},        {"machine", "sid", "abc"},
      {"machine", "model", "C64C"},      {"machine", "model", "c64c "},
      {"machine", "expansion", "REU512"}, {"machine", "expansion", "reu"},
      {"ui", "lang", "EN"},              {"ui", "lang", "english"},
      {"machine", "ntsc", "yes"},        {"machine", "ntsc", "99999999999999999999"},
  };
  for (const Case& c : cases) {
    put(c.section, c.key, c.value);
    load_all();
    const FrontEnd* fe = frontend();
    // All five fields are checked for every case: the odd value must fall back itself, and it must
    // not disturb its neighbours.
    EXPECT_FALSE(fe->sid_8580) << c.value;
    EXPECT_FALSE(fe->c64c) << c.value;
    EXPECT_EQ(fe->expansion, EXPANSION_NONE) << c.value;
    EXPECT_EQ(fe->language_setting, -1) << c.value;
    EXPECT_FALSE(fe->ntsc) << c.value;
    // Empties the key again, so that the next case is judged alone; its load then reads this empty
    // text as the default.
    store.set_string(store.impl, c.section, c.key, "");
  }
  // Any non-zero integer is on; blanks around a number are accepted.
  put("machine", "ntsc", " -3 ");
  // Automatic warp is on by default, so only a value that was really read can turn it off.
  put("machine", "autowarp", "0");
  frontend_load_machine_settings();
  EXPECT_TRUE(frontend()->ntsc);
  EXPECT_FALSE(frontend()->auto_warp);
}

TEST_F(Settings, KeyCodesOutsideTheHostRangeGetTheirDefault) {
  const struct {
    const char* value;
    int expect;  // -1: the slot's default
  } cases[] = {{"0", -1}, {"600", -1}, {"500", -1}, {"256", -1}, {"-5", -1},
               {"x", -1}, {"1", 1},    {"255", 255}, {"42", 42}};
  for (const auto& c : cases) {
    // Two slots with different defaults get the same text. "256" must give 111 for up and 50 for
    // fire2, while "255" gives 255 in both: the accepted codes are 1 to 255. The down key is not
    // stored and keeps 116 throughout.
    put("keys", "up", c.value);
    put("keys", "fire2", c.value);
    frontend_load_key_settings();
    EXPECT_EQ(frontend()->keys[KEY_UP], c.expect < 0 ? 111 : c.expect) << c.value;
    EXPECT_EQ(frontend()->keys[KEY_FIRE2], c.expect < 0 ? 50 : c.expect) << c.value;
    EXPECT_EQ(frontend()->keys[KEY_DOWN], 116);
  }
}

TEST_F(Settings, EachChangeIsSavedTheMomentItIsMade) {
  frontend()->ntsc = true;
  frontend_save_machine_key("ntsc");
  // The count rises with each call that saves, here from 0 to 1, so no separate flush is needed.
  EXPECT_EQ(memory_settings_save_count(ms), 1);
  EXPECT_EQ(get("machine", "ntsc"), "1");
  frontend_save_rom_dir("/r");
  EXPECT_EQ(memory_settings_save_count(ms), 2);
  EXPECT_EQ(get("roms", "dir"), "/r");
  frontend_save_keys();  // all ten keys, one save
  EXPECT_EQ(memory_settings_save_count(ms), 3);
  EXPECT_EQ(get("keys", "restore"), "112");
}

TEST_F(Settings, WithoutAStoreNothingIsReadOrWritten) {
  // Replaces the fixture's store by none. Loading must then give the defaults, such as 23 for
  // ctrl, and the save calls must return without a store to write to.
  frontend_init(nullptr, {});
  load_all();
  frontend_save_keys();
  frontend_save_machine_key("ntsc");
  frontend_save_fullscreen(true);
  EXPECT_TRUE(frontend()->true_drive);
  EXPECT_EQ(frontend()->keys[KEY_CTRL], 23);
}

TEST(FullscreenKey, GameNamesAreMadeSafeForAKey) {
  frontend_init(nullptr, {});
  // Without a single game the key has no title part.
  EXPECT_EQ(frontend_fullscreen_key(), "fullscreen");
  FrontEnd* fe = frontend();
  fe->single_game = true;
  // Letters, digits, inner blanks, ".", "-" and "_" stay; other characters become "_", so a title
  // cannot start a new line or section in the settings file. "a=b;c" gives "a_b_c". Blanks at the
  // end become one "_" each, and an empty title gives a single "_".
  const struct {
    std::string title;
    std::string key;
  } cases[] = {
      {"Boulder Dash", "fullscreen Boulder Dash"},
      {"a=b;c", "fullscreen a_b_c"},
      {"[x]#y", "fullscreen _x__y"},
      {"line\n[machine]\nntsc=1", "fullscreen line__machine__ntsc_1"},
      {"tab\there\r", "fullscreen tab_here_"},
      {"v1.2-final_cut", "fullscreen v1.2-final_cut"},
      {"\xC3\x9C" "ber", "fullscreen _ber"},  // one UTF-8 letter, one "_"
      {"ends in blanks  ", "fullscreen ends in blanks__"},
      {"", "fullscreen _"},
  };
  for (const auto& c : cases) {
    fe->game_title = c.title;
    EXPECT_EQ(frontend_fullscreen_key(), c.key);
  }
  fe->game_title = std::string(5000, 'A');
  const std::string key = frontend_fullscreen_key();
  // A title of 5000 letters is cut so that the whole key has at most 200 bytes, and the cut keeps
  // the front of the title.
  EXPECT_LE(key.size(), 200u);
  EXPECT_EQ(key.rfind("fullscreen AAAA", 0), 0u);
  frontend_init(nullptr, {});
}

}  // namespace
