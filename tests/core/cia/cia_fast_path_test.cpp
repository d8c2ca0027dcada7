// The inline fast path of the tick must leave the chip exactly as the full
// tick does. Two chips get the same random register traffic; one is ticked
// through cia_cycle, the other always through cia_cycle_full.
#include <cstddef>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/core/cia/cia_chip.h"

namespace {

// The record without its padding bytes.
bool same_state(const Cia6526& a, const Cia6526& b) {
  constexpr size_t head = offsetof(Cia6526, icr_clear) + 1;
  constexpr size_t tail = offsetof(Cia6526, sp_pipe);
  return std::memcmp(&a, &b, head) == 0 &&
         std::memcmp(reinterpret_cast<const u8*>(&a) + tail, reinterpret_cast<const u8*>(&b) + tail,
                     sizeof(Cia6526) - tail) == 0;
}

TEST(CiaFastPath, MatchesFullTickUnderRandomTraffic) {
  for (int model : {CIA_OLD, CIA_NEW}) {
    CiaChip fast(model), full(model);
    u32 seed = 12345u + static_cast<u32>(model);
    auto rnd = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) & 0x7FFF;
    };
    int slow_ticks = 0;
    for (int i = 0; i < 300000; i++) {
      if (rnd() % 23 == 0) {
        const u8 reg = static_cast<u8>(rnd() % 16);
        // Small latches and few control bits, so that every path is visited.
        u8 v = static_cast<u8>(rnd());
        if (reg == 4 || reg == 6) v &= 0x0F;
        if (reg == 5 || reg == 7) v = (rnd() % 8 == 0) ? v : 0;
        if (reg == 14 || reg == 15) v &= 0x5F;
        if (rnd() % 3 == 0) {
          EXPECT_EQ(fast.rd(reg), full.rd(reg));
        } else {
          fast.wr(reg, v);
          full.wr(reg, v);
        }
      }
      if (rnd() % 500 == 0) {
        cia_flag_pulse(&fast.c);
        cia_flag_pulse(&full.c);
      }
      const bool quiet_before = cia_quiet(&fast.c);
      cia_cycle(&fast.c);
      cia_cycle_full(&full.c);
      slow_ticks += !quiet_before;
      ASSERT_TRUE(same_state(fast.c, full.c)) << "model " << model << " tick " << i;
    }
    EXPECT_GT(slow_ticks, 1000) << "the traffic exercises the full tick too";
  }
}

}  // namespace
