// The built-in ROMs with a disk in drive 8 and no drive emulated: LOAD and
// SAVE go through the KERNAL traps, which the free KERNAL's device dispatch
// points carry; LOAD"$",8 lists the directory; a program with a BASIC stub
// starts itself, from a PRG file and from a disk.
#include <string>

#include <gtest/gtest.h>

#include "core/files/open_file.h"
#include "tests/builtin_roms/kernal/builtin_machine.h"
#include "tests/core/drives/disk_fixture.h"
#include "tests/support/test_machine.h"

namespace {

// 10 SYS 2061, then at 2061: the marker $2A into $C000, and wait there.
std::vector<u8> stub_program() {
  return {0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x9E, '2', '0', '6', '1', 0x00, 0x00, 0x00,
          0xA9, 0x2A, 0x8D, 0x00, 0xC0, 0x4C, 0x12, 0x08};
}

bool screen_has(const Machine* m, const std::string& text) {
  for (int r = 0; r < 25; ++r)
    if (test_screen_line(m, r).find(text) != std::string::npos) return true;
  return false;
}

std::unique_ptr<Machine> with_disk(const std::vector<u8>& image) {
  auto m = builtin_set_machine_new(MODEL_PAL);
  EXPECT_TRUE(test_boot(m.get()));
  EXPECT_EQ(disk_attach(m.get(), image.data(), image.size()), 0);
  return m;
}

TEST(BuiltinRomsDisk, LoadDollarThenListShowsTheDirectory) {
  auto m = with_disk(make_disk_with_files({{"HELLO", stub_program()}}));
  ASSERT_TRUE(test_type(m.get(), "LOAD\"$\",8\r"));
  ASSERT_TRUE(test_type(m.get(), "LIST\r"));
  EXPECT_TRUE(screen_has(m.get(), "\"HELLO\""));
  EXPECT_TRUE(screen_has(m.get(), "PRG"));
  EXPECT_TRUE(screen_has(m.get(), "BLOCKS FREE."));
}

TEST(BuiltinRomsDisk, SaveThenLoadBringsTheProgramBack) {
  auto m = with_disk(make_d64());
  ASSERT_TRUE(test_type(m.get(), "10 POKE 49152,7\r"));
  ASSERT_TRUE(test_type(m.get(), "SAVE\"KEEP\",8\r"));
  ASSERT_TRUE(test_type(m.get(), "NEW\r"));
  ASSERT_TRUE(test_type(m.get(), "LOAD\"KEEP\",8\r"));
  ASSERT_TRUE(test_type(m.get(), "RUN\r"));
  EXPECT_EQ(m->ram[0xC000], 7);
  // A missing file is the KERNAL's error 4.
  ASSERT_TRUE(test_type(m.get(), "LOAD\"NONE\",8\r"));
  EXPECT_TRUE(screen_has(m.get(), "FILE NOT FOUND"));
}

TEST(BuiltinRomsDisk, AProgramWithABasicStubStartsItself) {
  {
    auto m = builtin_set_machine_new(MODEL_PAL);
    const auto prg = stub_program();
    ASSERT_EQ(machine_open_file(m.get(), "stub.prg", prg.data(), prg.size(), true), 0);
    for (int i = 0; i < 400 && m->ram[0xC000] != 0x2A; ++i) machine_run_frame(m.get());
    EXPECT_EQ(m->ram[0xC000], 0x2A) << "from a PRG file";
  }
  {
    auto m = builtin_set_machine_new(MODEL_PAL);
    const auto d64 = make_disk_with_files({{"STUB", stub_program()}});
    ASSERT_EQ(machine_open_file(m.get(), "stub.d64", d64.data(), d64.size(), true), 0);
    for (int i = 0; i < 600 && m->ram[0xC000] != 0x2A; ++i) machine_run_frame(m.get());
    EXPECT_EQ(m->ram[0xC000], 0x2A) << "from a disk";
  }
}

}  // namespace
