// Filter, mixer, volume DC step, resampler rate and the audio ring.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/machine/machine.h"
#include "tests/core/sid/sid_fixture.h"

namespace {

// The cutoff frequency the filter coefficients stand for.
double filter_hz(const Sid* s) {
  return double(s->w0) * double(s->clock_hz) / 6.2831855;
}

TEST(SidOutput, FilterCurves) {
  struct {
    int model;
    u16 cutoff;
    double hz;
  } cases[] = {
      {0, 0, 220.0},    {0, 1023, 5800.0},   {0, 1024, 4600.0}, {0, 976, 4650.0},
      {0, 2047, 18000.0}, {0, 1600, 15250.0}, {1, 0, 30.0},      {1, 2047, 11902.6},
      {1, 1000, 5830.0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "model " << c.model << " cutoff " << c.cutoff);
    auto sid = sid_new(c.model);
    sid_write(sid.get(), 0x15, u8(c.cutoff & 7));
    sid_write(sid.get(), 0x16, u8(c.cutoff >> 3));
    EXPECT_EQ(sid->cutoff, c.cutoff);
    EXPECT_NEAR(filter_hz(sid.get()), c.hz, c.hz * 1e-5 + 0.05);
  }
  struct {
    int model;
    u8 res;
    float q_inv;
  } res_cases[] = {{1, 8, 0.70711f}, {1, 0, 1.41421f}, {1, 15, 0.38555f},
                   {0, 0, 1.0f / 0.707f}, {0, 15, 1.0f / 1.707f}};
  for (auto& c : res_cases) {
    auto sid = sid_new(c.model);
    sid_write(sid.get(), 0x17, u8(c.res << 4));
    EXPECT_FLOAT_EQ(sid->q_inv, c.q_inv) << "model " << c.model << " res " << int(c.res);
  }
}

TEST(SidOutput, DacLadders) {
  // The 8580's terminated ladder with 2R = 2R is an exact binary divider, so
  // only the leakage of the open switches bends it.
  for (int i = 0; i < 4096; i++) {
    const double ideal = (i + 0.0035 * (4095 - i)) * 4095.0 / 4096.0;
    ASSERT_NEAR(sid_wave_dac(1, i), ideal, 0.51) << i;
  }
  for (int i = 0; i < 256; i++) {
    const double ideal = (i + 0.0035 * (255 - i)) * 255.0 / 256.0;
    ASSERT_NEAR(sid_env_dac(1, i), ideal, 0.51) << i;
  }
  // The 6581's open-ended ladder with 2R = 2.2R gives each bit less than
  // twice the weight of the one below: the top bit is worth less than the
  // eleven below it together, so the curve steps down at $800.
  EXPECT_LT(sid_wave_dac(0, 0x800), sid_wave_dac(0, 0x7FF));
  EXPECT_LT(sid_env_dac(0, 0x80), sid_env_dac(0, 0x7F));
  EXPECT_LT(sid_wave_dac(0, 0), 40);
  EXPECT_GT(sid_wave_dac(0, 0xFFF), sid_wave_dac(0, 0xFFE));
}

// RMS of voice 1 playing a triangle at hz, either direct or through the
// filter in the given mode ($18 bits 4-6) at the given cutoff register.
double level(int model, double hz, bool filtered, u8 mode, u16 cutoff) {
  auto sid = sid_new(model);
  Sid* s = sid.get();
  sid_write(s, 0x15, u8(cutoff & 7));
  sid_write(s, 0x16, u8(cutoff >> 3));
  sid_write(s, 0x17, filtered ? 0x01 : 0x00);
  sid_write(s, 0x18, u8(mode | 0x0F));
  sid_voice_on(s, 0, sid_freq_for(hz), 0x10);
  sid_render(s, 4410);
  return rms(sid_render(s, 8820));
}

TEST(SidOutput, LowAndHighPassSeparateLowAndHighTones) {
  for (int model = 0; model < 2; model++) {
    SCOPED_TRACE(model);
    const double high = level(model, 3000.0, false, 0x10, 0);
    const double low = level(model, 100.0, false, 0x10, 0);
    ASSERT_GT(high, 500.0);
    ASSERT_GT(low, 500.0);
    EXPECT_LT(level(model, 3000.0, true, 0x10, 0), 0.1 * high);    // low-pass, low cutoff
    EXPECT_GT(level(model, 3000.0, true, 0x40, 0), 0.5 * high);    // high-pass, low cutoff
    EXPECT_LT(level(model, 100.0, true, 0x40, 2047), 0.1 * low);   // high-pass, high cutoff
    EXPECT_GT(level(model, 100.0, true, 0x10, 2047), 0.5 * low);   // low-pass, high cutoff
    // Band-pass centred far away from the tone lowers it too.
    EXPECT_LT(level(model, 100.0, true, 0x20, 2047), 0.2 * low);
    // A filtered voice with no mode bit set is silent.
    EXPECT_LT(level(model, 1000.0, true, 0x00, 1024), 20.0);
  }
}

TEST(SidOutput, Voice3OffCutsOnlyTheDirectPath) {
  for (int model = 0; model < 2; model++) {
    SCOPED_TRACE(model);
    for (int routed = 0; routed < 2; routed++) {
      auto sid = sid_new(model);
      Sid* s = sid.get();
      sid_write(s, 0x16, 0xFF);
      sid_write(s, 0x17, routed ? 0x04 : 0x00);
      sid_write(s, 0x18, 0x9F);  // voice 3 off, low-pass, volume 15
      sid_voice_on(s, 2, sid_freq_for(500.0), 0x20);
      sid_render(s, 4410);
      const double r = rms(sid_render(s, 8820));
      if (routed)
        EXPECT_GT(r, 500.0);
      else
        EXPECT_LT(r, 20.0);
    }
  }
}

TEST(SidOutput, VolumeWriteAloneMakesASample) {
  struct {
    int model;
    double min_peak;
  } cases[] = {{0, 6000.0}, {1, 350.0}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.model);
    auto sid = sid_new(c.model);
    Sid* s = sid.get();
    auto quiet = sid_render(s, 4410);
    EXPECT_EQ(rms(quiet), 0.0);
    sid_write(s, 0x18, 0x0F);
    auto step = sid_render(s, 22050);
    double peak = 0.0;
    for (i16 v : step) peak = std::max(peak, double(v));
    EXPECT_GT(peak, c.min_peak);
    // The DC blocker brings the constant level back to zero.
    EXPECT_LT(std::abs(double(step.back())), 0.02 * peak);
    // Toggling the volume plays a square wave.
    std::vector<i16> square;
    for (int half = 0; half < 400; half++) {
      sid_write(s, 0x18, half & 1 ? 0x00 : 0x0F);
      auto part = sid_render(s, 22);  // 22 samples: about 1 kHz
      square.insert(square.end(), part.begin(), part.end());
    }
    EXPECT_NEAR(peak_hz(square, 200.0, 3000.0, 5.0), 44100.0 / 44.0, 10.0);
  }
}

TEST(SidOutput, LoudOutputSaturatesInsteadOfWrapping) {
  auto sid = sid_new(0);
  Sid* s = sid.get();
  for (int v = 0; v < 3; v++) sid_voice_on(s, v, sid_freq_for(50.0), 0x40);
  for (int v = 0; v < 3; v++) s->voice[v].acc = 0;
  sid_write(s, 0x17, 0xF7);  // all three into the filter, full resonance
  sid_write(s, 0x16, 0x10);
  sid_write(s, 0x18, 0x3F);
  auto out = sid_render(s, 44100);
  int top = 0, bottom = 0;
  for (i16 v : out) {
    top += v == 32767;
    bottom += v == -32768;
  }
  EXPECT_GT(top, 100);
  EXPECT_GT(bottom, 100);
}

TEST(SidOutput, BrokenOutputStateGivesSilenceOrFullScale) {
  // A state restored from a damaged snapshot must not make the float to
  // sample conversion undefined: NaN plays as 0, huge values clip.
  struct {
    double sum;
    i16 sample;
  } cases[] = {{std::nan(""), 0}, {1e300, 32767}, {-1e300, -32768}};
  for (auto& c : cases) {
    auto sid = sid_new(0);
    Sid* s = sid.get();
    while (s->ring.ring_write == 0) {
      s->sum = c.sum;
      sid_step(s);
    }
    EXPECT_EQ(s->ring.samples[0], c.sample) << c.sum;
  }
}

TEST(SidOutput, SampleRateHoldsAtBothMachineClocks) {
  struct {
    u32 clock;
    u32 rate;
    u32 expect;
  } cases[] = {{985248, 44100, 44100}, {1022727, 44100, 44100},
               {1022727, 48000, 48000}, {985248, 0, 44100}, {985248, 8000, 8000}};
  for (auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.clock << " Hz, rate " << c.rate);
    auto sid = sid_new(0, c.rate, c.clock);
    EXPECT_EQ(sid->sample_rate, c.expect);
    u32 produced = 0;
    i16 buf[512];
    for (u32 n = 0; n < c.clock; n++) {
      sid_clock(sid.get());
      if ((n & 255) == 0) produced += u32(sid_audio_read_ring(sid.get(), buf, 512));
    }
    produced += u32(sid_audio_read_ring(sid.get(), buf, 512));
    EXPECT_NEAR(double(produced), double(c.expect), 1.0);
  }
}

TEST(SidOutput, RingReadsInOrderAndNeverBlocks) {
  auto sid = sid_new(0);
  Sid* s = sid.get();
  i16 buf[256];
  EXPECT_EQ(sid_audio_read_ring(s, buf, 256), 0);
  sid_write(s, 0x18, 0x0F);
  sid_voice_on(s, 0, sid_freq_for(700.0), 0x20);
  sid_run(s, 2000);
  const u32 waiting = s->ring.ring_write - s->ring.ring_read;
  ASSERT_GT(waiting, 50u);
  EXPECT_EQ(sid_audio_read_ring(s, buf, 0), 0);
  EXPECT_EQ(sid_audio_read_ring(s, buf, -5), 0);
  EXPECT_EQ(sid_audio_read_ring(s, buf, 10), 10);
  EXPECT_EQ(buf[3], s->ring.samples[3]);
  ASSERT_LT(waiting, 256u);
  EXPECT_EQ(sid_audio_read_ring(s, buf, 256), int(waiting) - 10);
  EXPECT_EQ(buf[0], s->ring.samples[10]);
  EXPECT_EQ(sid_audio_read_ring(s, buf, 256), 0);
}

TEST(SidOutput, FullRingKeepsTheNewestSamples) {
  // Two identical chips: one drained all along, one never drained.
  auto drained = sid_new(0);
  auto full = sid_new(0);
  for (Sid* s : {drained.get(), full.get()}) {
    sid_write(s, 0x18, 0x0F);
    sid_voice_on(s, 0, sid_freq_for(321.0), 0x20);
  }
  std::vector<i16> all;
  i16 buf[256];
  const u64 cycles = 20000ull * PAL_CLOCK / 44100;  // about 20000 samples
  for (u64 n = 0; n < cycles; n++) {
    sid_clock(drained.get());
    sid_clock(full.get());
    int got = sid_audio_read_ring(drained.get(), buf, 256);
    all.insert(all.end(), buf, buf + got);
  }
  ASSERT_GT(all.size(), size_t(AUDIO_RING_SIZE) + 1000);
  std::vector<i16> kept(AUDIO_RING_SIZE + 100);
  EXPECT_EQ(full->ring.ring_write - full->ring.ring_read, u32(AUDIO_RING_SIZE));
  const int got = sid_audio_read_ring(full.get(), kept.data(), int(kept.size()));
  ASSERT_EQ(got, AUDIO_RING_SIZE);
  kept.resize(size_t(got));
  std::vector<i16> newest(all.end() - AUDIO_RING_SIZE, all.end());
  EXPECT_EQ(kept, newest);
}

TEST(SidOutput, MachineLevelModelAndRate) {
  auto m = std::make_unique<Machine>();
  m->sid.clock_hz = PAL_CLOCK;
  sid_reset(&m->sid, 44100);
  sid_write(&m->sid, 0x18, 0x0F);
  sid_run(&m->sid, 5000);
  EXPECT_GT(sid_audio_available(m.get()), 200);
  i16 buf[2048];
  EXPECT_EQ(sid_audio_read(m.get(), buf, 100), 100);
  sid_set_model(m.get(), 1);
  EXPECT_EQ(m->sid.model, SID_MODEL_8580);
  EXPECT_EQ(sid_audio_available(m.get()), 0);  // a model change restarts the output
  EXPECT_EQ(m->sid.sample_rate, 44100u);
  sid_set_model(m.get(), 7);
  EXPECT_EQ(m->sid.model, SID_MODEL_6581);
  sid_set_rate(m.get(), 22050);
  EXPECT_EQ(m->sid.sample_rate, 22050u);
  sid_run(&m->sid, PAL_CLOCK / 10);
  EXPECT_NEAR(double(sid_audio_available(m.get())), 2205.0, 1.0);
  EXPECT_EQ(sid_audio_read(m.get(), buf, 2048), 2048);
  EXPECT_NEAR(double(sid_audio_read(m.get(), buf, 2048)), 157.0, 1.0);
}

}  // namespace
