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

// n cycles of the analogue side from each cycle's mixer inputs: fin, what
// goes into the filter, and dir, the direct sum (the voices' DAC outputs
// scaled by their envelopes, added in voice order from +0). With `steady`
// set the inputs are known to hold one value, and only fin[0] and dir[0]
// are read.
void sid_output_run(Sid* sid, u32 n, const float* fin, const float* dir, u8 steady);
