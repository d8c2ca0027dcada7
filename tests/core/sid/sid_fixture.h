#pragma once
// Small helpers shared by the SID tests: a chip on the heap, clocking, and
// spectrum measurements on the produced samples.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "core/sid/sid.h"

constexpr u32 PAL_CLOCK = 985248;

inline std::unique_ptr<Sid> sid_new(int model, u32 rate = 44100, u32 clock = PAL_CLOCK) {
  auto sid = std::make_unique<Sid>();
  sid->model = model;
  sid->clock_hz = clock;
  sid_reset(sid.get(), rate);
  return sid;
}

// Runs cycles through the batching clock, then brings the record up to date
// so tests may look at its fields.
inline void sid_run(Sid* sid, u64 cycles) {
  for (u64 i = 0; i < cycles; i++) sid_clock(sid);
  sid_catch_up(sid);
}

inline void sid_step(Sid* sid) {
  sid_clock(sid);
  sid_catch_up(sid);
}

// Register value for a tone of hz at the PAL clock.
inline u16 sid_freq_for(double hz) {
  const long v = std::lround(hz * 16777216.0 / PAL_CLOCK);
  if (v > 0xFFFF) std::abort();  // above 3848 Hz: the register cannot hold it
  return u16(v);
}
inline double sid_tone_hz(u16 freq) { return freq * double(PAL_CLOCK) / 16777216.0; }

// Clocks the chip until n samples came out (ring drained as it goes).
inline std::vector<i16> sid_render(Sid* sid, size_t n) {
  std::vector<i16> out;
  out.reserve(n);
  i16 buf[256];
  while (out.size() < n) {
    for (int i = 0; i < 64; i++) sid_clock(sid);
    int got = sid_audio_read_ring(sid, buf, 256);
    for (int i = 0; i < got && out.size() < n; i++) out.push_back(buf[i]);
  }
  return out;
}

// The signal under a Hann window, ready for tone_power.
inline std::vector<double> hann(const std::vector<i16>& s) {
  std::vector<double> w(s.size());
  const double n = double(s.size() - 1);
  for (size_t i = 0; i < s.size(); i++)
    w[i] = s[i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / n));
  return w;
}

// Power of the windowed signal at hz (Goertzel).
inline double tone_power(const std::vector<double>& w, double hz, double rate = 44100.0) {
  const double c = 2.0 * std::cos(2.0 * std::numbers::pi * hz / rate);
  double s1 = 0.0, s2 = 0.0;
  for (double x : w) {
    const double s0 = x + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double n = double(w.size());
  return (s1 * s1 + s2 * s2 - c * s1 * s2) / (n * n);
}

inline double tone_power(const std::vector<i16>& s, double hz) { return tone_power(hann(s), hz); }

// The strongest frequency between lo and hi, scanned in steps of step Hz.
inline double peak_hz(const std::vector<i16>& s, double lo, double hi, double step) {
  const std::vector<double> w = hann(s);
  double best = lo, best_p = -1.0;
  for (double f = lo; f <= hi; f += step) {
    const double p = tone_power(w, f);
    if (p > best_p) {
      best_p = p;
      best = f;
    }
  }
  return best;
}

inline double rms(const std::vector<i16>& s) {
  double sum = 0.0;
  for (i16 v : s) sum += double(v) * v;
  return s.empty() ? 0.0 : std::sqrt(sum / double(s.size()));
}

// Voice v (0-2) at full sustain with the given waveform control bits and the
// volume at 15; the gate is set.
inline void sid_voice_on(Sid* sid, int v, u16 freq, u8 control, u16 pw = 0x800) {
  const u8 base = u8(v * 7);
  sid_write(sid, base + 0, u8(freq));
  sid_write(sid, base + 1, u8(freq >> 8));
  sid_write(sid, base + 2, u8(pw));
  sid_write(sid, base + 3, u8(pw >> 8));
  sid_write(sid, base + 5, 0x00);
  sid_write(sid, base + 6, 0xF0);
  sid_write(sid, base + 4, u8(control | 1));
  if ((sid->mode_vol & 15) == 0) sid_write(sid, 0x18, u8(sid->mode_vol | 0x0F));
}
