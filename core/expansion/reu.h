#pragma once
// RAM Expansion Unit and GeoRAM. Placeholder until they are built: neither is
// ever present.
#include "core/types.h"

struct Machine;

constexpr u32 REU_MEM_SIZE = 16u << 20;

struct Reu {
  u32 size;       // KB; 0 = no REU
  u8 dma_active;
  u8 dma_armed;
  u8 irq;
  u8 mem[REU_MEM_SIZE];  // shared by the REU, the GeoRAM and the RamCart
};

struct GeoRam {
  u32 georam_size; // KB; 0 = no GeoRAM
  u8 georam_page;
  u8 georam_block;
};

void reu_reset(Machine* m);
int reu_read(Machine* m, u16 addr);
void reu_write(Machine* m, u16 addr, u8 value);
int reu_ff00_written(Machine* m);
void reu_dma_run(Machine* m);
int georam_read(Machine* m, u16 addr);
void georam_write(Machine* m, u16 addr, u8 value);
