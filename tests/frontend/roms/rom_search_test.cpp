/*
 * Checks how the front end finds ROM images: by name and size within a folder, in the drive ROM
 * folders next to it, and through an ordered list of candidate folders, down to the question and
 * the built-in ROMs when nothing is found. Test files are filled with one tag byte, so reading
 * back a single byte tells which file was taken. The search tests call frontend_init again with
 * their own paths before each search. The same store is passed again, which imitates a new program
 * start with the saved settings kept.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/machine/machine.h"
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/settings.h"
#include "frontend/shell.h"
#include "roms/builtin_roms.h"
#include "tests/frontend/support/fake_shell.h"

namespace fs = std::filesystem;

namespace {

// A file of n bytes, each one the tag: tells which file was taken.
void make_file(const fs::path& p, size_t n, u8 tag) {
  // Creates the missing parents too, so a test can name a nested folder without preparing it.
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  const std::vector<char> bytes(n, char(tag));
  f.write(bytes.data(), std::streamsize(n));
}

// One tag for the three files of a folder, so a single ROM byte identifies the folder. The sizes
// are the exact ones the search asks for: 8192, 8192 and 4096 bytes.
void make_c64_roms(const fs::path& dir, u8 tag) {
  make_file(dir / "basic.901226-01.bin", 8192, tag);
  make_file(dir / "kernal.901227-03.bin", 8192, tag);
  make_file(dir / "chargen.901225-01.bin", 4096, tag);
}

// The fixture loads no ROMs, so a test that finds roms_loaded set knows that its own calls did it.
class RomSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_shell_reset();
    root = fs::temp_directory_path() /
           ("vyn_roms_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    ms = memory_settings_new();
    store = memory_settings_store(ms);
    frontend_init(&store, {});
    machine_init(frontend_machine(), 44100);
  }
  void TearDown() override {
    // Takes the store away from the front end before the memory it was made from is freed.
    frontend_init(nullptr, {});
    memory_settings_free(ms);
    fs::remove_all(root);
  }
  fs::path root;
  MemorySettings* ms = nullptr;
  SettingsStore store{};
};

TEST_F(RomSearch, PrefixesMatchInAnyCaseAndOnlyTheExactSizeCounts) {
  const fs::path d = root / "c64";
  // The decoys are one byte too long, half as long, or have the prefix in the wrong place. Their
  // tags 1, 2 and 4 would show in the result, where only 3 is right.
  make_file(d / "CharGen.rom", 4097, 1);
  make_file(d / "CHARGEN-A", 2048, 2);
  make_file(d / "chargen.bin", 4096, 3);
  make_file(d / "xchargen", 4096, 4);  // prefix must be at the start
  fs::create_directories(d / "chargen_folder");
  // Whatever the listing order, the 4096-byte file is the one.
  std::string name = "chargen.bin";
  // Each pass looks the file up and then renames it, so the lookups meet chargen.bin, ChArGeN.z
  // and chargen~. The last name, CHARGEN.0, is left for the upper-case lookup after the loop.
  for (const char* next : {"ChArGeN.z", "chargen~", "CHARGEN.0"}) {
    auto rom = find_rom_file(d.string(), "chargen", 4096);
    ASSERT_TRUE(rom) << name;
    EXPECT_EQ(rom->size(), 4096u);
    EXPECT_EQ((*rom)[0], 3) << name;
    fs::rename(d / name, d / next);
    name = next;
  }
  // The prefix handed in may be in any case as well, not just the file's name.
  EXPECT_TRUE(find_rom_file(d.string(), "CHARGEN", 4096));
  EXPECT_FALSE(find_rom_file(d.string(), "kernal", 8192));
  // A folder that does not exist gives an empty result like a folder without a match, so callers
  // need no check of their own.
  EXPECT_FALSE(find_rom_file((root / "missing").string(), "chargen", 4096));
}

TEST_F(RomSearch, FolderLoadsTheThreeRomsAndFindsDriveRoms) {
  const fs::path d = root / "C64";
  make_file(d / "BASIC", 8192, 0x11);
  make_file(d / "Kernal.rom", 8192, 0x22);
  make_file(d / "char.rom", 4096, 0x33);  // "char" without "chargen"
  // One drive ROM lies beside the ROM folder and the other inside it, so a single load has to look
  // in both places.
  make_file(root / "DRIVES" / "dos1541-325302-01.bin", 16384, 0x44);
  make_file(d / "DRIVES" / "d1581.bin", 32768, 0x55);
  ASSERT_TRUE(frontend_load_rom_folder(d.string()));
  const FrontEnd* fe = frontend();
  // The ASSERT on the size comes first because the next line indexes the vector, which is empty
  // when no drive ROM was found.
  ASSERT_EQ(fe->drive1541_rom.size(), 16384u);  // through "../DRIVES"
  EXPECT_EQ(fe->drive1541_rom[100], 0x44);
  ASSERT_EQ(fe->drive1581_rom.size(), 32768u);  // through "DRIVES"
  EXPECT_EQ(fe->drive1581_rom[100], 0x55);
  const Machine* m = frontend_machine();
  EXPECT_TRUE(m->roms_loaded);
  // Looking at the first byte of one ROM and the last of the others also shows that the copy
  // reaches the end.
  EXPECT_EQ(m->basic_rom[0], 0x11);
  EXPECT_EQ(m->kernal_rom[8191], 0x22);
  EXPECT_EQ(m->char_rom[4095], 0x33);
}

TEST_F(RomSearch, DriveRomPrefixesAndFoldersGoInOrder) {
  const fs::path d = root / "C64";
  make_c64_roms(d, 1);
  // Three files compete: 0x61 in the folder itself, 0x62 in DRIVES, and 0x63 with 16000 instead of
  // 16384 bytes. The place decides before the name does, so "1541" here wins over "dos1541" in
  // DRIVES.
  make_file(d / "1541.rom", 16384, 0x61);
  make_file(d / "DRIVES" / "dos1541", 16384, 0x62);
  make_file(d / "d1541", 16000, 0x63);  // wrong size
  ASSERT_TRUE(frontend_load_rom_folder(d.string()));
  // at() throws on an empty vector, so a ROM that was not found fails the test instead of reading
  // outside the data.
  EXPECT_EQ(frontend()->drive1541_rom.at(0), 0x61);  // the folder itself first
  EXPECT_TRUE(frontend()->drive1581_rom.empty());    // missing: not an error
}

TEST_F(RomSearch, IncompleteFolderLoadsNothing) {
  const fs::path d = root / "half";
  make_file(d / "basic", 8192, 1);
  make_file(d / "kernal", 8192, 1);
  // Half the size needed, so the set is incomplete although all three names are there.
  make_file(d / "chargen", 2048, 1);
  make_file(d / "dos1541", 16384, 1);
  // The folder also holds a drive ROM of the right size with tag 1. If the old copy of 9s were
  // replaced, the drive ROM would come from a folder that was refused as a whole.
  frontend()->drive1541_rom.assign(16384, 9);
  EXPECT_FALSE(frontend_load_rom_folder(d.string()));
  EXPECT_FALSE(frontend_machine()->roms_loaded);
  EXPECT_EQ(frontend()->drive1541_rom.at(0), 9);  // the old copy stays
}

TEST_F(RomSearch, AFolderWithoutTheRomsSaysWhatIsMissingAndWhy) {
  const fs::path d = root / "half";
  make_file(d / "BASIC.ROM", 8192, 1);
  // One byte too short and, in the next line, twice the size: both have the right prefix, and the
  // problem text lists each with its size.
  make_file(d / "kernal.bin", 8191, 1);
  make_file(d / "kernal.old", 16384, 1);
  make_file(d / "chargen.bin", 2048, 1);
  // A folder whose name fits the prefix must be reported as such and not be opened as a ROM.
  fs::create_directories(d / "char");
  make_file(root / "plain", 10, 1);
  const struct {
    fs::path folder;
    std::string problem;
  } cases[] = {
      {d, d.string() + ": no kernal image of 8192 bytes (kernal.bin: 8191 bytes, kernal.old: 16384 "
                       "bytes); no chargen image of 4096 bytes (char: not a regular file, "
                       "chargen.bin: 2048 bytes)"},
      {root / "missing", (root / "missing").string() + ": not found"},
      {root / "plain", (root / "plain").string() + ": not a folder"},
  };
  // The first case reaches the files; the other two fail at the folder itself and give just one
  // reason.
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_FALSE(frontend_load_rom_folder(c.folder.string(), &problem));
    // The listing order is the system's: compare the passed-over files as a set.
    auto sorted = [](std::string t) {
      // Sorting the characters makes two texts equal when they list the same files in a different
      // order.
      std::sort(t.begin(), t.end());
      return t;
    };
    EXPECT_EQ(sorted(problem), sorted(c.problem)) << problem;
    // The sorted comparison cannot see positions, so the start of the text is checked separately.
    EXPECT_EQ(problem.rfind(c.folder.string() + ": ", 0), 0u) << problem;
  }
}

// Works on path strings alone, so no folder needs to exist and no fixture is used.
TEST(RomCandidates, LinuxFoldersInOrder) {
  FrontEndPaths p;
  p.program_folder = "/opt/vyn";
  p.config_folder = "/home/u/.config";
  p.data_folder = "/home/u/.local/share";
  const std::vector<std::string> want = {
      "/home/u/.config/VYN/roms", "/opt/vyn/roms", "/opt/vyn/C64", "/opt/vyn",
      "/home/u/.local/share/vice/C64", "/usr/share/vice/C64", "/usr/local/share/vice/C64",
      "/usr/lib/vice/C64", "/usr/lib64/vice/C64"};
  // The second argument picks the system: false gives the Linux list, true the Windows list. That
  // lets both be tested on one machine.
  EXPECT_EQ(frontend_rom_candidates(p, false), want);
  // Folders the shell could not determine give no candidate.
  p.program_folder.clear();
  // The program folder gives three of the nine entries, its roms and C64 subfolders and itself, so
  // six are left.
  EXPECT_EQ(frontend_rom_candidates(p, false).size(), want.size() - 3);
}

TEST(RomCandidates, WindowsFoldersInOrder) {
  FrontEndPaths p;
  p.program_folder = "C:\\Games\\VYN";
  p.settings_folder = "C:\\Users\\u\\AppData\\Roaming\\VYN";
  const std::vector<std::string> want = {"C:\\Users\\u\\AppData\\Roaming\\VYN\\roms",
                                         "C:\\Games\\VYN\\roms", "C:\\Games\\VYN\\C64",
                                         "C:\\Games\\VYN"};
  EXPECT_EQ(frontend_rom_candidates(p, true), want);
  // The settings folder is skipped when it is the program's folder.
  p.settings_folder = "c:\\games\\vyn";
  // Only the case of the letters differs, which Windows paths ignore. Without that comparison the
  // roms folder of the program would be in the list twice.
  EXPECT_EQ(frontend_rom_candidates(p, true),
            std::vector<std::string>(want.begin() + 1, want.end()));
}

TEST_F(RomSearch, SavedFolderComesFirstThenTheCandidatesInOrder) {
  // The config folder is named but not created, so the search has to pass over it without an
  // error.
  FrontEndPaths p;
  p.config_folder = (root / "config").string();
  p.program_folder = (root / "prog").string();
  p.data_folder = (root / "data").string();
  make_c64_roms(root / "prog" / "roms", 2);
  // The tests below read the tag from the drive ROM, which comes from the same folder as the three
  // main ROMs.
  make_file(root / "prog" / "roms" / "1541", 16384, 2);
  make_c64_roms(root / "data" / "vice" / "C64", 3);
  make_file(root / "data" / "vice" / "C64" / "1541", 16384, 3);
  make_c64_roms(root / "saved", 1);
  make_file(root / "saved" / "1541", 16384, 1);

  frontend_init(&store, p);
  frontend_search_roms();
  EXPECT_EQ(frontend()->drive1541_rom.at(0), 2);  // program/roms before data/vice/C64

  // The saved folder is no candidate of the paths in p, so tag 1 can come only from the setting.
  store.set_string(store.impl, "roms", "dir", (root / "saved").string());
  frontend_init(&store, p);
  frontend_search_roms();
  EXPECT_EQ(frontend()->drive1541_rom.at(0), 1);

  // A saved folder that no longer holds the ROMs falls back to the search.
  fs::remove(root / "saved" / "basic.901226-01.bin");
  // The setting still names the folder, but one missing ROM is enough to make the search go on to
  // tag 2.
  frontend_init(&store, p);
  frontend_search_roms();
  EXPECT_EQ(frontend()->drive1541_rom.at(0), 2);

  EXPECT_TRUE(fake_shell().asks.empty());
  // Only set_string has changed the store so far, and that does not count as a save.
  EXPECT_EQ(memory_settings_save_count(ms), 0);  // the automatic search writes nothing
}

// One long run through the choices. Its steps build on each other: the counts of questions,
// messages and saves go on from step to step, so a new step in the middle shifts the numbers after
// it.
TEST_F(RomSearch, NothingFoundAsksThenRunsTheBuiltInRomsOrTheChosenFolder) {
  FrontEndPaths p;
  p.config_folder = (root / "config").string();
  p.program_folder = (root / "prog").string();
  p.data_folder = (root / "data").string();
  // None of the three folders exists at this point, so they yield no ROMs.
  frontend_init(&store, p);

  fake_shell().ask_answer = SHELL_NO;
  frontend_search_roms();
  ASSERT_EQ(fake_shell().asks.size(), 1u);
  EXPECT_EQ(fake_shell().asks[0], message_text(67));
  // The folder chooser belongs to the answer Yes; No must not open it.
  EXPECT_TRUE(fake_shell().folder_titles.empty());
  // No: the built-in ROMs run at once, and the choice is remembered.
  Machine* m = frontend_machine();
  EXPECT_TRUE(m->roms_loaded);
  EXPECT_TRUE(frontend()->builtin_roms);
  EXPECT_EQ(std::memcmp(m->kernal_rom, builtin_roms().kernal, 8192), 0);
  EXPECT_EQ(std::memcmp(m->basic_rom, builtin_roms().basic, 8192), 0);
  EXPECT_EQ(settings_get_string(&store, "roms", "builtin").value_or(""), "1");
  EXPECT_EQ(memory_settings_save_count(ms), 1);
  // The next start asks nothing and runs them again.
  frontend_init(&store, p);
  // Drops the ROMs of the previous step, so that roms_loaded shows the work of this search.
  machine_init(frontend_machine(), 44100);
  frontend_search_roms();
  // Still the one question from before: the remembered "1" answers it.
  EXPECT_EQ(fake_shell().asks.size(), 1u);
  EXPECT_TRUE(frontend_machine()->roms_loaded);
  EXPECT_TRUE(frontend()->builtin_roms);
  // The user's ROMs, once found, always win over the remembered choice.
  make_c64_roms(root / "prog" / "roms", 7);
  frontend_init(&store, p);
  frontend_search_roms();
  // The setting is still "1" here; folders are searched before it is looked at.
  EXPECT_FALSE(frontend()->builtin_roms);
  EXPECT_EQ(frontend_machine()->kernal_rom[0], 7);
  fs::remove_all(root / "prog" / "roms");
  // Undoes the remembered choice. With it in place the next search would run the built-in ROMs
  // without asking, and the answer Yes could not be tested.
  store.set_string(store.impl, "roms", "builtin", "0");
  frontend_init(&store, p);
  machine_init(frontend_machine(), 44100);
  // Later steps count from this number, so they do not depend on how many saves came before.
  const int saves = memory_settings_save_count(ms);

  // Yes, then a folder without the ROMs: a warning, nothing saved.
  fake_shell().ask_answer = SHELL_YES;
  fake_shell().folder_answer = (root / "empty").string();
  fs::create_directories(root / "empty");
  frontend_search_roms();
  ASSERT_EQ(fake_shell().asks.size(), 2u);
  ASSERT_EQ(fake_shell().folder_titles.size(), 1u);
  EXPECT_EQ(fake_shell().folder_titles[0], message_text(65));
  ASSERT_EQ(fake_shell().messages.size(), 1u);
  EXPECT_EQ(fake_shell().messages[0].kind, SHELL_WARNING);
  // The reason names each of the three ROMs. The character ROM is reported with the prefix "char"
  // because that shorter form is accepted too.
  EXPECT_EQ(fake_shell().messages[0].text,
            std::string(message_text(66)) + "\n\n" + (root / "empty").string() +
                ": no basic image of 8192 bytes (no file name begins with \"basic\"); no kernal "
                "image of 8192 bytes (no file name begins with \"kernal\"); no chargen image of "
                "4096 bytes (no file name begins with \"char\")");
  // Never a black window: the built-in ROMs run, but a chooser given up on
  // is not a choice to remember.
  EXPECT_TRUE(frontend_machine()->roms_loaded);
  EXPECT_TRUE(frontend()->builtin_roms);
  EXPECT_EQ(memory_settings_save_count(ms), saves);

  // Yes, then a good folder: loaded and remembered; the built-in ROMs'
  // choice ends.
  store.set_string(store.impl, "roms", "builtin", "1");
  // Tag 5 is used nowhere else in this test, so it identifies the chosen folder.
  make_c64_roms(root / "chosen", 5);
  fake_shell().folder_answer = (root / "chosen").string();
  // Called directly this time, without the search and its question.
  frontend_choose_rom_folder();
  EXPECT_EQ(settings_get_string(&store, "roms", "dir").value_or(""), (root / "chosen").string());
  EXPECT_EQ(settings_get_string(&store, "roms", "builtin").value_or(""), "0");
  // Both saves belong to this choice, as the chooser given up on before added none.
  EXPECT_EQ(memory_settings_save_count(ms), saves + 2);
  EXPECT_TRUE(frontend_machine()->roms_loaded);
  EXPECT_FALSE(frontend()->builtin_roms);
  EXPECT_EQ(frontend_machine()->kernal_rom[0], 5);

  // Cancelling the chooser does nothing.
  fake_shell().folder_answer.reset();
  frontend_choose_rom_folder();
  EXPECT_EQ(memory_settings_save_count(ms), saves + 2);
  // The one message is the earlier warning; a cancelled chooser adds no other.
  EXPECT_EQ(fake_shell().messages.size(), 1u);
}

}  // namespace
