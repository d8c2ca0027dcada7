#pragma once
// Tables derived once per run from the chip models: combined waveforms and
// the resistor-ladder DACs. Filled by sid_build_tables (sid_reset calls it).
#include "core/types.h"

extern u16 WAVE_TABLE[2][8][4096];
extern u16 WAVE_DAC[2][4096];
extern u16 ENV_DAC[2][256];
