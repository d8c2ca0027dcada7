// The CIAs inside the running machine: 6502 programs probing interrupt
// timing, the key queue typing through the KERNAL's keyboard scan, and the
// time-of-day clock on the mains tick.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cia/keyboard.h"
#include "tests/support/test_machine.h"

namespace {

struct Probe {
  std::vector<u8> r1, r2;  // ICR at offset d, and again a little later
};

Probe run_icr_probe(int model, int timer, int count) {
  auto m = test_machine_new();
  machine_set_cia_model(m.get(), model);
  const auto prg = test_read_file(std::string(CIA_PROGRAM_DIR) + "/icr_probe.bin");
  test_poke(m.get(), 0x1000, prg);
  const u16 cr = timer == 0 ? 0xDC0E : 0xDC0F, lat = timer == 0 ? 0xDC04 : 0xDC06;
  test_poke(m.get(), 0xF0, {u8(cr), u8(cr >> 8), u8(lat), u8(lat >> 8),
                            u8(0x80 | (1 << timer)), u8(count)});
  m->cpu.pc = 0x1000;
  for (int i = 0; i < 100 && m->ram[0xC0FF] != 1; i++) test_run_cycles(m.get(), 1000);
  Probe p;
  EXPECT_EQ(m->ram[0xC0FF], 1) << "probe did not finish";
  p.r1.assign(m->ram + 0xC100, m->ram + 0xC100 + count);
  p.r2.assign(m->ram + 0xC200, m->ram + 0xC200 + count);
  return p;
}

int first_nonzero(const std::vector<u8>& v) {
  for (size_t i = 0; i < v.size(); i++)
    if (v[i]) return int(i);
  return -1;
}

class CiaOnMachine : public ::testing::TestWithParam<int> {};

// On the 6526 one read finds the flag without IR; the 6526A sets both at once.
TEST_P(CiaOnMachine, IcrFlagAndIrBitAroundUnderflow) {
  const int model = GetParam();
  const Probe p = run_icr_probe(model, 0, 48);
  const int first = first_nonzero(p.r1);
  ASSERT_GT(first, 2);
  ASSERT_LT(first, 40);
  for (int d = 0; d < first; d++) {
    EXPECT_EQ(p.r1[d], 0x00) << d;
    EXPECT_EQ(p.r2[d], 0x81) << d << ": the later read finds the flag";
  }
  const int with_ir = model == 0 ? first + 1 : first;
  if (model == 0) {
    EXPECT_EQ(p.r1[first], 0x01) << "flag one cycle before IR";
  }
  for (int d = with_ir; d < 48; d++) {
    EXPECT_EQ(p.r1[d], 0x81) << d;
    EXPECT_EQ(p.r2[d], 0x00) << d << ": the first read acknowledged it";
  }
}

// Reading the ICR in the very cycle timer B underflows: the old chip then
// hides timer B's flag from the next read, though IR is set.
TEST_P(CiaOnMachine, TimerBFlagLostOnlyOnOldChip) {
  const int model = GetParam();
  const Probe p = run_icr_probe(model, 1, 48);
  const int first = first_nonzero(p.r1);
  ASSERT_GT(first, 2);
  ASSERT_LT(first, 40);
  for (int d = 0; d < first; d++) {
    const u8 want = (model == 0 && d == first - 1) ? 0x80 : 0x82;
    EXPECT_EQ(p.r2[d], want) << d;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, CiaOnMachine, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Cia6526A" : "Cia6526"; });

// Typed faster than frames, every character still reaches the KERNAL's
// 60 Hz keyboard scan, shifted ones with SHIFT and plain ones without.
TEST(CiaOnMachine, KeyQueueTypesThroughKernalScan) {
  auto m = test_machine_new();
  ASSERT_TRUE(test_boot(m.get()));
  const std::string text = "ab1\"!c";
  int code = 100;
  for (char ch : text) {
    u8 pos = 0, shift = 0;
    ASSERT_TRUE(ascii_to_key(ch, &pos, &shift)) << ch;
    keyq_press(m.get(), code, pos, shift);
    keyq_release(m.get(), code);
    code++;
  }
  for (int i = 0; i < 60; i++) machine_run_frame(m.get());
  EXPECT_EQ(test_screen_line(m.get(), 3), "AB1\"!C");
  EXPECT_EQ(m->key_queue_count, 0);
  for (u8 row : m->key_matrix) EXPECT_EQ(row, 0);
}

TEST(CiaOnMachine, TimeOfDayFollowsTheMainsTick) {
  struct Case {
    u32 model;
    u8 cra;  // bit 7: the program says 50 Hz
  };
  for (const Case& c : {Case{MODEL_PAL, 0x80}, Case{MODEL_NTSC, 0x00}}) {
    SCOPED_TRACE(c.model);
    auto m = test_machine_new();
    machine_set_model(m.get(), c.model);
    cia_write(m.get(), &m->cia2, 2, 14, c.cra);
    cia_write(m.get(), &m->cia2, 2, 11, 0x01);
    cia_write(m.get(), &m->cia2, 2, 8, 0x00);
    for (u32 i = 0; i < m->clock_hz / 2 + 100; i++) machine_cycle(m.get());
    EXPECT_EQ(cia_read(m.get(), &m->cia2, 2, 9), 0x00);
    EXPECT_EQ(cia_read(m.get(), &m->cia2, 2, 8), 0x05) << "half a second";
  }
}


// Port 1's fire button and keyboard column 4 (port B bit 4) share the VIC-II's
// light pen line.
TEST(CiaOnMachine, LightPenLineFollowsPortBBit4) {
  auto m = test_machine_new();
  machine_set_joystick(m.get(), 1, 0x10);
  EXPECT_EQ(m->vic.lp_line, 1);
  machine_set_joystick(m.get(), 1, 0x01);
  EXPECT_EQ(m->vic.lp_line, 0);
  machine_set_joystick(m.get(), 2, 0x10);
  EXPECT_EQ(m->vic.lp_line, 0) << "port 2 is not on port B";
  machine_set_joystick(m.get(), 2, 0x00);

  // SPACE (row 7, column 4) held: driving row 7 low pulls column 4 low.
  matrix_set(m.get(), 60, 1);
  cia_write(m.get(), &m->cia1, 1, 0x03, 0x00);
  cia_write(m.get(), &m->cia1, 1, 0x02, 0xFF);
  cia_write(m.get(), &m->cia1, 1, 0x00, 0xFF);
  EXPECT_EQ(m->vic.lp_line, 0);
  cia_write(m.get(), &m->cia1, 1, 0x00, 0x7F);
  EXPECT_EQ(m->vic.lp_line, 1);
  cia_write(m.get(), &m->cia1, 1, 0x00, 0xBF);
  EXPECT_EQ(m->vic.lp_line, 0);
  // Port B driving bit 4 low itself.
  cia_write(m.get(), &m->cia1, 1, 0x01, 0xEF);
  cia_write(m.get(), &m->cia1, 1, 0x03, 0x10);
  EXPECT_EQ(m->vic.lp_line, 1);
}

}  // namespace
