// Ticks inside steady stretches must leave the chip exactly as the full tick
// does. Two chips get the same random register traffic, time-of-day ticks and
// FLAG pulses; one is ticked through cia_cycle, the other always through
// cia_cycle_full. After every tick a copy of the first, its counters caught
// up, must equal the second; the first itself catches up only when it is
// accessed.
#include <gtest/gtest.h>

#include "tests/core/cia/cia_chip.h"

namespace {

struct Traffic {
  const char* name;
  int access_every;  // one register access in this many ticks, on average
  u8 latch_lo_mask;  // low latch bytes written
  int latch_hi_odds; // one high latch byte in this many is non-zero
  u8 cr_mask;        // control register bits written
  int tod_every;     // mains ticks
  int flag_every;    // FLAG pulses
  int ticks;
  double min_steady;  // share of ticks the steady tick must have taken
};

void PrintTo(const Traffic& t, std::ostream* os) { *os << t.name; }

class CiaSteadyTick : public ::testing::TestWithParam<Traffic> {};

TEST_P(CiaSteadyTick, MatchesFullTickUnderRandomTraffic) {
  const Traffic& t = GetParam();
  for (int model : {CIA_OLD, CIA_NEW}) {
    CiaChip fast(model), full(model);
    u32 seed = 12345u + static_cast<u32>(model) + static_cast<u32>(t.access_every);
    auto rnd = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) & 0x7FFF;
    };
    int steady = 0, slow = 0;
    for (int i = 0; i < t.ticks; i++) {
      if (rnd() % t.access_every == 0) {
        const u8 reg = static_cast<u8>(rnd() % 16);
        u8 v = static_cast<u8>(rnd());
        if (reg == 4 || reg == 6) v &= t.latch_lo_mask;
        if (reg == 5 || reg == 7) v = (rnd() % t.latch_hi_odds == 0) ? v : 0;
        if (reg == 14 || reg == 15) v &= t.cr_mask;
        // Small clock and alarm values, so that the alarm matches now and then.
        if (reg >= 8 && reg <= 11) v &= 0x01;
        if (rnd() % 3 == 0) {
          EXPECT_EQ(fast.rd(reg), full.rd(reg));
        } else {
          fast.wr(reg, v);
          full.wr(reg, v);
        }
      }
      if (rnd() % t.tod_every == 0) {
        cia_tod_tick(&fast.c);
        cia_tod_tick(&full.c);
      }
      if (rnd() % t.flag_every == 0) {
        cia_flag_pulse(&fast.c);
        cia_flag_pulse(&full.c);
      }
      if (fast.c.steady_ticks != 0)
        steady++;
      else
        slow++;
      cia_cycle(&fast.c);
      cia_cycle_full(&full.c);
      ASSERT_TRUE(cia_same_state(fast.c, full.c)) << "model " << model << " tick " << i;
    }
    EXPECT_GT(slow, 1000) << "the traffic exercises the full tick too";
    EXPECT_GE(steady, t.min_steady * t.ticks) << "the traffic exercises the steady tick";
  }
}

// Dense traffic with tiny latches visits every corner of the full tick;
// sparse traffic with longer periods lets the steady stretches run out at
// underflows, between accesses, and be cut short by alarms and FLAG.
INSTANTIATE_TEST_SUITE_P(
    Profiles, CiaSteadyTick,
    ::testing::Values(Traffic{"dense", 23, 0x0F, 8, 0x5F, 97, 500, 300000, 0.05},
                      Traffic{"sparse", 400, 0xFF, 6, 0xDF, 53, 3000, 300000, 0.5},
                      Traffic{"timers_only", 900, 0xFF, 3, 0x4F, 1 << 30, 1 << 30, 300000, 0.8}),
    [](const ::testing::TestParamInfo<Traffic>& i) { return std::string(i.param.name); });

}  // namespace
