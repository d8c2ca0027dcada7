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
      EXPECT_EQ(lazy->phase, exact->phase);
      EXPECT_EQ(lazy->sum_count, exact->sum_count);
      drain(lazy.get(), got);
      drain(exact.get(), want);
      ASSERT_GT(want.size(), 10000u);
      EXPECT_EQ(got, want);
    }
  }
}

// Quiet chips, where the batches skip the most: voices without waveform
// whose envelopes settle at 0 (the rate counter then only wraps), a steady
// mixer level at volume 15, filter states left to settle after the input
// stops, and volume writes between long pauses.
TEST(SidBatch, QuietChipsMatchCycleByCycleClocking) {
  struct Write {
    u32 after;  // cycles run before the write
    u8 reg, value;
  };
  struct Case {
    const char* name;
    std::vector<Write> writes;
  };
  const Case cases[] = {
      {"silent after reset", {{300000, 0x18, 0x00}}},
      {"volume 15, no voice", {{1000, 0x18, 0x0F}, {250000, 0x18, 0x0F}}},
      {"released voices with frequencies",
       {{10, 0x00, 0x31}, {0, 0x01, 0x1F}, {0, 0x07, 0xFF}, {0, 0x08, 0x02}, {0, 0x0E, 0x01},
        {0, 0x13, 0x00}, {0, 0x14, 0x03}, {0, 0x0D, 0x07}, {0, 0x18, 0x1F},
        {0, 0x04, 0x21}, {0, 0x0B, 0x41}, {0, 0x12, 0x11}, {3000, 0x04, 0x20},
        {0, 0x0B, 0x40}, {0, 0x12, 0x10}, {40000, 0x04, 0x00}, {0, 0x0B, 0x00},
        {0, 0x12, 0x00}, {400000, 0x18, 0x0F}}},
      {"filter settling after the voice stops",
       {{0, 0x00, 0x00}, {0, 0x01, 0x10}, {0, 0x06, 0xF0}, {0, 0x16, 0x40}, {0, 0x17, 0xF1},
        {0, 0x18, 0x7F}, {0, 0x04, 0x41}, {20000, 0x04, 0x40}, {0, 0x06, 0x00},
        {30000, 0x04, 0x00}, {300000, 0x18, 0x70}, {200000, 0x18, 0x00}}},
      {"notes held at their sustain levels, then released",
       {{0, 0x00, 0xD6}, {0, 0x01, 0x1C}, {0, 0x05, 0x09}, {0, 0x06, 0xA2}, {0, 0x07, 0x6B},
        {0, 0x08, 0x0E}, {0, 0x0C, 0x22}, {0, 0x0D, 0x84}, {0, 0x0E, 0x00}, {0, 0x0F, 0x3A},
        {0, 0x13, 0x00}, {0, 0x14, 0x50}, {0, 0x18, 0x1F}, {0, 0x04, 0x41}, {0, 0x0B, 0x21},
        {0, 0x12, 0x11}, {150000, 0x13, 0x01}, {90000, 0x04, 0x40}, {0, 0x0B, 0x20},
        {0, 0x12, 0x10}, {300000, 0x04, 0x00}}},
      {"gate on without waveform from a level held at zero",
       {{0, 0x05, 0x00}, {0, 0x06, 0x00}, {0, 0x0C, 0x00}, {0, 0x0D, 0x00}, {0, 0x18, 0x0F},
        {60000, 0x04, 0x01}, {3000, 0x04, 0x00}, {20000, 0x0B, 0x01}, {0, 0x12, 0x01},
        {7, 0x12, 0x00}, {5000, 0x0B, 0x00}}},
      {"ring modulation from a dragged sawtooth, from the voice before and after",
       {{0, 0x00, 0x00}, {0, 0x01, 0x20}, {0, 0x07, 0x00}, {0, 0x08, 0x08}, {0, 0x0F, 0x40},
        {0, 0x18, 0x0F}, {0, 0x04, 0x81}, {0, 0x0B, 0x71}, {0, 0x12, 0x15}, {30000, 0x0B, 0x31},
        {20000, 0x04, 0x15}, {0, 0x12, 0x61}, {30000, 0x04, 0x14}, {0, 0x0B, 0x30},
        {0, 0x12, 0x60}}},
      {"volume toggles over long pauses",
       {{5000, 0x18, 0x0F}, {70000, 0x18, 0x00}, {90000, 0x18, 0x08}, {33333, 0x18, 0x00},
        {120000, 0x18, 0x0F}, {60000, 0x18, 0x0F}}},
  };
  i16 buf[512];
  auto drain = [&](Sid* s, std::vector<i16>& out) {
    for (int n; (n = sid_audio_read_ring(s, buf, 512)) > 0;) out.insert(out.end(), buf, buf + n);
  };
  for (int model = 0; model < 2; model++) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "model " << model << ": " << c.name);
      auto lazy = sid_new(model);
      auto exact = sid_new(model);
      std::vector<i16> got, want;
      int step = 0;
      auto run = [&](u32 cycles) {
        for (u32 i = 0; i < cycles; i++) {
          sid_clock(lazy.get());
          sid_clock_cycle(exact.get());
          if ((i & 4095) == 4095) {
            drain(lazy.get(), got);
            drain(exact.get(), want);
          }
        }
      };
      for (const Write& w : c.writes) {
        run(w.after);
        sid_write(lazy.get(), w.reg, w.value);
        sid_write(exact.get(), w.reg, w.value);
        for (int v = 0; v < 3; v++) expect_same_voice(lazy->voice[v], exact->voice[v], v, step);
        // The resampler's position too: a sample late or early shows only here
        // while every sample is zero.
        EXPECT_EQ(lazy->phase, exact->phase) << "after write " << step;
        EXPECT_EQ(lazy->sum_count, exact->sum_count) << "after write " << step;
        EXPECT_EQ(lazy->ring.ring_write, exact->ring.ring_write) << "after write " << step;
        step++;
      }
      run(100000);
      sid_catch_up(lazy.get());
      for (int v = 0; v < 3; v++) expect_same_voice(lazy->voice[v], exact->voice[v], v, -1);
      for (int v = 0; v < 3; v++) EXPECT_EQ(lazy->voice[v].hold_zero, 1) << "voice " << v;
      EXPECT_EQ(lazy->lp, exact->lp);
      EXPECT_EQ(lazy->bp, exact->bp);
      EXPECT_EQ(lazy->ext_lp, exact->ext_lp);
      EXPECT_EQ(lazy->bq_s1[1], exact->bq_s1[1]);
      EXPECT_EQ(lazy->dc_state, exact->dc_state);
      EXPECT_EQ(lazy->phase, exact->phase);
      EXPECT_EQ(lazy->sum_count, exact->sum_count);
      drain(lazy.get(), got);
      drain(exact.get(), want);
      ASSERT_GT(want.size(), 4000u);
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

// On the 6581 a combined sawtooth drags accumulator bit 23 as it rises; the
// rise itself still counts for hard sync. A batch that ends on that very
// cycle must leave the same accumulator and rise as cycle-by-cycle clocking.
TEST(SidBatch, DraggedSawtoothRisingAtTheEndOfABatch) {
  for (u8 control : {u8(0x61), u8(0x31), u8(0x71)}) {
    SCOPED_TRACE(::testing::Message() << "control $" << std::hex << int(control));
    auto lazy = sid_new(0);
    auto exact = sid_new(0);
    for (Sid* s : {lazy.get(), exact.get()}) {
      sid_write(s, 0x07, 0x00);
      sid_write(s, 0x08, 0x10);  // 2048 cycles to the rise of bit 23
      sid_write(s, 0x09, 0x00);
      sid_write(s, 0x0A, 0x08);
      sid_write(s, 0x0B, u8(control | 0x08));  // test bit: accumulator to 0
      sid_write(s, 0x0B, control);
    }
    for (u32 i = 0; i < 2048; i++) {
      sid_clock(lazy.get());
      sid_clock_cycle(exact.get());
    }
    sid_catch_up(lazy.get());
    EXPECT_EQ(exact->voice[1].msb_rising, 1);
    expect_same_voice(lazy->voice[1], exact->voice[1], 1, 0);
  }
}

// A silent chip may run far behind, but a note started on it must show in
// the envelope level the machine reads directly within one ordinary batch.
TEST(SidBatch, HeldChipCatchesUpForANewNote) {
  auto sid = sid_new(0);
  Sid* s = sid.get();
  sid_run(s, 100000);  // the levels left by the first reset fall to zero
  for (int v = 0; v < 3; v++) ASSERT_EQ(s->voice[v].env_counter, 0) << "voice " << v;
  sid_write(s, 0x05, 0x00);
  sid_write(s, 0x04, 0x01);  // gate on, fastest attack, no waveform
  for (u32 i = 0; i < SID_BATCH; i++) sid_clock(s);
  EXPECT_GT(s->voice[0].env_counter, 0);
}

}  // namespace
