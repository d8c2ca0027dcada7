// Time-of-day clock: start/stop rules, read latch, 12-hour counting, alarm.
#include <gtest/gtest.h>

#include "tests/core/cia/cia_chip.h"

namespace {

// These are raw register bytes, not decoded numbers: h, m and s are BCD and bit 7 of h means PM,
// so {0x91, 0x59, 0x59, 9} is 11:59:59.9 PM.
struct Tod {
  u8 h, m, s, t;
  bool operator==(const Tod&) const = default;
};

// gtest finds this operator when a comparison fails, and so prints 91:59:59.9 instead of a byte
// dump.
std::ostream& operator<<(std::ostream& os, const Tod& v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02X:%02X:%02X.%X", v.h, v.m, v.s, v.t);
  return os << buf;
}

// The order a program uses: hours first (stops the clock), tenths last
// (starts it).
void set_time(CiaChip& chip, Tod v) {
  chip.wr(11, v.h);
  chip.wr(10, v.m);
  chip.wr(9, v.s);
  chip.wr(8, v.t);
}

// Hours must be read first and tenths last: the first read latches the time and the last releases
// it, so the next call sees the running clock again.
Tod read_time(CiaChip& chip) {
  Tod v;
  v.h = chip.rd(11);
  v.m = chip.rd(10);
  v.s = chip.rd(9);
  v.t = chip.rd(8);
  return v;
}

void tod_ticks(CiaChip& chip, int n) {
  for (int i = 0; i < n; i++) cia_tod_tick(&chip.c);
}

TEST(CiaTod, StoppedAfterResetUntilTenthsWritten) {
  CiaChip chip;
  tod_ticks(chip, 100);
  EXPECT_EQ(read_time(chip), (Tod{0x01, 0, 0, 0}));
  chip.wr(10, 0x30);
  chip.wr(9, 0x15);
  tod_ticks(chip, 100);
  EXPECT_EQ(read_time(chip), (Tod{0x01, 0x30, 0x15, 0})) << "minutes and seconds do not start it";
  chip.wr(8, 0);
  // CRA bit 7 is clear here, so a tenth takes 6 ticks and 12 ticks give 2 tenths.
  tod_ticks(chip, 12);
  EXPECT_EQ(read_time(chip), (Tod{0x01, 0x30, 0x15, 2}));
  chip.wr(11, 0x02);
  tod_ticks(chip, 60);
  EXPECT_EQ(read_time(chip), (Tod{0x02, 0x30, 0x15, 2})) << "an hours write stops it";
  chip.wr(8, 5);
  tod_ticks(chip, 6);
  EXPECT_EQ(read_time(chip), (Tod{0x02, 0x30, 0x15, 6}));
}

TEST(CiaTod, TenthDividerFollowsCraBit7) {
  for (const auto& [cra, period] : {std::pair{u8{0x80}, 5}, std::pair{u8{0x00}, 6}}) {
    SCOPED_TRACE(period);
    CiaChip chip;
    chip.wr(14, cra);
    set_time(chip, Tod{0x01, 0, 0, 0});
    for (int tenth = 1; tenth <= 3; tenth++) {
      // One tick short of the period must leave the tenth alone, which also shows that the divider
      // starts from zero when the tenths are written.
      tod_ticks(chip, period - 1);
      EXPECT_EQ(chip.rd(8), tenth - 1);
      tod_ticks(chip, 1);
      EXPECT_EQ(chip.rd(8), tenth);
    }
  }
}

TEST(CiaTod, HoursReadLatchesUntilTenthsRead) {
  CiaChip chip;
  chip.wr(14, 0x80);
  set_time(chip, Tod{0x01, 0x00, 0x59, 0x9});
  EXPECT_EQ(chip.rd(11), 0x01);
  tod_ticks(chip, 5);  // 01:01:00.0 now, but the reads keep showing the latch
  EXPECT_EQ(chip.rd(10), 0x00);
  EXPECT_EQ(chip.rd(9), 0x59);
  EXPECT_EQ(chip.rd(8), 0x9);
  EXPECT_EQ(read_time(chip), (Tod{0x01, 0x01, 0x00, 0x0})) << "the tenths read released the latch";
  tod_ticks(chip, 5);
  EXPECT_EQ(chip.rd(9), 0x00) << "without an hours read nothing latches";
  EXPECT_EQ(chip.rd(8), 0x1);
}

TEST(CiaTod, TwelveHourCounting) {
  struct Case {
    Tod from, to;
  };
  const Case cases[] = {
      {{0x91, 0x59, 0x59, 9}, {0x12, 0x00, 0x00, 0}},  // 11 PM -> 12 AM
      {{0x11, 0x59, 0x59, 9}, {0x92, 0x00, 0x00, 0}},  // 11 AM -> 12 PM
      {{0x92, 0x59, 0x59, 9}, {0x81, 0x00, 0x00, 0}},  // 12 PM -> 1 PM
      {{0x12, 0x59, 0x59, 9}, {0x01, 0x00, 0x00, 0}},  // 12 AM -> 1 AM
      {{0x09, 0x59, 0x59, 9}, {0x10, 0x00, 0x00, 0}},
      {{0x01, 0x09, 0x59, 9}, {0x01, 0x10, 0x00, 0}},
      {{0x01, 0x00, 0x09, 9}, {0x01, 0x00, 0x10, 0}},
      {{0x85, 0x42, 0x37, 4}, {0x85, 0x42, 0x37, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from);
    CiaChip chip;
    chip.wr(14, 0x80);
    // Writing 12 flips AM/PM, so a 12 o'clock start is written with the
    // opposite bit.
    Tod w = c.from;
    // The mask drops the PM bit. To start from 0x92 the test writes 0x12, which the chip stores as
    // 0x92.
    if ((w.h & 0x1F) == 0x12) w.h ^= 0x80;
    set_time(chip, w);
    ASSERT_EQ(read_time(chip), c.from);
    tod_ticks(chip, 5);
    EXPECT_EQ(read_time(chip), c.to);
  }
}

TEST(CiaTod, WritingTwelveFlipsAmPm) {
  // Bits 5 and 6 are dropped before the test for 12: 0x72 becomes 0x12 and is stored as 0x92,
  // while 0xFF becomes 0x9F, which is not 12 and keeps its PM bit.
  const std::pair<u8, u8> cases[] = {{0x12, 0x92}, {0x92, 0x12}, {0x11, 0x11}, {0x91, 0x91},
                                     {0xFF, 0x9F}, {0x72, 0x92}};
  for (const auto& [written, stored] : cases) {
    CiaChip chip;
    chip.wr(11, written);
    EXPECT_EQ(chip.rd(11), stored) << std::hex << int(written);
    chip.rd(8);
  }
}

TEST(CiaTod, AlarmRaisesFlagAndInterrupt) {
  CiaChip chip;
  chip.wr(14, 0x80);
  chip.wr(15, 0x80);  // writes go to the alarm
  set_time(chip, Tod{0x01, 0x00, 0x01, 0x2});
  chip.wr(15, 0x00);
  EXPECT_EQ(read_time(chip), (Tod{0x01, 0, 0, 0})) << "the clock itself is untouched";
  // On its way there the alarm passed 01:00:00.0, the clock's time.
  EXPECT_EQ(chip.rd(13), 0x04);
  chip.wr(13, 0x84);
  set_time(chip, Tod{0x01, 0x00, 0x00, 0x0});
  // Eleven tenths bring the clock to 01:00:01.1, one tenth before the alarm.
  tod_ticks(chip, 5 * 11);
  chip.tick(3);
  EXPECT_FALSE(cia_irq(&chip.c));
  EXPECT_EQ(chip.c.icr & 0x04, 0);
  tod_ticks(chip, 5);  // 01:00:01.2
  chip.tick(3);
  EXPECT_TRUE(cia_irq(&chip.c));
  // This read drops the flag and the interrupt, so the next check can only fail on a new match.
  EXPECT_EQ(chip.rd(13), 0x84);
  tod_ticks(chip, 5);
  chip.tick(3);
  EXPECT_FALSE(cia_irq(&chip.c)) << "only the matching tenth";

  // Setting the clock to the alarm time also matches.
  chip.wr(11, 0x01);
  chip.wr(10, 0x00);
  chip.wr(9, 0x01);
  // The clock stood at 01:00:01.3, so it is this tenths write that makes the times equal, without
  // a clock tick.
  chip.wr(8, 0x02);
  chip.tick(3);
  EXPECT_EQ(chip.rd(13), 0x84);
}

}  // namespace
