// Bus timing, interrupts, light pen and registers of the VIC-II, stepped
// directly cycle by cycle.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/core/vic/vic_rig.h"

namespace {

TEST(VicTables, PalSpriteBusCyclesAndPixelPositions) {
  vic_build_tables();
  const int ba[][2] = {{55, 0x01}, {56, 0x01}, {57, 0x03}, {58, 0x03}, {59, 0x07}, {60, 0x06}, {61, 0x0E},
                       {62, 0x0C}, {63, 0x1C}, {1, 0x18},  {2, 0x38},  {3, 0x30},  {4, 0x70},  {5, 0x60},
                       {6, 0xE0},  {7, 0xC0},  {8, 0xC0},  {9, 0x80},  {10, 0x80}, {11, 0x00}, {54, 0x00}};
  for (auto [c, bits] : ba) EXPECT_EQ(SPRITE_BA[0][c], bits) << "cycle " << c;
  const int aec[][2] = {{58, 0x01}, {59, 0x01}, {60, 0x02}, {61, 0x02}, {62, 0x04}, {63, 0x04}, {1, 0x08},
                        {2, 0x08},  {3, 0x10},  {4, 0x10},  {5, 0x20},  {6, 0x20},  {7, 0x40}, {8, 0x40},
                        {9, 0x80},  {10, 0x80}, {11, 0x00}, {57, 0x00}};
  for (auto [c, bits] : aec) EXPECT_EQ(SPRITE_AEC[0][c], bits) << "cycle " << c;
  const int xpos[][3] = {{0, 1, 0x190}, {0, 13, 0x1F0}, {0, 14, 0},     {0, 63, 0x188}, {1, 1, 0x198},
                         {1, 14, 0},    {1, 62, 0x180}, {1, 63, 0x180}, {1, 64, 0x188}, {1, 65, 0x190},
                         {2, 1, 0x198}, {2, 14, 0},     {2, 64, 0x190}};
  for (auto [m, c, x] : xpos) EXPECT_EQ(VIC_XPOS[m][c], x) << "model " << m << " cycle " << c;
  // NTSC sprite 3 fetches in the line's last cycle, its second DMA cycle wraps to cycle 1.
  EXPECT_EQ(SPRITE_PACCESS[1][65], 3);
  EXPECT_EQ(SPRITE_SACCESS2[1][1], 3);
  EXPECT_EQ(SPRITE_SACCESS2[0][59], 0);
}

// Records BA and AEC for every cycle of one raster line.
struct LineBus {
  std::vector<int> ba, aec;
};

LineBus record_line(Machine* m, int line) {
  const int cycles = VIC_MODEL_TABLE[m->vic.model].cycles;
  vic_run_to(m, line, 1);
  LineBus r;
  for (int c = 1; c <= cycles; c++) {
    if (c > 1) vic_cycle(m);
    if (m->vic.ba_low) r.ba.push_back(c);
    if (m->vic.aec_low) r.aec.push_back(c);
  }
  return r;
}

std::vector<int> span(int from, int to) {
  std::vector<int> v;
  for (int c = from; c <= to; c++) v.push_back(c);
  return v;
}

TEST(VicBus, BadLineHoldsBaFromCycle12AndAecFrom15) {
  for (u32 model = 0; model < 3; model++) {
    auto m = vic_rig(model);
    vic_regs(m.get(), {{0x11, 0x1B}, {0x18, 0x14}});
    vic_run_frame(m.get());
    const LineBus bad = record_line(m.get(), 59);
    EXPECT_EQ(bad.ba, span(12, 54)) << "model " << model;
    EXPECT_EQ(bad.aec, span(15, 54)) << "model " << model;
    const LineBus plain = record_line(m.get(), 60);
    EXPECT_TRUE(plain.ba.empty());
    EXPECT_TRUE(plain.aec.empty());
    // Outside lines $30..$F7 no bad line, whatever YSCROLL says.
    const LineBus below = record_line(m.get(), 251);
    EXPECT_TRUE(below.ba.empty()) << "model " << model;
  }
}

TEST(VicBus, EachSpriteTakesBaFiveCyclesAndAecTwo) {
  for (u32 model = 0; model < 3; model++) {
    const VicModelInfo& t = VIC_MODEL_TABLE[model];
    for (int k = 0; k < 8; k++) {
      auto m = vic_rig(model);
      vic_regs(m.get(), {{0x11, 0x0B}, {1 + 2 * k, 99}, {0x15, 1 << k}});
      vic_run_frame(m.get());
      // DMA switches on in line 99 and runs through line 120.
      const LineBus bus = record_line(m.get(), 110);
      std::vector<int> ba, aec;
      for (int d = -3; d <= 1; d++) {
        int c = t.paccess[k] + d;
        if (c < 1) c += t.cycles;
        if (c > t.cycles) c -= t.cycles;
        ba.push_back(c);
        if (d >= 0) aec.push_back(c);
      }
      std::sort(ba.begin(), ba.end());
      std::sort(aec.begin(), aec.end());
      EXPECT_EQ(bus.ba, ba) << "model " << model << " sprite " << k;
      EXPECT_EQ(bus.aec, aec) << "model " << model << " sprite " << k;
    }
  }
}

// vic_ba_next_cycle must announce every BA-low cycle one cycle ahead, over a
// frame with bad lines and a mix of sprites. The one cycle it cannot see
// coming is a sprite DMA switched on in the very cycle its BA falls (sprite 0
// at the first DMA check), which the REU's wait treats on its own.
TEST(VicBus, BaNextCyclePredictsBa) {
  for (u32 model = 0; model < 3; model++) {
    auto m = vic_rig(model);
    vic_regs(m.get(), {{0x11, 0x1B}, {0x18, 0x14}, {0x01, 40}, {0x07, 45}, {0x0F, 200}, {0x15, 0x89}});
    vic_run_frame(m.get());
    const int total = VIC_MODEL_TABLE[model].cycles * VIC_MODEL_TABLE[model].lines;
    int wrong = 0;
    for (int i = 0; i < total; i++) {
      const bool predicted = vic_ba_next_cycle(m.get());
      const u8 dma_before = m->vic.dma_on;
      vic_cycle(m.get());
      const bool sprite0_starts = m->vic.cycle == VIC_MODEL_TABLE[model].dma_check_a &&
                                  (m->vic.dma_on & ~dma_before) == 1;
      if (predicted != (m->vic.ba_low != 0) && !sprite0_starts && wrong++ < 5)
        ADD_FAILURE() << "model " << model << " line " << m->vic.raster << " cycle " << m->vic.cycle;
    }
    EXPECT_EQ(wrong, 0);
  }
}

// A $11 write in cycle 30 that makes the line a bad line: BA from cycle 31,
// the c-accesses of cycles 31..33 take $FF and the CPU's bus nibble, from 34
// on real screen data.
TEST(VicBus, BadLineForcedInMidLine) {
  auto m = vic_rig();
  for (int i = 0; i < 1000; i++) m->ram[0x0400 + i] = static_cast<u8>(0x40 + i % 40);
  for (int i = 0; i < 1000; i++) m->color_ram[i] = static_cast<u8>(i % 16);
  vic_regs(m.get(), {{0x11, 0x1B}, {0x18, 0x14}});
  vic_run_frame(m.get());
  vic_run_to(m.get(), 100, 30);
  ASSERT_FALSE(m->vic.ba_low);
  m->bus_is_write = 1;
  m->bus_data = 0x1C;  // 100 & 7 = 4
  vic_write(m.get(), 0x11, 0x1C);
  vic_cycle(m.get());
  EXPECT_TRUE(m->vic.ba_low);
  EXPECT_TRUE(m->vic.bad_line);
  const int first = m->vic.vmli;
  for (int c = 32; c <= 34; c++) vic_cycle(m.get());
  EXPECT_EQ(m->vic.vm_line[first], 0xFF);
  EXPECT_EQ(m->vic.vm_line[first + 1], 0xFF);
  EXPECT_EQ(m->vic.vm_line[first + 2], 0xFF);
  EXPECT_EQ(m->vic.colour_line[first], 0x0C);
  EXPECT_EQ(m->vic.colour_line[first + 2], 0x0C);
  const int vc = m->vic.vc;
  EXPECT_EQ(m->vic.vm_line[first + 3], m->ram[0x0400 + vc]);
  EXPECT_EQ(m->vic.colour_line[first + 3], m->color_ram[vc]);
}

TEST(VicBus, DenMustBeSeenInLine48) {
  struct Case {
    int den_line;
    bool bad_lines;
  } cases[] = {{40, true}, {48, true}, {49, false}, {100, false}};
  for (const Case& c : cases) {
    auto m = vic_rig();
    vic_regs(m.get(), {{0x11, 0x0B}});
    vic_run_frame(m.get());
    vic_run_to(m.get(), c.den_line, 30);
    vic_write(m.get(), 0x11, 0x1B);
    EXPECT_EQ(record_line(m.get(), 243).ba.size(), c.bad_lines ? 43u : 0u) << "DEN set in line " << c.den_line;
  }
}

// The raster interrupt: cycle 1 of its line, cycle 2 for line 0, and at once
// when the compare value is written to equal the current line.
TEST(VicIrq, RasterInterruptCycle) {
  for (u32 model = 0; model < 3; model++) {
    for (int line : {0, 1, 100, 255, 256, VIC_MODEL_TABLE[model].lines - 1}) {
      auto m = vic_rig(model);
      vic_regs(m.get(), {{0x11, 0x1B | ((line >> 1) & 0x80)}, {0x12, line & 0xFF}, {0x1A, 1}});
      vic_run_frame(m.get());
      vic_set(m.get(), 0x19, 0x0F);
      int seen_line = -1, seen_cycle = -1;
      for (int i = 0; i < 70 * 320 && seen_line < 0; i++) {
        vic_cycle(m.get());
        if (m->vic.irq_out) {
          seen_line = m->vic.raster;
          seen_cycle = m->vic.cycle;
        }
      }
      EXPECT_EQ(seen_line, line) << "model " << model;
      EXPECT_EQ(seen_cycle, line == 0 ? 2 : 1) << "model " << model << " line " << line;
      EXPECT_EQ(vic_read(m.get(), 0x19), 0xF1);
    }
  }
}

TEST(VicIrq, CompareWrittenToCurrentLineFiresNextCycle) {
  auto m = vic_rig();
  vic_regs(m.get(), {{0x11, 0x1B}, {0x12, 0x10}, {0x1A, 1}});
  vic_run_to(m.get(), 120, 20);
  vic_set(m.get(), 0x19, 0x0F);
  vic_write(m.get(), 0x12, 120);
  EXPECT_EQ(vic_read(m.get(), 0x19) & 0x81, 0x00);
  vic_cycle(m.get());
  EXPECT_EQ(vic_read(m.get(), 0x19) & 0x81, 0x81);
  // It fires once per matching line: acknowledged, it stays quiet in line 120.
  vic_set(m.get(), 0x19, 0x01);
  for (int i = 0; i < 20; i++) vic_cycle(m.get());
  EXPECT_EQ(vic_read(m.get(), 0x19) & 0x01, 0x00);
}

TEST(VicLightPen, LatchesOncePerFrameAndAtFrameStart) {
  auto m = vic_rig();
  vic_regs(m.get(), {{0x11, 0x1B}, {0x1A, 0x08}});
  vic_run_frame(m.get());
  vic_run_to(m.get(), 100, 20);
  vic_lightpen_input(m.get(), 1);
  vic_cycle(m.get());
  EXPECT_EQ(vic_read(m.get(), 0x13), (VIC_XPOS[0][21] >> 1) + 2);
  EXPECT_EQ(vic_read(m.get(), 0x14), 100);
  EXPECT_TRUE(m->vic.irq_out);
  // A second edge in the same frame does not latch again.
  vic_lightpen_input(m.get(), 0);
  vic_run_to(m.get(), 150, 30);
  vic_lightpen_input(m.get(), 1);
  vic_cycle(m.get());
  EXPECT_EQ(vic_read(m.get(), 0x14), 100);
  // Held across the frame start: X 209, Y 0 in cycle 2 of line 0.
  vic_set(m.get(), 0x19, 0x08);
  vic_run_to(m.get(), 0, 2);
  EXPECT_EQ(vic_read(m.get(), 0x13), 209);
  EXPECT_EQ(vic_read(m.get(), 0x14), 0);
  EXPECT_EQ(m->vic.irq_flags & 8, 8);
}

TEST(VicRegisters, ReadBackValues) {
  auto m = vic_rig();
  for (int r = 0; r < 0x40; r++) vic_set(m.get(), r, 0x00);
  struct Case {
    int reg, write, read;
  } cases[] = {
      {0x00, 0x5A, 0x5A}, {0x10, 0xFF, 0xFF}, {0x16, 0x00, 0xC0}, {0x16, 0x17, 0xD7}, {0x18, 0x14, 0x15},
      {0x18, 0x00, 0x01}, {0x1A, 0xFF, 0xFF}, {0x1A, 0x05, 0xF5}, {0x1B, 0x81, 0x81}, {0x20, 0xFE, 0xFE},
      {0x2E, 0x03, 0xF3}, {0x2F, 0x00, 0xFF}, {0x3F, 0x12, 0xFF}, {0x1E, 0x55, 0x00}, {0x1F, 0x55, 0x00},
      {0x13, 0x42, 0x42},
  };
  for (const Case& c : cases) {
    vic_set(m.get(), c.reg, c.write);
    EXPECT_EQ(vic_read(m.get(), static_cast<u8>(c.reg)), c.read) << "reg $" << std::hex << c.reg;
    // The block repeats every 64 bytes.
    EXPECT_EQ(vic_read(m.get(), static_cast<u8>(c.reg + 0x40)), c.read);
  }
  vic_set(m.get(), 0x1A, 0);
  vic_set(m.get(), 0x12, 0x20);
  vic_run_to(m.get(), 0x123, 5);
  EXPECT_EQ(vic_read(m.get(), 0x12), 0x23);
  EXPECT_EQ(vic_read(m.get(), 0x11) & 0x80, 0x80);
  EXPECT_EQ(vic_read(m.get(), 0x19), 0x71);  // raster flag latched, no interrupt enabled
}

// A CPU access in sprite 0's p-access cycle with its DMA off leaves the bus
// byte in the sprite's first data byte instead of $FF.
TEST(VicRegisters, BusByteCaughtBySpriteData) {
  auto m = vic_rig();
  vic_run_to(m.get(), 30, VIC_MODEL_TABLE[0].paccess[0]);
  EXPECT_EQ(m->vic.dma_data[0] >> 16, 0xFFu);
  vic_write(m.get(), 0x2F, 0x3C);
  EXPECT_EQ(m->vic.dma_data[0] >> 16, 0x3Cu);
  vic_run_to(m.get(), 31, 59);
  vic_read(m.get(), 0x20);
  EXPECT_EQ(m->vic.dma_data[0] & 0xFF, 0xF0u);
}

}  // namespace

namespace {

struct ModelCase {
  u32 model, c64c;
};

// The quiet-state and steady-window shortcuts must leave exactly the state
// the full cycle leaves: a twin chip that is kept off the shortcuts (their
// flags cleared before every cycle) runs the same scenes, and both records
// and pictures must agree after every cycle.
TEST(VicQuietState, ShortcutMatchesFullCycle) {
  struct Scene {
    const char* name;
    std::vector<std::pair<int, int>> regs;
  } scenes[] = {
      {"blank screen", {{0x11, 0x0B}, {0x20, 3}}},
      {"text", {{0x11, 0x1B}, {0x16, 0xCB}, {0x18, 0x14}, {0x20, 5}}},
      {"sprites", {{0x11, 0x1B}, {0x15, 0x81}, {0x01, 60}, {0x0F, 250}, {0x0E, 80}, {0x17, 0x80}}},
      // 40 columns: the window is open in cycle 56, where the sprite DMA
      // check of the NTSC chips comes first.
      {"sprites, 40 columns", {{0x11, 0x1B}, {0x16, 0x08}, {0x15, 0x81}, {0x01, 60}, {0x0F, 250}, {0x0E, 80}}},
      {"narrow window, mc", {{0x11, 0x13}, {0x16, 0xD0}, {0x18, 0x18}}},
      {"mc bitmap", {{0x11, 0x3B}, {0x16, 0xDD}, {0x18, 0x18}}},
      {"ecm text", {{0x11, 0x5C}, {0x16, 0xC8}, {0x18, 0x16}}},
      // Eight sprites, some in the side and lower borders, multicolour and
      // expanded: border and window cycles between them take the shortcuts.
      {"eight sprites",
       {{0x11, 0x1B}, {0x15, 0xFF}, {0x1C, 0x55}, {0x1D, 0x0F}, {0x17, 0xF0}, {0x00, 10}, {0x01, 40},
        {0x02, 60}, {0x03, 70}, {0x04, 120}, {0x05, 100}, {0x06, 200}, {0x07, 130}, {0x08, 250},
        {0x09, 160}, {0x0A, 30}, {0x0B, 190}, {0x0C, 90}, {0x0D, 235}, {0x0E, 180}, {0x0F, 255},
        {0x10, 0x20}}},
  };
  const ModelCase runs[] = {{MODEL_PAL, 0}, {MODEL_PAL, 1}, {MODEL_NTSC, 0}, {MODEL_NTSC_OLD, 1}};
  for (const ModelCase& run : runs) {
    const u32 c64c = run.c64c;
    for (const Scene& s : scenes) {
      auto a = vic_rig(run.model, c64c);
      auto b = vic_rig(run.model, c64c);
      for (auto* m : {a.get(), b.get()}) {
        for (int i = 0; i < 4096; i++) m->char_rom[i] = static_cast<u8>(i * 13);
        for (int i = 0; i < 0x4000; i++) m->ram[i] = static_cast<u8>(i * 7 + (i >> 8));
        for (auto [r, val] : s.regs) {
          vic_write(m, static_cast<u8>(r), static_cast<u8>(val));
          vic_cycle(m);
        }
      }
      int diffs = 0;
      for (int i = 0; i < 63 * 312 * 2 && diffs < 3; i++) {
        if (i == 30000) {  // the light pen and a collision read in mid-frame
          for (auto* m : {a.get(), b.get()}) {
            vic_lightpen_input(m, 1);
            vic_read(m, 0x1E);
          }
        }
        b->vic.quiet = b->vic.window_steady = 0;
        vic_cycle(a.get());
        vic_cycle(b.get());
        VicII va = a->vic, vb = b->vic;
        va.quiet = vb.quiet = va.window_steady = vb.window_steady = 0;
        // The foreground flags matter only inside the cycle that made them.
        std::memset(va.fg, 0, sizeof va.fg);
        std::memset(vb.fg, 0, sizeof vb.fg);
        // The picture is compared once a line: a wrong pixel stays until the next frame.
        const bool check_fb = a->vic.cycle == 1;
        if (std::memcmp(&va, &vb, sizeof va) != 0 ||
            (check_fb && std::memcmp(a->framebuffer, b->framebuffer, sizeof a->framebuffer) != 0)) {
          ADD_FAILURE() << s.name << " model " << run.model << " new VIC " << c64c << ": differs at line "
                        << a->vic.raster << " cycle "
                        << a->vic.cycle;
          diffs++;
        }
      }
    }
  }
}

}  // namespace

namespace {

// The chip's view of memory: the bank from CIA 2 port A (inverted, inputs
// read as 1), the character ROM at $1000-$1FFF of banks 0 and 2 only, and no
// character ROM in the Ultimax view.
TEST(VicMemoryView, BanksAndCharacterRom) {
  struct Case {
    u8 ddra, pra;
    u16 addr;
    bool ultimax;
    int want_ram;  // RAM address expected, or -1 for the character ROM
  } cases[] = {
      {0x03, 0x03, 0x1000, false, -1},     {0x03, 0x03, 0x0800, false, 0x0800},
      {0x03, 0x02, 0x1000, false, 0x5000}, {0x03, 0x01, 0x1234, false, -1},
      {0x03, 0x01, 0x0234, false, 0x8234}, {0x03, 0x00, 0x1FFF, false, 0xDFFF},
      {0x00, 0x00, 0x1800, false, -1},     {0x02, 0x00, 0x2000, false, 0xA000},
      {0x03, 0x03, 0x1000, true, 0x1000},  {0x03, 0x01, 0x1800, true, 0x9800},
  };
  for (const Case& c : cases) {
    auto m = vic_rig();
    for (int i = 0; i < 4096; i++) m->char_rom[i] = static_cast<u8>(0x80 | (i & 0x7F));
    for (int i = 0; i < 65536; i++) m->ram[i] = static_cast<u8>(i >> 8 & 0x7F);
    m->cia2.ddra = c.ddra;
    m->cia2.pra = c.pra;
    m->cart.vic_ultimax = c.ultimax ? 3 : 0;
    const u8 want = c.want_ram < 0 ? m->char_rom[c.addr & 0xFFF] : m->ram[c.want_ram];
    EXPECT_EQ(vic_fetch(m.get(), c.addr), want) << std::hex << "addr " << c.addr << " pra " << int(c.pra);
    EXPECT_EQ(m->vic.last_bus, want);
    EXPECT_EQ(vic_is_charrom(m.get(), c.addr), c.want_ram < 0);
    m->vic.last_bus = 0x55;
    EXPECT_EQ(vic_fetch_phi2(m.get(), c.addr), want);
    EXPECT_EQ(m->vic.last_bus, 0x55) << "phase-2 fetches leave the bus byte alone";
  }
}

}  // namespace
