#pragma once
// MOS 6569 / 6567 / 8565 / 8562 VIC-II video chip.
#include "core/types.h"

struct Machine;

// Placeholder record: the outputs the rest of the machine reads. The chip's
// full state is added with the chip itself.
struct VicII {
  u8 regs[47];
  int model;
  u8 new_vic;
  int raster;
  int cycle;
  u8 ba_low;
  u8 aec_low;
  u8 irq_out;
  u8 last_bus;
};

void vic_build_tables();
void vic_reset(Machine* m);
void vic_cycle(Machine* m);
u8 vic_read(Machine* m, u8 reg);
void vic_write(Machine* m, u8 reg, u8 value);
void vic_lightpen_input(Machine* m, int level);
bool vic_ba_next_cycle(Machine* m);
