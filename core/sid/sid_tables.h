#pragma once
// Tables derived once per run from the chip models: combined waveforms and
// the resistor-ladder DACs. Filled by sid_build_tables (sid_reset calls it).
#include "core/types.h"

extern u16 WAVE_TABLE[2][8][4096];
extern u16 WAVE_DAC[2][4096];
extern u16 ENV_DAC[2][256];
// The same DACs as the voice path uses them: the waveform DAC less its
// silent level, and the envelope DAC scaled by 1 / (2048 x 255).
extern float WAVE_OUT[2][4096];
extern float ENV_GAIN[2][256];
