#pragma once
// The SID's analogue side, run for every machine cycle after the voices:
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

// n cycles of the analogue side: per cycle the three voices' waveform
// outputs (w0-w2) and envelope levels (e0-e2). Bit v of `steady` tells that
// voice v is known to hold one value throughout.
void sid_output_run(Sid* sid, u32 n, const u16* w0, const u16* w1, const u16* w2, const u8* e0,
                    const u8* e1, const u8* e2, u8 steady = 0);
