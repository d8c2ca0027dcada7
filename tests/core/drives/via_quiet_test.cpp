// The VIA's quiet ticks held to the exact tick: a chip ticked in every
// cycle and one whose owner counts quiet ticks and applies them before each
// register access go through the same random register workout and stay
// equal byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/drives/via_quiet.h"

namespace {

struct Owner {
  Via6522 v;
  u32 quiet = 0, lag = 0;
  Owner() { via_reset(&v); }
  void flush() {
    via_skip(&v, lag);
    lag = 0;
  }
  void tick() {
    if (quiet != 0) {
      --quiet;
      ++lag;
      return;
    }
    flush();
    via_tick(&v);
    quiet = via_quiet_ticks(&v);
  }
};

TEST(ViaQuiet, CountedTicksMatchTickingEveryCycle) {
  std::mt19937 rng(1541);
  for (int run = 0; run < 40; run++) {
    Via6522 exact;
    via_reset(&exact);
    Owner late;
    u64 quiet_ticks = 0;
    for (int step = 0; step < 400; step++) {
      const int gap = int(rng() % 3 == 0 ? rng() % 2000 : rng() % 12);
      for (int i = 0; i < gap; i++) {
        via_tick(&exact);
        if (late.quiet) ++quiet_ticks;
        late.tick();
      }
      late.flush();
      late.quiet = 0;
      ASSERT_EQ(std::memcmp(&exact, &late.v, sizeof exact), 0) << "run " << run << " step " << step;
      // A register access, small timer values so that edges come often.
      const u8 reg = u8(rng() % 16);
      u8 value = u8(rng());
      if (reg == 4 || reg == 6 || reg == 8) value = u8(rng() % 40);
      if (reg == 5 || reg == 7 || reg == 9) value = u8(rng() % 3);
      if (reg == 11) value = u8(value & 0xFC);
      if (rng() % 2) {
        via_write(&exact, reg, value);
        via_write(&late.v, reg, value);
      } else {
        EXPECT_EQ(via_read(&exact, reg), via_read(&late.v, reg));
      }
      if (rng() % 8 == 0) {
        const int pb6 = int(rng() % 2);
        via_set_pb6(&exact, pb6);
        via_set_pb6(&late.v, pb6);
      }
    }
    EXPECT_GT(quiet_ticks, 0u) << "the quiet path ran";
  }
}

}  // namespace
