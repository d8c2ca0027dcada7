// Opening disk images from the front end, the modified-disk question and
// saving the disk back to a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/files/autostart.h"
#include "core/machine/machine.h"
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/shell.h"
#include "tests/core/drives/disk_fixture.h"
#include "tests/frontend/support/fake_shell.h"

namespace fs = std::filesystem;

namespace {

// The stream flushes and closes when the function returns, so a front end call right after it
// reads the complete file.
void put_file(const fs::path& p, const std::vector<u8>& bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives an empty vector, which then fails the test's comparison with
// the expected bytes.
std::vector<u8> get_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
}

// Gives each test a folder of its own, settings kept in memory, and a front end with the ROMs
// loaded. game.d64 holds the same bytes as d64, so a test can compare the drive or a saved file
// with the original.
class DiskOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_shell_reset();
    // Process id and test name together keep test runs that go on at the same time out of each
    // other's folders.
    dir = fs::temp_directory_path() /
          ("vyn_disk_open_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    // The dot in the folder name is needed by the save tests: code that took the last dot of the
    // whole path for the extension would cut the path here.
    fs::create_directories(dir / "my.disks");
    ms = memory_settings_new();
    store = memory_settings_store(ms);
    frontend_init(&store, {});
    machine_init(frontend_machine(), 44100);
    // A failed ASSERT in SetUp skips the test body, but TearDown still runs and removes the
    // folder.
    ASSERT_TRUE(frontend_load_rom_folder(VYN_TEST_ROM_DIR));
    d64 = make_d64();
    fill_pattern(&d64, 35);
    put_file(dir / "my.disks" / "game.d64", d64);
    put_file(dir / "other.D64", make_d64(35, false, "OTHER"));
  }
  void TearDown() override {
    // The front end must let go of the store first, because the store was made from ms, which is
    // freed next.
    frontend_init(nullptr, {});
    memory_settings_free(ms);
    fs::remove_all(dir);
  }
  // Leaves game.d64 in the drive with its first byte changed, and an empty record in the fake
  // shell, so that later counts start from zero. The ASSERTs here end only this helper, not the
  // test that calls it.
  void open_modified_game() {
    frontend_open_path((dir / "my.disks" / "game.d64").string(), false);
    ASSERT_TRUE(frontend_machine()->disk.attached);
    // Track 1, sector 0 is the start of a D64 image, so the write lands in disk.data[0]. The tests
    // below tell the old disk from the new one by that byte.
    disk_sector_write(&frontend_machine()->disk, 1, 0)[0] = 0xEE;
    ASSERT_TRUE(disk_is_modified(frontend_machine()));
    fake_shell_reset();
  }
  fs::path dir;
  std::vector<u8> d64;
  MemorySettings* ms = nullptr;
  SettingsStore store{};
};

TEST_F(DiskOpen, ADiskOpensIntoTheDriveAndNamesTheWindow) {
  const fs::path p = dir / "my.disks" / "game.d64";
  frontend_open_path(p.string(), true);
  const Machine* m = frontend_machine();
  EXPECT_TRUE(fake_shell().messages.empty());
  EXPECT_TRUE(m->disk.attached);
  EXPECT_EQ(m->disk.kind, DISK_KIND_D64);
  EXPECT_EQ(m->autostart_kind, AUTOSTART_DISK);
  EXPECT_EQ(frontend()->disk_path, p.string());
  ASSERT_EQ(fake_shell().titles.size(), 1u);
  EXPECT_EQ(fake_shell().titles[0], "VYN - Commodore 64 - game.d64");
  // A refused disk image keeps the disk, the path and the title.
  put_file(dir / "bad.g64", {'G', 'C', 'R', '-', '1', '5', '4', '1', 0, 84, 0, 0});
  // Drops the title set by the first disk; an empty list afterwards means that the refused image
  // set none.
  fake_shell_reset();
  frontend_open_path((dir / "bad.g64").string(), true);
  EXPECT_EQ(fake_shell().messages.size(), 1u);
  EXPECT_TRUE(fake_shell().titles.empty());
  EXPECT_EQ(frontend()->disk_path, p.string());
  // Compares the whole image, so a refused file that overwrote even part of the disk would show.
  EXPECT_EQ(0, std::memcmp(m->disk.data, d64.data(), d64.size()));
}

TEST_F(DiskOpen, AModifiedDiskIsOfferedForSavingBeforeAnotherDisk) {
  open_modified_game();
  // A program does not replace the disk: no question.
  put_file(dir / "x.prg", {0x00, 0xC0, 0x60});
  frontend_open_path((dir / "x.prg").string(), false);
  EXPECT_TRUE(fake_shell().asks.empty());

  // Cancel must stop the opening itself, not just the saving: the changed byte stays in the drive
  // and no further title is set.
  fake_shell().ask_answer = SHELL_CANCEL;
  frontend_open_path((dir / "other.D64").string(), false);
  ASSERT_EQ(fake_shell().asks.size(), 1u);
  EXPECT_EQ(fake_shell().asks[0], message_text(68));
  EXPECT_EQ(frontend_machine()->disk.data[0], 0xEE); // still the old disk
  EXPECT_EQ(fake_shell().titles.size(), 1u);         // only the program's

  // No goes on without saving. The changes go with the old disk, and the new one starts as
  // unmodified.
  fake_shell().ask_answer = SHELL_NO;
  frontend_open_path((dir / "other.D64").string(), false);
  EXPECT_EQ(frontend()->disk_path, (dir / "other.D64").string());
  EXPECT_FALSE(disk_is_modified(frontend_machine()));
}

TEST_F(DiskOpen, YesSavesTheChangesAsAttachedFirst) {
  open_modified_game();
  fake_shell().ask_answer = SHELL_YES;
  const fs::path saved = dir / "saved.d64";
  fake_shell().file_answer = saved.string();
  frontend_open_path((dir / "other.D64").string(), false);
  ASSERT_EQ(fake_shell().file_dialogs.size(), 1u);
  // The dialog proposes the full path of the attached disk, so accepting it unchanged would write
  // over the file the disk came from.
  const auto& dlg = fake_shell().file_dialogs[0];
  EXPECT_EQ(dlg.kind, DIALOG_DISKS);
  EXPECT_TRUE(dlg.save);
  EXPECT_EQ(dlg.title, message_text(12));
  EXPECT_EQ(dlg.initial_name, (dir / "my.disks" / "game.d64").string());
  EXPECT_EQ(dlg.default_extension, "d64");
  // The saved file must be the original with only byte 0 changed, which also rules out a save of
  // other.D64 by mistake.
  auto want = d64;
  want[0] = 0xEE;
  EXPECT_EQ(get_file(saved), want);
  EXPECT_EQ(frontend()->disk_path, (dir / "other.D64").string());
  // Cancelling the save dialog asks again; No then goes on with the new
  // disk, without the changes.
  open_modified_game();
  fake_shell().asks.clear();
  // A list answers the questions in turn. With a lasting SHELL_YES the cancelled dialog would lead
  // back to the question again and again.
  fake_shell().ask_answers = {SHELL_YES, SHELL_NO};
  fake_shell().file_answer.reset();
  frontend_open_path((dir / "other.D64").string(), false);
  EXPECT_EQ(fake_shell().asks.size(), 2u);
  EXPECT_EQ(frontend()->disk_path, (dir / "other.D64").string());
  // The new disk has 0 in this byte, so the 0xEE written before is gone.
  EXPECT_EQ(frontend_machine()->disk.data[0], 0);
}

TEST_F(DiskOpen, SavingAsG64AndAsAttached) {
  open_modified_game();
  // As G64: the file name's extension is replaced, not a dot of the folder.
  fake_shell().file_answer = (dir / "out.g64").string();
  frontend_save_disk(SAVE_DISK_AS_G64);
  ASSERT_EQ(fake_shell().file_dialogs.size(), 1u);
  EXPECT_EQ(fake_shell().file_dialogs[0].initial_name, (dir / "my.disks" / "game.g64").string());
  EXPECT_EQ(fake_shell().file_dialogs[0].default_extension, "g64");
  EXPECT_EQ(fake_shell().file_dialogs[0].title, message_text(13));
  auto g64 = get_file(dir / "out.g64");
  // The size follows from the G64 layout: a 12-byte header and two tables of 84 four-byte entries
  // make 684 bytes, and 35 tracks of 2 + 7928 bytes make 277550; together 278234.
  ASSERT_EQ(g64.size(), 278234u);
  EXPECT_FALSE(disk_is_modified(frontend_machine()));
  // Set by hand to get a name without an extension. The only dot is now in "my.disks", and cutting
  // there would propose "my.g64"; the name has to come back as it is.
  frontend()->disk_path = (dir / "my.disks" / "noext").string();
  fake_shell_reset();
  frontend_save_disk(SAVE_DISK_AS_G64);
  EXPECT_EQ(fake_shell().file_dialogs[0].initial_name, (dir / "my.disks" / "noext").string());

  // As attached under a name ending in .G64: G64 data.
  fake_shell_reset();
  fake_shell().file_answer = (dir / "CAPS.G64").string();
  frontend_save_disk(SAVE_DISK_AS_ATTACHED);
  // The name's ending picks the format, in any case of letters, although the attached disk is a
  // D64. Equal bytes also show that converting twice gives the same result.
  EXPECT_EQ(get_file(dir / "CAPS.G64"), g64);

  // A D81 proposes its own extension.
  put_file(dir / "big.d81", make_d81());
  // The earlier saves left the disk unmodified, so opening the D81 meets no question.
  frontend_open_path((dir / "big.d81").string(), false);
  fake_shell_reset();
  fake_shell().file_answer = (dir / "copy.d81").string();
  frontend_save_disk(SAVE_DISK_AS_ATTACHED);
  EXPECT_EQ(fake_shell().file_dialogs[0].default_extension, "d81");
  EXPECT_EQ(get_file(dir / "copy.d81"), make_d81());
}

TEST_F(DiskOpen, AFailedSaveSaysSoAndKeepsTheChanges) {
  open_modified_game();
  // The folder "missing" is not created, so the file cannot be opened for writing.
  const fs::path nowhere = dir / "missing" / "x.d64";
  fake_shell().file_answer = nowhere.string();
  frontend_save_disk(SAVE_DISK_AS_ATTACHED);
  ASSERT_EQ(fake_shell().messages.size(), 1u);
  EXPECT_EQ(fake_shell().messages[0].kind, SHELL_ERROR);
  // Only the start of the text is compared, as the message may go on with a detail.
  EXPECT_EQ(fake_shell().messages[0].text.rfind(message_text(73), 0), 0u);
  EXPECT_TRUE(disk_is_modified(frontend_machine()));
  // With nothing in the drive there is nothing to save and nothing to ask.
  disk_detach(frontend_machine());
  // The disk was still modified when it was detached; the empty drive alone must keep the dialog
  // away.
  fake_shell_reset();
  frontend_save_disk(SAVE_DISK_AS_ATTACHED);
  EXPECT_TRUE(fake_shell().file_dialogs.empty());
}

}  // namespace
