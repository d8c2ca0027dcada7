#pragma once
// The RAM Expansion Unit (a DMA controller with its own memory in the I/O 2
// area) and the GeoRAM (paged RAM seen through a window in I/O 1). Both, and
// the RAM cartridge, use the one 16 MB buffer `mem`, one at a time.
#include "core/types.h"

struct Machine;

constexpr u32 REU_MEM_SIZE = 16u << 20;

struct Reu {
  u32 size;        // installed bytes; 0 = no REU
  u32 wrap;        // where the 19-bit address counter wraps to 0
  u32 space;       // the address space the unit decodes
  u32 addr_mask;   // applied when the end address is stored back
  u8 bank_mask;    // bank register bits that do not exist
  u8 status_base;  // status bit 4: 256 KB chips and larger
  u8 status;       // $DF00
  u8 command;      // $DF01
  u16 c64_addr;    // $DF02/$DF03
  u16 reu_addr;    // $DF04/$DF05
  u8 bank;         // $DF06
  u16 length;      // $DF07/$DF08; 0 means 65536
  u8 irq_mask;     // $DF09
  u8 addr_ctrl;    // $DF0A
  u16 shadow_c64;
  u16 shadow_reu;
  u8 shadow_bank;
  u16 shadow_length;
  u8 armed;        // an execute command waits for a write to $FF00
  u8 dma_active;   // a transfer starts at the next CPU read cycle
  u8 busy;         // a transfer runs; the registers do not answer
  u8 latch;        // the last byte that crossed the unit's data bus
  u8 irq;
  u64 trigger_cycle;
  u8 mem[REU_MEM_SIZE];
};

struct GeoRam {
  u32 georam_size;  // bytes; 0 = no GeoRAM
  u8 georam_page;   // 256-byte page within the 16 KB block
  u8 georam_block;  // 16 KB block
};

int reu_set_size(Machine* m, u32 kb);
void reu_reset(Machine* m);
int reu_read(Machine* m, u16 addr);
void reu_write(Machine* m, u16 addr, u8 value);
int reu_ff00_written(Machine* m);
void reu_dma_run(Machine* m);
// The power-on contents of the first `bytes` bytes of the shared buffer;
// with `inverted` the REU's six inverted ranges per 256 KB come on top.
void reu_fill_power_on(u8* mem, u32 bytes, bool inverted);

int georam_set_size(Machine* m, u32 kb);
int georam_read(Machine* m, u16 addr);
void georam_write(Machine* m, u16 addr, u8 value);
