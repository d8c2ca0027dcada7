// Speed of the 6502 core alone: a loop of everyday code (indexed loads and
// stores, indirect indexed copies, arithmetic, shifts, read-modify-write,
// branches, subroutine calls, stack) on a flat 64 KiB RAM owner, through the
// record's callbacks and with the core instantiated over the owner's bus (as
// the C64 runs it). Prints emulated cycles per host second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bench/bench_args.h"
#include "core/cpu/cpu.h"
#include "core/cpu/cpu_core.h"

namespace {

struct FlatRam {
  u8 ram[65536];
  u64 cycle;
  Cpu65xx* cpu;
  u32 irq_countdown;
};

// A timer-like IRQ source: low for 19960 cycles, then high for 40.
inline int irq_source(FlatRam* m) {
  if (m->irq_countdown == 0) m->irq_countdown = 20000;
  return --m->irq_countdown < 40;
}

u8 flat_read(void* user, u16 addr) {
  auto* m = static_cast<FlatRam*>(user);
  m->cycle++;
  return m->ram[addr];
}

void flat_write(void* user, u16 addr, u8 value) {
  auto* m = static_cast<FlatRam*>(user);
  m->cycle++;
  m->ram[addr] = value;
}

// As the machine does: both interrupt inputs handed over every cycle (an
// IRQ every 20000 cycles, as a raster or timer interrupt would).
u8 lines_read(void* user, u16 addr) {
  auto* m = static_cast<FlatRam*>(user);
  m->cycle++;
  cpu_set_irq(m->cpu, irq_source(m), m->cycle);
  cpu_set_nmi(m->cpu, 0, m->cycle);
  return m->ram[addr];
}

void lines_write(void* user, u16 addr, u8 value) {
  auto* m = static_cast<FlatRam*>(user);
  m->cycle++;
  cpu_set_irq(m->cpu, irq_source(m), m->cycle);
  cpu_set_nmi(m->cpu, 0, m->cycle);
  m->ram[addr] = value;
}

u8 flat_peek(void* user, u16 addr) { return static_cast<FlatRam*>(user)->ram[addr]; }

// The lines bus called directly: the calls inline into the opcode handlers.
struct LinesBus {
  static u8 read(Cpu65xx* c, u16 addr) { return lines_read(c->user, addr); }
  static void write(Cpu65xx* c, u16 addr, u8 v) { lines_write(c->user, addr, v); }
  static int hook(Cpu65xx*) { return 0; }
  static u64 now(const Cpu65xx* c) { return static_cast<const FlatRam*>(c->user)->cycle; }
};

void lines_step(Cpu65xx* c) { CpuCore<LinesBus>::step(c); }

struct Asm {
  u8* mem;
  u16 pc;
  void b(std::initializer_list<u8> bytes) {
    for (u8 v : bytes) mem[pc++] = v;
  }
  void branch_back(u8 op, u16 target) { b({op, u8(target - (pc + 2))}); }
};

void build_program(u8* mem) {
  Asm a{mem, 0x0800};
  // sub: push, a little arithmetic on the stack copy, pull, return.
  const u16 sub = a.pc;
  a.b({0x48, 0x8A, 0x48});        // PHA; TXA; PHA
  a.b({0xA5, 0x13, 0x4A, 0x85, 0x13});  // LDA $13; LSR; STA $13
  a.b({0x68, 0xAA, 0x68, 0x60});  // PLA; TAX; PLA; RTS
  // IRQ handler: count, acknowledge nothing, return.
  const u16 irq = a.pc;
  a.b({0xE6, 0x30, 0x40});  // INC $30; RTI

  const u16 start = a.pc;
  a.b({0x58, 0xA2, 0x00});  // CLI; LDX #0
  const u16 loop1 = a.pc;
  a.b({0xBD, 0x00, 0x09});  // LDA $0900,X
  a.b({0x18, 0x69, 0x03});  // CLC; ADC #3
  a.b({0x9D, 0x00, 0x0A});  // STA $0A00,X
  a.b({0x45, 0x10, 0x85, 0x10});  // EOR $10; STA $10
  a.b({0xE8});              // INX
  a.branch_back(0xD0, loop1);
  a.b({0x20, u8(sub), u8(sub >> 8)});  // JSR sub
  a.b({0xA0, 0x00});        // LDY #0
  const u16 loop2 = a.pc;
  a.b({0xB1, 0x20, 0x0A});  // LDA ($20),Y; ASL
  a.b({0x26, 0x11});        // ROL $11
  a.b({0x91, 0x22});        // STA ($22),Y
  a.b({0xC8, 0xC0, 0x80});  // INY; CPY #$80
  a.branch_back(0xD0, loop2);
  a.b({0xE6, 0x12, 0xA5, 0x12, 0x29, 0x07});  // INC $12; LDA $12; AND #7
  a.b({0xF0, 0x03});        // BEQ +3 (over the JMP)
  a.b({0x4C, u8(start + 1), u8((start + 1) >> 8)});  // JMP to LDX #0
  a.b({0x38, 0xE9, 0x01, 0xDE, 0x00, 0x0B});  // SEC; SBC #1; DEC $0B00,X
  a.b({0x4C, u8(start + 1), u8((start + 1) >> 8)});

  for (int i = 0; i < 256; i++) mem[0x0900 + i] = u8(i * 7);
  mem[0x20] = 0x00, mem[0x21] = 0x09;  // ($20) -> $0900
  mem[0x22] = 0x00, mem[0x23] = 0x0C;  // ($22) -> $0C00
  mem[0xFFFC] = u8(start), mem[0xFFFD] = u8(start >> 8);
  mem[0xFFFE] = u8(irq), mem[0xFFFF] = u8(irq >> 8);
}

struct FlatRun {
  FlatRam m;
  Cpu65xx cpu;
};

// Emulated cycles per host second over one stretch of at least 0.4 s.
double measure(CpuReadFn rd, CpuWriteFn wr, CpuStepFn step) {
  static FlatRun r;
  std::memset(&r.m, 0, sizeof r.m);
  build_program(r.m.ram);
  r.cpu = Cpu65xx{};
  r.cpu.read = rd;
  r.cpu.write = wr;
  r.cpu.peek = flat_peek;
  r.cpu.step = step;
  r.cpu.user = &r.m;
  r.cpu.cycle_ptr = &r.m.cycle;
  r.m.cpu = &r.cpu;
  cpu_reset(&r.cpu);

  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  double seconds = 0;
  do {
    const u64 end = r.m.cycle + 4000000;
    while (r.m.cycle < end) cpu_step(&r.cpu);
    seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  } while (seconds < 0.4);
  return double(r.m.cycle) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const BenchUsage usage = {"cpu_bench", "",
                            "the speed of the 6502 core alone in emulated cycles per host second, on "
                            "a loop of everyday code over a flat 64 KiB RAM",
                            ""};
  bench_args(argc, argv, usage, 0);
  bench_header(usage);
  constexpr double PAL_HZ = 985248.0;
  constexpr int TRIALS = 7;
  struct Run {
    const char* what;
    CpuReadFn rd;
    CpuWriteFn wr;
    CpuStepFn step;
  };
  const Run runs[] = {
      {"flat RAM", flat_read, flat_write, nullptr},
      {"flat RAM + IRQ/NMI lines every cycle", lines_read, lines_write, nullptr},
      {"the same, bus called directly", lines_read, lines_write, lines_step},
  };
  // A shared host disturbs single runs; the best of several stretches is
  // the core's own speed, the median what a busy host gives.
  for (const auto& r : runs) {
    double hz[TRIALS];
    for (double& h : hz) h = measure(r.rd, r.wr, r.step);
    std::sort(hz, hz + TRIALS);
    const double best = hz[TRIALS - 1];
    std::printf("cpu %-38s best %6.1f M cycles/s (%.1f MHz, %.0fx a PAL C64), median %6.1f M\n",
                r.what, best / 1e6, best / 1e6, best / PAL_HZ, hz[TRIALS / 2] / 1e6);
  }
  return 0;
}
