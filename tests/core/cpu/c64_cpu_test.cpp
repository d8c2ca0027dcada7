// The C64's own instantiation of the CPU core (direct bus calls, the KERNAL
// hook asked only in trap pages) against the same core run through the
// record's callbacks: every instruction must end in the same cycle with the
// same registers, bus access and idle record.
#include <cstring>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "core/machine/kernal.h"
#include "core/machine/machine.h"
#include "core/machine/memory.h"
#include "tests/support/test_machine.h"

namespace {

struct Asm {
  std::vector<u8> bytes;
  u16 org;
  u16 pc() const { return u16(org + bytes.size()); }
  void b(std::initializer_list<u8> v) { bytes.insert(bytes.end(), v); }
  void branch(u8 op, u16 target) { b({op, u8(target - (pc() + 2))}); }
};

// Eight sprites on the same lines (long RDY stalls on top of the bad lines),
// CIA 2 timer NMIs besides the KERNAL's IRQ, decimal arithmetic, the
// undocumented opcodes whose result depends on a stall (ANE, SHA), RMW and
// I/O accesses; after eight rounds it settles in the editor's wait loop.
std::vector<u8> workout() {
  Asm a{{}, 0xC000};
  a.b({0x78});                                // SEI
  a.b({0xA9, 0xFF, 0x8D, 0x15, 0xD0});        // all sprites on
  a.b({0xA9, 0x0D, 0xA2, 0x07});              // pointers: data at $0340
  const u16 ptrs = a.pc();
  a.b({0x9D, 0xF8, 0x07, 0xCA});              // STA $07F8,X; DEX
  a.branch(0x10, ptrs);
  a.b({0xA9, 0x40, 0xA2, 0x0E});              // every sprite at Y = $40
  const u16 ys = a.pc();
  a.b({0x9D, 0x01, 0xD0, 0xCA, 0xCA});        // STA $D001,X; DEX; DEX
  a.branch(0x10, ys);
  a.b({0xA9, 0x00, 0x8D, 0x18, 0x03, 0xA9, 0xC1, 0x8D, 0x19, 0x03});  // NMI -> $C100
  a.b({0xA9, 0x21, 0x8D, 0x04, 0xDD, 0xA9, 0x03, 0x8D, 0x05, 0xDD});  // CIA 2 TA $0321
  a.b({0xA9, 0x81, 0x8D, 0x0D, 0xDD, 0xA9, 0x11, 0x8D, 0x0E, 0xDD});  // NMI on TA, start
  a.b({0xA9, 0x00, 0x85, 0xFB, 0xA9, 0xC3, 0x85, 0xFC});              // ($FB) -> $C300
  a.b({0x58, 0xA0, 0x08});                    // CLI; LDY #8
  const u16 round = a.pc();
  a.b({0xF8, 0xAD, 0x00, 0xC2, 0x18, 0x69, 0x27, 0x8D, 0x00, 0xC2});  // SED; decimal ADC
  a.b({0x38, 0xE9, 0x13, 0x8D, 0x01, 0xC2, 0xD8});                    // SBC; CLD
  a.b({0xA2, 0x00});                          // LDX #0
  const u16 inner = a.pc();
  a.b({0xBD, 0x00, 0x09});                    // LDA $0900,X
  a.b({0x51, 0xFB});                          // EOR ($FB),Y
  a.b({0x9D, 0x00, 0x0A});                    // STA $0A00,X
  a.b({0x7E, 0x00, 0x0B});                    // ROR $0B00,X
  a.b({0x8B, 0xFF});                          // ANE #$FF
  a.b({0x9D, 0x00, 0x0C});                    // STA $0C00,X
  a.b({0x9F, 0x00, 0x0D});                    // SHA $0D00,Y
  a.b({0x07, 0xF0, 0xC7, 0xF1});              // SLO $F0; DCP $F1
  a.b({0x48, 0x08, 0x28, 0x68});              // PHA; PHP; PLP; PLA
  a.b({0x2C, 0x12, 0xD0});                    // BIT $D012
  a.b({0xE8});                                // INX
  a.branch(0xD0, inner);
  a.b({0xEE, 0x20, 0xD0});                    // INC $D020
  const u16 sub_call = a.pc();
  a.b({0x20, 0x00, 0x00});                    // JSR sub (patched below)
  a.b({0x88});                                // DEY
  a.branch(0xD0, round);
  a.b({0x4C, u8(KERNAL_WAIT_FIRST), u8(KERNAL_WAIT_FIRST >> 8)});
  const u16 sub = a.pc();
  a.b({0x8A, 0x48, 0xAD, 0x04, 0xDC, 0x8D, 0x02, 0xC2, 0x68, 0xAA, 0x60});
  a.bytes[sub_call - a.org + 1] = u8(sub);
  a.bytes[sub_call - a.org + 2] = u8(sub >> 8);
  return a.bytes;
}

const std::vector<u8> NMI_HANDLER = {0x48, 0xAD, 0x0D, 0xDD, 0xEE, 0xF0, 0xC1, 0x68, 0x40};

// Steps both machines one instruction; returns false (with a failure) at the
// first difference.
bool step_both(Machine* cb, Machine* own) {
  cpu_step(&cb->cpu);
  cpu_step(&own->cpu);
  const Cpu65xx& x = cb->cpu;
  const Cpu65xx& y = own->cpu;
  const bool same = cb->cycle == own->cycle && x.pc == y.pc && x.a == y.a && x.x == y.x &&
                    x.y == y.y && x.sp == y.sp && x.p == y.p && x.opcode == y.opcode &&
                    cb->bus_addr == own->bus_addr && cb->bus_is_write == own->bus_is_write &&
                    cb->bus_data == own->bus_data &&
                    cb->kernal_idle_cycle == own->kernal_idle_cycle;
  EXPECT_TRUE(same) << "at cycle " << cb->cycle << " / " << own->cycle << ", PC " << std::hex
                    << x.pc << " / " << y.pc;
  return same;
}

TEST(C64Cpu, OwnStepMatchesTheCallbackPathCycleForCycle) {
  auto cb = test_machine_new(), own = test_machine_new();
  ASSERT_NE(own->cpu.step, nullptr) << "the machine wires its own step";
  cb->cpu.step = nullptr;  // cpu_step runs through cb_read / cb_write / cb_hook

  // From reset through the KERNAL's start-up to the editor's wait loop.
  int steps = 0;
  while (own->kernal_idle_cycle == 0 && steps < 4000000) {
    ASSERT_TRUE(step_both(cb.get(), own.get()));
    ++steps;
  }
  ASSERT_NE(own->kernal_idle_cycle, 0u) << "the KERNAL never waited for a key";

  for (Machine* m : {cb.get(), own.get()}) {
    test_poke(m, 0xC000, workout());
    test_poke(m, 0xC100, NMI_HANDLER);
    m->ram[0xC1F0] = 0;
    m->cpu.pc = 0xC000;
  }
  const u64 idle_before = own->kernal_idle_cycle;
  int stalled = 0;
  const u64 end = own->cycle + 12 * 19656;
  while (own->cycle < end) {
    ASSERT_TRUE(step_both(cb.get(), own.get()));
    stalled += own->cpu.stalled_in_instr;
  }
  vic_sync(cb.get());
  vic_sync(own.get());
  EXPECT_EQ(std::memcmp(cb->ram, own->ram, sizeof cb->ram), 0);
  EXPECT_EQ(std::memcmp(cb->framebuffer, own->framebuffer, sizeof cb->framebuffer), 0);
  // Bad lines alone hold about 175 instructions in these frames.
  EXPECT_GT(stalled, 250) << "the sprites and bad lines held the CPU";
  EXPECT_GT(own->ram[0xC1F0], 3) << "CIA 2 NMIs came";
  EXPECT_GE(own->cpu.pc, KERNAL_WAIT_FIRST);
  EXPECT_LE(own->cpu.pc, KERNAL_WAIT_LAST);
  EXPECT_GT(own->kernal_idle_cycle, idle_before) << "back in the wait loop, recorded again";
}

// The frame loop runs the same instructions as stepping: a frame run by
// machine_run_frame ends where cpu_step on the callback path sees the frame
// finished.
TEST(C64Cpu, FrameLoopMatchesStepping) {
  auto cb = test_machine_new(), own = test_machine_new();
  cb->cpu.step = nullptr;
  for (int frame = 0; frame < 60; ++frame) {
    machine_run_frame(own.get());
    while (!cb->frame_ready) cpu_step(&cb->cpu);
    vic_sync(cb.get());
    machine_end_frame(cb.get());
    ASSERT_EQ(cb->cycle, own->cycle) << "frame " << frame;
    ASSERT_EQ(cb->cpu.pc, own->cpu.pc) << "frame " << frame;
    ASSERT_EQ(cb->kernal_idle_cycle, own->kernal_idle_cycle) << "frame " << frame;
  }
  EXPECT_EQ(std::memcmp(cb->ram, own->ram, sizeof cb->ram), 0);
  EXPECT_EQ(std::memcmp(cb->framebuffer, own->framebuffer, sizeof cb->framebuffer), 0);
}

// The hook the C64's step asks (only in trap pages, the wait loop decided
// from the read map) against the full trap, for every address and for the
// banking set-ups that decide what is at $E000.
TEST(C64Cpu, KernalHookAgreesWithTheTrapEverywhere) {
  struct Setup {
    const char* name;
    u8 port_data;
    bool exrom_low, game_low;
  };
  const Setup setups[] = {
      {"KERNAL and BASIC", 0x37, false, false}, {"RAM at $E000", 0x35, false, false},
      {"KERNAL, no BASIC", 0x36, false, false}, {"all RAM", 0x30, false, false},
      {"16K cartridge", 0x37, true, true},      {"Ultimax", 0x37, false, true},
  };
  auto m = test_machine_new();
  int idle_seen = 0;
  for (const Setup& s : setups) {
    SCOPED_TRACE(s.name);
    m->cart.exrom = s.exrom_low;
    m->cart.game = s.game_low;
    mem_write(m.get(), 0x0000, 0x2F);
    mem_write(m.get(), 0x0001, s.port_data);
    for (u32 pc = 0; pc < 0x10000; ++pc) {
      m->cpu.pc = u16(pc);
      m->cycle += 7;
      m->kernal_idle_cycle = 1;
      const int trap = kernal_trap(m.get());
      const u64 trap_idle = m->kernal_idle_cycle;
      m->kernal_idle_cycle = 1;
      const int hook = kernal_hook(m.get());
      ASSERT_EQ(hook, trap) << "PC " << std::hex << pc;
      ASSERT_EQ(m->kernal_idle_cycle, trap_idle) << "PC " << std::hex << pc;
      idle_seen += trap_idle != 1;
    }
  }
  // Eight addresses in each of the three set-ups with the KERNAL ROM at $E000.
  EXPECT_EQ(idle_seen, 3 * 8);
}

}  // namespace
