// The free KERNAL and VYN BASIC with a disk image served by the machine's
// own KERNAL traps: the directory, SAVE and LOAD, and the disk autostart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/drives/disk.h"
#include "core/files/open_file.h"
#include "tests/core/drives/disk_fixture.h"
#include "tests/builtin_roms/basic/free_roms.h"
#include "tests/support/test_machine.h"

namespace {

// 10 SYS 2061, then at 2061: INC $C000, RTS.
const std::vector<u8> GAME = {0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x9E, '2', '0', '6', '1', 0x00,
                              0x00, 0x00, 0xEE, 0x00, 0xC0, 0x60};

// SetUp leaves the machine unbooted: the directory test boots it itself, while the autostart tests
// hand over their file first and let the frames they run do the booting.
class FreeRomsDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    m = free_roms_machine_new();
    ASSERT_TRUE(m);
    // GAME comes first because the disk autostart test expects the first program to be the one
    // that runs.
    image = make_disk_with_files({{"GAME", GAME}, {"NOTES", {0x00, 0x30, 1, 2, 3}}});
    ASSERT_FALSE(image.empty());
  }

  // The leading $93 clears the screen, so row 0 of the result is the echo of the typed line and
  // the output starts at row 1.
  std::vector<std::string> run(const std::string& text) {
    EXPECT_TRUE(test_type(m.get(), "\x93" + text)) << text;
    std::vector<std::string> r;
    for (int i = 0; i < 25; ++i) r.push_back(test_screen_line(m.get(), i));
    while (!r.empty() && r.back().empty()) r.pop_back();
    return r;
  }

  std::unique_ptr<Machine> m;
  std::vector<u8> image;
};

using Rows = std::vector<std::string>;

TEST_F(FreeRomsDisk, TheDirectoryLoadsAndListsAndSavedProgramsComeBack) {
  ASSERT_TRUE(test_boot(m.get()));
  ASSERT_EQ(disk_attach(m.get(), image.data(), image.size()), 0);
  EXPECT_EQ(run("LOAD\"$\",8\r").back(), "READY.");
  const Rows dir = run("LIST\r");
  ASSERT_EQ(dir.size(), 6u);
  EXPECT_EQ(dir[1], "0 \"TEST DISK       \" ID 2A");
  EXPECT_EQ(dir[2], "1    \"GAME\"             PRG");
  EXPECT_EQ(dir[3], "1    \"NOTES\"            PRG");
  // An empty disk has 664 blocks free and the two files take one each: 664 - 2 = 662.
  EXPECT_EQ(dir[4], "662 BLOCKS FREE.");
  EXPECT_EQ(dir[5], "READY.");

  ASSERT_TRUE(test_type(m.get(), "NEW\r10 PRINT \"FROM DISK\"\r"));
  EXPECT_EQ(run("SAVE\"MINE\",8\r").back(), "READY.");
  // With the typed program gone, RUN can print FROM DISK only from the loaded copy.
  ASSERT_TRUE(test_type(m.get(), "NEW\r"));
  EXPECT_EQ(run("LOAD\"MINE\",8\r").back(), "READY.");
  EXPECT_EQ(run("RUN\r"), (Rows{"RUN", "FROM DISK", "READY."}));
  EXPECT_EQ(run("VERIFY\"MINE\",8\r").back(), "READY.");
  EXPECT_EQ(run("LOAD\"NONE\",8\r"), (Rows{"LOAD\"NONE\",8", "?FILE NOT FOUND  ERROR", "READY."}));
}

TEST_F(FreeRomsDisk, ADiskAutostartsItsFirstProgram) {
  ASSERT_EQ(machine_open_file(m.get(), "game.d64", image.data(), image.size(), true), 0);
  // The wait ends at the first nonzero value, so the byte has to start at 0; GAME's INC then makes
  // it 1.
  m->ram[0xC000] = 0;
  for (int i = 0; i < 600 && m->ram[0xC000] == 0; ++i) machine_run_frame(m.get());
  EXPECT_EQ(m->ram[0xC000], 1);
}

TEST_F(FreeRomsDisk, APrgWithABasicStubAutostarts) {
  // The code's address follows from the load address: $0801 plus 12 stub bytes is $080D, the 2061
  // of the SYS.
  ASSERT_EQ(machine_open_file(m.get(), "game.prg", GAME.data(), GAME.size(), true), 0);
  m->ram[0xC000] = 0;
  for (int i = 0; i < 600 && m->ram[0xC000] == 0; ++i) machine_run_frame(m.get());
  EXPECT_EQ(m->ram[0xC000], 1);
}

}  // namespace
