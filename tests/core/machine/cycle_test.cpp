// The cycle step, the CPU's bus callbacks with their BA/AEC stalls, the TOD
// divider, the NMI line and the frame loop.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/machine/machine.h"
#include "core/machine/memory.h"
#include "tests/support/test_machine.h"

namespace {

TEST(MachineCycle, TodTickPeriodFollowsTheVideoStandard) {
  struct Case {
    u32 model, period;
  };
  for (const Case& c : {Case{MODEL_PAL, 19704}, Case{MODEL_NTSC, 17045}, Case{MODEL_NTSC_OLD, 17045}}) {
    SCOPED_TRACE(c.model);
    auto m = test_machine_new();
    machine_set_model(m.get(), c.model);
    for (u32 i = 0; i < c.period - 1; ++i) machine_cycle(m.get());
    machine_quiet_settle(m.get());
    EXPECT_EQ(m->tod_divider, c.period - 1);
    machine_cycle(m.get());
    machine_quiet_settle(m.get());
    EXPECT_EQ(m->tod_divider, 0u);
    for (u32 i = 0; i < c.period; ++i) machine_cycle(m.get());
    machine_quiet_settle(m.get());
    EXPECT_EQ(m->tod_divider, 0u);
  }
}

// The CIAs and the SID are caught up from the cycle count when looked at: a
// count set back from outside (as tests do) must count as no time, not as
// nearly 2^64 cycles.
TEST(MachineCycle, ACycleCountSetBackCountsAsNoTime) {
  auto m = test_machine_new();
  for (int i = 0; i < 5000; ++i) machine_cycle(m.get());
  machine_quiet_settle(m.get());
  machine_sid_settle(m.get());
  const u32 ticks = m->cia1.steady_ticks, countdown = m->sid.countdown, divider = m->tod_divider;
  m->cycle -= 3000;
  machine_quiet_settle(m.get());
  machine_sid_settle(m.get());
  EXPECT_EQ(m->cia1.steady_ticks, ticks);
  EXPECT_EQ(m->sid.countdown, countdown);
  EXPECT_EQ(m->tod_divider, divider);
}

// The machine state is plain bytes: copying it back into the same object
// rewinds it (the CPU wiring keeps pointing at that object).
struct Rewind {
  Machine* m;
  std::unique_ptr<Machine> saved;
  explicit Rewind(Machine* machine) : m(machine), saved(std::make_unique<Machine>(*machine)) {}
  void restore() const { *m = *saved; }
};

struct BusLevels {
  std::vector<u8> ba, aec;  // after cycle k (index k - 1)
};

BusLevels trace_bus(Machine* m, int cycles) {
  const Rewind r(m);
  BusLevels t;
  for (int i = 0; i < cycles; ++i) {
    machine_cycle(m);
    t.ba.push_back(m->vic.ba_low);
    t.aec.push_back(m->vic.aec_low);
  }
  r.restore();
  return t;
}

// Leaves the machine one cycle before the VIC-II pulls BA low for a bad line
// (display on, no CPU running).
void run_to_bad_line(Machine* m) {
  vic_write(m, 0x11, 0x1B);
  const Rewind start(m);
  u64 n = 0;
  do {
    machine_cycle(m);
    ++n;
  } while (!m->vic.ba_low && n < 100000);
  ASSERT_TRUE(m->vic.ba_low) << "no bad line found";
  start.restore();
  for (u64 i = 1; i < n; ++i) machine_cycle(m);
}

int first_index(const std::vector<u8>& v, u8 value, int from = 0) {
  for (int i = from; i < int(v.size()); ++i)
    if (v[i] == value) return i;
  return -1;
}

TEST(MachineCycle, ReadsWaitWhileBaIsLowWritesOnlyWhileAecIsLow) {
  auto m = test_machine_new();
  run_to_bad_line(m.get());
  const BusLevels t = trace_bus(m.get(), 80);
  const int ba_high = first_index(t.ba, 0);     // cycles with BA low: 0 .. ba_high-1
  const int aec_low = first_index(t.aec, 1);
  ASSERT_GT(ba_high, 3);
  ASSERT_GT(aec_low, 0) << "AEC follows BA only after some cycles";
  const int aec_high = first_index(t.aec, 0, aec_low);
  ASSERT_GT(aec_high, aec_low);

  const Rewind at_start(m.get());
  m->ram[0xC123] = 0x5E;
  // Let an IRQ be pending from before the stall (the REU line stays where a
  // test puts it): it must age by the length of the stall.
  m->reu.irq = 1;
  m->cpu.irq_line = 1;
  m->cpu.irq_assert_cycle = m->cycle - 2;
  const u64 before = m->cycle;
  EXPECT_EQ(machine_cpu_read(m.get(), 0xC123), 0x5E);
  EXPECT_EQ(m->cycle - before, u64(ba_high + 1));
  EXPECT_EQ(m->cpu.rdy_stalled, 1);
  EXPECT_EQ(m->cpu.stalled_in_instr, 1);
  EXPECT_FALSE(m->vic.ba_low);
  EXPECT_EQ(m->cpu.irq_assert_cycle, before - 2 + u64(ba_high));

  // The next read, with BA high, is one cycle and unstalled.
  const u64 mid = m->cycle;
  machine_cpu_read(m.get(), 0xC123);
  EXPECT_EQ(m->cycle - mid, 1u);
  EXPECT_EQ(m->cpu.rdy_stalled, 0);

  // A write in the first BA cycles still happens in its own cycle.
  at_start.restore();
  machine_cpu_write(m.get(), 0xC124, 0x77);
  EXPECT_EQ(m->cycle - before, 1u);
  EXPECT_EQ(m->ram[0xC124], 0x77);
  EXPECT_EQ(m->bus_is_write, 1);
  EXPECT_EQ(m->bus_addr, 0xC124);
  EXPECT_EQ(m->bus_data, 0x77);

  // A write that meets AEC low waits until the VIC-II gives the bus back.
  at_start.restore();
  for (int i = 0; i < aec_low; ++i) machine_cycle(m.get());
  const u64 at_aec = m->cycle;
  machine_cpu_write(m.get(), 0xC125, 0x78);
  EXPECT_EQ(m->cycle - at_aec, u64(aec_high - aec_low + 1));
  EXPECT_EQ(m->ram[0xC125], 0x78);
}

TEST(MachineCycle, RunFrameWithoutRomsFillsBlackAndRunsNothing) {
  auto m = std::make_unique<Machine>();
  machine_init(m.get(), 44100);
  for (u32& px : m->framebuffer) px = 0x12345678;
  const u64 cycle = m->cycle;
  const u16 pc = m->cpu.pc;
  machine_run_frame(m.get());
  for (u32 px : m->framebuffer) ASSERT_EQ(px, m->palette[0]);
  EXPECT_EQ(m->cycle, cycle);
  EXPECT_EQ(m->cpu.pc, pc);
  EXPECT_EQ(m->frame_count, 0u);
}

TEST(MachineCycle, RunFrameEndsAtAFinishedFrame) {
  auto m = test_machine_new();
  machine_run_frame(m.get());  // the first frame starts mid-way after a reset
  const u64 start = m->cycle;
  machine_run_frame(m.get());
  const u64 length = m->cycle - start;
  // One PAL frame is 312 x 63 cycles. Each run ends at the first
  // instruction boundary after the frame (an instruction and an interrupt
  // sequence at most: 14 cycles late).
  EXPECT_GE(length, 19656u - 14);
  EXPECT_LE(length, 19656u + 14);
  EXPECT_EQ(m->frame_count, 2u);
  EXPECT_EQ(m->frame_ready, 0u);
}

// A handler on the NMI vector at $0318 that counts its calls at $C100.
void install_nmi_counter(Machine* m) {
  test_poke(m, 0xC000, {0xEE, 0x00, 0xC1, 0x40});  // INC $C100; RTI
  test_poke(m, 0x0318, {0x00, 0xC0});
  m->ram[0xC100] = 0;
}

TEST(MachineCycle, RestoreHeldGivesOneNmi) {
  auto m = test_machine_new();
  ASSERT_TRUE(test_boot(m.get()));
  install_nmi_counter(m.get());
  m->restore_key = 1;
  for (int i = 0; i < 5; ++i) machine_run_frame(m.get());
  EXPECT_EQ(m->ram[0xC100], 1);
  m->restore_key = 0;
  machine_run_frame(m.get());
  m->restore_key = 1;
  machine_run_frame(m.get());
  EXPECT_EQ(m->ram[0xC100], 2);
}

TEST(MachineCycle, DebugCartridgeWriteStopsTheFrameAfterThatInstruction) {
  auto m = test_machine_new();
  ASSERT_TRUE(test_boot(m.get()));
  // SEI; LDA #$2A; STA $D7FF; INC $C100; JMP $C006
  test_poke(m.get(), 0xC000, {0x78, 0xA9, 0x2A, 0x8D, 0xFF, 0xD7, 0xEE, 0x00, 0xC1, 0x4C, 0x06, 0xC0});
  m->ram[0xC100] = 0;
  m->cpu.pc = 0xC000;
  m->debug_cart = 1;
  const u32 frames = m->frame_count;
  machine_run_frame(m.get());
  EXPECT_EQ(m->debug_cart_hit, 1);
  EXPECT_EQ(m->debug_cart_value, 0x2A);
  EXPECT_EQ(m->cpu.pc, 0xC006);
  EXPECT_EQ(m->ram[0xC100], 0);
  EXPECT_EQ(m->frame_count, frames);  // the frame did not finish
}

}  // namespace
