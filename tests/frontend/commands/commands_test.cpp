// The commands on the fake shell: which items are enabled and checked in
// which state of the machine, what each action changes, and the question
// before a modified disk is replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <set>
#include <string>
#include <unistd.h>

#include "core/drives/disk.h"
#include "core/machine/machine.h"
#include "core/tape/tape.h"
#include "frontend/commands.h"
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/settings.h"
#include "frontend/shell.h"
#include "tests/core/drives/disk_fixture.h"
#include "tests/frontend/support/fake_shell.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;

// Each test starts from a freshly set-up global front end and machine, with settings kept in
// memory and the test ROMs loaded. The store is handed over by address, so ms and store must live
// as long as the front end uses them; that is why they are members and not locals of SetUp.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_shell_reset();
    ms = memory_settings_new();
    store = memory_settings_store(ms);
    frontend_init(&store, {});
    frontend()->window_exists = true;
    Machine* m = frontend_machine();
    machine_init(m, 44100);
    const std::string dir = VYN_TEST_ROM_DIR;
    ASSERT_TRUE(frontend_load_rom_folder(dir, nullptr));
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's files.
    dir_ = fs::temp_directory_path() / ("vyn_commands_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The front end is taken off the store before the settings behind it are freed. The other way
    // round it would still hold a store whose memory is gone.
    frontend_init(nullptr, {});
    memory_settings_free(ms);
    fs::remove_all(dir_);
  }
  std::string file(const std::string& name, const std::vector<u8>& bytes) {
    const std::string p = (dir_ / name).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before the path is returned.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return p;
  }
  std::string setting(const char* section, const char* key) {
    return settings_get_string(&store, section, key).value_or("<none>");
  }
  MemorySettings* ms = nullptr;
  SettingsStore store{};
  fs::path dir_;
};

// The tables build on each other: the disk, the tape and the fields set for one table are still
// there for the next, so the blocks can't be reordered freely.
TEST_F(Commands, EnableAndCheckRulesFollowTheMachine) {
  Machine* m = frontend_machine();
  FrontEnd* fe = frontend();
  struct Row {
    int command;
    bool enabled, checked;
  };
  auto expect = [&](const char* what, std::initializer_list<Row> rows) {
    for (const Row& r : rows) {
      const CommandState s = frontend_command_state(r.command);
      EXPECT_EQ(s.enabled, r.enabled) << what << ": command " << r.command;
      EXPECT_EQ(s.checked, r.checked) << what << ": command " << r.command;
    }
  };
  // Most rows are items that need a disk, tape, cartridge or drive ROM and stay disabled here. The
  // enabled ones include the choices, where the checked item shows the default: 125 is checked and
  // its counterpart 126 is not.
  expect("nothing attached", {{107, false, false}, {108, false, false}, {110, false, false}, {109, true, false},
                              {112, false, false}, {113, false, false}, {116, false, false}, {117, false, false},
                              {115, true, false}, {119, false, false}, {120, false, false}, {136, false, false},
                              {121, true, true}, {122, true, false}, {125, true, true}, {126, true, false},
                              {127, true, true}, {129, true, true}, {132, true, true}, {131, true, false},
                              {139, true, true}, {163, true, true}, {165, true, false}, {144, true, false}});
  const auto d64 = make_d64();
  ASSERT_EQ(disk_attach(m, d64.data(), d64.size()), 0);
  // Write protection is set after the attach, and item 109 shows it as a check mark. Item 109 was
  // already enabled with no disk at all.
  disk_set_write_protect(m, 1);
  expect("a D64, write-protected", {{107, true, false}, {108, true, false}, {110, true, false}, {109, true, true}});
  const auto d81 = make_d81();
  ASSERT_EQ(disk_attach(m, d81.data(), d81.size()), 0);
  expect("a D81", {{107, true, false}, {108, false, false}});
  tape_control(m, TAPE_RECORD);  // a blank tape
  expect("a tape recording", {{112, true, false}, {115, true, true}, {113, true, false}, {117, true, false}});
  // Item 136 was disabled in the first table. With a 16384-byte ROM present it is enabled, and
  // from then on only its check mark follows true_drive.
  fe->drive1541_rom.assign(16384, 0);
  fe->true_drive = true;
  expect("a drive ROM", {{136, true, true}});
  fe->true_drive = false;
  expect("true drive off", {{136, true, false}});
  // The fields are set directly and no command runs, so the states have to be worked out from the
  // front end's fields at the moment they are asked for. For example joystick_port = 1 checks 131
  // and clears 132.
  fe->ntsc = fe->sid_8580 = fe->c64c = true;
  fe->expansion = EXPANSION_GEORAM;
  fe->joystick_port = 1;
  fe->window_scale = 3;
  fe->language_setting = 2;
  fe->keyboard_joystick = fe->max_speed = fe->paused = fe->fullscreen = true;
  expect("every choice the other way", {{126, true, true}, {125, true, false}, {128, true, true}, {130, true, true},
                                         {124, true, true}, {121, true, false}, {131, true, true}, {132, true, false},
                                         {140, true, true}, {166, true, true}, {163, true, false}, {133, true, true},
                                         {134, true, true}, {137, true, true}, {145, true, true}});
}

TEST_F(Commands, MachineChoicesAreWrittenAndApplied) {
  Machine* m = frontend_machine();
  FrontEnd* fe = frontend();
  frontend_command(126);
  EXPECT_TRUE(fe->ntsc);
  EXPECT_EQ(m->model, MODEL_NTSC);
  EXPECT_EQ(setting("machine", "ntsc"), "1");
  frontend_command(128);
  EXPECT_EQ(m->sid.model, SID_MODEL_8580);
  EXPECT_EQ(setting("machine", "sid"), "8580");
  // This must come after 128: the SID is an 8580 by then, so the test can see that choosing the
  // C64 model also puts the 6581 back and writes both settings.
  frontend_command(129);
  EXPECT_FALSE(fe->c64c);
  EXPECT_FALSE(fe->sid_8580);
  EXPECT_EQ(setting("machine", "model"), "c64");
  EXPECT_EQ(setting("machine", "sid"), "6581");
  frontend_command(122);
  EXPECT_EQ(m->reu.size, 512u * 1024);
  EXPECT_EQ(setting("machine", "expansion"), "reu512");
  // Only one expansion is present at a time: choosing the 512 KB GeoRAM brings the REU, set to 512
  // * 1024 bytes just before, back to size 0.
  frontend_command(124);
  EXPECT_EQ(m->reu.size, 0u);
  EXPECT_EQ(m->georam.georam_size, 512u * 1024);
  frontend_command(135);
  EXPECT_FALSE(fe->auto_warp);
  EXPECT_EQ(setting("machine", "autowarp"), "0");
  frontend_command(131);
  EXPECT_EQ(fe->joystick_port, 1);
  EXPECT_FALSE(fe->status_text.empty());
  frontend_command(140);
  EXPECT_EQ(fe->window_scale, 3);
  frontend_command(166);
  EXPECT_EQ(fe->language, 2);
  EXPECT_EQ(setting("ui", "lang"), "fr");
  // The language change two commands earlier replaces the texts in the menus, which takes a
  // rebuild and not just an update of the item states.
  EXPECT_GE(fake_shell().menu_rebuilds, 1);
  frontend_command(163);
  EXPECT_EQ(setting("ui", "lang"), "auto");
  // Every command ends with the menu states updated.
  EXPECT_GE(fake_shell().menu_updates, 10);
  // Numbers outside the table do nothing, not even a menu update.
  const int updates = fake_shell().menu_updates;
  frontend_command(99);
  frontend_command(171);
  EXPECT_EQ(fake_shell().menu_updates, updates);
}

TEST_F(Commands, BoxesWebPageAndQuit) {
  frontend_command(141);
  ASSERT_EQ(fake_shell().titled.size(), 1u);
  EXPECT_EQ(fake_shell().titled[0].first, message_text(63));
  EXPECT_EQ(fake_shell().titled[0].second, message_text(64));
  frontend_command(142);
  ASSERT_EQ(fake_shell().titled.size(), 2u);
  // The title holds the version number as plain text, so this line has to change along with the
  // version.
  EXPECT_EQ(fake_shell().titled[1].first, "About VYN (v1.2.2)");
  // The box text holds more than these two messages, so each is searched for instead of comparing
  // the whole text.
  EXPECT_NE(fake_shell().titled[1].second.find(message_text(58)), std::string::npos);
  EXPECT_NE(fake_shell().titled[1].second.find(message_text(59)), std::string::npos);
  frontend_command(143);
  EXPECT_EQ(fake_shell().web_pages.size(), 1u);
  frontend_command(105);
  EXPECT_EQ(fake_shell().quits, 1);
}

TEST_F(Commands, KeysAreRedefinedAndReset) {
  FrontEnd* fe = frontend();
  // The fake shell hands this back as the key the user pressed, in place of a real key capture.
  fake_shell().capture_answer = 77;
  frontend_command(151);  // fire
  EXPECT_EQ(fe->keys[KEY_FIRE], 77);
  EXPECT_EQ(setting("keys", KEY_SETTING_NAMES[KEY_FIRE]), "77");
  // The label is the message text followed by the key's name; the fake shell names code 77 "K77".
  EXPECT_EQ(command_label(151), std::string(message_text(44)) + ": K77");
  fake_shell().capture_answer = 0;  // Esc
  frontend_command(147);
  EXPECT_EQ(fe->keys[0], host_default_keys()[0]);
  // Fire is the slot that still differs from its default here, since the capture for slot 0 was
  // cancelled, so fire is the one that shows the reset.
  frontend_command(146);
  EXPECT_EQ(fe->keys[KEY_FIRE], host_default_keys()[KEY_FIRE]);
}

TEST_F(Commands, SnapshotAndTapeAreSavedWhereTheUserSays) {
  Machine* m = frontend_machine();
  fake_shell().file_answer = (dir_ / "state.vyn").string();
  frontend_command(101);
  ASSERT_TRUE(fs::exists(dir_ / "state.vyn"));
  // The size check rules out a file that was created but left empty or nearly so.
  EXPECT_GT(fs::file_size(dir_ / "state.vyn"), 1000u);
  EXPECT_EQ(fake_shell().file_dialogs.back().kind, DIALOG_SNAPSHOTS);
  EXPECT_EQ(fake_shell().file_dialogs.back().default_extension, "vyn");
  tape_control(m, TAPE_RECORD);  // a blank tape
  fake_shell().file_answer = (dir_ / "t.tap").string();
  frontend_command(116);
  ASSERT_TRUE(fs::exists(dir_ / "t.tap"));
  // A folder that is not there: the save fails with its message.
  fake_shell().file_answer = (dir_ / "none" / "t.tap").string();
  frontend_command(116);
  ASSERT_FALSE(fake_shell().messages.empty());
  // rfind with start position 0 can match only at the beginning, so this means "starts with
  // message 74"; whatever follows it in the text is left open.
  EXPECT_EQ(fake_shell().messages.back().text.rfind(message_text(74), 0), 0u);
}

// Each answer to the modified-disk question, with the save succeeding,
// failing or cancelled, and each way a disk is replaced.
TEST_F(Commands, TheModifiedDiskQuestion) {
  Machine* m = frontend_machine();
  const auto d64 = make_d64();
  const std::string first = file("first.d64", d64);
  const std::string second_by_size = file("second.bin", make_d64(35, false, "SECOND"));
  struct Case {
    const char* what;
    std::vector<int> answers;  // in order; the fake answers the last one again
    std::optional<std::string> save_to;
    bool replaced;
    bool saved;
  };
  // The folder "no" is never created, so saving to bad fails, while good lies in the test's own
  // folder and can be written.
  const std::string good = (dir_ / "saved.d64").string(), bad = (dir_ / "no" / "saved.d64").string();
  const Case cases[] = {
      {"No", {SHELL_NO}, std::nullopt, true, false},
      {"Cancel", {SHELL_CANCEL}, std::nullopt, false, false},
      {"Yes, saved", {SHELL_YES}, good, true, true},
      {"Yes, save fails, then No", {SHELL_YES, SHELL_NO}, bad, true, false},
      {"Yes, save cancelled, then Cancel", {SHELL_YES, SHELL_CANCEL}, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A file saved by an earlier case would otherwise count as saved in this one.
    fs::remove(good);
    // After a case that ends in Cancel the modified disk is still attached, so this call asks the
    // question itself. The No set at the end of the loop body answers it.
    frontend_open_path(first, false);
    ASSERT_TRUE(m->disk.attached);
    ASSERT_EQ(frontend()->disk_path, first);
    disk_sector_write(&m->disk, 1, 0)[5] = 0x42;  // a change
    ASSERT_TRUE(disk_is_modified(m));
    // Drops any question asked while the first disk was opened, so that only those about the
    // second disk are counted.
    fake_shell().asks.clear();
    // The fake answers from a list: Yes first, then the rest.
    FakeShell& f = fake_shell();
    f.ask_answers = c.answers;
    // An empty optional stands for a cancelled file dialog. In the case "Yes, save fails, then No"
    // the dialog returns bad, the save fails, the question comes again, and No replaces the disk
    // without a saved file.
    f.file_answer = c.save_to;
    frontend_open_path(second_by_size, false);  // a disk by its size, not its name
    EXPECT_GE(f.asks.size(), 1u);
    EXPECT_EQ(frontend()->disk_path == second_by_size, c.replaced);
    EXPECT_EQ(fs::exists(good), c.saved);
    // The list goes back to empty and the single answer to No, ready for the next case and for the
    // snapshot part below.
    f.ask_answers.clear();
    f.ask_answer = SHELL_NO;
  }
  // A snapshot replaces the disk too, and forgets the disk's file.
  frontend_open_path(first, false);
  disk_sector_write(&m->disk, 1, 0)[5] = 0x43;
  fake_shell().file_answer = (dir_ / "s.vyn").string();
  frontend_command(101);
  fake_shell().asks.clear();
  fake_shell().ask_answer = SHELL_NO;
  frontend_open_path((dir_ / "s.vyn").string(), true);
  // One question shows that writing the snapshot did not count as saving the disk: the change made
  // before it still has to be asked about.
  EXPECT_EQ(fake_shell().asks.size(), 1u);
  EXPECT_EQ(frontend()->disk_path, "");
  // A program does not ask.
  fake_shell().asks.clear();
  // The first two bytes are the load address, low byte first: 0x01, 0x08 is 0x0801, the start of
  // BASIC. The two zeros after it are an empty program.
  frontend_open_path(file("p.prg", {0x01, 0x08, 0, 0}), true);
  EXPECT_TRUE(fake_shell().asks.empty());
}

TEST_F(Commands, MenusHoldEveryCommandOnce) {
  const auto bar = frontend_menu_bar();
  int items = 0, depth = 0;
  std::vector<int> seen;
  // The menu is a flat list in which each submenu entry is closed by a later end entry; depth
  // counts the submenus open at that point.
  for (const MenuEntry& e : bar) {
    if (e.type == MENU_SUBMENU) ++depth;
    if (e.type == MENU_END) --depth;
    if (e.type == MENU_ITEM) {
      ++items;
      EXPECT_TRUE(command_exists(e.value)) << e.value;
      seen.push_back(e.value);
    }
    // Checked at every entry, because an end that comes before its submenu could still add up to 0
    // after the loop.
    EXPECT_GE(depth, 0);
  }
  EXPECT_EQ(depth, 0);
  // Numbers in the range that are not commands are skipped, so gaps in the table are allowed, but
  // a command that exists must be in the menu bar.
  for (int n = COMMAND_FIRST; n <= COMMAND_LAST; ++n) {
    if (command_exists(n)) {
      EXPECT_NE(std::find(seen.begin(), seen.end(), n), seen.end()) << n;
    }
  }
  frontend()->single_game = true;
  EXPECT_TRUE(frontend_menu_bar().empty());
  for (const MenuEntry& e : frontend_popup_menu()) {
    if (e.type == MENU_ITEM) {
      // Both limits are allowed values on the outside: 105 and 125 pass, 107 and 124 fail.
      EXPECT_TRUE(e.value < 106 || e.value > 124) << "no disk, tape or cartridge items";
    }
  }
}

// The letter after "&", folded to lower case (ASCII only: every mnemonic is
// an ASCII letter or digit), or 0 for a text without one.
char mnemonic_of(const std::string& text) {
  const auto at = text.find('&');
  // An "&" as the last character has no letter after it and counts as no access key.
  if (at == std::string::npos || at + 1 >= text.size()) return 0;
  const char c = text[at + 1];
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Two items of one menu with the same access key make the key only move
// between them (GTK and Win32 alike): it no longer chooses anything. The
// English texts and the fixed labels are given as they are and share a few
// keys ("SID &6581" and "C&64"); a translation adds no pair of its own.
std::set<std::pair<int, int>> access_key_clashes(int lang) {
  // Labels and messages are looked up in the front end's current language, so it has to be set
  // before the menus are built. It stays set after the return.
  frontend()->language = lang;
  // Pairs are stored with the smaller number first and in a set, so a clash found in both the menu
  // bar and the popup menu counts once.
  std::set<std::pair<int, int>> clashes;
  for (const auto& layout : {frontend_menu_bar(), frontend_popup_menu()}) {
    // The keys taken in each open menu level (the outermost is the bar),
    // with the item that took them: a command, or 1000 + a title message.
    std::vector<std::vector<std::pair<char, int>>> levels(1);
    auto take = [&](const std::string& text, int who) {
      const char key = mnemonic_of(text);
      if (key == 0) return;
      for (const auto& [k, other] : levels.back())
        if (k == key) clashes.emplace(std::min(who, other), std::max(who, other));
      // The item is added even when its key is taken, so a third item with that key is reported
      // against both earlier ones.
      levels.back().emplace_back(key, who);
    };
    for (const MenuEntry& e : layout) {
      if (e.type == MENU_ITEM) take(command_label(e.value), e.value);
      if (e.type == MENU_SUBMENU) {
        // A title competes with the items beside it, not with those inside its menu, so it is
        // taken before the new level is opened.
        take(message_text(e.value), 1000 + e.value);
        levels.emplace_back();
      }
      if (e.type == MENU_END) levels.pop_back();
    }
  }
  return clashes;
}

TEST_F(Commands, TranslationsAddNoAccessKeyClash) {
  const auto english = access_key_clashes(LANGUAGE_ENGLISH);
  EXPECT_EQ(english.size(), 3u) << "the given English ones: C64/SID 6581, size 1x/port 1, Keys/Keyboard joystick";
  for (int lang = 0; lang < LANGUAGE_COUNT; ++lang) {
    for (const auto& [a, b] : access_key_clashes(lang)) {
      if (english.count({a, b})) continue;
      // Undoes the numbering used for the pairs: 1063 is the title in message 63, while a number
      // below 1000 is a command.
      auto text = [](int who) { return who >= 1000 ? std::string(message_text(who - 1000)) : command_label(who); };
      ADD_FAILURE() << "language " << lang << ": \"" << text(a) << "\" and \"" << text(b) << "\"";
    }
  }
}

}  // namespace
