#pragma once
// A drive's 6502: the shared core stepped through the drive's own bus
// functions (inlined into its step), and the record's callbacks for what
// goes through them (interrupt entry, tests, peeks).
#include "core/cpu/cpu_core.h"
#include "core/machine/machine.h"

template <u8 (*Read)(Machine*, u16), void (*Write)(Machine*, u16, u8), u8 (*Peek)(Machine*, u16)>
struct DriveCpu {
  struct Bus {
    static Machine* machine(const Cpu65xx* c) { return static_cast<Machine*>(c->user); }
    [[gnu::always_inline]] static u8 read(Cpu65xx* c, u16 a) { return Read(machine(c), a); }
    [[gnu::always_inline]] static void write(Cpu65xx* c, u16 a, u8 v) { Write(machine(c), a, v); }
    static int hook(Cpu65xx*) { return 0; }
    static u64 now(const Cpu65xx* c) { return *c->cycle_ptr; }
  };

  [[gnu::flatten]] static void step(Cpu65xx* c) { CpuCore<Bus>::step(c); }

  static void wire(Cpu65xx* c, Machine* m, const u64* cycles) {
    c->read = [](void* u, u16 a) { return Read(static_cast<Machine*>(u), a); };
    c->write = [](void* u, u16 a, u8 v) { Write(static_cast<Machine*>(u), a, v); };
    c->peek = [](void* u, u16 a) { return Peek(static_cast<Machine*>(u), a); };
    c->hook = nullptr;
    c->hook_min_pc = 0;
    c->step = step;
    c->user = m;
    c->cycle_ptr = cycles;
  }
};
