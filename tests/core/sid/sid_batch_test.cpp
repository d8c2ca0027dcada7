// The batching clock must give exactly what cycle-by-cycle clocking gives.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/core/sid/sid_fixture.h"

namespace {

void expect_same_voice(const SidVoice& a, const SidVoice& b, int v, int step) {
#define SAME(f) EXPECT_EQ(a.f, b.f) << "voice " << v << " " #f " after write " << step
  SAME(acc);
  SAME(lfsr);
  SAME(noise_out);
  SAME(noise_pipeline);
  SAME(lfsr_timer);
  SAME(pulse_out);
  SAME(wave_out);
  SAME(osc3_out);
  SAME(prev_table);
  SAME(float_timer);
  SAME(msb_rising);
  SAME(env_counter);
  SAME(env3);
  SAME(env_state);
  SAME(rate_counter);
  SAME(rate_reset);
  SAME(exp_counter);
  SAME(exp_period);
  SAME(state_pipeline);
  SAME(env_pipeline);
  SAME(exp_pipeline);
  SAME(hold_zero);
#undef SAME
}

// Control bytes worth mixing: plain waveforms, combinations with noise,
// test bit, ring and sync, gate on and off.
constexpr u8 CONTROLS[] = {0x11, 0x21, 0x41, 0x81, 0x10, 0x20, 0x40, 0x80, 0x15, 0x14, 0x13,
                           0x23, 0x31, 0x51, 0x61, 0x71, 0x91, 0xC1, 0xE1, 0xF1, 0x09, 0x89,
                           0x49, 0x00, 0x01, 0x08, 0x17, 0x43, 0x45, 0xC0};

TEST(SidBatch, MatchesCycleByCycleClocking) {
  for (int model = 0; model < 2; model++) {
    for (u32 seed = 1; seed <= 3; seed++) {
      SCOPED_TRACE(::testing::Message() << "model " << model << " seed " << seed);
      auto lazy = sid_new(model);
      auto exact = sid_new(model);
      std::mt19937 rng(seed * 7919 + u32(model));
      std::vector<i16> got, want;
      i16 buf[512];
      auto drain = [&](Sid* s, std::vector<i16>& out) {
        for (int n; (n = sid_audio_read_ring(s, buf, 512)) > 0;) out.insert(out.end(), buf, buf + n);
      };
      for (int step = 0; step < 1200; step++) {
        // Mostly short gaps, some long enough for envelopes to settle at
        // their sustain level or at zero.
        const u32 roll = rng() % 64;
        const u32 gap = roll == 0 ? 20000 + rng() % 60000 : roll < 8 ? rng() % 6000 : rng() % 200;
        for (u32 i = 0; i < gap; i++) {
          sid_clock(lazy.get());
          sid_clock_cycle(exact.get());
        }
        const u32 pick = rng() % 10;
        u8 reg, value = u8(rng());
        if (pick < 4) {
          reg = u8((rng() % 3) * 7 + 4);
          value = CONTROLS[rng() % sizeof CONTROLS];
        } else if (pick < 8) {
          reg = u8(rng() % 0x19);
        } else {
          reg = u8(0x1B + rng() % 2);
          EXPECT_EQ(sid_read(lazy.get(), reg), sid_read(exact.get(), reg)) << "step " << step;
          continue;
        }
        if (reg == 0x18 && rng() % 2) value |= 0x0F;  // keep it audible
        sid_write(lazy.get(), reg, value);
        sid_write(exact.get(), reg, value);
        if (step % 25 == 0) {
          for (int v = 0; v < 3; v++) expect_same_voice(lazy->voice[v], exact->voice[v], v, step);
          if (::testing::Test::HasFailure()) return;
        }
        drain(lazy.get(), got);
        drain(exact.get(), want);
      }
      sid_catch_up(lazy.get());
      for (int v = 0; v < 3; v++) expect_same_voice(lazy->voice[v], exact->voice[v], v, -1);
      EXPECT_EQ(lazy->bus_value, exact->bus_value);
      EXPECT_EQ(lazy->bus_ttl, exact->bus_ttl);
      EXPECT_EQ(lazy->lp, exact->lp);
      EXPECT_EQ(lazy->bp, exact->bp);
      EXPECT_EQ(lazy->ext_lp, exact->ext_lp);
      drain(lazy.get(), got);
      drain(exact.get(), want);
      ASSERT_GT(want.size(), 10000u);
      EXPECT_EQ(got, want);
    }
  }
}

TEST(SidBatch, ClockLagsAtMostOneBatch) {
  auto sid = sid_new(0);
  Sid* s = sid.get();
  sid_write(s, 0x0F, 0x10);
  sid_write(s, 0x12, 0x20);  // voice 3 sawtooth
  const u32 before = s->voice[2].acc;
  for (u32 i = 0; i < SID_BATCH - 1; i++) sid_clock(s);
  EXPECT_EQ(s->voice[2].acc, before);  // still waiting
  sid_clock(s);
  EXPECT_EQ(s->voice[2].acc, (before + SID_BATCH * 0x1000) & 0xFFFFFF);
  // A read brings it up to date first.
  sid_clock(s);
  EXPECT_EQ(sid_read(s, 0x1B), u8(((before + (SID_BATCH + 1) * 0x1000) & 0xFFFFFF) >> 16));
}

}  // namespace
