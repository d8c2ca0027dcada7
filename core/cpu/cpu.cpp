// Placeholder until the CPU core is built.
#include "core/cpu/cpu.h"

void cpu_reset(Cpu65xx*) {}
void cpu_step(Cpu65xx*) {}
void cpu_set_irq(Cpu65xx*, int, u64) {}
void cpu_set_nmi(Cpu65xx*, int, u64) {}
void cpu_set_overflow(Cpu65xx*) {}
void cpu_stall_adjust(Cpu65xx*, u64, u64) {}
