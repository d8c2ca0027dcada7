#pragma once
// NMOS 6502 core shared by the C64's 6510 and the drives' 6502s. One call of
// cpu_step runs one instruction; every bus cycle is one callback call.
#include "core/types.h"

using CpuReadFn = u8 (*)(void* user, u16 addr);
using CpuWriteFn = void (*)(void* user, u16 addr, u8 value);
using CpuHookFn = int (*)(void* user);

enum : u8 {
  CPU_C = 0x01, CPU_Z = 0x02, CPU_I = 0x04, CPU_D = 0x08,
  CPU_B = 0x10, CPU_U = 0x20, CPU_V = 0x40, CPU_N = 0x80,
};

struct Cpu65xx {
  u16 pc;
  u8 a, x, y, sp, p;
  u8 jammed;
  u8 irq_line;
  u8 nmi_line;
  u8 nmi_pending;
  u64 irq_assert_cycle;
  u64 nmi_edge_cycle;
  u64 irq_release_cycle;
  u8 rdy_stalled;
  u8 opcode;
  u8 stalled_in_instr;
  // Wiring, not state: a snapshot leaves these alone.
  CpuReadFn read;
  CpuWriteFn write;
  CpuReadFn peek;
  CpuHookFn hook;
  u16 hook_min_pc;
  void* user;
  const u64* cycle_ptr;
};

void cpu_reset(Cpu65xx* cpu);
void cpu_step(Cpu65xx* cpu);
void cpu_set_irq(Cpu65xx* cpu, int level, u64 now);
void cpu_set_nmi(Cpu65xx* cpu, int level, u64 now);
void cpu_set_overflow(Cpu65xx* cpu);
void cpu_stall_adjust(Cpu65xx* cpu, u64 start, u64 end);
