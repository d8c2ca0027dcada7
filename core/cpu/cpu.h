#pragma once
// NMOS 6502 core shared by the C64's 6510 and the drives' 6502s. One call of
// cpu_step runs one instruction; every bus cycle is one callback call, unless
// the owner has wired in its own step (the core instantiated over its bus,
// core/cpu/cpu_core.h), which cpu_step then runs instead.
#include "core/types.h"

struct Cpu65xx;
using CpuReadFn = u8 (*)(void* user, u16 addr);
using CpuWriteFn = void (*)(void* user, u16 addr, u8 value);
using CpuHookFn = int (*)(void* user);
using CpuStepFn = void (*)(Cpu65xx* cpu);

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
  // The owner's own instruction step, with the same bus cycles as the
  // callbacks above give; null: cpu_step runs through the callbacks.
  CpuStepFn step;
  void* user;
  const u64* cycle_ptr;
};

void cpu_reset(Cpu65xx* cpu);
void cpu_step(Cpu65xx* cpu);

// The interrupt inputs are levels the owner hands over in every machine
// cycle, stamped with that cycle; the poll compares the stamps with "now".
inline void cpu_set_irq(Cpu65xx* cpu, int level, u64 now) {
  if (level) {
    if (!cpu->irq_line) {
      cpu->irq_line = 1;
      cpu->irq_assert_cycle = now;
    }
  } else if (cpu->irq_line) {
    cpu->irq_line = 0;
    cpu->irq_release_cycle = now;
  }
}

// NMI is edge triggered: only a rising level latches a request.
inline void cpu_set_nmi(Cpu65xx* cpu, int level, u64 now) {
  if (level && !cpu->nmi_line) {
    cpu->nmi_pending = 1;
    cpu->nmi_edge_cycle = now;
  }
  cpu->nmi_line = level ? 1 : 0;
}

// The SO pin: a falling edge on it sets V at once.
inline void cpu_set_overflow(Cpu65xx* cpu) { cpu->p |= CPU_V; }

// The CPU was held by RDY or DMA for the cycles start .. end. An interrupt
// that arrived while it was held ages as if it had come in the last held
// cycle, so it is not taken earlier than the instruction could see it.
inline void cpu_stall_adjust(Cpu65xx* cpu, u64 start, u64 end) {
  cpu->stalled_in_instr = 1;
  if (cpu->irq_line) {
    if (cpu->irq_assert_cycle < start) {
      cpu->irq_assert_cycle += end - start;
    } else if (cpu->irq_assert_cycle < end) {
      cpu->irq_assert_cycle = cpu->opcode == 0x78 ? end : end - 1;
    }
  }
  if (cpu->nmi_pending) {
    if (cpu->nmi_edge_cycle < start) {
      cpu->nmi_edge_cycle += end - start;
    } else if (cpu->nmi_edge_cycle < end) {
      cpu->nmi_edge_cycle = end - 1;
    }
  }
}
