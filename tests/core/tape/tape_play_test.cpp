// Playback: the pulses of a tape reach CIA 1's FLAG at exactly the cycles
// its entries give, only while the C64 runs the motor and PLAY is down.
#include <gtest/gtest.h>

#include "tests/core/tape/tape_rig.h"
#include "tests/support/test_machine.h"

namespace {

struct PlayCase {
  const char* what;
  u8 version;
  std::vector<u8> data;
  std::vector<u64> gaps;  // between pulses, the first from the motor start
};

std::vector<PlayCase> play_cases() {
  return {
      {"version 0: short entries and a 0 of 2048 cycles", 0, {0x10, 0x00, 0x01, 0xFF},
       {128, 2048, 8, 2040}},
      {"version 1: long entries, a count of 0 plays as 1", 1,
       {0x10, 0x00, 0x10, 0x27, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02},
       {128, 10000, 1, 8, 1, 16}},
      {"version 1: a long entry of 2^24 - 1", 1, {0x00, 0xFF, 0xFF, 0xFF, 0x01},
       {0xFFFFFF, 8}},
      {"version 1: a long entry cut short ends the tape without a pulse", 1, {0x02, 0x00, 0x10},
       {16}},
      {"any version above 1 plays as 1", 2, {0x00, 0x20, 0x00, 0x00, 0x03}, {32, 24}},
  };
}

class TapePlay : public ::testing::TestWithParam<bool> {};

// The same pulses whether the machine steps in full or with its quiet
// stretches: a turning tape must keep every cycle.
TEST_P(TapePlay, PulsesAtExactCyclesThenTheDeckStops) {
  for (const PlayCase& c : play_cases()) {
    SCOPED_TRACE(c.what);
    auto m = test_machine_new();
    m->quiet_off = GetParam() ? 1 : 0;
    const auto tap = make_tap(c.version, c.data);
    ASSERT_EQ(tape_insert(m.get(), tap.data(), tap.size(), false), 0);
    drive_port(m.get(), true, false);
    const u64 start = m->cycle;
    u64 total = 0;
    for (u64 g : c.gaps) total += g;
    const auto at = collect_pulses(m.get(), total + 20000, start);
    EXPECT_EQ(gaps_of(at), c.gaps);
    EXPECT_EQ(m->tape.playing, 0) << "the end of the data releases PLAY";
    EXPECT_EQ(m->tape.moving, 0);
    EXPECT_EQ(m->tape.position, m->tape.length);
    EXPECT_EQ(port_read(m.get()) & 0x10, 0x10) << "sense: no button down";
    // The machine goes back to its quiet stretches.
    run_machine_cycles(m.get(), 10);
    if (!GetParam()) {
      EXPECT_GT(m->quiet_end, m->cycle);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stepping, TapePlay, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "EveryCycle" : "Quiet"; });

// The motor line and the buttons pause the tape where it is: the pulse that
// was under way comes when the tape has turned for its whole entry.
TEST(TapePlay, OnlyWhileTheMotorRunsAndPlayIsDown) {
  auto m = test_machine_new();
  const auto tap = make_tap(1, {100, 100, 100});  // 800 cycles each
  ASSERT_EQ(tape_insert(m.get(), tap.data(), tap.size(), false), 0);
  drive_port(m.get(), false, false);
  EXPECT_EQ(port_read(m.get()) & 0x10, 0) << "sense: PLAY is down";
  EXPECT_TRUE(collect_pulses(m.get(), 5000, 0).empty()) << "motor off";
  EXPECT_EQ(m->tape.position, 0u);

  drive_port(m.get(), true, false);
  EXPECT_TRUE(collect_pulses(m.get(), 400, 0).empty());
  drive_port(m.get(), false, false);
  EXPECT_TRUE(collect_pulses(m.get(), 3000, 0).empty()) << "motor stopped mid-entry";
  drive_port(m.get(), true, false);
  u64 from = m->cycle;
  EXPECT_EQ(collect_pulses(m.get(), 450, from), std::vector<u64>{400});

  tape_control(m.get(), TAPE_STOP);
  EXPECT_EQ(port_read(m.get()) & 0x10, 0x10);
  EXPECT_TRUE(collect_pulses(m.get(), 3000, 0).empty()) << "STOP";
  tape_control(m.get(), TAPE_PLAY);
  from = m->cycle;
  EXPECT_EQ(collect_pulses(m.get(), 2000, from), (std::vector<u64>{750, 1550}));
  EXPECT_EQ(m->tape.playing, 0);

  // Rewound, the first entry again gives no pulse at its start.
  tape_control(m.get(), TAPE_REWIND);
  EXPECT_EQ(m->tape.playing, 0);
  tape_control(m.get(), TAPE_PLAY);
  from = m->cycle;
  EXPECT_EQ(collect_pulses(m.get(), 3000, from), (std::vector<u64>{800, 1600, 2400}));
}

// A direction bit of 0 leaves the motor line to the board's pull-up: the
// motor stops, whatever the data register holds.
TEST(TapePlay, MotorRunsOnlyWhileThePortDrivesItLow) {
  auto m = test_machine_new();
  const auto tap = make_tap(1, {10, 10});
  ASSERT_EQ(tape_insert(m.get(), tap.data(), tap.size(), false), 0);
  port_write(m.get(), 1, 0x07);
  port_write(m.get(), 0, 0x0F);
  EXPECT_EQ(m->tape.motor, 0);
  EXPECT_TRUE(collect_pulses(m.get(), 500, 0).empty());
  port_write(m.get(), 0, 0x2F);
  EXPECT_EQ(m->tape.motor, 1);
  EXPECT_EQ(collect_pulses(m.get(), 500, m->cycle).size(), 2u);
  // A reset makes every port line an input.
  tape_control(m.get(), TAPE_REWIND);
  tape_control(m.get(), TAPE_PLAY);
  machine_reset(m.get());
  EXPECT_EQ(m->tape.motor, 0);
  EXPECT_EQ(m->tape.moving, 0);
  EXPECT_EQ(m->tape.playing, 1) << "the deck keeps its buttons over a reset";
}

}  // namespace
