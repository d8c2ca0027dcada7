#pragma once
// MOS 6581 / 8580 SID sound chip and its output stage.
#include "core/types.h"

struct Machine;

constexpr int AUDIO_RING_SIZE = 16384;

struct AudioRing {
  i16 samples[AUDIO_RING_SIZE];
  u32 ring_write;
  u32 ring_read;
};

// Placeholder record: the parts the machine and front end reach. The chip's
// full state is added with the chip itself.
struct Sid {
  u8 regs[32];
  u32 clock_hz;
  u32 sample_rate;
  int model;
  u8 bus_value;
  AudioRing ring;
};

void sid_reset(Sid* sid, u32 rate);
void sid_clock(Sid* sid);
void sid_write(Sid* sid, u8 reg, u8 value);
u8 sid_read(Sid* sid, u8 reg);
void sid_set_model(Machine* m, int model);
void sid_set_rate(Machine* m, u32 rate);
int sid_audio_available(Machine* m);
int sid_audio_read(Machine* m, i16* dst, int max);
