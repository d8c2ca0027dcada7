// Oscillators, waveforms, sync, ring modulation, noise and register read-back.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/core/sid/sid_fixture.h"

namespace {

std::vector<i16> tone(int model, u16 freq, u8 control, size_t n = 11025) {
  auto sid = sid_new(model);
  sid_voice_on(sid.get(), 0, freq, control);
  sid_render(sid.get(), 2205);  // let the attack and the DC blocker settle
  return sid_render(sid.get(), n);
}

struct WaveCase {
  u8 control;
  const char* name;
};

constexpr WaveCase SIMPLE_WAVES[] = {{0x10, "triangle"}, {0x20, "sawtooth"}, {0x40, "pulse"}};

TEST(SidVoice, SimpleWaveformsSoundAtTheRegisterFrequency) {
  const u16 freq = sid_freq_for(440.0);
  const double f0 = sid_tone_hz(freq);
  for (int model = 0; model < 2; model++) {
    for (const WaveCase& w : SIMPLE_WAVES) {
      SCOPED_TRACE(::testing::Message() << "model " << model << " " << w.name);
      auto s = tone(model, freq, w.control);
      EXPECT_GT(rms(s), 500.0);
      EXPECT_NEAR(peak_hz(s, 100.0, 4000.0, 5.0), f0, 5.0);
      // No energy half-way between harmonics.
      EXPECT_GT(tone_power(s, f0), 100.0 * tone_power(s, 1.5 * f0));
    }
  }
}

TEST(SidVoice, CombinedWaveformsArePeriodicAtTheRegisterFrequency) {
  const u16 freq = sid_freq_for(300.0);
  const double f0 = sid_tone_hz(freq);
  // On the 6581 a combined sawtooth whose output top bit is low pulls the
  // accumulator's top bit low, so with a pulse width of $800 the pulse
  // combinations with sawtooth never reach the half where the pulse is high.
  struct {
    int model;
    u8 control;
    bool audible;
  } cases[] = {{0, 0x30, true}, {0, 0x50, true}, {0, 0x60, false}, {0, 0x70, false},
               {1, 0x30, true}, {1, 0x50, true}, {1, 0x60, true},  {1, 0x70, true}};
  for (auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "model " << c.model << " control $" << std::hex
                                      << int(c.control));
    auto s = tone(c.model, freq, c.control);
    if (!c.audible) {
      EXPECT_LT(rms(s), 30.0);
      continue;
    }
    EXPECT_GT(rms(s), 300.0);
    // Whatever the mix of harmonics, the strongest lies on a multiple of f0.
    const double peak = peak_hz(s, 100.0, 6000.0, 5.0);
    const double k = std::round(peak / f0);
    EXPECT_GE(k, 1.0);
    EXPECT_NEAR(peak, k * f0, 5.0);
  }
}

TEST(SidVoice, CombinedWaveformsDifferFromTheirParts) {
  // The combined tables must not collapse into one of their components.
  for (int model = 0; model < 2; model++) {
    int differs_from_saw = 0, nonzero = 0, not_subset = 0;
    for (int i = 0; i < 4096; i++) {
      for (int w = 3; w < 8; w++) {
        if (w == 4) continue;
        const u16 v = sid_wave_table(model, w, i);
        const u16 tri = u16(i < 2048 ? 2 * i : 2 * (4095 - i));
        const u16 in = (w == 5) ? tri : (w == 6) ? u16(i) : u16(i & (i << 1));
        if (v & ~in) not_subset++;
        if (v) nonzero++;
        if (w == 6 && v != i) differs_from_saw++;
      }
    }
    EXPECT_EQ(not_subset, 0) << "model " << model;  // lines are only ever pulled low
    EXPECT_GT(nonzero, 100) << "model " << model;
    EXPECT_GT(differs_from_saw, 2000) << "model " << model;
  }
  // On the 6581 the negative top-bit weight keeps bit 11 of tri+saw clear.
  for (int i = 0; i < 4096; i++) ASSERT_EQ(sid_wave_table(0, 3, i) & 0x800, 0) << i;
  EXPECT_EQ(sid_wave_table(0, 0, 123), 4095);
  EXPECT_EQ(sid_wave_table(1, 4, 123), 4095);
}

TEST(SidVoice, HardSyncImposesTheSourcePeriod) {
  const u16 src = sid_freq_for(300.0);
  const u16 dst = sid_freq_for(1000.0);
  std::vector<i16> plain, synced;
  for (int sync = 0; sync < 2; sync++) {
    auto sid = sid_new(0);
    // Voice 1 only clocks the sync: its envelope stays at the reset level but
    // it is routed nowhere audible (waveform 0 holds a constant output).
    sid_write(sid.get(), 0, u8(src));
    sid_write(sid.get(), 1, u8(src >> 8));
    sid_voice_on(sid.get(), 1, dst, u8(0x20 | (sync ? 2 : 0)));
    sid_render(sid.get(), 2205);
    (sync ? synced : plain) = sid_render(sid.get(), 11025);
  }
  const double f_src = sid_tone_hz(src);
  EXPECT_GT(tone_power(synced, f_src), 50.0 * tone_power(plain, f_src));
  EXPECT_NEAR(peak_hz(plain, 100.0, 3000.0, 5.0), sid_tone_hz(dst), 5.0);
}

TEST(SidVoice, SyncedSourceDoesNotSyncItsDestination) {
  auto sid = sid_new(0);
  Sid* s = sid.get();
  // All three accumulators cross bit 23 in the same cycle; voice 1 and 2 sync.
  for (int v = 0; v < 3; v++) {
    s->voice[v].acc = 0x7FFFFF;
    s->voice[v].freq = 1;
  }
  s->voice[1].sync = 1;  // synced by voice 0
  s->voice[2].sync = 1;  // synced by voice 1, which is itself being synced
  sid_step(s);
  EXPECT_EQ(s->voice[1].acc, 0u);
  EXPECT_EQ(s->voice[2].acc, 0x800000u);
  EXPECT_EQ(s->voice[0].acc, 0x800000u);
}

TEST(SidVoice, RingModulationMovesEnergyToSumAndDifference) {
  const u16 carrier = sid_freq_for(1000.0);
  const u16 mod = sid_freq_for(150.0);
  const double fc = sid_tone_hz(carrier), fm = sid_tone_hz(mod);
  for (int model = 0; model < 2; model++) {
    std::vector<i16> out[2];
    for (int ring = 0; ring < 2; ring++) {
      auto sid = sid_new(model);
      sid_write(sid.get(), 14, u8(mod));  // voice 3 is voice 1's ring source
      sid_write(sid.get(), 15, u8(mod >> 8));
      sid_voice_on(sid.get(), 0, carrier, u8(0x10 | (ring ? 4 : 0)));
      sid_render(sid.get(), 2205);
      out[ring] = sid_render(sid.get(), 11025);
    }
    SCOPED_TRACE(model);
    const double side_plain = tone_power(out[0], fc - fm) + tone_power(out[0], fc + fm);
    const double side_ring = tone_power(out[1], fc - fm) + tone_power(out[1], fc + fm);
    EXPECT_GT(tone_power(out[0], fc), 100.0 * side_plain);
    EXPECT_GT(side_ring, 10.0 * tone_power(out[1], fc));
  }
}

TEST(SidVoice, NoiseRegisterFirstOutputsAfterTestBitRelease) {
  // Reference sequence of the 23-bit register (taps 22 and 17, outputs from
  // bits 20, 18, 14, 11, 9, 5, 2, 0) starting from the reset value $7FFFFE
  // after the release of the test bit shifted in NOT bit 17.
  const u8 expect[] = {0xFE, 0xFC, 0xFC, 0xFC, 0xF8, 0xF8, 0xF8, 0xF8, 0xF0, 0xF0, 0xE0, 0xE0,
                       0xE0, 0xC0, 0xC0, 0xC0, 0xC0, 0x81, 0x81, 0x03, 0x03, 0x03, 0x06, 0x06,
                       0x04, 0x04, 0x0C, 0x08, 0x18, 0x18, 0x18, 0x30, 0x30, 0x20, 0x20, 0x61,
                       0x41, 0xC3, 0xC3, 0xC3, 0x87, 0x87, 0x07, 0x07, 0x0F, 0x0E, 0x1E, 0x1C};
  for (int model = 0; model < 2; model++) {
    SCOPED_TRACE(model);
    auto sid = sid_new(model);
    Sid* s = sid.get();
    sid_write(s, 14, 0x00);
    sid_write(s, 15, 0x10);  // bit 19 rises every 256 cycles
    sid_write(s, 18, 0x88);
    sid_write(s, 18, 0x80);
    EXPECT_EQ(sid_read(s, 0x1B), expect[0]);
    // Bit 19 first rises in cycle 128; the register shifts two cycles later.
    sid_run(s, 129);
    EXPECT_EQ(sid_read(s, 0x1B), expect[0]);
    sid_run(s, 1);
    EXPECT_EQ(sid_read(s, 0x1B), expect[1]);
    for (size_t k = 2; k < sizeof expect; k++) {
      sid_run(s, 256);
      ASSERT_EQ(sid_read(s, 0x1B), expect[k]) << "shift " << k;
    }
  }
}

TEST(SidVoice, TestBitReleaseAfterCombinedNoise) {
  // Releasing the test bit shifts the noise register once, after the lines a
  // combined waveform held low have been written back into it.
  struct {
    int model;
    u8 old_wave, new_wave;
    u32 lfsr, expect;
  } cases[] = {
      {0, 0x9, 0x8, 0x7FFFFF, 0x7FFFFE},  // all ones and noise alone: no write-back
      {0, 0x9, 0x8, 0x7FFFFE, 0x576BB4},  // the output ($000) clears every tap
      {1, 0x9, 0x8, 0x7FFFFE, 0x576BB4},
      {0, 0xC, 0x8, 0x7FFFFE, 0x7FFFFC},  // pulse+noise: the 6581 writes nothing back
      {1, 0xC, 0x8, 0x7FFFFE, 0x7FFFFC},  // nor the 8580 unless going to 9, $E or $F
      {0, 0xD, 0xC, 0x7FFFFE, 0x7FFFB4},  // to pulse+noise: only the top five taps survive
  };
  for (auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "model " << c.model << " $" << std::hex
                                      << int(c.old_wave) << " to $" << int(c.new_wave));
    auto sid = sid_new(c.model);
    Sid* s = sid.get();
    sid_write(s, 18, u8(c.old_wave << 4 | 0x08));
    SidVoice& v = s->voice[2];
    v.lfsr = c.lfsr;
    v.noise_out = c.lfsr == 0x7FFFFF ? 0xFF0 : 0xFE0;
    v.wave_out = 0;
    sid_write(s, 18, u8(c.new_wave << 4));
    EXPECT_EQ(v.lfsr, c.expect);
  }
}

TEST(SidVoice, FloatingOutputHoldsThenFades) {
  auto sid = sid_new(0);
  Sid* s = sid.get();
  SidVoice& v = s->voice[2];
  sid_write(s, 18, 0x20);  // sawtooth, frequency 0: the accumulator stands still
  v.acc = 0xEEE000;
  sid_step(s);
  const u16 held = v.wave_out;
  ASSERT_EQ(held, 0xEEE);
  sid_write(s, 18, 0x00);
  sid_run(s, 182000 - 1);
  EXPECT_EQ(v.wave_out, held);
  EXPECT_EQ(sid_read(s, 0x1B), 0xEE);
  sid_run(s, 1);
  EXPECT_EQ(v.wave_out, (held >> 1) & held);
  sid_run(s, 1500);
  EXPECT_EQ(v.wave_out, ((held >> 1) & held) >> 1 & ((held >> 1) & held));
  sid_run(s, 1500 * 12);
  EXPECT_EQ(v.wave_out, 0);
  EXPECT_EQ(sid_read(s, 0x1B), 0x00);
}

TEST(SidVoice, HeldTestBitFillsTheNoiseRegisterWithOnes) {
  struct {
    int model;
    u32 first, step;
  } cases[] = {{0, 35000, 1000}, {1, 2519864, 315000}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.model);
    auto sid = sid_new(c.model);
    Sid* s = sid.get();
    s->voice[2].lfsr = 0;
    sid_write(s, 18, 0x88);
    sid_run(s, c.first - 1);
    EXPECT_EQ(s->voice[2].lfsr, 0u);
    sid_run(s, 1);
    EXPECT_EQ(s->voice[2].lfsr, 1u);
    sid_run(s, c.step);
    EXPECT_EQ(s->voice[2].lfsr, 3u);
    // The remaining 21 steps come at the same pace; on the 8580 that takes
    // millions of cycles, so its countdown is shortened to the last cycle.
    if (c.model == 1) {
      sid_run(s, c.step - 1);
      EXPECT_EQ(s->voice[2].lfsr, 3u);
      sid_run(s, 1);
      EXPECT_EQ(s->voice[2].lfsr, 7u);
      for (int k = 0; k < 20; k++) {
        s->voice[2].lfsr_timer = 1;
        sid_step(s);
      }
    } else {
      sid_run(s, u64(c.step) * 21);
    }
    EXPECT_EQ(s->voice[2].lfsr, 0x7FFFFFu);
    EXPECT_EQ(sid_read(s, 0x1B), 0xFF);
    // Releasing the bit shifts NOT bit 17 in.
    sid_write(s, 18, 0x80);
    EXPECT_EQ(s->voice[2].lfsr, 0x7FFFFEu);
  }
}

TEST(SidVoice, Osc3FollowsTheWaveformOfVoiceThree) {
  auto sid = sid_new(0);
  Sid* s = sid.get();
  // First reset: accumulators start at $555555.
  sid_write(s, 14, 0x00);
  sid_write(s, 15, 0x10);
  sid_write(s, 18, 0x20);  // sawtooth: OSC3 is accumulator bits 23-16
  std::vector<u8> saw;
  for (int i = 0; i < 40; i++) {
    saw.push_back(sid_read(s, 0x1B));
    sid_run(s, 4);
  }
  EXPECT_EQ(saw[0], 0x55);
  EXPECT_EQ(saw[2], 0x55);   // acc $55D555 after 8 cycles
  EXPECT_EQ(saw[3], 0x56);   // acc $561555 after 12
  EXPECT_EQ(saw[39], 0x5F);  // acc $5F1555 after 156
  sid_write(s, 18, 0x10);  // triangle: accumulator bits 22-15, rising half
  EXPECT_EQ(sid_read(s, 0x1B), u8((s->voice[2].acc >> 15) & 0xFF));
  s->voice[2].acc = 0xC00000;  // falling half: inverted
  sid_run(s, 1);
  EXPECT_EQ(sid_read(s, 0x1B), u8(~((0xC01000u >> 15)) & 0xFF));
  sid_write(s, 16, 0x00);
  sid_write(s, 17, 0x08);  // pulse width $800
  sid_write(s, 18, 0x40);
  s->voice[2].acc = 0x7FF000;
  sid_write(s, 17, 0x08);  // the width write recomputes the comparison: low
  sid_run(s, 1);  // acc reaches $800000, but the output uses the last comparison
  EXPECT_EQ(sid_read(s, 0x1B), 0x00);
  sid_run(s, 1);
  EXPECT_EQ(sid_read(s, 0x1B), 0xFF);
}

TEST(SidVoice, SawtoothAtFullSpeedGivesChangingOsc3) {
  auto sid = sid_new(0);
  sid_write(sid.get(), 14, 0xFF);
  sid_write(sid.get(), 15, 0xFF);
  sid_write(sid.get(), 18, 0x20);
  u8 prev = sid_read(sid.get(), 0x1B);
  int changes = 0;
  for (int i = 0; i < 100; i++) {
    sid_step(sid.get());
    u8 v = sid_read(sid.get(), 0x1B);
    changes += v != prev;
    prev = v;
  }
  EXPECT_GT(changes, 90);
}

// Noise register contents that put the 8-bit value n on the noise outputs.
u32 lfsr_for_noise(u16 n) {
  const int taps[8] = {20, 18, 14, 11, 9, 5, 2, 0};
  u32 l = 0;
  for (int b = 0; b < 8; b++)
    if (n & (0x800 >> b)) l |= 1u << taps[b];
  return l;
}

TEST(SidVoice, PulsePlusNoiseClash) {
  // Pulse held high (width 0), frequency 0 so the noise register stays put.
  struct {
    int model;
    u16 noise, out;
  } cases[] = {
      {0, 0xFF0, 0xFC0}, {0, 0xF70, 0xC40}, {0, 0xEF0, 0x000}, {0, 0x7F0, 0x000},
      {1, 0xFF0, 0xFC0}, {1, 0xFC0, 0xFC0}, {1, 0xE70, 0xC60}, {1, 0x5A0, 0x100},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "model " << c.model << " noise " << std::hex << c.noise);
    auto sid = sid_new(c.model);
    Sid* s = sid.get();
    s->voice[2].lfsr = lfsr_for_noise(c.noise);
    s->voice[2].noise_out = c.noise;
    sid_write(s, 18, 0xC0);  // the control write computes the output at once
    EXPECT_EQ(s->voice[2].wave_out, c.out);
  }
}

TEST(SidVoice, BusLatchHoldsTheLastWriteUntilItDecays) {
  struct {
    int model;
    u32 lifetime;
  } cases[] = {{0, 7424}, {1, 663552}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.model);
    auto sid = sid_new(c.model);
    Sid* s = sid.get();
    sid_write(s, 0x19, 0x5A);  // read-only register: still drives the bus
    EXPECT_EQ(sid_read(s, 0x00), 0x5A);
    EXPECT_EQ(sid_read(s, 0x1F), 0x5A);
    sid_run(s, c.lifetime - 1);
    EXPECT_EQ(sid_read(s, 0x12), 0x5A);  // reading a write-only register does not refresh
    sid_run(s, 1);
    EXPECT_EQ(sid_read(s, 0x12), 0x00);
    // Reading POTX refreshes the latch with $FF.
    EXPECT_EQ(sid_read(s, 0x19), 0xFF);
    EXPECT_EQ(sid_read(s, 0x00), 0xFF);
    EXPECT_EQ(sid_read(s, 0x1A), 0xFF);
  }
}

TEST(SidVoice, ResetKeepsAccumulatorAndEnvelopeButNotRegisters) {
  auto sid = sid_new(1);
  Sid* s = sid.get();
  EXPECT_EQ(s->voice[0].acc, 0x555555u);
  EXPECT_EQ(s->voice[1].env_counter, 0xAA);
  sid_voice_on(s, 0, 0x1234, 0x20);
  sid_write(s, 0x18, 0x1F);
  sid_write(s, 0x16, 0x40);
  sid_run(s, 1000);
  const u32 acc = s->voice[0].acc;
  const u8 env = s->voice[0].env_counter;
  sid_reset(s, 48000);
  EXPECT_EQ(s->model, 1);
  EXPECT_EQ(s->voice[0].acc, acc);
  EXPECT_EQ(s->voice[0].env_counter, env);
  EXPECT_EQ(s->voice[0].freq, 0);
  EXPECT_EQ(s->voice[0].waveform, 0);
  EXPECT_EQ(s->voice[0].lfsr, 0x7FFFFEu);
  EXPECT_EQ(s->voice[0].env_state, SID_ENV_RELEASE);
  EXPECT_EQ(s->mode_vol, 0);
  EXPECT_EQ(s->cutoff, 0);
  EXPECT_EQ(s->sample_rate, 48000u);
  EXPECT_EQ(sid_read(s, 0x00), 0);
}

}  // namespace
