// Timers and the interrupt control register, driven tick by tick.
#include <gtest/gtest.h>

#include "tests/core/cia/cia_chip.h"

namespace {

constexpr u8 CR[2] = {14, 15};

// Latch loaded into a stopped timer, then the timer started with `cr`.
void start_timer(CiaChip& chip, int t, u16 latch, u8 cr) {
  chip.set_latch(t, latch);
  chip.tick(2);
  chip.wr(CR[t], cr);
}

// The timer's ICR flag is up; it is then acknowledged. Reading the ICR only
// when a flag is there keeps the reads out of the underflow cycles, where a
// 6526 would lose timer B's flag.
bool flag_seen(CiaChip& chip, int t) {
  if (!(chip.c.icr & (1 << t))) return false;
  chip.rd(13);
  return true;
}

// Ticks at which the flag appears (the 6526 clears its flags at the read).
std::vector<int> flag_ticks(CiaChip& chip, int t, int n) {
  chip.rd(13);
  std::vector<int> out;
  for (int i = 0; i < n; i++) {
    chip.tick();
    if (flag_seen(chip, t)) out.push_back(i);
  }
  return out;
}

struct PeriodCase {
  int timer;
  u16 latch;
};
void PrintTo(const PeriodCase& c, std::ostream* os) { *os << "timer " << c.timer << " latch " << c.latch; }

class CiaTimerPeriod : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(CiaTimerPeriod, UnderflowsEveryLatchPlusOneTicks) {
  const auto [t, n] = GetParam();
  CiaChip chip;
  start_timer(chip, t, n, 0x01);
  chip.tick(5);
  const auto flags = flag_ticks(chip, t, 4 * (n + 1) + 2);
  ASSERT_GE(flags.size(), 4u);
  for (size_t i = 1; i < flags.size(); i++) EXPECT_EQ(flags[i] - flags[i - 1], n + 1) << i;

  // One period of readings: the latch value twice, then down to 1.
  const auto trace = chip.timer_trace(t, 3 * (n + 1) + 2);
  std::vector<u16> period{n};
  for (int v = n; v >= 1; v--) period.push_back(static_cast<u16>(v));
  if (n == 0) period = {0};
  size_t start = 0;
  while (start + 1 < trace.size() && !(trace[start] == n && trace[start + 1] == n)) start++;
  if (n == 0) start = 0;
  ASSERT_LE(start + 2 * period.size(), trace.size());
  for (size_t i = 0; i < 2 * period.size(); i++) {
    EXPECT_EQ(trace[start + i], period[i % period.size()]) << "reading " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Latches, CiaTimerPeriod,
                         ::testing::Values(PeriodCase{0, 0}, PeriodCase{0, 1}, PeriodCase{0, 2},
                                           PeriodCase{0, 7}, PeriodCase{0, 300},
                                           PeriodCase{1, 0}, PeriodCase{1, 3},
                                           PeriodCase{1, 40}));

class CiaModels : public ::testing::TestWithParam<int> {};

// The flag rises in the tick in which the counter shows the reloaded latch;
// IR and /IRQ follow one tick later on the 6526, at once on the 6526A.
TEST_P(CiaModels, InterruptFollowsUnderflow) {
  const int model = GetParam();
  for (int t = 0; t < 2; t++) {
    SCOPED_TRACE(t);
    CiaChip chip(model);
    chip.wr(13, static_cast<u8>(0x80 | (1 << t)));
    start_timer(chip, t, 4, 0x01);
    int reload = -1, flag = -1, ir = -1, irq = -1;
    u16 prev = chip.timer(t);
    for (int i = 0; i < 20 && irq < 0; i++) {
      chip.tick();
      const u16 now = chip.timer(t);
      if (reload < 0 && prev == 1 && now == 4) reload = i;
      if (flag < 0 && (chip.c.icr & (1 << t))) flag = i;
      if (ir < 0 && (chip.c.icr & 0x80)) ir = i;
      if (irq < 0 && cia_irq(&chip.c)) irq = i;
      prev = now;
    }
    ASSERT_GE(reload, 0);
    EXPECT_EQ(flag, reload);
    EXPECT_EQ(ir, flag + (model == CIA_OLD ? 1 : 0));
    EXPECT_EQ(irq, ir);
    // Reading the ICR acknowledges: /IRQ is released at once, the flags are
    // gone by the time the next instruction could look again.
    EXPECT_EQ(chip.rd(13), 0x80 | (1 << t));
    EXPECT_FALSE(cia_irq(&chip.c));
    chip.tick(2);
    EXPECT_EQ(chip.c.icr, 0);
  }
}

struct LostFlagCase {
  int model;
  int read_before_underflow;  // 0: read in the very cycle of timer B's underflow
  u8 second_read;
};
void PrintTo(const LostFlagCase& c, std::ostream* os) {
  *os << (c.model ? "6526A" : "6526") << " read " << c.read_before_underflow << " early";
}

class CiaTimerBRace : public ::testing::TestWithParam<LostFlagCase> {};

TEST_P(CiaTimerBRace, IcrReadInUnderflowCycle) {
  const auto p = GetParam();
  CiaChip chip(p.model);
  chip.wr(13, 0x82);
  start_timer(chip, 1, 5, 0x01);
  CiaChip probe(p.model);
  probe.c = chip.c;
  int underflow = 0;
  while (!probe.c.tb_under) {
    probe.tick();
    underflow++;
  }
  chip.tick(underflow - p.read_before_underflow);
  EXPECT_EQ(chip.rd(13), 0x00);
  int waited = 0;
  while (!cia_irq(&chip.c) && waited < 6) {
    chip.tick();
    waited++;
  }
  EXPECT_TRUE(cia_irq(&chip.c)) << "the interrupt itself is never lost";
  EXPECT_EQ(chip.rd(13), p.second_read);
}

INSTANTIATE_TEST_SUITE_P(Models, CiaTimerBRace,
                         ::testing::Values(LostFlagCase{CIA_OLD, 0, 0x80},
                                           LostFlagCase{CIA_NEW, 0, 0x82},
                                           LostFlagCase{CIA_OLD, 1, 0x82}));

TEST_P(CiaModels, OneShotStopsOneTickAfterUnderflow) {
  for (int t = 0; t < 2; t++) {
    SCOPED_TRACE(t);
    CiaChip chip(GetParam());
    start_timer(chip, t, 3, 0x09);
    int under = -1, stopped = -1, underflows = 0;
    for (int i = 0; i < 40; i++) {
      chip.tick();
      if (t == 0 ? chip.c.ta_under : chip.c.tb_under) {
        underflows++;
        if (under < 0) under = i;
      }
      if (stopped < 0 && !(chip.rd(CR[t]) & 1)) stopped = i;
    }
    ASSERT_GE(under, 0);
    EXPECT_EQ(stopped, under + 1);
    EXPECT_EQ(underflows, 1);
    EXPECT_EQ(chip.rd(13), 1 << t) << "flag set once, no interrupt enabled";
    EXPECT_EQ(chip.timer(t), 3) << "a stopped one-shot timer rests at its latch";
  }
}

INSTANTIATE_TEST_SUITE_P(Both, CiaModels, ::testing::Values(CIA_OLD, CIA_NEW));

TEST(CiaTimer, LatchWriteLoadsStoppedTimerOnly) {
  for (int t = 0; t < 2; t++) {
    SCOPED_TRACE(t);
    CiaChip chip;
    chip.set_latch(t, 1000);
    chip.tick(2);
    ASSERT_EQ(chip.timer(t), 1000);
    chip.set_latch(t, 0x1234);
    EXPECT_EQ(chip.timer(t), 1000) << "the load happens in the next tick";
    chip.tick(2);
    EXPECT_EQ(chip.timer(t), 0x1234);

    chip.set_latch(t, 1000);
    chip.tick(2);
    chip.wr(CR[t], 0x01);
    chip.tick(10);
    const u16 before = chip.timer(t);
    chip.set_latch(t, 20);
    const auto trace = chip.timer_trace(t, before + 3);
    for (int i = 0; i < before - 1; i++) {
      ASSERT_EQ(trace[i], before - 1 - i) << "a running timer keeps counting";
    }
    EXPECT_EQ(trace[before - 1], 20) << "the new latch is taken at the underflow";
    EXPECT_EQ(trace[before], 20);
  }
}

TEST(CiaTimer, ForceLoadReloadsRunningTimer) {
  for (int t = 0; t < 2; t++) {
    SCOPED_TRACE(t);
    CiaChip chip;
    start_timer(chip, t, 900, 0x01);
    chip.tick(100);
    chip.wr(CR[t], 0x11);
    const auto trace = chip.timer_trace(t, 4);
    EXPECT_EQ(trace[1], 900);
    EXPECT_EQ(trace[2], 900);
    EXPECT_EQ(trace[3], 899);
    EXPECT_EQ(chip.rd(CR[t]), 0x01) << "the force-load bit is never stored";
  }
}

TEST(CiaTimer, TimerBCountsTimerAUnderflows) {
  for (u8 mode : {u8{0x41}, u8{0x61}}) {
    SCOPED_TRACE(mode);
    CiaChip chip;
    chip.set_latch(1, 3);
    start_timer(chip, 0, 2, 0x01);
    chip.wr(15, mode);
    const auto flags = flag_ticks(chip, 1, 60);
    ASSERT_GE(flags.size(), 3u);
    for (size_t i = 1; i < flags.size(); i++) EXPECT_EQ(flags[i] - flags[i - 1], 12);
  }
}

// A timer underflowing on every tick (latch 0) takes a new latch at once.
TEST(CiaTimer, ZeroLatchTimerTakesNewLatchAtOnce) {
  CiaChip chip;
  start_timer(chip, 0, 0, 0x01);
  chip.tick(6);
  chip.wr(4, 5);
  const auto trace = chip.timer_trace(0, 12);
  EXPECT_EQ(trace, (std::vector<u16>{5, 4, 3, 2, 1, 5, 5, 4, 3, 2, 1, 5}));
}

struct PbCase {
  int timer;
  u8 bit;
};
void PrintTo(const PbCase& c, std::ostream* os) { *os << (c.timer ? "PB7" : "PB6"); }

class CiaTimerOutput : public ::testing::TestWithParam<PbCase> {};

TEST_P(CiaTimerOutput, ToggleAndPulse) {
  const auto [t, bit] = GetParam();
  {
    CiaChip chip;
    start_timer(chip, t, 4, 0x07);
    EXPECT_TRUE(chip.rd(1) & bit) << "toggle output is high once started";
    u8 level = chip.rd(1) & bit;
    int toggles = 0;
    for (int i = 0; i < 30; i++) {
      chip.tick();
      const bool flag = flag_seen(chip, t);
      const u8 now = chip.rd(1) & bit;
      EXPECT_EQ(now != level, flag) << "tick " << i;
      toggles += now != level;
      level = now;
    }
    EXPECT_EQ(toggles, 5);
    // Stopped while low, the output stays low; starting again sets it high.
    do {
      chip.tick();
    } while (!flag_seen(chip, t) || (chip.rd(1) & bit));
    chip.wr(CR[t], 0x06);
    chip.tick(12);
    EXPECT_FALSE(chip.rd(1) & bit);
    chip.wr(CR[t], 0x07);
    EXPECT_TRUE(chip.rd(1) & bit);
  }
  {
    CiaChip chip;
    start_timer(chip, t, 4, 0x03);
    int pulses = 0;
    for (int i = 0; i < 30; i++) {
      chip.tick();
      const bool flag = flag_seen(chip, t);
      const bool high = chip.rd(1) & bit;
      EXPECT_EQ(high, flag) << "pulse lasts exactly the tick after the underflow, " << i;
      pulses += high;
    }
    EXPECT_EQ(pulses, 5);
  }
  {
    // Without PBON the port bit is the port's own.
    CiaChip chip;
    chip.wr(3, bit);
    chip.wr(1, 0);
    start_timer(chip, t, 4, 0x05);
    for (int i = 0; i < 12; i++) {
      chip.tick();
      EXPECT_FALSE(chip.rd(1) & bit);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, CiaTimerOutput,
                         ::testing::Values(PbCase{0, 0x40}, PbCase{1, 0x80}));

struct MaskCase {
  int model;
  bool flag_pin;  // false: a timer A flag already set before the mask write
  int delay;
};
void PrintTo(const MaskCase& c, std::ostream* os) {
  *os << (c.model ? "6526A" : "6526") << (c.flag_pin ? " FLAG pin" : " mask write");
}

class CiaMaskWrite : public ::testing::TestWithParam<MaskCase> {};

TEST_P(CiaMaskWrite, InterruptDelay) {
  const auto p = GetParam();
  CiaChip chip(p.model);
  if (p.flag_pin) {
    chip.wr(13, 0x90);
    chip.tick(3);
    cia_flag_pulse(&chip.c);
  } else {
    start_timer(chip, 0, 2, 0x09);
    chip.tick(10);
    ASSERT_EQ(chip.c.icr, 0x01);
    ASSERT_FALSE(cia_irq(&chip.c));
    chip.wr(13, 0x81);
  }
  int ticks = 0;
  while (!cia_irq(&chip.c) && ticks < 5) {
    chip.tick();
    ticks++;
  }
  EXPECT_EQ(ticks, p.delay);
  EXPECT_EQ(chip.rd(13), p.flag_pin ? 0x90 : 0x81);
}

INSTANTIATE_TEST_SUITE_P(Sources, CiaMaskWrite,
                         ::testing::Values(MaskCase{CIA_OLD, false, 2}, MaskCase{CIA_NEW, false, 1},
                                           MaskCase{CIA_OLD, true, 2}, MaskCase{CIA_NEW, true, 1}));

TEST(CiaTimer, MaskedFlagsNeverInterrupt) {
  CiaChip chip;
  chip.wr(13, 0x82);
  chip.wr(13, 0x02);  // timer B enabled, then disabled again
  start_timer(chip, 1, 3, 0x01);
  for (int i = 0; i < 30; i++) {
    chip.tick();
    ASSERT_FALSE(cia_irq(&chip.c));
  }
  EXPECT_EQ(chip.c.icr & 0x82, 0x02) << "the flag is set, IR is not";
}

TEST(CiaReset, RegistersAfterReset) {
  CiaChip chip(CIA_NEW);
  start_timer(chip, 0, 5, 0x01);
  chip.tick(20);
  cia_reset(&chip.c);
  EXPECT_EQ(chip.c.new_model, 1) << "the model survives a reset";
  EXPECT_EQ(chip.timer(0), 0xFFFF);
  EXPECT_EQ(chip.timer(1), 0xFFFF);
  EXPECT_EQ(chip.rd(14), 0);
  EXPECT_EQ(chip.rd(13), 0);
  EXPECT_EQ(chip.rd(0), 0xFF) << "inputs float high";
  EXPECT_EQ(chip.rd(11), 0x01);
  chip.tick(100);
  EXPECT_EQ(chip.timer(0), 0xFFFF) << "nothing counts after reset";
}

}  // namespace

namespace {

// CIA 2 port A with no serial device: CLK IN and DATA IN (bits 6, 7) see the
// C64's own CLK OUT and DATA OUT (bits 4, 5) through the inverting drivers.
TEST(CiaPorts, Cia2SerialLinesEchoOwnOutputs) {
  struct Case {
    u8 ddra, pra, read;
  };
  const Case cases[] = {
      {0x3F, 0x00, 0xC0}, {0x3F, 0x20, 0x60}, {0x3F, 0x10, 0x90}, {0x3F, 0x33, 0x33},
      {0x3F, 0x3B, 0x3B}, {0x00, 0x00, 0x3F}, {0xFF, 0xC3, 0xC3},
  };
  for (const Case& c : cases) {
    CiaChip chip;
    chip.index = 2;
    chip.wr(2, c.ddra);
    chip.wr(0, c.pra);
    EXPECT_EQ(chip.rd(0), c.read) << std::hex << int(c.ddra) << " " << int(c.pra);
  }
  CiaChip chip;
  chip.index = 2;
  EXPECT_EQ(chip.rd(1), 0xFF) << "user port inputs float high";
  chip.wr(3, 0xF0);
  chip.wr(1, 0x5A);
  EXPECT_EQ(chip.rd(1), 0x5F);
}

}  // namespace
