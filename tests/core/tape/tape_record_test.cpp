// Recording: rising edges of the cassette write line, timed in cycles, stored
// as TAP entries; saving, the version 0 -> 1 switch and a tape that fills up.
#include <gtest/gtest.h>

#include "tests/core/tape/tape_rig.h"
#include "tests/support/test_machine.h"

namespace {

// RECORD on the machine's deck with the motor running, then one rising edge
// (and the fall after it) `gap` cycles after the previous one.
void press_record(Machine* m) {
  drive_port(m, true, false);
  tape_control(m, TAPE_RECORD);
}
void edge_after(Machine* m, u64 gap) {
  run_machine_cycles(m, gap);
  drive_port(m, true, true);
  drive_port(m, true, false);
}

std::vector<u8> pulse_data(const Machine* m) {
  return std::vector<u8>(m->tape.pulses, m->tape.pulses + m->tape.length);
}

std::vector<u8> saved(const Machine* m, int expect = TAPE_SAVE_OK) {
  std::vector<u8> out;
  EXPECT_EQ(tape_save(m, &out), expect);
  return out;
}

TEST(TapeRecord, EachGapAsItsEntry) {
  const struct {
    u64 gap;
    std::vector<u8> entry;
  } cases[] = {
      {100, {12}},
      {8, {1}},
      {2047, {255}},
      {7, {0, 7, 0, 0}},
      {2048, {0, 0x00, 0x08, 0}},
      {5000, {0, 0x88, 0x13, 0}},
      {0xFFFFFF, {0, 0xFF, 0xFF, 0xFF}},
      {0x1000000, {}},  // too long for an entry: nothing is stored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    auto m = test_machine_new();
    press_record(m.get());
    edge_after(m.get(), c.gap);
    EXPECT_EQ(pulse_data(m.get()), c.entry);
    EXPECT_EQ(m->tape.recording, 1);
  }
}

// Three rises 800 cycles apart, the first 800 cycles after RECORD on an
// empty deck: a blank version 1 tape of three entries.
TEST(TapeRecord, BlankTapeSavesAsTapFile) {
  auto m = test_machine_new();
  press_record(m.get());
  EXPECT_EQ(m->tape.inserted, 1);
  EXPECT_EQ(port_read(m.get()) & 0x10, 0) << "sense: RECORD holds PLAY down";
  EXPECT_EQ(m->tape.moving, 0) << "a recording tape plays nothing";
  // Only the rises count: each is 800 cycles after the last, the falls
  // between them come 400 cycles after each rise.
  run_machine_cycles(m.get(), 400);
  for (int i = 0; i < 3; ++i) {
    run_machine_cycles(m.get(), 400);
    drive_port(m.get(), true, true);
    run_machine_cycles(m.get(), 400);
    drive_port(m.get(), true, false);
  }
  const auto file = saved(m.get());
  std::vector<u8> want = make_tap(1, {100, 100, 100});
  EXPECT_EQ(file.size(), 23u);
  EXPECT_EQ(file, want);
}

// Edges count only with RECORD down and the motor running.
TEST(TapeRecord, NothingWithoutRecordOrMotor) {
  auto m = test_machine_new();
  press_record(m.get());
  edge_after(m.get(), 100);
  drive_port(m.get(), false, false);
  run_machine_cycles(m.get(), 50);
  drive_port(m.get(), false, true);  // rise with the motor stopped
  drive_port(m.get(), false, false);
  tape_control(m.get(), TAPE_STOP);
  edge_after(m.get(), 100);
  tape_control(m.get(), TAPE_PLAY);
  edge_after(m.get(), 100);  // PLAY alone does not record
  EXPECT_EQ(pulse_data(m.get()), std::vector<u8>{12});
}

// What was recorded plays back with the same edge times (short entries in
// steps of 8 cycles), on a machine that only has the saved file.
TEST(TapeRecord, RecordSaveInsertPlayRoundTrip) {
  const std::vector<u64> gaps = {80, 800, 2040, 3000, 7, 100000, 16, 2047, 2048, 9};
  auto rec = test_machine_new();
  press_record(rec.get());
  for (u64 g : gaps) edge_after(rec.get(), g);
  tape_control(rec.get(), TAPE_STOP);
  const auto file = saved(rec.get());
  ASSERT_EQ(file[12], 1);

  auto play = test_machine_new();
  ASSERT_EQ(tape_insert(play.get(), file.data(), file.size(), false), 0);
  drive_port(play.get(), true, false);
  const auto at = collect_pulses(play.get(), 130000, play->cycle);
  std::vector<u64> want;
  for (u64 g : gaps) want.push_back(g >= 8 && g <= 2047 ? g / 8 * 8 : g);
  EXPECT_EQ(gaps_of(at), want);
}

// Recording onto a version 0 tape rewrites its 0 entries (2048 cycles) as
// long entries first: the old pulses on either side of the new ones keep
// their timing once the tape is version 1.
TEST(TapeRecord, VersionZeroTapeKeepsItsTimingWhenRecordedOn) {
  const auto tap = make_tap(0, {0x20, 0x00, 0x30, 0x00});
  {
    SCOPED_TRACE("recorded at the start");
    auto m = test_machine_new();
    ASSERT_EQ(tape_insert(m.get(), tap.data(), tap.size(), false), 0);
    press_record(m.get());
    edge_after(m.get(), 96);
    EXPECT_EQ(m->tape.tap_version, 1);
    EXPECT_EQ(m->tape.position, 1u);
    EXPECT_EQ(pulse_data(m.get()), (std::vector<u8>{12, 0, 0, 8, 0, 0x30, 0, 0, 8, 0}));
    tape_control(m.get(), TAPE_REWIND);
    tape_control(m.get(), TAPE_PLAY);
    const auto at = collect_pulses(m.get(), 6000, m->cycle);
    EXPECT_EQ(gaps_of(at), (std::vector<u64>{96, 2048, 384, 2048}));
  }
  {
    SCOPED_TRACE("recorded after two entries");
    auto m = test_machine_new();
    ASSERT_EQ(tape_insert(m.get(), tap.data(), tap.size(), false), 0);
    drive_port(m.get(), true, false);
    ASSERT_EQ(collect_pulses(m.get(), 300, 0).size(), 1u);  // the second entry is read
    ASSERT_EQ(m->tape.position, 2u);
    tape_control(m.get(), TAPE_STOP);
    press_record(m.get());
    edge_after(m.get(), 5000);
    EXPECT_EQ(m->tape.position, 9u) << "behind the rewritten 0 and the new entry";
    tape_control(m.get(), TAPE_REWIND);
    tape_control(m.get(), TAPE_PLAY);
    const auto at = collect_pulses(m.get(), 9000, m->cycle);
    // The entry after the new one was partly overwritten: the tape ends there.
    EXPECT_EQ(gaps_of(at), (std::vector<u64>{256, 2048, 5000}));
    EXPECT_EQ(saved(m.get())[12], 1);
  }
}

// Out of room the recording stops and says so; saving gives what the tape
// holds and reports that it is not the whole recording.
TEST(TapeRecord, FullTapeStopsAndIsReported) {
  struct Case {
    const char* what;
    u32 position;
    u64 gap;
    u32 stored;  // entries that still fit
  };
  const Case cases[] = {
      {"one short entry left", TAPE_MAX_PULSES - 1, 100, 1},
      {"three bytes left for a long entry", TAPE_MAX_PULSES - 3, 5000, 0},
      {"exactly four bytes for a long entry", TAPE_MAX_PULSES - 4, 5000, 1},
      {"a position beyond the end never wraps", 0xFFFFFFFDu, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto m = test_machine_new();
    press_record(m.get());
    const bool inside = c.position <= TAPE_MAX_PULSES;
    m->tape.position = c.position;
    m->tape.length = inside ? c.position : TAPE_MAX_PULSES - 4;
    for (int i = 0; i < 3 && m->tape.recording; ++i) edge_after(m.get(), c.gap);
    EXPECT_EQ(m->tape.full, 1);
    EXPECT_EQ(m->tape.recording, 0);
    EXPECT_EQ(m->tape.playing, 0);
    EXPECT_LE(m->tape.length, TAPE_MAX_PULSES);
    const u32 entry_bytes = c.gap < 2048 ? 1 : 4;
    EXPECT_EQ(m->tape.length,
              inside ? c.position + entry_bytes * c.stored : TAPE_MAX_PULSES - 4);
    const auto file = saved(m.get(), TAPE_SAVE_TRUNCATED);
    EXPECT_EQ(file.size(), TAP_HEADER_SIZE + std::min(m->tape.length, TAPE_MAX_PULSES));
    // Pressing RECORD again starts a new recording.
    tape_control(m.get(), TAPE_RECORD);
    EXPECT_EQ(m->tape.full, 0);
  }
}

// A version 0 tape whose rewritten 0 entries would not fit: nothing changes
// on it, and the recording stops as on a full tape.
TEST(TapeRecord, VersionZeroTapeTooFullToRewrite) {
  auto m = test_machine_new();
  std::vector<u8> data(TAPE_MAX_PULSES - 8, 0x40);
  data[5] = data[100] = data[1000] = 0;
  const auto tap = make_tap(0, data);
  ASSERT_EQ(tape_insert(m.get(), tap.data(), tap.size(), false), 0);
  press_record(m.get());
  edge_after(m.get(), 100);
  EXPECT_EQ(m->tape.full, 1);
  EXPECT_EQ(m->tape.tap_version, 0);
  EXPECT_EQ(pulse_data(m.get()), data);
}

}  // namespace
