#pragma once
// The SID's analogue side, run once per machine cycle after the voices:
// DACs, state-variable filter, mixer, output low-pass, band limit and the
// box-average resampler that fills the audio ring.
#include "core/sid/sid.h"
#include "core/sid/sid_tables.h"

// Per model: the waveform DAC output of a silent voice, and the DC the mixer
// adds (what makes volume-register writes audible).
constexpr int SID_WAVE_ZERO[2] = {896, 2528};
constexpr float SID_MIXER_DC[2] = {1.0f, 0.06f};

void sid_output_reset(Sid* sid, u32 rate);
void sid_output_write(Sid* sid, u8 reg, u8 value);
void sid_output_emit(Sid* sid);

inline void sid_output_clock(Sid* sid) {
  const int model = sid->model & 1;
  const u8 route = sid->res_filt;
  const u8 mode = sid->mode_vol;
  const float* wave = WAVE_OUT[model];
  const float* env = ENV_GAIN[model];
  const SidVoice* v = sid->voice;
  const float out0 = wave[v[0].wave_out & 0xFFF] * env[v[0].env_counter];
  const float out1 = wave[v[1].wave_out & 0xFFF] * env[v[1].env_counter];
  const float out2 = wave[v[2].wave_out & 0xFFF] * env[v[2].env_counter];
  float filter_in = 0.0f, direct = 0.0f;
  if (route & 1) filter_in += out0; else direct += out0;
  if (route & 2) filter_in += out1; else direct += out1;
  // Voice 3 off cuts only its direct path.
  if (route & 4) filter_in += out2; else if (!(mode & 0x80)) direct += out2;
  float filtered = 0.0f;
  float lp = sid->lp, bp = sid->bp, hp = sid->hp;
  // With nothing routed in and the integrators at rest the filter stays at 0.
  if ((route & 7) || lp != 0.0f || bp != 0.0f || hp != 0.0f) {
    lp += sid->w0 * bp;
    hp = filter_in - lp - sid->q_inv * bp;
    bp += sid->w0 * hp;
    sid->lp = lp;
    sid->bp = bp;
    sid->hp = hp;
    if (mode & 0x10) filtered += lp;
    if (mode & 0x20) filtered += bp;
    if (mode & 0x40) filtered += hp;
  }
  sid->sum_count++;
  sid->phase += 0x10000;
  // At volume 0 with the output chain at rest every stage below stays at 0.
  if ((mode & 15) || !sid->chain_idle) {
    sid->chain_idle = 0;
    const float mix = (filtered + direct + SID_MIXER_DC[model]) * sid->vol_gain;
    float ext = sid->ext_lp;
    ext += sid->ext_coef * (mix - ext);
    sid->ext_lp = ext;
    // Two identical second-order low-pass sections at the cycle rate.
    double x = ext;
    for (int s = 0; s < 2; s++) {
      const double bx = sid->b0 * x;
      const double y = sid->bq_s1[s] + bx;
      sid->bq_s1[s] = 2.0 * bx - sid->a1 * y + sid->bq_s2[s];
      sid->bq_s2[s] = bx - sid->a2 * y;
      x = y;
    }
    sid->sum += x;
  }
  if (sid->phase >= sid->step) sid_output_emit(sid);
}
