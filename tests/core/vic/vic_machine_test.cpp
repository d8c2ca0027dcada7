// The VIC-II inside the running machine: cycles stolen from a 6502 program
// by bad lines and sprite DMA on every model, the raster interrupt reaching
// the CPU, BA ahead of AEC at the bus, and the test ROM's start screen.
#include <gtest/gtest.h>

#include <string>

#include "core/machine/memory.h"
#include "core/vic/vic.h"
#include "tests/support/test_machine.h"

namespace {

// A NOP slide closed by a JMP: every bus cycle of it is a read, so each
// cycle BA is low is a cycle the program loses.
void nop_loop(Machine* m, u16 at) {
  for (int i = 0; i < 60; i++) m->ram[at + i] = 0xEA;
  m->ram[at + 60] = 0x4C;
  m->ram[at + 61] = static_cast<u8>(at);
  m->ram[at + 62] = static_cast<u8>(at >> 8);
  m->cpu.pc = at;
  m->cpu.p |= CPU_I;
}

// Runs the loop and counts the cycles it lost between (line, cycle 30) and
// the same point eight lines later.
int stolen_over_8_lines(Machine* m, int line) {
  auto at_or_after = [&](int l) {
    vic_sync(m);  // the chip may run a few cycles behind the CPU
    return m->vic.raster == l && m->vic.cycle >= 30;
  };
  for (int guard = 0; !at_or_after(line); guard++) {
    cpu_step(&m->cpu);
    if (guard > 200000) return -1;
  }
  int stolen = 0;
  while (!at_or_after(line + 8)) {
    const u8 op = m->ram[m->cpu.pc];
    const u64 before = m->cycle;
    cpu_step(&m->cpu);
    stolen += static_cast<int>(m->cycle - before) - (op == 0x4C ? 3 : 2);
  }
  return stolen;
}

struct StolenCase {
  const char* name;
  u8 sprites;
  bool den;
  int want;  // cycles lost over eight lines (one of them a bad line with DEN)
};

TEST(VicStolenCycles, BadLinesAndSpriteDmaOnEveryModel) {
  const StolenCase cases[] = {
      {"nothing", 0x00, false, 0},
      {"bad line", 0x00, true, 43},
      {"sprite 0", 0x01, false, 8 * 5},
      {"sprite 7", 0x80, false, 8 * 5},
      {"sprites 0 1", 0x03, false, 8 * 7},
      {"sprites 0 2", 0x05, false, 8 * 9},
      {"sprites 3 4", 0x18, false, 8 * 7},
      {"sprites 0 7", 0x81, false, 8 * 10},
      {"all eight", 0xFF, false, 8 * 19},
      {"all eight + bad line", 0xFF, true, 8 * 19 + 43},
      {"sprite 2 + bad line", 0x04, true, 8 * 5 + 43},
  };
  for (u32 model = 0; model < 3; model++) {
    for (const StolenCase& c : cases) {
      auto m = test_machine_new();
      machine_set_model(m.get(), model);
      ASSERT_TRUE(test_boot(m.get()));
      nop_loop(m.get(), 0xC000);
      vic_write(m.get(), 0x11, c.den ? 0x1B : 0x0B);
      for (int k = 0; k < 8; k++) vic_write(m.get(), static_cast<u8>(1 + 2 * k), 100);
      vic_write(m.get(), 0x15, c.sprites);
      // Wait for a fresh frame so DEN is seen in line $30 (or not).
      machine_run_frame(m.get());
      EXPECT_EQ(stolen_over_8_lines(m.get(), 104), c.want) << c.name << ", model " << model;
    }
  }
}

// With the raster interrupt armed for line 100, the CPU enters its handler
// in the first cycles of that line: the VIC-II raises it in cycle 1.
TEST(VicIrqToCpu, RasterInterruptEntersHandlerEarlyInTheLine) {
  for (u32 model = 0; model < 3; model++) {
    auto m = test_machine_new();
    machine_set_model(m.get(), model);
    ASSERT_TRUE(test_boot(m.get()));
    nop_loop(m.get(), 0xC000);
    // KERNAL banked out ($01 = $35) so the hardware vector is ours.
    m->port_data = 0x35;
    pla_update(m.get());
    m->ram[0xFFFE] = 0x00;
    m->ram[0xFFFF] = 0xC1;
    m->ram[0xC100] = 0xEA;
    cia_write(m.get(), &m->cia1, 1, 0x0D, 0x7F);
    vic_write(m.get(), 0x12, 100);
    vic_write(m.get(), 0x11, 0x1B);
    vic_write(m.get(), 0x19, 0x0F);
    vic_write(m.get(), 0x1A, 0x01);
    m->cpu.p &= static_cast<u8>(~CPU_I);
    int line = -1, cycle = -1;
    for (int i = 0; i < 100000 && line < 0; i++) {
      cpu_step(&m->cpu);
      vic_sync(m.get());
      if (m->cpu.pc == 0xC100) {
        line = m->vic.raster;
        cycle = m->vic.cycle;
      }
    }
    EXPECT_EQ(line, 100) << "model " << model;
    // Raised in cycle 1; the NOP in progress ends and the seven-cycle
    // interrupt sequence runs before the handler's first fetch.
    EXPECT_GE(cycle, 8) << "model " << model;
    EXPECT_LE(cycle, 12) << "model " << model;
  }
}

// BA falls in cycle 12 of a bad line, AEC only in cycle 15: a CPU write in
// cycles 12-14 happens at once, a read waits until BA rises in cycle 55.
TEST(VicBusArbitration, WritesGoThroughUntilAecFalls) {
  struct Case {
    int start_cycle;  // the cycle before the access
    bool write;
    int done_cycle;  // the cycle in which the access happens
  } cases[] = {{10, false, 11}, {11, false, 55}, {11, true, 12}, {13, true, 14}, {14, true, 55},
               {20, true, 55},  {54, false, 55}};
  for (const Case& c : cases) {
    auto m = test_machine_new();
    ASSERT_TRUE(test_boot(m.get()));
    vic_write(m.get(), 0x11, 0x1B);
    machine_run_frame(m.get());
    // Stepped in full: the chip runs no cycle late, so its raster and cycle
    // are those of the machine at each step.
    m->quiet_off = 1;
    while (!(m->vic.raster == 107 && m->vic.cycle == c.start_cycle)) machine_cycle(m.get());
    if (c.write) {
      machine_cpu_write(m.get(), 0xD020, 0x05);
      EXPECT_EQ(m->vic.regs[0x20], 0x05);
    } else {
      machine_cpu_read(m.get(), 0x0400);
    }
    EXPECT_EQ(m->vic.cycle, c.done_cycle) << (c.write ? "write" : "read") << " after cycle " << c.start_cycle;
  }
}

// The test ROM's start screen in the Framebuffer: the banner and READY. in
// the character ROM's glyphs, light blue on blue, inside a light blue border.
TEST(VicStartScreen, BannerGlyphsAtTheirRowsAndColumns) {
  auto m = test_machine_new();
  ASSERT_TRUE(test_boot(m.get()));
  machine_run_frame(m.get());
  machine_run_frame(m.get());
  const auto chargen = test_read_file(std::string(VYN_TEST_ROM_DIR) + "/chargen.bin");
  ASSERT_EQ(chargen.size(), 4096u);
  auto screen_code = [](char ch) { return ch >= 'A' && ch <= 'Z' ? ch - 'A' + 1 : ch; };
  const struct {
    int row;
    const char* text;
  } lines[] = {{0, "VYN TEST BASIC"}, {2, "READY."}};
  const u32* fb = machine_framebuffer(m.get());
  for (const auto& l : lines) {
    ASSERT_EQ(test_screen_line(m.get(), l.row), l.text);
    for (int i = 0; l.text[i]; i++) {
      for (int r = 0; r < 8; r++) {
        const u8 glyph = chargen[screen_code(l.text[i]) * 8 + r];
        for (int x = 0; x < 8; x++) {
          const int col = 32 + i * 8 + x, row = 36 + l.row * 8 + r;
          const u32 want = m->palette[(glyph & (0x80 >> x)) ? 14 : 6];
          ASSERT_EQ(fb[row * FB_WIDTH + col], want) << l.text << " char " << i << " row " << r << " px " << x;
        }
      }
    }
  }
  EXPECT_EQ(fb[0], m->palette[14]);
  EXPECT_EQ(fb[271 * FB_WIDTH + 383], m->palette[14]);
  EXPECT_EQ(fb[150 * FB_WIDTH + 200], m->palette[6]);
}

}  // namespace
