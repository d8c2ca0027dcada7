// Envelope generators: rates, exponential decay, sustain, release, the
// pipeline delays and the ADSR delay bug.
#include <gtest/gtest.h>

#include <vector>

#include "tests/core/sid/sid_fixture.h"

namespace {

constexpr u32 RATE_PERIOD[16] = {8,   31,  62,   94,   148,  219,   266,   312,
                                 391, 976, 1953, 3125, 3906, 11719, 19531, 31250};

// A chip whose voice 0 envelope has released to 0 and sits there.
std::unique_ptr<Sid> silent_sid(int model = 0) {
  auto sid = sid_new(model);
  sid_run(sid.get(), 20000);
  EXPECT_EQ(sid->voice[0].env_counter, 0);
  return sid;
}

// Clocks until voice v's envelope counter equals level; returns the cycles
// taken, or -1 after limit cycles.
long cycles_until_level(Sid* s, int v, u8 level, long limit) {
  for (long n = 1; n <= limit; n++) {
    sid_step(s);
    if (s->voice[v].env_counter == level) return n;
  }
  return -1;
}

// Records the cycle at which the counter first took each value.
std::vector<long> level_times(Sid* s, long cycles) {
  std::vector<long> t(256, -1);
  for (long n = 0; n < cycles; n++) {
    sid_step(s);
    long& slot = t[s->voice[0].env_counter];
    if (slot < 0) slot = n;
  }
  return t;
}

TEST(SidEnvelope, AttackStepsEveryRatePeriodPlusOne) {
  for (int attack : {0, 2, 5, 8}) {
    SCOPED_TRACE(attack);
    const long p = RATE_PERIOD[attack] + 1;
    auto sid = silent_sid();
    Sid* s = sid.get();
    sid_write(s, 5, u8(attack << 4));
    sid_write(s, 6, 0xF0);
    sid_write(s, 4, 0x01);
    const long first = cycles_until_level(s, 0, 1, 2 * p + 10);
    ASSERT_GT(first, 0);
    EXPECT_LE(first, p + 4);
    EXPECT_EQ(cycles_until_level(s, 0, 0xFF, 300 * p), 254 * p);
    EXPECT_EQ(s->voice[0].env_state, SID_ENV_DECAY_SUSTAIN);
  }
}

TEST(SidEnvelope, DecayFollowsTheExponentialTable) {
  struct Stage {
    u8 level;  // interval measured from level + 1 to level
    long periods;
  } stages[] = {{0x80, 1}, {0x58, 2}, {0x40, 2}, {0x20, 4}, {0x10, 8}, {0x08, 16}, {0x02, 30}};
  for (int decay : {0, 3}) {
    SCOPED_TRACE(decay);
    const long p = RATE_PERIOD[decay] + 1;
    auto sid = silent_sid();
    Sid* s = sid.get();
    sid_write(s, 5, u8(decay));  // attack 0, sustain 0
    sid_write(s, 4, 0x01);
    ASSERT_GT(cycles_until_level(s, 0, 0xFF, 4000), 0);
    auto t = level_times(s, 800 * p);
    for (const Stage& st : stages) {
      ASSERT_GE(t[st.level], 0) << std::hex << int(st.level);
      EXPECT_EQ(t[st.level] - t[st.level + 1], st.periods * p) << std::hex << int(st.level);
    }
    // $FF to $00: 162 + 39x2 + 28x4 + 12x8 + 8x16 + 6x30 rate periods.
    EXPECT_NEAR(double(t[0]), 756.0 * double(p), 8.0);
  }
}

TEST(SidEnvelope, DecayStopsAtTheSustainLevel) {
  for (int sustain : {0xA, 0x5, 0xF}) {
    SCOPED_TRACE(sustain);
    auto sid = silent_sid();
    Sid* s = sid.get();
    sid_write(s, 5, 0x00);
    sid_write(s, 6, u8(sustain << 4));
    sid_write(s, 4, 0x01);
    sid_run(s, 20000);
    EXPECT_EQ(s->voice[0].env_counter, sustain * 17);
    sid_run(s, 20000);
    EXPECT_EQ(s->voice[0].env_counter, sustain * 17);
  }
}

TEST(SidEnvelope, ReleaseFallsToZeroAndStays) {
  for (int release : {0, 4}) {
    SCOPED_TRACE(release);
    const long p = RATE_PERIOD[release] + 1;
    auto sid = silent_sid();
    Sid* s = sid.get();
    sid_write(s, 5, 0x00);
    sid_write(s, 6, u8(0xA0 | release));
    sid_write(s, 4, 0x01);
    sid_run(s, 20000);
    ASSERT_EQ(s->voice[0].env_counter, 0xAA);
    sid_write(s, 4, 0x00);
    const long first = cycles_until_level(s, 0, 0xA9, 2 * p + 10);
    ASSERT_GT(first, 0);
    // $A9 to $00: 76 + 39x2 + 28x4 + 12x8 + 8x16 + 6x30 rate periods.
    const long rest = cycles_until_level(s, 0, 0x00, 800 * p);
    EXPECT_NEAR(double(rest), 670.0 * double(p), 8.0);
    // The counter does not wrap to $FF.
    sid_run(s, 100000);
    EXPECT_EQ(s->voice[0].env_counter, 0);
  }
}

TEST(SidEnvelope, AttackWrittenBelowTheRateCounterWaitsForTheWrap) {
  auto sid = silent_sid();
  Sid* s = sid.get();
  // A slow release lets the rate counter climb far above the attack period.
  sid_write(s, 6, 0x0F);
  sid_run(s, 20000);
  const u16 counter = s->voice[0].rate_counter;
  ASSERT_GT(counter, 15000);
  sid_write(s, 5, 0x00);
  sid_write(s, 4, 0x01);
  const long first = cycles_until_level(s, 0, 1, 40000);
  // Up to $7FFF, wrap to 1, count to the attack period, then the step pipeline.
  const long expect = long(0x7FFF - counter) + long(RATE_PERIOD[0]) + 3;
  EXPECT_NEAR(double(first), double(expect), 4.0);
}

TEST(SidEnvelope, GateOnRightAfterARateMatch) {
  // With the exponential period at 1 the first attack step comes 2 cycles
  // after the gate, otherwise 4.
  struct {
    u8 level;
    u8 exp_period;
    long delay;
  } cases[] = {{0xFF, 1, 2}, {0x50, 2, 4}, {0x30, 4, 4}};
  for (auto& c : cases) {
    SCOPED_TRACE(int(c.level));
    auto sid = silent_sid();
    Sid* s = sid.get();
    sid_write(s, 5, 0x00);
    sid_write(s, 6, 0xF9);
    sid_write(s, 4, 0x01);
    sid_run(s, 4000);
    ASSERT_EQ(s->voice[0].env_counter, 0xFF);
    if (c.level != 0xFF) {
      sid_write(s, 4, 0x00);
      ASSERT_GT(cycles_until_level(s, 0, c.level, 2000000), 0);
    }
    ASSERT_EQ(s->voice[0].exp_period, c.exp_period);
    // Wait for a rate counter match with nothing else pending.
    for (int n = 0; n < 100000 && !(s->voice[0].rate_reset && s->voice[0].exp_pipeline == 0 &&
                                     s->voice[0].env_pipeline == 0);
         n++)
      sid_step(s);
    ASSERT_TRUE(s->voice[0].rate_reset);
    const u8 start = s->voice[0].env_counter;
    sid_write(s, 4, 0x00);
    sid_write(s, 4, 0x01);
    long n = 0;
    while (s->voice[0].env_counter == start && n < 100) {
      sid_step(s);
      n++;
    }
    EXPECT_EQ(n, c.delay);
    EXPECT_EQ(s->voice[0].env_counter, u8(start + 1));
  }
}

TEST(SidEnvelope, GateOnUsesTheDecayRateForOneCycle) {
  auto sid = silent_sid();
  Sid* s = sid.get();
  sid_write(s, 5, 0x39);
  sid_write(s, 4, 0x01);
  EXPECT_EQ(s->voice[0].rate_period, RATE_PERIOD[9]);
  sid_step(s);
  EXPECT_EQ(s->voice[0].rate_period, RATE_PERIOD[9]);
  EXPECT_EQ(s->voice[0].env_state, SID_ENV_DECAY_SUSTAIN);
  sid_step(s);
  EXPECT_EQ(s->voice[0].rate_period, RATE_PERIOD[3]);
  EXPECT_EQ(s->voice[0].env_state, SID_ENV_ATTACK);
}

TEST(SidEnvelope, Env3ReadsTheLevelOneCycleLate) {
  auto sid = silent_sid();
  Sid* s = sid.get();
  sid_write(s, 19, 0x00);
  sid_write(s, 20, 0xF0);
  sid_write(s, 18, 0x01);
  std::vector<u8> levels, reads;
  for (int n = 0; n < 3000; n++) {
    levels.push_back(s->voice[2].env_counter);
    sid_step(s);
    reads.push_back(sid_read(s, 0x1C));
  }
  EXPECT_EQ(reads, levels);
  EXPECT_EQ(reads.back(), 0xFF);
  EXPECT_EQ(reads[100], 100 / 9);  // one step per 9 cycles from the start
}

}  // namespace
