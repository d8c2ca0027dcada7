/*
 * Runs ahead of instructions in the visible KERNAL ROM: it stamps the cycle while pc is in the
 * wait loop, and returns the LOAD or SAVE trap's answer at the two dispatch addresses.
 */
#include "core/machine/kernal.h"

int kernal_trap(Machine* m) {
  if (!kernal_rom_visible(m)) return 0;
  const u16 pc = m->cpu.pc;
  if (pc >= KERNAL_WAIT_FIRST && pc <= KERNAL_WAIT_LAST) {
    m->kernal_idle_cycle = m->cycle;
    return 0;
  }
  if (pc == KERNAL_LOAD_DISPATCH) return kernal_load_trap(m);
  if (pc == KERNAL_SAVE_DISPATCH) return kernal_save_trap(m);
  return 0;
}

bool kernal_is_standard(const Machine* m) {
  // Other bytes at either point make both traps decline, so a changed KERNAL runs its own code.
  const u8* k = m->kernal_rom;
  return k[KERNAL_LOAD_DISPATCH - 0xE000] == 0x85 && k[KERNAL_LOAD_DISPATCH - 0xE000 + 1] == 0x93 &&
         k[KERNAL_SAVE_DISPATCH - 0xE000] == 0xA5 && k[KERNAL_SAVE_DISPATCH - 0xE000 + 1] == 0xBA;
}
