// Interrupt timing and the chip's odd corners, run on a flat RAM owner that
// drives the IRQ and NMI inputs and RDY stalls from inside its bus
// callbacks, cycle by cycle, as the machine does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "core/cpu/cpu.h"

namespace {

constexpr u16 IRQ_HANDLER = 0x3000;
constexpr u16 NMI_HANDLER = 0x4000;

// A line is high for the cycles from .. until-1 (until 0 = held for good;
// from 0 = never).
struct Level {
  u64 from, until;
  int at(u64 cycle) const { return from && cycle >= from && (!until || cycle < until); }
};

struct Bus {
  u8 ram[65536];
  u64 cycle;
  Level irq, nmi;
  u64 stall_at, stall_len;  // the read of cycle stall_at waits stall_len cycles
  u64 irq_fetch, nmi_fetch;  // first opcode fetch of each handler
  int irq_vectors, nmi_vectors;  // vector low-byte reads
  u16 pushed_pc;  // return address of the first interrupt sequence
  u8 pushed_p;
  int reads, writes;
  u16 last_write_addr;
  u8 last_write_value;
  Cpu65xx* cpu;
};

void tick(Bus* b) {
  b->cycle++;
  cpu_set_irq(b->cpu, b->irq.at(b->cycle), b->cycle);
  cpu_set_nmi(b->cpu, b->nmi.at(b->cycle), b->cycle);
}

u8 bus_read(void* user, u16 addr) {
  auto* b = static_cast<Bus*>(user);
  tick(b);
  b->cpu->rdy_stalled = 0;
  if (b->cycle == b->stall_at && b->stall_len) {
    const u64 start = b->cycle;
    b->cpu->rdy_stalled = 1;
    for (u64 i = 0; i < b->stall_len; i++) tick(b);
    cpu_stall_adjust(b->cpu, start, b->cycle);
  }
  b->reads++;
  if (addr == IRQ_HANDLER && !b->irq_fetch) b->irq_fetch = b->cycle;
  if (addr == NMI_HANDLER && !b->nmi_fetch) b->nmi_fetch = b->cycle;
  if (addr == 0xFFFE || addr == 0xFFFA) {
    (addr == 0xFFFE ? b->irq_vectors : b->nmi_vectors)++;
    if (b->irq_vectors + b->nmi_vectors == 1) {
      const u8 sp = b->cpu->sp;
      b->pushed_p = b->ram[0x100 | u8(sp + 1)];
      b->pushed_pc = u16(b->ram[0x100 | u8(sp + 2)] | b->ram[0x100 | u8(sp + 3)] << 8);
    }
  }
  return b->ram[addr];
}

void bus_write(void* user, u16 addr, u8 value) {
  auto* b = static_cast<Bus*>(user);
  tick(b);
  b->writes++;
  b->last_write_addr = addr;
  b->last_write_value = value;
  b->ram[addr] = value;
}

u8 bus_peek(void* user, u16 addr) { return static_cast<Bus*>(user)->ram[addr]; }

struct Rig {
  std::unique_ptr<Bus> bus = std::make_unique<Bus>();
  Cpu65xx cpu{};

  // RAM full of NOPs around the program and in both handlers, the vectors
  // set, and the CPU reset to start at `org`.
  Rig(u16 org, const std::vector<u8>& program) {
    Bus* b = bus.get();
    std::memset(b, 0, sizeof(Bus));
    std::memset(b->ram + 0x1000, 0xEA, 0x400);
    std::memset(b->ram + IRQ_HANDLER, 0xEA, 0x100);
    std::memset(b->ram + NMI_HANDLER, 0xEA, 0x100);
    std::copy(program.begin(), program.end(), b->ram + org);
    poke16(0xFFFA, NMI_HANDLER);
    poke16(0xFFFC, org);
    poke16(0xFFFE, IRQ_HANDLER);
    b->cpu = &cpu;
    cpu.read = bus_read;
    cpu.write = bus_write;
    cpu.peek = bus_peek;
    cpu.user = b;
    cpu.cycle_ptr = &b->cycle;
    cpu_reset(&cpu);
    cpu.sp = 0xFF;
  }
  void poke16(u16 addr, u16 v) {
    bus->ram[addr] = u8(v);
    bus->ram[u16(addr + 1)] = u8(v >> 8);
  }
  void run_cycles(u64 n) {
    while (bus->cycle < n) cpu_step(&cpu);
  }
};

// ---- interrupt timing table ---------------------------------------------

struct IrqCase {
  const char* name;
  u16 org;
  std::vector<u8> program;  // NOPs follow it
  u8 p;                     // status at the start
  u8 stacked;               // byte on the stack for PLP (0 = stack empty)
  Level irq, nmi;
  u64 stall_at, stall_len;
  u64 irq_fetch, nmi_fetch;  // expected first handler fetch, 0 = none
  u16 pushed_pc;             // return address of the first interrupt
};

// Cycle 1 is the first opcode fetch. NOP = 2 cycles, an interrupt sequence
// = 7 cycles, so the handler's first fetch comes 8 cycles after the last
// cycle of the interrupted instruction.
const IrqCase IRQ_CASES[] = {
    {"irq_one_cycle_before_last_is_taken_now", 0x1000, {}, 0x20, 0,
     {3, 0}, {}, 0, 0, 12, 0, 0x1002},
    {"irq_in_last_cycle_waits_one_instruction", 0x1000, {}, 0x20, 0,
     {4, 0}, {}, 0, 0, 14, 0, 0x1003},
    {"irq_released_in_last_cycle_is_still_taken", 0x1000, {0xA5, 0x10}, 0x20, 0,
     {1, 3}, {}, 0, 0, 11, 0, 0x1002},
    {"irq_released_before_last_cycle_is_lost", 0x1000, {0xA5, 0x10}, 0x20, 0,
     {1, 2}, {}, 0, 0, 0, 0, 0},
    {"sei_still_takes_pending_irq", 0x1000, {0xEA, 0x78}, 0x20, 0,
     {2, 0}, {}, 0, 0, 12, 0, 0x1002},
    {"cli_takes_irq_after_next_instruction", 0x1000, {0x58}, 0x24, 0,
     {1, 0}, {}, 0, 0, 12, 0, 0x1002},
    {"plp_clearing_i_takes_irq_after_next_instruction", 0x1000, {0x28}, 0x24, 0x20,
     {1, 0}, {}, 0, 0, 14, 0, 0x1002},
    {"plp_setting_i_still_takes_pending_irq", 0x1000, {0x28}, 0x20, 0x24,
     {1, 0}, {}, 0, 0, 12, 0, 0x1001},
    // CLC; BCC +0 (3 cycles: 3, 4, 5).
    {"taken_branch_irq_in_first_cycle_taken_after_it", 0x1000, {0x18, 0x90, 0x00}, 0x20, 0,
     {3, 0}, {}, 0, 0, 13, 0, 0x1003},
    {"taken_branch_irq_in_second_cycle_waits", 0x1000, {0x18, 0x90, 0x00}, 0x20, 0,
     {4, 0}, {}, 0, 0, 15, 0, 0x1004},
    // CLC; BCC +1 across a page (4 cycles: 3 .. 6).
    {"page_crossing_branch_irq_in_third_cycle_taken_after_it", 0x10FC, {0x18, 0x90, 0x01}, 0x20,
     0, {5, 0}, {}, 0, 0, 14, 0, 0x1100},
    {"page_crossing_branch_irq_in_last_cycle_waits", 0x10FC, {0x18, 0x90, 0x01}, 0x20, 0,
     {6, 0}, {}, 0, 0, 16, 0, 0x1101},
    // CLC; BCS (not taken, 2 cycles: 3, 4).
    {"branch_not_taken_polls_normally", 0x1000, {0x18, 0xB0, 0x00}, 0x20, 0,
     {3, 0}, {}, 0, 0, 12, 0, 0x1003},
    // BRK: fetch 1, skipped byte 2, pushes 3 4 5, vector 6 7.
    {"nmi_during_brk_pushes_takes_its_vector", 0x1000, {0x00, 0xEA}, 0x24, 0,
     {}, {4, 0}, 0, 0, 0, 8, 0x1002},
    {"nmi_in_brk_status_push_comes_after_one_handler_instruction", 0x1000, {0x00, 0xEA}, 0x24,
     0, {}, {5, 0}, 0, 0, 8, 17, 0x1002},
    // IRQ after the first NOP: dummy reads 3 4, pushes 5 6 7, vector 8 9.
    {"nmi_during_irq_pushes_hijacks_it", 0x1000, {}, 0x20, 0,
     {1, 0}, {6, 0}, 0, 0, 0, 10, 0x1001},
    {"nmi_in_last_cycle_waits_one_instruction", 0x1000, {}, 0x24, 0,
     {}, {2, 0}, 0, 0, 0, 12, 0x1002},
    // RDY holds the read of cycle 2 (the NOP's or CLI's last) until cycle 5.
    {"irq_during_stall_of_last_cycle_taken_now", 0x1000, {}, 0x20, 0,
     {3, 0}, {}, 2, 3, 13, 0, 0x1001},
    {"stalled_cli_takes_irq_right_after_it", 0x1000, {0x58}, 0x24, 0,
     {1, 0}, {}, 2, 3, 13, 0, 0x1001},
    // NOP; SEI with the SEI's last read (cycle 4) held until cycle 7.
    {"irq_during_stall_of_sei_stays_out", 0x1000, {0xEA, 0x78}, 0x20, 0,
     {5, 0}, {}, 4, 3, 0, 0, 0},
    {"irq_before_stall_of_sei_is_taken_after_it", 0x1000, {0xEA, 0x78}, 0x20, 0,
     {3, 0}, {}, 4, 3, 15, 0, 0x1002},
};

void PrintTo(const IrqCase& tc, std::ostream* os) { *os << tc.name; }

class CpuInterruptTiming : public ::testing::TestWithParam<IrqCase> {};

TEST_P(CpuInterruptTiming, HandlerFetchCycle) {
  const IrqCase& tc = GetParam();
  Rig rig(tc.org, tc.program);
  Bus* b = rig.bus.get();
  rig.cpu.p = tc.p;
  if (tc.stacked) {
    rig.cpu.sp = 0xFE;
    b->ram[0x01FF] = tc.stacked;
  }
  b->irq = tc.irq;
  b->nmi = tc.nmi;
  b->stall_at = tc.stall_at;
  b->stall_len = tc.stall_len;
  rig.run_cycles(60);
  EXPECT_EQ(b->irq_fetch, tc.irq_fetch) << "IRQ handler's first fetch cycle";
  EXPECT_EQ(b->nmi_fetch, tc.nmi_fetch) << "NMI handler's first fetch cycle";
  if (tc.irq_fetch || tc.nmi_fetch) {
    EXPECT_EQ(b->pushed_pc, tc.pushed_pc);
  }
  // An NMI edge is served once, whether through its own sequence or by
  // taking over an IRQ or BRK.
  EXPECT_EQ(b->nmi_vectors, tc.nmi_fetch ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(cpu, CpuInterruptTiming, ::testing::ValuesIn(IRQ_CASES),
                         [](const ::testing::TestParamInfo<IrqCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(cpu_interrupts, BrkPushesBAndHardwareInterruptsDoNot) {
  Rig brk(0x1000, {0x00});
  brk.run_cycles(7);
  EXPECT_EQ(brk.bus->pushed_p & 0x30, 0x30);
  EXPECT_EQ(brk.cpu.pc, IRQ_HANDLER);
  EXPECT_TRUE(brk.cpu.p & CPU_I);

  Rig irq(0x1000, {});
  irq.cpu.p = 0x20 | CPU_D;
  irq.bus->irq = {1, 0};
  irq.run_cycles(20);
  EXPECT_EQ(irq.bus->pushed_p & 0x30, 0x20);
  EXPECT_TRUE(irq.cpu.p & CPU_D) << "the NMOS chip leaves D alone";
}

TEST(cpu_interrupts, NmiIsEdgeTriggered) {
  // Held high: one NMI. Dropped and raised again: a second one.
  Rig rig(0x1000, {});
  rig.bus->nmi = {3, 0};
  rig.run_cycles(200);
  EXPECT_EQ(rig.bus->nmi_vectors, 1);

  Rig again(0x1000, {});
  again.bus->nmi = {3, 40};
  again.run_cycles(40);
  EXPECT_EQ(again.bus->nmi_vectors, 1);
  again.bus->nmi = {50, 0};
  again.run_cycles(100);
  EXPECT_EQ(again.bus->nmi_vectors, 2);
}

TEST(cpu_interrupts, IrqHeldWithISetIsNotTaken) {
  Rig rig(0x1000, {});
  rig.cpu.p = 0x24;
  rig.bus->irq = {1, 0};
  rig.run_cycles(100);
  EXPECT_EQ(rig.bus->irq_vectors, 0);
}

// ---- odd corners of the chip ----------------------------------------------

TEST(cpu_quirks, JmpIndirectWrapsInsideThePage) {
  Rig rig(0x2000, {0x6C, 0xFF, 0x10});
  rig.bus->ram[0x10FF] = 0x34;
  rig.bus->ram[0x1000] = 0x12;
  rig.bus->ram[0x1100] = 0x56;
  cpu_step(&rig.cpu);
  EXPECT_EQ(rig.cpu.pc, 0x1234);
  EXPECT_EQ(rig.bus->cycle, 5u);
}

struct ArithCase {
  std::vector<u8> program;
  u8 a, p;
  u8 want_a, want_p;
};

TEST(cpu_quirks, DecimalMode) {
  const ArithCase cases[] = {
      // ADC #$01 to $99: Z follows the binary sum $9A, N the intermediate $A0.
      {{0x69, 0x01}, 0x99, 0x28, 0x00, 0x28 | CPU_N | CPU_C},
      {{0x69, 0x27}, 0x15, 0x29, 0x43, 0x28},
      // SBC #$01 from $00 with C set: $99, borrow.
      {{0xE9, 0x01}, 0x00, 0x29, 0x99, 0x28 | CPU_N},
      {{0xE9, 0x15}, 0x42, 0x29, 0x27, 0x29},
  };
  for (const auto& tc : cases) {
    Rig rig(0x1000, tc.program);
    rig.cpu.a = tc.a;
    rig.cpu.p = tc.p;
    cpu_step(&rig.cpu);
    EXPECT_EQ(rig.cpu.a, tc.want_a) << "opcode $" << std::hex << int(tc.program[0]) << " A=$"
                                    << int(tc.a);
    EXPECT_EQ(rig.cpu.p, tc.want_p) << "opcode $" << std::hex << int(tc.program[0]) << " A=$"
                                    << int(tc.a);
  }
}

TEST(cpu_quirks, AneConstantDependsOnRdyStall) {
  for (const bool stalled : {false, true}) {
    Rig rig(0x1000, {0x8B, 0xFF});
    rig.cpu.a = 0x00;
    rig.cpu.x = 0xFF;
    if (stalled) {
      rig.bus->stall_at = 2;  // the operand read
      rig.bus->stall_len = 2;
    }
    cpu_step(&rig.cpu);
    EXPECT_EQ(rig.cpu.a, stalled ? 0xEE : 0xEF) << (stalled ? "stalled" : "not stalled");
  }
}

TEST(cpu_quirks, ShaAbsYStoreAddressAndValue) {
  struct Case {
    const char* what;
    u16 base;
    u64 stall_at;
    u16 want_addr;
    u8 want_value;
  };
  // A AND X = $05; Y = $20. Cycles: opcode 1, operand 2 3, dummy read 4,
  // write 5.
  const Case cases[] = {
      {"same page: value AND (high byte + 1)", 0x10C0, 0, 0x10E0, 0x05 & 0x11},
      {"page crossed: that byte is also the page", 0x10F0, 0, 0x0110, 0x05 & 0x11},
      {"page crossed, stalled: value unmasked", 0x10F0, 4, 0x0110, 0x05},
  };
  for (const auto& tc : cases) {
    Rig rig(0x2000, {0x9F, u8(tc.base), u8(tc.base >> 8)});
    rig.cpu.a = 0xFF;
    rig.cpu.x = 0x05;
    rig.cpu.y = 0x20;
    rig.bus->stall_at = tc.stall_at;
    rig.bus->stall_len = tc.stall_at ? 3 : 0;
    const u16 proper = u16(tc.base + 0x20);
    rig.bus->ram[proper] = 0xAA;
    rig.bus->ram[tc.want_addr] = 0xAA;
    cpu_step(&rig.cpu);
    EXPECT_EQ(rig.bus->ram[tc.want_addr], tc.want_value) << tc.what;
    if (proper != tc.want_addr) {
      EXPECT_EQ(rig.bus->ram[proper], 0xAA) << tc.what;
    }
    EXPECT_EQ(rig.bus->writes, 1) << tc.what;
  }
}

// The five stores that AND their value with the base address's high byte
// + 1, each with and without a page crossing. Every address and value is
// worked out by hand from the rule: value = A AND X (SHA, TAS), Y (SHY) or
// X (SHX); h = (base high byte + 1) AND value; h is written, to base + index,
// or on a page crossing to h in the high byte with the low byte of base +
// index.
TEST(cpu_quirks, UnstableStoresByHand) {
  struct Case {
    const char* what;
    std::vector<u8> program;
    u8 a, x, y;
    u16 want_addr;
    u8 want_value;
    u8 want_sp;
    u64 cycles;
  };
  // A = $EE, X = $7B: A AND X = $6A; the pointer at $80 holds the base.
  const Case cases[] = {
      {"$93 SHA (zp),Y, base $7A10 + $90", {0x93, 0x80}, 0xEE, 0x7B, 0x90, 0x7AA0, 0x6A, 0xFF, 6},
      {"$93 SHA (zp),Y, base $7A80 + $90 crosses", {0x93, 0x82}, 0xEE, 0x7B, 0x90, 0x6A10, 0x6A, 0xFF, 6},
      {"$9B TAS abs,Y, $3100 + $10", {0x9B, 0x00, 0x31}, 0x7F, 0xB5, 0x10, 0x3110, 0x30, 0x35, 5},
      {"$9B TAS abs,Y, $31F8 + $10 crosses", {0x9B, 0xF8, 0x31}, 0x7F, 0xB5, 0x10, 0x3008, 0x30, 0x35, 5},
      {"$9C SHY abs,X, $2740 + $20", {0x9C, 0x40, 0x27}, 0x00, 0x20, 0x5A, 0x2760, 0x08, 0xFF, 5},
      {"$9C SHY abs,X, $27F0 + $20 crosses", {0x9C, 0xF0, 0x27}, 0x00, 0x20, 0x5A, 0x0810, 0x08, 0xFF, 5},
      {"$9E SHX abs,Y, $5F00 + $44", {0x9E, 0x00, 0x5F}, 0x00, 0xC3, 0x44, 0x5F44, 0x40, 0xFF, 5},
      {"$9E SHX abs,Y, $5FD0 + $44 crosses", {0x9E, 0xD0, 0x5F}, 0x00, 0xC3, 0x44, 0x4014, 0x40, 0xFF, 5},
      {"$9F SHA abs,Y, $4510 + $10", {0x9F, 0x10, 0x45}, 0xFF, 0xB5, 0x10, 0x4520, 0x04, 0xFF, 5},
      {"$9F SHA abs,Y, $45F8 + $10 crosses", {0x9F, 0xF8, 0x45}, 0xFF, 0xB5, 0x10, 0x0408, 0x04, 0xFF, 5},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    Rig rig(0x2000, tc.program);
    rig.poke16(0x80, 0x7A10);
    rig.poke16(0x82, 0x7A80);
    rig.cpu.a = tc.a;
    rig.cpu.x = tc.x;
    rig.cpu.y = tc.y;
    cpu_step(&rig.cpu);
    EXPECT_EQ(rig.bus->writes, 1);
    EXPECT_EQ(rig.bus->last_write_addr, tc.want_addr);
    EXPECT_EQ(rig.bus->last_write_value, tc.want_value);
    EXPECT_EQ(rig.cpu.sp, tc.want_sp);
    EXPECT_EQ(rig.bus->cycle, tc.cycles);
    EXPECT_EQ(rig.cpu.pc, 0x2000 + tc.program.size());
  }
}

TEST(cpu_quirks, JamFreezesUntilReset) {
  Rig rig(0x1000, {0xEA, 0x02, 0xEA});
  cpu_step(&rig.cpu);
  cpu_step(&rig.cpu);
  EXPECT_TRUE(rig.cpu.jammed);
  EXPECT_EQ(rig.cpu.pc, 0x1001);
  EXPECT_EQ(rig.bus->cycle, 3u);

  // Frozen: one read of the JAM byte per step, interrupts unheard.
  rig.bus->irq = {4, 0};
  rig.bus->nmi = {4, 0};
  const int reads = rig.bus->reads;
  for (int i = 0; i < 50; i++) cpu_step(&rig.cpu);
  EXPECT_EQ(rig.bus->cycle, 53u);
  EXPECT_EQ(rig.bus->reads - reads, 50);
  EXPECT_EQ(rig.bus->writes, 0);
  EXPECT_EQ(rig.cpu.pc, 0x1001);
  EXPECT_EQ(rig.bus->irq_vectors + rig.bus->nmi_vectors, 0);

  rig.bus->irq = {};
  rig.bus->nmi = {};
  rig.poke16(0xFFFC, 0x1002);
  cpu_reset(&rig.cpu);
  EXPECT_FALSE(rig.cpu.jammed);
  EXPECT_EQ(rig.bus->cycle, 53u) << "reset spends no bus cycles";
  cpu_step(&rig.cpu);
  EXPECT_EQ(rig.cpu.pc, 0x1003);
}

TEST(cpu_reset, StateAndVector) {
  Rig rig(0x1000, {});
  rig.cpu.a = rig.cpu.x = rig.cpu.y = 0x55;
  rig.cpu.p = 0xFF;
  rig.cpu.jammed = rig.cpu.irq_line = rig.cpu.nmi_line = rig.cpu.nmi_pending = 1;
  rig.cpu.irq_assert_cycle = 77;
  rig.cpu.nmi_edge_cycle = 88;
  rig.poke16(0xFFFC, 0xE1F2);
  cpu_reset(&rig.cpu);
  EXPECT_EQ(rig.cpu.pc, 0xE1F2);
  EXPECT_EQ(rig.cpu.a | rig.cpu.x | rig.cpu.y, 0);
  EXPECT_EQ(rig.cpu.sp, 0xFD);
  EXPECT_EQ(rig.cpu.p, 0x24);
  EXPECT_EQ(rig.cpu.jammed | rig.cpu.irq_line | rig.cpu.nmi_line | rig.cpu.nmi_pending, 0);
  EXPECT_EQ(rig.cpu.irq_assert_cycle, 77u);
  EXPECT_EQ(rig.cpu.nmi_edge_cycle, 88u);
  EXPECT_EQ(rig.bus->cycle, 0u);
}

struct HookState {
  Bus* bus;
  Cpu65xx* cpu;
  int asked;
};

int hook_rts(void* user) {
  // Carries out the routine at $E000 itself: returns to the caller.
  auto* h = static_cast<HookState*>(user);
  h->asked++;
  if (h->cpu->pc != 0xE000) return 0;
  h->cpu->sp = u8(h->cpu->sp + 2);
  h->cpu->pc = u16((h->bus->ram[0x100 | u8(h->cpu->sp - 1)] |
                    h->bus->ram[0x100 | h->cpu->sp] << 8) + 1);
  return 1;
}

u8 hook_read(void* user, u16 addr) { return bus_read(static_cast<HookState*>(user)->bus, addr); }
void hook_write(void* user, u16 addr, u8 v) { bus_write(static_cast<HookState*>(user)->bus, addr, v); }

TEST(cpu_hook, AskedOnlyFromItsThresholdAndReplacesTheInstruction) {
  // JSR $E000; NOP; then at $E000 NOPs the hook never lets run, and at
  // $E100 plain NOPs it declines.
  Rig rig(0x1000, {0x20, 0x00, 0xE0, 0xEA, 0x4C, 0x00, 0xE1});
  std::memset(rig.bus->ram + 0xE000, 0xEA, 0x200);
  HookState h{rig.bus.get(), &rig.cpu, 0};
  rig.cpu.user = &h;
  rig.cpu.read = hook_read;
  rig.cpu.write = hook_write;
  rig.cpu.hook = hook_rts;
  rig.cpu.hook_min_pc = 0xE000;

  cpu_step(&rig.cpu);  // JSR, below the threshold
  EXPECT_EQ(h.asked, 0);
  EXPECT_EQ(rig.cpu.pc, 0xE000);
  const u64 before = rig.bus->cycle;
  cpu_step(&rig.cpu);  // the hook runs the routine
  EXPECT_EQ(h.asked, 1);
  EXPECT_EQ(rig.bus->cycle, before) << "a handled instruction spends no bus cycle";
  EXPECT_EQ(rig.cpu.pc, 0x1003);
  cpu_step(&rig.cpu);  // NOP
  cpu_step(&rig.cpu);  // JMP $E100
  EXPECT_EQ(h.asked, 1);
  cpu_step(&rig.cpu);  // declined: the NOP at $E100 runs
  EXPECT_EQ(h.asked, 2);
  EXPECT_EQ(rig.cpu.pc, 0xE101);
}

TEST(cpu_pins, OverflowInputEndsBvcLoop) {
  // BVC * spins until the SO pin sets V, as the 1541 waits for a byte.
  Rig rig(0x1000, {0x50, 0xFE, 0xEA});
  rig.run_cycles(30);
  EXPECT_EQ(rig.cpu.pc, 0x1000);
  cpu_set_overflow(&rig.cpu);
  cpu_step(&rig.cpu);
  EXPECT_EQ(rig.cpu.pc, 0x1002);
}

}  // namespace
