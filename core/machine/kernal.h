#pragma once
// The KERNAL hook: the CPU asks it before each instruction fetched from a
// page that holds a trap point. It records when the screen editor waits for a
// key and hands the KERNAL's LOAD and SAVE device-dispatch points to the disk
// traps.
#include <cstddef>

#include "core/machine/machine.h"
#include "core/machine/memory.h"

constexpr u16 KERNAL_WAIT_FIRST = 0xE5CD;
constexpr u16 KERNAL_WAIT_LAST = 0xE5D4;
constexpr u16 KERNAL_LOAD_DISPATCH = 0xF4A5;
constexpr u16 KERNAL_SAVE_DISPATCH = 0xF5ED;

// The pages of $E000-$FFFF that hold a trap point, one bit per page (bit 0:
// $E0). A new trap point needs its page here.
constexpr u32 kernal_page_bit(u16 addr) { return 1u << ((addr >> 8) & 0x1F); }
constexpr u32 KERNAL_TRAP_PAGES = kernal_page_bit(KERNAL_WAIT_FIRST) |
                                  kernal_page_bit(KERNAL_WAIT_LAST) |
                                  kernal_page_bit(KERNAL_LOAD_DISPATCH) |
                                  kernal_page_bit(KERNAL_SAVE_DISPATCH);

// The CPU fetches from the KERNAL ROM at $E000: RAM there, or a cartridge's
// ROMH in Ultimax mode, may hold anything at the trap addresses.
inline bool kernal_rom_visible(const Machine* m) {
  const u8 c = m->pla_config;
  return (c & PLA_HIRAM) && !pla_ultimax(c);
}

// 0: the CPU runs the instruction; 1: a trap did the rest of the routine.
int kernal_trap(Machine* m);

// kernal_trap for the instruction about to start, asked only where a trap
// point can be. The editor's wait loop, where an idle machine spends its
// time, is recorded here directly: the read map's $E000 block shows whether
// the KERNAL ROM is visible, in one compare.
inline int kernal_hook(Machine* m) {
  const u16 pc = m->cpu.pc;
  if (u16(pc - KERNAL_WAIT_FIRST) <= KERNAL_WAIT_LAST - KERNAL_WAIT_FIRST) {
    constexpr u32 KERNAL_READ = offsetof(Machine, kernal_rom) - 0xE000;
    if (m->read_offset[0xE] == KERNAL_READ) m->kernal_idle_cycle = m->cycle;
    return 0;
  }
  if (pc < 0xE000 || !(KERNAL_TRAP_PAGES & kernal_page_bit(pc))) return 0;
  return kernal_trap(m);
}

// The KERNAL holds the usual code at the LOAD and SAVE dispatch points.
bool kernal_is_standard(const Machine* m);

// LOAD (or VERIFY, A = 1) and SAVE on device 8 carried out on the attached
// disk while no drive is emulated: 1 when done and returned from, 0 to let
// the KERNAL run.
int kernal_load_trap(Machine* m);
int kernal_save_trap(Machine* m);
// "72, DISK FULL" and the like, for a refused SAVE; "" for no error.
const char* dos_error_text(int error);
