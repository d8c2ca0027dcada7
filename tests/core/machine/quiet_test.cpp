// Quiet stretches of the cycle step must not change what the machine does.
// Two machines run the same program in lockstep, one with its stretches, the
// other stepping every part in every cycle (quiet_off); their CPUs, RAM and
// CIAs must agree all along.
#include <cstring>

#include <gtest/gtest.h>

#include "core/machine/machine.h"
#include "tests/core/cia/cia_chip.h"
#include "tests/support/test_machine.h"

namespace {

// CIA 2: timer A free-running, timer B counting its underflows and raising
// NMIs (handler at $C100 counts them at $C1F0). CIA 1: TOD started at
// 01:00:00.0 with its alarm at 01:00:00.3 and the alarm interrupt enabled,
// besides the KERNAL's timer A interrupt. The main loop samples both CIAs'
// counters into $C200 and $C300, then waits in a loop that touches no I/O.
const std::vector<u8> PROGRAM = {
    0x78,                    // SEI
    0xA9, 0x00, 0x8D, 0x18, 0x03, 0xA9, 0xC1, 0x8D, 0x19, 0x03,  // NMI -> $C100
    0xA9, 0x23, 0x8D, 0x04, 0xDD, 0xA9, 0x01, 0x8D, 0x05, 0xDD,  // CIA 2 TA latch $0123
    0xA9, 0x10, 0x8D, 0x06, 0xDD, 0xA9, 0x00, 0x8D, 0x07, 0xDD,  // CIA 2 TB latch $0010
    0xA9, 0x82, 0x8D, 0x0D, 0xDD,                                // NMI on timer B
    0xA9, 0x41, 0x8D, 0x0F, 0xDD,                                // TB counts TA underflows
    0xA9, 0x01, 0x8D, 0x0E, 0xDD,                                // TA continuous
    0xAD, 0x0F, 0xDC, 0x09, 0x80, 0x8D, 0x0F, 0xDC,              // CIA 1 CRB: alarm
    0xA9, 0x01, 0x8D, 0x0B, 0xDC, 0xA9, 0x00, 0x8D, 0x0A, 0xDC, 0x8D, 0x09, 0xDC,
    0xA9, 0x03, 0x8D, 0x08, 0xDC,                                // alarm 01:00:00.3
    0xAD, 0x0F, 0xDC, 0x29, 0x7F, 0x8D, 0x0F, 0xDC,              // CRB: clock
    0xA9, 0x01, 0x8D, 0x0B, 0xDC, 0xA9, 0x00, 0x8D, 0x0A, 0xDC, 0x8D, 0x09, 0xDC,
    0x8D, 0x08, 0xDC,                                            // clock 01:00:00.0, runs
    0xA9, 0x84, 0x8D, 0x0D, 0xDC,                                // alarm interrupt
    0x58,                    // CLI
    0xA2, 0x00,              // LDX #0
    0xAD, 0x04, 0xDC, 0x9D, 0x00, 0xC2,  // loop: LDA $DC04; STA $C200,X
    0xAD, 0x06, 0xDD, 0x9D, 0x00, 0xC3,  // LDA $DD06; STA $C300,X
    0xE8,                                // INX
    0xA0, 0x00, 0x88, 0xD0, 0xFD,        // LDY #0; DEY; BNE *-1
    0x4C, 0x68, 0xC0,                    // JMP loop
};
const std::vector<u8> NMI_HANDLER = {0x48, 0xAD, 0x0D, 0xDD, 0xEE, 0xF0, 0xC1, 0x68, 0x40};

// Both CIAs as they stand, caught up on a copy: the record's own bytes may
// lag inside a quiet stretch.
Cia6526 cia_now(const Machine& m, const Cia6526& c) {
  Cia6526 x = c;
  x.steady_ticks -= static_cast<u32>(m.cycle - m.quiet_from);
  cia_sync(&x);
  return x;
}

TEST(MachineQuiet, StretchesChangeNothing) {
  auto a = test_machine_new(), b = test_machine_new();
  ASSERT_TRUE(test_boot(a.get()));
  ASSERT_TRUE(test_boot(b.get()));
  b->quiet_off = 1;
  for (Machine* m : {a.get(), b.get()}) {
    test_poke(m, 0xC000, PROGRAM);
    test_poke(m, 0xC100, NMI_HANDLER);
    m->ram[0xC1F0] = 0;
    m->cpu.pc = 0xC000;
  }
  u64 quiet = 0, steps = 0;
  const u64 end = a->cycle + 20 * 19656;  // twenty frames: past the alarm
  while (a->cycle < end) {
    quiet += a->quiet_end > a->cycle;
    ++steps;
    cpu_step(&a->cpu);
    cpu_step(&b->cpu);
    ASSERT_EQ(a->cycle, b->cycle);
    ASSERT_EQ(a->cpu.pc, b->cpu.pc) << "at cycle " << a->cycle;
    if (steps % 7 == 0) {
      ASSERT_TRUE(cia_same_state(cia_now(*a, a->cia1), b->cia1)) << "CIA 1 at cycle " << a->cycle;
      ASSERT_TRUE(cia_same_state(cia_now(*a, a->cia2), b->cia2)) << "CIA 2 at cycle " << a->cycle;
    }
  }
  EXPECT_EQ(std::memcmp(a->ram, b->ram, sizeof a->ram), 0);
  EXPECT_EQ(b->quiet_end, b->cycle);
  EXPECT_GT(a->ram[0xC1F0], 10) << "CIA 2 NMIs came";
  EXPECT_TRUE(a->cia1.icr_mask & 0x04);
  EXPECT_GE(a->cia1.tod[0], 3) << "the clock passed the alarm";
  EXPECT_GT(quiet, steps / 2) << "most instructions start inside a quiet stretch";
}

// Voice 3 plays a sawtooth whose pitch the loop changes; between long
// I/O-free waits of changing length it reads the oscillator and envelope
// ($D41B, $D41C) into $C200 and $C300.
const std::vector<u8> SID_PROGRAM = {
    0xA9, 0x00, 0x8D, 0x0E, 0xD4, 0xA9, 0x10, 0x8D, 0x0F, 0xD4,  // voice 3 at $1000
    0xA9, 0x09, 0x8D, 0x13, 0xD4, 0xA9, 0xA0, 0x8D, 0x14, 0xD4,  // AD, SR
    0xA9, 0x21, 0x8D, 0x12, 0xD4,                                // sawtooth, gate
    0xA9, 0x0F, 0x8D, 0x18, 0xD4,                                // volume
    0xA2, 0x00,                                                  // LDX #0
    0xAD, 0x1B, 0xD4, 0x9D, 0x00, 0xC2,  // loop: LDA $D41B; STA $C200,X
    0xAD, 0x1C, 0xD4, 0x9D, 0x00, 0xC3,  // LDA $D41C; STA $C300,X
    0x8E, 0x0E, 0xD4,                    // STX $D40E: a new pitch
    0x8A, 0x29, 0x07, 0xA8, 0xC8,        // TXA; AND #7; TAY; INY
    0xA9, 0x40, 0x85, 0xFB,              // outer: LDA #64; STA $FB
    0xC6, 0xFB, 0xD0, 0xFC,              // inner: DEC $FB; BNE inner
    0x88, 0xD0, 0xF5,                    // DEY; BNE outer
    0xE8, 0xD0, 0xDE,                    // INX; BNE loop
    0x4C, 0x20, 0xC0,                    // JMP loop
};

// The SID runs in batches and is caught up only when looked at: what the
// CPU reads from it must be what a SID clocked with every instruction gives.
TEST(MachineQuiet, SidReadsSeeEveryCycle) {
  auto a = test_machine_new(), b = test_machine_new();
  for (Machine* m : {a.get(), b.get()}) {
    ASSERT_TRUE(test_boot(m));
    test_poke(m, 0xC000, SID_PROGRAM);
    m->cpu.pc = 0xC000;
  }
  const u64 end = a->cycle + 30 * 19656;
  while (a->cycle < end) {
    cpu_step(&a->cpu);
    cpu_step(&b->cpu);
    machine_sid_settle(b.get());
    ASSERT_EQ(a->cycle, b->cycle);
  }
  EXPECT_EQ(std::memcmp(a->ram + 0xC200, b->ram + 0xC200, 0x200), 0);
  machine_sid_settle(a.get());
  EXPECT_EQ(std::memcmp(a->sid.voice, b->sid.voice, sizeof a->sid.voice), 0);
  EXPECT_NE(a->ram[0xC2FF], 0) << "the loop ran through";
  int differ = 0;
  for (int i = 1; i < 256; i++) differ += a->ram[0xC200 + i] != a->ram[0xC200 + i - 1];
  EXPECT_GT(differ, 128) << "the oscillator moves between the reads";
}

}  // namespace
