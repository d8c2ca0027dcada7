#pragma once
// MOS 6581 / 8580 SID sound chip and its output stage.
#include "core/types.h"

struct Machine;

constexpr int AUDIO_RING_SIZE = 16384;
// Machine cycles the chip may lag behind the machine. Every access through
// the operations below first catches up, so nothing outside can tell.
constexpr u32 SID_BATCH = 512;
// The lag while no voice can change its output (no waveform, envelope held
// at zero): only a register write can end that, and it catches up first.
constexpr u32 SID_HELD_BATCH = 16384;

// Signed 16-bit mono samples at the host rate. The counters only grow; the
// slot is counter AND (size - 1) and at most AUDIO_RING_SIZE samples wait.
struct AudioRing {
  i16 samples[AUDIO_RING_SIZE];
  u32 ring_write;
  u32 ring_read;
};

enum : int { SID_MODEL_6581 = 0, SID_MODEL_8580 = 1 };
enum : u8 { SID_ENV_ATTACK = 0, SID_ENV_DECAY_SUSTAIN = 1, SID_ENV_RELEASE = 2 };

struct SidVoice {
  // Oscillator.
  u32 acc;  // 24-bit phase accumulator
  u16 freq;
  u16 pw;  // 12 bits
  u8 control;
  u8 waveform;  // control bits 4-7
  u8 test;
  u8 ring;
  u8 sync;
  u8 msb_rising;  // accumulator bit 23 rose in this cycle
  // Derived from the control byte and the model when the control is written.
  u8 wave_flags;  // which waveform path applies
  u16 wave_base;  // (model x 8 + waveform bits 0-2) x 4096: the table row
  // Noise generator.
  u8 noise_pipeline;
  u32 lfsr;  // 23 bits
  u32 lfsr_timer;
  u16 noise_out;
  // Outputs (12 bits each).
  u16 pulse_out;
  u16 wave_out;
  u16 osc3_out;
  u16 prev_table;  // 8580: waveform table value of the previous cycle
  u32 float_timer;
  // Envelope generator.
  u8 attack, decay, sustain, release;
  u8 gate;
  u8 env_state;
  u8 env_next_state;
  u8 state_pipeline;
  u8 env_pipeline;
  u8 exp_pipeline;
  u8 rate_reset;
  u8 hold_zero;
  u16 rate_counter;  // 15 bits
  u16 rate_period;
  u8 exp_counter;
  u8 exp_period;
  u8 env_counter;  // the envelope level, 0-255
  u8 env3;         // what $1C returns (one cycle behind env_counter)
};

struct Sid {
  SidVoice voice[3];
  int model;  // SID_MODEL_6581 or SID_MODEL_8580
  u8 initialised;
  u8 res_filt;  // $17
  u8 mode_vol;  // $18
  u8 bus_value;  // data-bus latch: what write-only registers read back
  u16 cutoff;    // 11 bits
  u32 bus_ttl;
  // Filter and analogue output, at the machine clock.
  float w0;
  float q_inv;
  float hp, bp, lp;
  float ext_lp;
  float ext_coef;
  float vol_gain;  // (mode_vol AND 15) / 15
  u8 chain_idle;   // output chain at rest: at volume 0 it stays at 0
  u32 batch_len;   // SID_BATCH, or SID_HELD_BATCH while every voice holds
  u32 countdown;   // cycles until the batch runs: batch_len less those waiting
  u32 clock_hz;
  // Host side (sample rate and everything derived from it) from sample_rate
  // to the end of the record: snapshots leave this part alone.
  u32 sample_rate;
  u32 sum_count;
  u64 step;   // machine cycles per sample, 16.16
  u64 phase;  // 16.16
  double b0, a1, a2;
  double bq_s1[2], bq_s2[2];
  double sum;
  double dc_state;
  double dc_coef;
  AudioRing ring;
};

void sid_reset(Sid* sid, u32 rate);
void sid_catch_up(Sid* sid);
// One machine cycle. The chip runs in batches; the voice levels the machine
// reads directly (env_counter, mode_vol) lag by less than SID_BATCH cycles
// (in longer batches they hold still).
inline void sid_clock(Sid* sid) {
  if (--sid->countdown == 0) sid_catch_up(sid);
}
// One cycle at once, bypassing the batches (the reference for them).
void sid_clock_cycle(Sid* sid);
void sid_write(Sid* sid, u8 reg, u8 value);
u8 sid_read(Sid* sid, u8 reg);
void sid_set_model(Machine* m, int model);
void sid_set_rate(Machine* m, u32 rate);
int sid_audio_available(Machine* m);
int sid_audio_read(Machine* m, i16* dst, int max);

// Lower-level pieces, also used by tests.
void sid_build_tables();
void sid_filter_update(Sid* sid);
void sid_resampler_setup(Sid* sid);
int sid_audio_read_ring(Sid* sid, i16* dst, int max);
u16 sid_wave_table(int model, int w, int i);
u16 sid_wave_dac(int model, int i);
u16 sid_env_dac(int model, int i);
void sid_build_dac(u16* table, int bits, double r2, bool terminated, double leak);
u16 sid_combined_wave(int model, int config, u16 x);
