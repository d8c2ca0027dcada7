// The core over the Cpu65xx record's callbacks, for owners that wire their
// bus at run time.
#include "core/cpu/cpu.h"

#include "core/cpu/cpu_core.h"

namespace {

struct CallbackBus {
  static u8 read(Cpu65xx* c, u16 addr) { return c->read(c->user, addr); }
  static void write(Cpu65xx* c, u16 addr, u8 v) { c->write(c->user, addr, v); }
  static int hook(Cpu65xx* c) { return c->hook && c->pc >= c->hook_min_pc && c->hook(c->user); }
  static u64 now(const Cpu65xx* c) { return *c->cycle_ptr; }
};

}  // namespace

void cpu_reset(Cpu65xx* c) {
  c->a = c->x = c->y = 0;
  c->sp = 0xFD;
  c->p = 0x24;
  c->jammed = 0;
  c->irq_line = 0;
  c->nmi_line = 0;
  c->nmi_pending = 0;
  c->pc = u16(c->peek(c->user, 0xFFFC) | c->peek(c->user, 0xFFFD) << 8);
}

void cpu_step(Cpu65xx* c) {
  if (c->step) {
    c->step(c);
    return;
  }
  CpuCore<CallbackBus>::step(c);
}
