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
  const int zero = SID_WAVE_ZERO[model];
  constexpr float ENV_SCALE = 1.0f / 522240.0f;  // 2048 x 255
  float filter_in = 0.0f, direct = 0.0f;
  const u8 route = sid->res_filt;
  for (int i = 0; i < 3; i++) {
    const SidVoice& v = sid->voice[i];
    const float out = float((int(WAVE_DAC[model][v.wave_out & 0xFFF]) - zero) *
                            int(ENV_DAC[model][v.env_counter])) * ENV_SCALE;
    if (route & (1 << i))
      filter_in += out;
    else if (i != 2 || !(sid->mode_vol & 0x80))
      direct += out;
  }
  sid->lp += sid->w0 * sid->bp;
  sid->hp = filter_in - sid->lp - sid->q_inv * sid->bp;
  sid->bp += sid->w0 * sid->hp;
  float filtered = 0.0f;
  if (sid->mode_vol & 0x10) filtered += sid->lp;
  if (sid->mode_vol & 0x20) filtered += sid->bp;
  if (sid->mode_vol & 0x40) filtered += sid->hp;
  const float mix = (filtered + direct + SID_MIXER_DC[model]) * float(sid->mode_vol & 15) *
                    (1.0f / 15.0f);
  sid->ext_lp += sid->ext_coef * (mix - sid->ext_lp);

  // Two identical second-order low-pass sections at the cycle rate.
  double x = sid->ext_lp;
  for (int s = 0; s < 2; s++) {
    const double bx = sid->b0 * x;
    const double y = sid->bq_s1[s] + bx;
    sid->bq_s1[s] = 2.0 * bx - sid->a1 * y + sid->bq_s2[s];
    sid->bq_s2[s] = bx - sid->a2 * y;
    x = y;
  }
  sid->sum += x;
  sid->sum_count++;
  sid->phase += 0x10000;
  if (sid->phase >= sid->step) sid_output_emit(sid);
}
