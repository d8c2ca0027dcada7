// SID voices, envelopes and register interface. The analogue side (filter,
// mixer, resampler and the audio ring) is in sid_output.cpp.
#include "core/sid/sid.h"

#include <array>
#include <cstring>
#include <utility>

#include "core/sid/sid_output.h"
#include "core/sid/sid_tables.h"

namespace {

// Rate counter compare values by attack, decay or release nibble.
constexpr u16 SID_RATE_PERIOD[16] = {8,   31,  62,   94,   148,  219,   266,   312,
                                     391, 976, 1953, 3125, 3906, 11719, 19531, 31250};

struct SidModelConst {
  u32 noise_reset_delay;
  u32 noise_fade_period;
  u32 float_hold;
  u32 float_fade_period;
  u32 bus_lifetime;
};

constexpr SidModelConst SID_MODEL_CONST[2] = {
    {35000, 1000, 182000, 1500, 7424},
    {2519864, 315000, 4400000, 50000, 663552},
};

// Noise register bits that reach the waveform outputs 11..4, and the mask of
// everything else.
constexpr u32 NOISE_TAPS = 0x144A25;

inline u16 noise_from_lfsr(u32 l) {
  return u16(((l >> 9) & 0x800) | ((l >> 8) & 0x400) | ((l >> 5) & 0x200) | ((l >> 3) & 0x100) |
             ((l >> 2) & 0x080) | ((l << 1) & 0x040) | ((l << 3) & 0x020) | ((l << 4) & 0x010));
}

// The noise register's clocking: taps 22 and 17 feed bit 0.
inline u32 lfsr_shift(u32 l) { return ((l << 1) & 0x7FFFFF) | (((l >> 22) ^ (l >> 17)) & 1); }

// Combined waveforms pull the shared output lines low, and with them the
// noise register bits behind those lines.
inline void noise_write_back(SidVoice* v, u16 y) {
  u32 keep = (~NOISE_TAPS & 0x7FFFFF) | (u32(y & 0x800) << 9) | (u32(y & 0x400) << 8) |
             (u32(y & 0x200) << 5) | (u32(y & 0x100) << 3) | (u32(y & 0x080) << 2) |
             (u32(y & 0x040) >> 1) | (u32(y & 0x020) >> 3) | (u32(y & 0x010) >> 4);
  v->lfsr &= keep;
}

inline void pulse_update(SidVoice* v) { v->pulse_out = (v->acc >> 12) >= v->pw ? 0xFFF : 0; }

inline bool tri_no_saw(u8 w) { return (w & 1) && !(w & 2); }
inline bool saw_no_tri(u8 w) { return (w & 2) && !(w & 1); }

// Every waveform case; the common ones also have wave_output_fast. src_acc
// is the accumulator of the ring modulation source in this cycle.
void wave_output(Sid* sid, SidVoice* v, u32 src_acc) {
  const u8 w = v->waveform;
  const int model = sid->model & 1;
  if (w == 0) {
    if (v->float_timer && --v->float_timer == 0) {
      v->wave_out = v->osc3_out = u16((v->wave_out >> 1) & v->wave_out);
      if (v->wave_out) v->float_timer = SID_MODEL_CONST[model].float_fade_period;
    }
    pulse_update(v);
    return;
  }
  u32 a = v->acc;
  if (v->ring && !(w & 2)) a ^= 0x800000 & ~src_acc;
  const u16 f = WAVE_TABLE[model][w & 7][(a >> 12) & 0xFFF];
  u16 mask;
  switch (w & 0xC) {
    case 0x0: mask = 0xFFF; break;
    case 0x8: mask = v->noise_out; break;
    case 0x4: mask = v->pulse_out; break;
    default: mask = v->pulse_out & v->noise_out; break;
  }
  u16 out = f & mask;
  if ((w & 0xC) == 0xC) {
    if (model == SID_MODEL_6581)
      out = out < 0xF00 ? 0 : u16(out & (out << 1) & (out << 2));
    else
      out = out >= 0xFC0 ? 0xFC0 : u16((out << 1) & out);
  }
  v->wave_out = out;
  if (w & 3) {
    if (model == SID_MODEL_8580) {
      v->osc3_out = mask & v->prev_table;
      v->prev_table = f;
    } else {
      v->osc3_out = out;
      // A sawtooth combined with anything else drags the accumulator's top bit.
      if ((w & 2) && (w & 0xD)) v->acc &= (u32(out) << 12) | 0x7FFFFF;
    }
  } else {
    v->osc3_out = (w == 0xC && model == SID_MODEL_8580) ? u16(out & 0xFBF) : out;
  }
  if (w >= 9 && !v->test && v->noise_pipeline != 1 &&
      !(w == 0xC && v->freq == 0 && model == SID_MODEL_6581)) {
    noise_write_back(v, out);
    v->noise_out &= out;
  }
  pulse_update(v);
}

enum : u8 {
  WAVE_FAST = 1,      // none of the special cases below applies
  WAVE_PREV = 2,      // 8580 triangle or sawtooth: OSC3 shows last cycle's table value
  WAVE_RING = 4,      // ring bit without sawtooth
  WAVE_NOISE = 8,     // noise alone masks the table value
  WAVE_PULSE = 16,    // pulse masks it
  WAVE_PULL = 32,     // otherwise fast, but a combined sawtooth drags the accumulator (6581)
};

// Which cases the fast path covers: one waveform, or triangle and sawtooth
// combinations without pulse-noise clash, noise write-back or (on the 6581)
// a combined sawtooth pulling the accumulator.
void wave_setup(Sid* sid, SidVoice* v) {
  const u8 w = v->waveform;
  const int model = sid->model & 1;
  const bool saw_pull = model == SID_MODEL_6581 && (w & 2) && (w & 0xD);
  u8 f = 0;
  if (w != 0 && w < 9 && (w & 0xC) != 0xC) f |= saw_pull ? WAVE_PULL : WAVE_FAST;
  if (model == SID_MODEL_8580 && (w & 3)) f |= WAVE_PREV;
  if (v->ring && !(w & 2)) f |= WAVE_RING;
  if (w & 8) f |= WAVE_NOISE;
  if (w & 4) f |= WAVE_PULSE;
  v->wave_flags = f;
  v->wave_base = u16((model * 8 + (w & 7)) << 12);
}

inline void wave_output_fast(SidVoice* v, u32 src_acc) {
  const u8 fl = v->wave_flags;
  u32 a = v->acc;
  if (fl & WAVE_RING) a ^= 0x800000 & ~src_acc;
  const u16 f = (&WAVE_TABLE[0][0][0])[(v->wave_base & 0xF000) | ((a >> 12) & 0xFFF)];
  u16 mask = 0xFFF;
  if (fl & WAVE_NOISE) mask = v->noise_out;
  if (fl & WAVE_PULSE) mask = v->pulse_out;
  const u16 out = f & mask;
  v->wave_out = out;
  if (fl & WAVE_PREV) {
    v->osc3_out = mask & v->prev_table;
    v->prev_table = f;
  } else {
    v->osc3_out = out;
  }
  pulse_update(v);
}

inline void exp_period_for_level(SidVoice* v) {
  switch (v->env_counter) {
    case 0xFF: v->exp_period = 1; break;
    case 0x5D: v->exp_period = 2; break;
    case 0x36: v->exp_period = 4; break;
    case 0x1A: v->exp_period = 8; break;
    case 0x0E: v->exp_period = 16; break;
    case 0x06: v->exp_period = 30; break;
    case 0x00:
      v->exp_period = 1;
      v->hold_zero = 1;
      break;
    default: break;
  }
}

// The envelope cycle with one of its pipelines or a rate match pending.
void envelope_pipelines(SidVoice* v) {
  if (v->state_pipeline) {
    --v->state_pipeline;
    if (v->env_next_state == SID_ENV_ATTACK) {
      if (v->state_pipeline == 0) {
        v->env_state = SID_ENV_ATTACK;
        v->hold_zero = 0;
        v->rate_period = SID_RATE_PERIOD[v->attack & 15];
      }
    } else if (v->env_next_state == SID_ENV_RELEASE) {
      if ((v->env_state == SID_ENV_ATTACK && v->state_pipeline == 0) ||
          (v->env_state == SID_ENV_DECAY_SUSTAIN && v->state_pipeline == 1)) {
        v->env_state = SID_ENV_RELEASE;
        v->rate_period = SID_RATE_PERIOD[v->release & 15];
      }
    }
  }
  if (v->env_pipeline && --v->env_pipeline == 0 && !v->hold_zero) {
    if (v->env_state == SID_ENV_ATTACK) {
      v->env_counter = u8(v->env_counter + 1);
      if (v->env_counter == 0xFF) {
        v->env_state = SID_ENV_DECAY_SUSTAIN;
        v->rate_period = SID_RATE_PERIOD[v->decay & 15];
      }
    } else {
      v->env_counter = u8(v->env_counter - 1);
    }
    exp_period_for_level(v);
  }
  if (v->exp_pipeline && --v->exp_pipeline == 0) {
    v->exp_counter = 0;
    if ((v->env_state == SID_ENV_DECAY_SUSTAIN && v->env_counter != v->sustain * 17) ||
        v->env_state == SID_ENV_RELEASE)
      v->env_pipeline = 1;
  } else if (v->rate_reset) {
    v->rate_reset = 0;
    v->rate_counter = 0;
    if (v->env_state == SID_ENV_ATTACK) {
      v->exp_counter = 0;
      v->env_pipeline = 2;
    } else if (!v->hold_zero && ++v->exp_counter == v->exp_period) {
      v->exp_pipeline = v->exp_period == 1 ? 1 : 2;
    }
    if (v->rate_period == 0)
      v->rate_reset = 1;
    else
      v->rate_counter = 1;
    return;
  }
  if (v->rate_counter == v->rate_period)
    v->rate_reset = 1;
  else
    v->rate_counter = v->rate_counter == 0x7FFF ? 1 : u16(v->rate_counter + 1);
}

inline void envelope_clock(SidVoice* v) {
  v->env3 = v->env_counter;
  if (v->state_pipeline | v->env_pipeline | v->exp_pipeline | v->rate_reset) {
    envelope_pipelines(v);
    return;
  }
  if (v->rate_counter == v->rate_period) {
    v->rate_reset = 1;
  } else {
    // The 15-bit counter skips 0 when it wraps.
    const u16 next = u16(v->rate_counter + 1);
    v->rate_counter = next == 0x8000 ? 1 : next;
  }
}

inline void oscillator_clock(SidVoice* v, const SidModelConst& mc) {
  if (v->test) {
    v->msb_rising = 0;
    if (v->lfsr_timer && --v->lfsr_timer == 0) {
      // With the test bit held the register's ones spread upward bit by bit.
      v->lfsr = (((v->lfsr << 1) | v->lfsr) & 0x7FFFFE) | 1;
      v->noise_out = noise_from_lfsr(v->lfsr) | 0x010;
      if (v->lfsr != 0x7FFFFF) v->lfsr_timer = mc.noise_fade_period;
    }
    v->pulse_out = 0xFFF;
    return;
  }
  const u32 old = v->acc;
  const u32 next = (old + v->freq) & 0xFFFFFF;
  v->msb_rising = u8(((~old & next) >> 23) & 1);
  v->acc = next;
  if (~old & next & 0x080000) {
    v->noise_pipeline = 2;
  } else if (v->noise_pipeline && --v->noise_pipeline == 0) {
    v->lfsr = lfsr_shift(v->lfsr);
    v->noise_out = noise_from_lfsr(v->lfsr);
  }
}

void control_write(Sid* sid, int vi, u8 value) {
  SidVoice* v = &sid->voice[vi];
  const SidModelConst& mc = SID_MODEL_CONST[sid->model & 1];
  const u8 w0 = v->waveform;
  const u8 t0 = v->test;
  const u8 old_gate = v->gate;
  v->control = value;
  v->waveform = value >> 4;
  v->test = (value >> 3) & 1;
  v->ring = (value >> 2) & 1;
  v->sync = (value >> 1) & 1;
  v->gate = value & 1;
  wave_setup(sid, v);
  const u8 w = v->waveform;

  if (v->test && !t0) {
    v->acc = 0;
    v->noise_pipeline = 0;
    v->lfsr_timer = mc.noise_reset_delay;
    v->pulse_out = 0xFFF;
  } else if (!v->test && t0) {
    if (w0 > 8) {
      const bool is8580 = sid->model == SID_MODEL_8580;
      if (v->lfsr == 0x7FFFFF && w == 8) {
      } else if (w0 == 0xC) {
        if (is8580) {
          if (w == 0xF) {
            v->lfsr &= 0xFFEBB5DA;
            v->wave_out = 0;
          } else if (w == 9 || w == 0xE) {
            noise_write_back(v, v->wave_out);
          }
        }
      } else if (!is8580) {
        const bool both_pulse = (w0 & 4) && (w & 4);
        if (tri_no_saw(w0) && saw_no_tri(w)) {
          if (both_pulse) {
            v->wave_out = v->noise_out & 0xF80;
            noise_write_back(v, v->wave_out);
          }
        } else if (saw_no_tri(w0) && tri_no_saw(w)) {
          if (both_pulse) noise_write_back(v, v->wave_out);
        } else if (w == 0xC) {
          if (w0 & 4) {
            v->wave_out = v->noise_out & 0xF80;
            noise_write_back(v, v->wave_out);
          }
        } else {
          noise_write_back(v, v->wave_out);
        }
      } else {
        noise_write_back(v, v->wave_out);
      }
    }
    const u32 l = v->lfsr;
    v->lfsr = ((l << 1) & 0x7FFFFF) | (~(l >> 17) & 1);
    v->noise_out = noise_from_lfsr(v->lfsr);
  }

  if (w != 0)
    wave_output(sid, v, sid->voice[vi == 0 ? 2 : vi - 1].acc);
  else if (w0 != 0)
    v->float_timer = mc.float_hold;

  if (v->gate != old_gate) {
    if (v->gate) {
      v->env_state = SID_ENV_DECAY_SUSTAIN;
      v->env_next_state = SID_ENV_ATTACK;
      v->state_pipeline = 2;
      v->rate_period = SID_RATE_PERIOD[v->decay & 15];
      if (v->rate_reset || v->exp_pipeline == 2) {
        v->env_pipeline = (v->exp_period == 1 || v->exp_pipeline == 2) ? 2 : 4;
      } else if (v->exp_pipeline == 1) {
        v->state_pipeline = 3;
      }
    } else {
      v->env_next_state = SID_ENV_RELEASE;
      v->state_pipeline = v->env_pipeline > 0 ? 3 : 2;
    }
  }
}

// A voice without waveform whose envelope holds at zero keeps its output
// until a register write.
inline bool voice_holds(const SidVoice& v) {
  return v.waveform == 0 && v.float_timer == 0 && v.hold_zero && v.state_pipeline == 0;
}

inline bool chip_holds(const Sid* sid) {
  return voice_holds(sid->voice[0]) && voice_holds(sid->voice[1]) && voice_holds(sid->voice[2]);
}

// How far the chip may lag from now on.
inline void batch_plan(Sid* sid) {
  sid->batch_len = chip_holds(sid) ? SID_HELD_BATCH : SID_BATCH;
  sid->countdown = sid->batch_len;
}

void voice_reset(SidVoice* v, u8 first) {
  u32 acc = first ? 0x555555 : v->acc;
  u8 env = first ? 0xAA : v->env_counter;
  u16 prev = first ? 0x555 : v->prev_table;
  *v = SidVoice{};
  v->acc = acc;
  v->env_counter = env;
  v->env3 = env;
  v->prev_table = prev;
  v->lfsr = 0x7FFFFE;
  v->pulse_out = 0xFFF;
  v->noise_out = 0xFE0;
  v->env_state = SID_ENV_RELEASE;
  v->env_next_state = SID_ENV_RELEASE;
  v->rate_period = 8;
  v->exp_period = 1;
}

}  // namespace

void sid_reset(Sid* sid, u32 rate) {
  sid_catch_up(sid);
  sid_build_tables();
  const u8 first = !sid->initialised;
  for (SidVoice& v : sid->voice) voice_reset(&v, first);
  sid->initialised = 1;
  sid->model = sid->model == SID_MODEL_8580 ? SID_MODEL_8580 : SID_MODEL_6581;
  if (sid->clock_hz == 0) sid->clock_hz = 985248;
  sid->cutoff = 0;
  sid->res_filt = 0;
  sid->mode_vol = 0;
  sid->bus_value = 0;
  sid->bus_ttl = 0;
  sid_output_reset(sid, rate);
  batch_plan(sid);
}

namespace {

inline void bus_decay(Sid* sid, u32 cycles) {
  if (sid->bus_ttl == 0) return;
  if (sid->bus_ttl <= cycles) {
    sid->bus_ttl = 0;
    sid->bus_value = 0;
  } else {
    sid->bus_ttl -= cycles;
  }
}

inline void voice_wave(Sid* sid, SidVoice* v, u32 src_acc) {
  // A voice with no waveform and a settled output only compares its pulse.
  if (v->wave_flags & WAVE_FAST)
    wave_output_fast(v, src_acc);
  else if (v->waveform | v->float_timer)
    wave_output(sid, v, src_acc);
  else
    pulse_update(v);
}

// The registers of a voice during a quiet stretch of a batch.
struct Stretch {
  const u16* table;
  const float* dac;  // the waveform DAC less its silent level
  float gain;        // the envelope DAC at the held level
  u32 acc, freq;
  u32 src_acc, src_step;  // the ring source's accumulator and its step
  u32 rise;               // accumulator bits that rose in the last cycle
  u32 lfsr;
  u8 noise_pipeline;
  u16 pw, pulse, noise, prev, out, osc3;
  u16 rc, period;
  u8 rate_reset, exp_counter, exp_period, exp_pipeline;
  u8 attack;     // envelope in attack: a rate match steps the level
  u8 exp_steps;  // the end of the exponential pipeline steps the level
  u8 hold_zero;
  u8 env;
};

// Up to len cycles in which the envelope level stays put (the rate counter,
// its resets and the exponential counter run on) and the waveform is a
// plain one; the noise register shifts two cycles after accumulator bit 19
// rises. Ends before a cycle that would start an envelope step. Returns the
// cycles done.
// Increments of the rate counter from rc until it equals the period; the
// counter skips 0 when it wraps after $7FFF.
inline u32 rate_steps_to_match(u32 rc, u32 period) {
  return rc <= period ? period - rc : 0x7FFF - rc + period;
}

inline u16 rate_advance(u32 rc, u32 steps) {
  u32 next = rc + steps;
  while (next > 0x7FFF) next -= 0x7FFF;
  return u16(next);
}

// m cycles of the same voice output added to the mixer input t. The sums
// start at +0 and so never become -0: adding a zero leaves them as they are.
inline void add_run(float* t, u32 m, float c) {
  if (!t || c == 0.0f) return;
  for (u32 j = 0; j < m; j++) t[j] += c;
}

// Cycles from acc until the one in which accumulator bit 19 rises, counting
// that one; only the low 20 bits take part. UINT32_MAX if it never does.
inline u32 cycles_to_rise(u32 acc, u32 freq) {
  const u32 low = acc & 0xFFFFF;
  if (freq == 0) return 0xFFFFFFFFu;
  // freq < 2^19: bit 19 goes from 0 to 1 only where the low bits pass 2^19,
  // after a wrap of 2^20 if they are above it now.
  const u32 target = low < 0x80000 ? 0x80000 : 0x180000;
  return (target - low + freq - 1) / freq;
}

// The noise register through m cycles from the accumulator acc: it shifts
// two cycles after each rise of accumulator bit 19 (np counts down to it).
inline void noise_run(u32 acc, u32 freq, u32 m, u8& np, u32& lfsr, u16& noise) {
  while (m) {
    const u32 t = cycles_to_rise(acc, freq);
    const u32 before = t - 1 < m ? t - 1 : m;  // cycles ahead of the rise
    if (np) {
      if (before >= np) {
        lfsr = lfsr_shift(lfsr);
        noise = noise_from_lfsr(lfsr);
        np = 0;
      } else {
        np = u8(np - before);
      }
    }
    m -= before;
    if (m == 0) return;
    acc = (acc + (before + 1) * freq) & 0xFFFFFF;
    np = 2;
    m--;
  }
}

// TABLE: triangle or sawtooth selected; without them the table row holds
// 4095 and only the pulse or noise mask shapes the output.
// PULL: the output's top bit drags accumulator bit 23 in every cycle.
template <bool IDLE, bool RING, bool NOISE, bool PULSE, bool PREV, bool TABLE = true,
          bool PULL = false>
u32 run_stretch(Stretch& r, u32 len, float* mix) {
  // Locals throughout: the byte stores below could alias the record.
  const u16* table = r.table;
  const u32 freq = r.freq, src_step = r.src_step;
  const u16 pw = r.pw, period = r.period;
  u16 noise = r.noise;
  u32 lfsr = r.lfsr;
  u8 np = r.noise_pipeline;
  const float* dac = r.dac;
  const float gain = r.gain;
  u32 acc = r.acc, src = r.src_acc, rise = r.rise;
  u16 pulse = r.pulse, prev = r.prev, out = r.out, osc3 = r.osc3;
  // The rate counter only counts between envelope events; `quiet` cycles of
  // plain counting remain in the current run of `run` cycles from rc.
  u16 rc = r.rc;
  u32 run = (r.exp_pipeline | r.rate_reset) ? 0 : rate_steps_to_match(rc, period);
  u32 quiet = run;
  u32 i = 0;
  // m cycles of the oscillator and waveform from cycle i, the envelope level
  // held; bit 19 of the accumulator may rise only in the last of them.
  auto oscillate = [&](u32 m) {
    if (IDLE) {
      // Without a waveform the output stays as it settled.
      const u32 before = (acc + (m - 1) * freq) & 0xFFFFFF;
      acc = (before + freq) & 0xFFFFFF;
      rise = ~before & acc;
      pulse = (acc >> 12) >= pw ? 0xFFF : 0;
      add_run(mix ? mix + i : nullptr, m, dac[out & 0xFFF] * gain);
      return;
    }
    float* dst = mix + i;
    u32 a = acc;
    u16 o = out, p = pulse, q = prev, s3 = osc3;
    u32 last = a;  // with PULL: the accumulator before the last cycle
    if (!TABLE && !PULSE) {
      // Noise alone holds its value between shifts.
      a = (a + m * freq) & 0xFFFFFF;
      if (RING) src = (src + m * src_step) & 0xFFFFFF;
      o = noise;
      add_run(dst, m, dac[o & 0xFFF] * gain);
    } else if (!TABLE) {
      // Pulse alone: runs of one level, each up to the cycle in which the
      // accumulator may cross the pulse width or wrap.
      if (RING) src = (src + m * src_step) & 0xFFFFFF;
      const u32 width = u32(pw) << 12;
      const float high = dac[0xFFF] * gain, low = dac[0] * gain;
      for (u32 j = 0; j < m;) {
        u32 k = m - j;
        if (freq) {
          const u32 to = a >= width ? 0x1000000 : width;
          const u32 steps = (to - a + freq - 1) / freq;
          if (steps < k) k = steps;
        }
        o = p;
        add_run(dst + j, k, p ? high : low);
        a = (a + k * freq) & 0xFFFFFF;
        p = (a >> 12) >= pw ? 0xFFF : 0;
        j += k;
      }
    } else {
      // The accumulator in the top 24 bits of a word: it wraps by itself.
      u32 top = a << 8, src_top = src << 8;
      const u32 step = freq << 8, src_add = src_step << 8;
      // Table entries are 12-bit: only a pulse or noise mask can clear bits.
      auto index = [&](u32 t, u32 st) {
        return RING ? (t >> 20) ^ ((~st >> 20) & 0x800) : t >> 20;
      };
      if (PULSE || PULL) {
        u32 old = top;
        for (u32 j = 0; j < m; j++) {
          old = top;
          top += step;
          if (RING) src_top += src_add;
          const u16 f = table[index(top, src_top)];
          const u16 mask = PULSE ? p : NOISE ? noise : u16(0xFFF);
          o = (PULSE || NOISE) ? u16(f & mask) : f;
          if (PREV) {
            s3 = mask & q;
            q = f;
          }
          // Output bit 11 onto accumulator bit 23 (the word's bit 31).
          if (PULL) top &= (u32(o) << 20) | 0x7FFFFFFF;
          if (PULSE) p = (top >> 20) >= pw ? 0xFFF : 0;
          dst[j] += dac[o] * gain;
        }
        last = old >> 8;
      } else {
        const u16 mask = NOISE ? noise : u16(0xFFF);
        float* d = dst;
        auto one = [&](float* at) {
          top += step;
          if (RING) src_top += src_add;
          const u16 f = table[index(top, src_top)];
          *at += dac[NOISE ? f & mask : f] * gain;
        };
        for (float* const quads_end = dst + (m & ~3u); d != quads_end; d += 4) {
          one(d);
          one(d + 1);
          one(d + 2);
          one(d + 3);
        }
        for (float* const end = dst + m; d != end; d++) one(d);
        // What the last two cycles leave in the voice's outputs.
        const u16 f = table[index(top, src_top)];
        o = NOISE ? u16(f & mask) : f;
        if (PREV) {
          s3 = mask & (m >= 2 ? table[index(top - step, src_top - src_add)] : q);
          q = f;
        }
      }
      a = top >> 8;
      if (RING) src = src_top >> 8;
    }
    if (!PULSE) p = (a >> 12) >= pw ? 0xFFF : 0;
    // The rises are those of the last cycle's addition, before any drag.
    const u32 before = PULL ? last : (a - freq) & 0xFFFFFF;
    rise = ~before & ((before + freq) & 0xFFFFFF);
    acc = a, out = o, pulse = p, prev = q;
    osc3 = PREV ? s3 : o;
  };
  while (i < len) {
    u32 m = len - i;
    // Only a voice that shows the noise register ends its runs at its shifts.
    if (NOISE) {
      const u32 t = cycles_to_rise(acc, freq);
      if (t < m) m = t;
      if (np == 2) m = 1;
    }
    // At level 0 the envelope only wraps its rate counter at the period, so
    // that runs in closed form; elsewhere runs go up to the next event.
    const u32 c = rc + (run - quiet);  // the counter now, while rc <= period
    if (r.hold_zero && !r.attack && !r.exp_pipeline && rc <= period &&
        (r.rate_reset || (c >= 1 && c <= period))) {
      const u32 at = ((r.rate_reset ? period : c - 1) + m) % (u32(period) + 1);
      if (at == period) {
        r.rate_reset = 1;
        rc = period;
        quiet = run = 0;
      } else {
        r.rate_reset = 0;
        rc = u16(at + 1);
        quiet = run = period - rc;
      }
    } else if (!r.attack && !r.exp_steps && !r.hold_zero && rc <= period &&
               (r.rate_reset || c >= 1) &&
               (r.exp_pipeline ? r.exp_counter == r.exp_period
                               : r.exp_counter < r.exp_period) &&
               m >= u32(r.exp_period) * (u32(period) + 1)) {
      // A level held at sustain: the rate counter turns every period + 1
      // cycles and the exponential counter every exp_period turns, so whole
      // rounds of both leave the envelope exactly as it was.
      const u32 round = u32(r.exp_period) * (u32(period) + 1);
      m = m / round * round;
    } else if (quiet) {
      if (quiet < m) m = quiet;
      quiet -= m;
    } else {
      if (run) {
        rc = period;  // the run ended on the match
        run = 0;
      }
      // The envelope steps of the general path, as long as none of them
      // touches the level.
      if (!(r.exp_pipeline | r.rate_reset)) {
        r.rate_reset = 1;  // rc equals the period here
      } else if (r.exp_pipeline == 0) {
        if (r.attack) break;
        r.rate_reset = 0;
        if (!r.hold_zero && ++r.exp_counter == r.exp_period)
          r.exp_pipeline = r.exp_period == 1 ? 1 : 2;
        rc = 1;
      } else {
        if (r.exp_pipeline == 1) {
          if (r.exp_steps) break;
          r.exp_counter = 0;
        } else if (r.rate_reset) {
          break;
        }
        r.exp_pipeline--;
        if (rc == period)
          r.rate_reset = 1;
        else
          rc = rate_advance(rc, 1);
      }
      if (!(r.exp_pipeline | r.rate_reset)) quiet = run = rate_steps_to_match(rc, period);
      m = 1;
    }
    if (!NOISE) {
      noise_run(acc, freq, m, np, lfsr, noise);
      oscillate(m);
      i += m;
      continue;
    }
    // Rises of bit 19 are at least 16 cycles apart: the shift they start
    // falls in the first cycle of a run.
    if (np == 2) {
      np = 1;
    } else if (np == 1) {
      np = 0;
      lfsr = lfsr_shift(lfsr);
      noise = noise_from_lfsr(lfsr);
    }
    oscillate(m);
    i += m;
    if (rise & 0x80000) np = 2;
  }
  if (run) rc = rate_advance(rc, run - quiet);
  r.rc = rc;
  r.acc = acc;
  r.src_acc = RING ? src : (src + i * src_step) & 0xFFFFFF;
  r.rise = rise;
  r.pulse = pulse;
  r.prev = prev;
  r.out = out;
  r.osc3 = osc3;
  r.noise = noise;
  r.lfsr = lfsr;
  r.noise_pipeline = np;
  return i;
}

using StretchFn = u32 (*)(Stretch&, u32, float*);

// Indexed by the flag bits PREV, RING, NOISE and PULSE (bits 1-4), plus 16
// when triangle or sawtooth is selected and 32 for a dragging sawtooth; a
// voice without waveform has its own.
template <u8 F>
constexpr StretchFn stretch_for() {
  return run_stretch<false, (F & 2) != 0, (F & 4) != 0, (F & 8) != 0, (F & 1) != 0,
                     (F & 16) != 0, (F & 32) != 0>;
}
template <u8... F>
constexpr auto stretch_table(std::integer_sequence<u8, F...>) {
  return std::array<StretchFn, sizeof...(F)>{stretch_for<F>()...};
}
constexpr auto STRETCH = stretch_table(std::make_integer_sequence<u8, 64>{});

// One voice through a batch of cycles, for batches where the voices do not
// touch each other's accumulators (see batch_allowed): the ring source's
// accumulator then simply advances by its frequency. Quiet stretches run with the state in registers; every other
// cycle takes the general steps. Records each cycle's waveform output and
// envelope level for the analogue side.
// Adds each cycle's output (through the DACs) to mix, unless mix is null.
// A voice whose accumulator a ring-modulated voice after it reads while its
// own output drags it records it in acc_log; that voice then reads it from
// src_log. Both run cycle by cycle.
void voice_batch(Sid* sid, SidVoice* p, u32 n, u32 src_acc, u32 src_step, float* mix,
                 u32* acc_log = nullptr, const u32* src_log = nullptr) {
  const int model = sid->model & 1;
  const SidModelConst& mc = SID_MODEL_CONST[model];
  const float* dac = WAVE_OUT[model];
  const float* env_gain = ENV_GAIN[model];
  const u8 fl = p->wave_flags;
  u32 k = 0;
  while (k < n) {
    const bool idle = p->waveform == 0 && p->float_timer == 0;
    if (((fl & (WAVE_FAST | WAVE_PULL)) || idle) && !p->test && !acc_log && !src_log &&
        p->rate_counter <= 0x7FFF && p->rate_period != 0 &&
        !(p->state_pipeline | p->env_pipeline)) {
      const u8 ds = p->env_state == SID_ENV_DECAY_SUSTAIN;
      Stretch r{&WAVE_TABLE[0][0][0] + (p->wave_base & 0xF000), dac, env_gain[p->env_counter],
                p->acc, p->freq, src_acc, src_step, p->msb_rising ? 0x800000u : 0u,
                p->lfsr, p->noise_pipeline,
                p->pw, p->pulse_out, p->noise_out, p->prev_table, p->wave_out, p->osc3_out,
                p->rate_counter, p->rate_period,
                p->rate_reset, p->exp_counter, p->exp_period, p->exp_pipeline,
                u8(p->env_state == SID_ENV_ATTACK),
                u8((ds && p->env_counter != p->sustain * 17) || p->env_state == SID_ENV_RELEASE),
                p->hold_zero, p->env_counter};
      float* at = mix ? mix + k : nullptr;
      const u32 done =
          idle ? run_stretch<true, false, false, false, false>(r, n - k, at)
               : STRETCH[((fl >> 1) & 15) | ((p->waveform & 3) ? 16 : 0) |
                         ((fl & WAVE_PULL) ? 32 : 0)](r, n - k, at);
      if (done) {
        k += done;
        src_acc = r.src_acc;
        p->acc = r.acc;
        p->msb_rising = u8((r.rise >> 23) & 1);
        p->noise_pipeline = r.noise_pipeline;
        p->lfsr = r.lfsr;
        p->noise_out = r.noise;
        p->rate_counter = r.rc;
        p->rate_reset = r.rate_reset;
        p->exp_counter = r.exp_counter;
        p->exp_pipeline = r.exp_pipeline;
        p->pulse_out = r.pulse;
        p->prev_table = r.prev;
        p->wave_out = r.out;
        p->osc3_out = r.osc3;
        p->env3 = r.env;
        continue;
      }
    }
    envelope_clock(p);
    oscillator_clock(p, mc);
    src_acc = src_log ? src_log[k] : (src_acc + src_step) & 0xFFFFFF;
    voice_wave(sid, p, src_acc);
    if (acc_log) acc_log[k] = p->acc;
    if (mix) mix[k] += dac[p->wave_out & 0xFFF] * env_gain[p->env_counter];
    k++;
  }
}

// Bit i: voice i is ring-modulated by a voice whose output drags its
// accumulator (a combined sawtooth on the 6581).
u8 dragged_rings(const Sid* sid) {
  if ((sid->model & 1) != SID_MODEL_6581) return 0;
  u8 links = 0;
  for (int i = 0; i < 3; i++) {
    const SidVoice& v = sid->voice[i];
    const u8 w = sid->voice[i == 0 ? 2 : i - 1].waveform;
    if (v.ring && !(v.waveform & 2) && (w & 2) && (w & 0xD)) links |= u8(1 << i);
  }
  return links;
}

// The voices may run one after the other unless one resets another's
// accumulator (hard sync), or voice 1 reads voice 3's dragged accumulator:
// voice 3 drags it only after voice 1 has read it in each cycle.
bool batch_allowed(const Sid* sid) {
  if (sid->voice[0].sync | sid->voice[1].sync | sid->voice[2].sync) return false;
  return !(dragged_rings(sid) & 1);
}

// Where voice v's output goes: the filter input, the direct sum, or (voice 3
// switched off and not filtered) nowhere.
inline float* mix_target(const Sid* sid, int v, float* fin, float* dir) {
  if ((sid->res_filt >> v) & 1) return fin;
  return v == 2 && (sid->mode_vol & 0x80) ? nullptr : dir;
}

inline float voice_dac(const Sid* sid, const SidVoice& v) {
  const int model = sid->model & 1;
  return WAVE_OUT[model][v.wave_out & 0xFFF] * ENV_GAIN[model][v.env_counter];
}

void run_batch(Sid* sid, u32 n) {
  float fin[SID_BATCH], dir[SID_BATCH], spare[SID_BATCH];
  u32 acc0[3], step[3];
  u8 holds = 0;
  for (int i = 0; i < 3; i++) {
    acc0[i] = sid->voice[i].acc;
    step[i] = sid->voice[i].test ? 0 : sid->voice[i].freq;
    if (voice_holds(sid->voice[i])) holds |= u8(1 << i);
  }
  if (holds == 7) {
    // Constant mixer inputs: the analogue side needs them only once.
    float f = 0.0f, d = 0.0f;
    for (int i = 0; i < 3; i++) {
      const float c = voice_dac(sid, sid->voice[i]);
      if (float* t = mix_target(sid, i, &f, &d)) *t += c;
      voice_batch(sid, &sid->voice[i], n, acc0[i == 0 ? 2 : i - 1], step[i == 0 ? 2 : i - 1],
                  nullptr);
    }
    sid_output_run(sid, n, &f, &d, 1);
    bus_decay(sid, n);
    return;
  }
  for (u32 k = 0; k < n; k++) fin[k] = dir[k] = 0.0f;
  const u8 links = dragged_rings(sid);
  u32 acc_log[2][SID_BATCH];
  // Voice by voice, so each cycle's inputs add up in voice order.
  for (int i = 0; i < 3; i++) {
    const int src = i == 0 ? 2 : i - 1;
    float* t = mix_target(sid, i, fin, dir);
    if ((holds >> i) & 1) {
      add_run(t, n, voice_dac(sid, sid->voice[i]));
      t = nullptr;  // nothing more to add
    } else if (!t) {
      // A sounding voice adds up its output anyway.
      for (u32 k = 0; k < n; k++) spare[k] = 0.0f;
      t = spare;
    }
    voice_batch(sid, &sid->voice[i], n, acc0[src], step[src], t,
                i < 2 && ((links >> (i + 1)) & 1) ? acc_log[i] : nullptr,
                i > 0 && ((links >> i) & 1) ? acc_log[i - 1] : nullptr);
  }
  sid_output_run(sid, n, fin, dir, 0);
  bus_decay(sid, n);
}

// The voice part of one cycle: envelopes, oscillators, hard sync, outputs.
void voices_cycle(Sid* sid) {
  const SidModelConst& mc = SID_MODEL_CONST[sid->model & 1];
  SidVoice* v = sid->voice;
  envelope_clock(&v[0]);
  envelope_clock(&v[1]);
  envelope_clock(&v[2]);
  oscillator_clock(&v[0], mc);
  oscillator_clock(&v[1], mc);
  oscillator_clock(&v[2], mc);
  // Hard sync: voice i resets voice i+1, unless voice i is itself being
  // synced by its own source in this very cycle.
  if (v[0].msb_rising | v[1].msb_rising | v[2].msb_rising) {
    for (int i = 0; i < 3; i++) {
      const int d = i == 2 ? 0 : i + 1;
      const int s = i == 0 ? 2 : i - 1;
      if (v[i].msb_rising && v[d].sync && !(v[i].sync && v[s].msb_rising)) v[d].acc = 0;
    }
  }
  voice_wave(sid, &v[0], v[2].acc);
  voice_wave(sid, &v[1], v[0].acc);
  voice_wave(sid, &v[2], v[1].acc);
}

// Cycles where the voices interact, one by one; the analogue side still
// runs once over all of them.
void run_cycles(Sid* sid, u32 n) {
  float fin[SID_BATCH], dir[SID_BATCH], spare[SID_BATCH];
  const int model = sid->model & 1;
  const float* dac = WAVE_OUT[model];
  const float* env_gain = ENV_GAIN[model];
  float* t[3];
  for (int i = 0; i < 3; i++) {
    t[i] = mix_target(sid, i, fin, dir);
    if (!t[i]) t[i] = spare;
  }
  const SidVoice* v = sid->voice;
  for (u32 k = 0; k < n; k++) {
    voices_cycle(sid);
    fin[k] = dir[k] = spare[k] = 0.0f;
    t[0][k] += dac[v[0].wave_out & 0xFFF] * env_gain[v[0].env_counter];
    t[1][k] += dac[v[1].wave_out & 0xFFF] * env_gain[v[1].env_counter];
    t[2][k] += dac[v[2].wave_out & 0xFFF] * env_gain[v[2].env_counter];
  }
  sid_output_run(sid, n, fin, dir, 0);
  bus_decay(sid, n);
}

}  // namespace

void sid_clock_cycle(Sid* sid) {
  sid_catch_up(sid);
  run_cycles(sid, 1);
}

void sid_catch_up(Sid* sid) {
  // More than a held batch never waits; anything else is a damaged record.
  const u32 waiting = sid->batch_len - sid->countdown;
  u32 n = waiting < SID_HELD_BATCH ? waiting : SID_HELD_BATCH;
  while (n) {
    // Held voices stay held: all cycles at once. Otherwise batch by batch.
    const bool allowed = batch_allowed(sid);
    const u32 m = n <= SID_BATCH || (allowed && chip_holds(sid)) ? n : SID_BATCH;
    if (allowed)
      run_batch(sid, m);
    else
      run_cycles(sid, m);
    n -= m;
  }
  batch_plan(sid);
}

void sid_write(Sid* sid, u8 reg, u8 value) {
  sid_catch_up(sid);
  sid->bus_value = value;
  sid->bus_ttl = SID_MODEL_CONST[sid->model & 1].bus_lifetime;
  if (reg > 0x18) return;
  if (reg >= 0x15) {
    sid_output_write(sid, reg, value);
    return;
  }
  const int vi = reg / 7;
  SidVoice* v = &sid->voice[vi];
  switch (reg % 7) {
    case 0: v->freq = u16((v->freq & 0xFF00) | value); break;
    case 1: v->freq = u16((v->freq & 0x00FF) | (value << 8)); break;
    case 2:
      v->pw = u16((v->pw & 0xF00) | value);
      pulse_update(v);
      break;
    case 3:
      v->pw = u16((v->pw & 0x0FF) | ((value & 0x0F) << 8));
      pulse_update(v);
      break;
    case 4: control_write(sid, vi, value); break;
    case 5:
      v->attack = value >> 4;
      v->decay = value & 0x0F;
      if (v->env_state == SID_ENV_ATTACK)
        v->rate_period = SID_RATE_PERIOD[v->attack & 15];
      else if (v->env_state == SID_ENV_DECAY_SUSTAIN)
        v->rate_period = SID_RATE_PERIOD[v->decay & 15];
      break;
    default:
      v->sustain = value >> 4;
      v->release = value & 0x0F;
      if (v->env_state == SID_ENV_RELEASE) v->rate_period = SID_RATE_PERIOD[v->release & 15];
      break;
  }
  batch_plan(sid);
}

u8 sid_read(Sid* sid, u8 reg) {
  sid_catch_up(sid);
  u8 value;
  switch (reg) {
    case 0x19:
    case 0x1A: value = 0xFF; break;
    case 0x1B: value = u8(sid->voice[2].osc3_out >> 4); break;
    case 0x1C: value = sid->voice[2].env3; break;
    default: return sid->bus_value;
  }
  sid->bus_value = value;
  sid->bus_ttl = SID_MODEL_CONST[sid->model & 1].bus_lifetime;
  return value;
}
