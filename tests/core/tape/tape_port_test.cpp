// 6502 programs on the machine work the cassette lines through the 6510
// port: the write line records, the motor line starts and stops the tape,
// the sense line shows the buttons, and a polling loader reads the pulses.
#include <gtest/gtest.h>

#include <string>

#include "tests/core/tape/tape_rig.h"
#include "tests/support/test_machine.h"

namespace {

void run_program(Machine* m, const std::string& name) {
  test_poke(m, 0x1000, test_read_file(std::string(TAPE_PROGRAM_DIR) + "/" + name));
  m->cpu.pc = 0x1000;
  for (int i = 0; i < 200 && m->ram[0xC0FF] != 1; ++i) test_run_cycles(m, 1000);
  ASSERT_EQ(m->ram[0xC0FF], 1) << name << " did not finish";
}

TEST(TapePort, ProgramRecordsThroughTheWriteLine) {
  for (bool record : {false, true}) {
    SCOPED_TRACE(record ? "RECORD down" : "no button");
    auto m = test_machine_new();
    ASSERT_TRUE(test_boot(m.get()));
    if (record) tape_control(m.get(), TAPE_RECORD);
    m->ram[0xC0FF] = 0;
    run_program(m.get(), "rec_probe.bin");
    EXPECT_EQ(m->ram[0xC000] & 0x10, record ? 0 : 0x10) << "sense before";
    EXPECT_EQ(m->ram[0xC001] & 0x10, record ? 0 : 0x10) << "sense after";
    EXPECT_EQ(m->tape.motor, 0) << "the program stopped the motor";
    EXPECT_EQ(m->tape.last_write_level, 0);
    if (!record) {
      EXPECT_EQ(m->tape.inserted, 0);
      continue;
    }
    // The first entry is timed from the button; then two of 800 cycles. The
    // rise with the motor stopped is not on the tape.
    const Datasette& t = m->tape;
    ASSERT_GE(t.length, 3u);
    const std::vector<u8> tail(t.pulses + t.length - 2, t.pulses + t.length);
    EXPECT_EQ(tail, (std::vector<u8>{100, 100}));
    const u32 first = t.length - 2;
    EXPECT_TRUE(first == 1 || (first == 4 && t.pulses[0] == 0)) << "one entry before them";
  }
}

TEST(TapePort, PollingLoaderReadsEveryPulseAtItsTime) {
  // Pulse gaps in cycles: short entries and a long one of 1600.
  const std::vector<u8> data = {30, 50, 100, 200, 25, 255, 0x00, 0x40, 0x06, 0x00, 60};
  const std::vector<int> units = {50, 100, 200, 25, 255, 200, 60};  // gap / 8 after the first
  auto m = test_machine_new();
  ASSERT_TRUE(test_boot(m.get()));
  const auto tap = make_tap(1, data);
  ASSERT_EQ(tape_insert(m.get(), tap.data(), tap.size(), false), 0);
  m->ram[0xC0FF] = 0;
  m->ram[0xF0] = u8(units.size() + 1);
  run_program(m.get(), "play_probe.bin");
  for (std::size_t i = 0; i < units.size(); ++i) {
    const int measured = u8(m->ram[0xC100 + i] - m->ram[0xC101 + i]);
    EXPECT_NEAR(measured, units[i], 2) << "gap " << i;
  }
  EXPECT_EQ(m->tape.playing, 0) << "the deck stopped at the end of the tape";
  EXPECT_EQ(m->ram[0xC000] & 0x10, 0x10) << "and the sense line shows it";
}

}  // namespace
