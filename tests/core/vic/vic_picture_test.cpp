// The picture: display modes, scrolling, sprites, borders and colour splits
// rendered into the Framebuffer by stepping the VIC-II directly, with
// register writes placed on exact cycles.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/core/vic/vic_rig.h"

namespace {

constexpr int BORDER = 14, BG = 6;

int row_of(u32 model, int raster) {
  const VicModelInfo& t = VIC_MODEL_TABLE[model];
  int r = raster - t.first_shown;
  if (r < 0) r += t.lines;
  return r < t.lines_shown ? r + t.first_row : -1;
}

// Standard start-up registers: 25 rows, 40 columns, screen $0400,
// characters from the character ROM at $1000.
void text_setup(Machine* m) {
  vic_regs(m, {{0x11, 0x1B}, {0x16, 0xC8}, {0x18, 0x14}, {0x20, BORDER}, {0x21, BG}});
}

struct ModelCase {
  u32 model;
  u32 c64c;
};

class TextFrame : public ::testing::TestWithParam<ModelCase> {};

// A whole frame of varied characters and colours against a plain model of
// the text screen: border outside the 320 x 200 window, glyph bits inside.
TEST_P(TextFrame, WholeFrameMatchesTextModel) {
  const ModelCase mc = GetParam();
  auto m = vic_rig(mc.model, mc.c64c);
  for (int i = 0; i < 4096; i++) m->char_rom[i] = static_cast<u8>(i * 37 + 11);
  for (int i = 0; i < 1000; i++) {
    m->ram[0x0400 + i] = static_cast<u8>(i * 7);
    m->color_ram[i] = static_cast<u8>(i % 16);
  }
  text_setup(m.get());
  vic_run_frame(m.get());
  vic_run_frame(m.get());
  vic_run_frame(m.get());
  vic_dump(m.get(), "text_model" + std::to_string(mc.model) + "_" + std::to_string(mc.c64c));

  const VicModelInfo& t = VIC_MODEL_TABLE[mc.model];
  int bad = 0;
  for (int raster = 0; raster < t.lines; raster++) {
    const int row = row_of(mc.model, raster);
    if (row < 0) continue;
    for (int col = 0; col < FB_WIDTH; col++) {
      int want = BORDER;
      if (raster >= 51 && raster <= 250 && col >= 32 && col <= 351) {
        const int cx = (col - 32) / 8, cy = (raster - 51) / 8;
        const int i = cy * 40 + cx;
        const u8 glyph = m->char_rom[m->ram[0x0400 + i] * 8 + (raster - 51) % 8];
        want = (glyph & (0x80 >> ((col - 32) % 8))) ? m->color_ram[i] : BG;
      }
      if (vic_px_index(m.get(), col, row) != want && bad++ < 5)
        ADD_FAILURE() << "raster " << raster << " col " << col << ": " << vic_px_index(m.get(), col, row)
                      << " want " << want;
    }
  }
  EXPECT_EQ(bad, 0);
}

INSTANTIATE_TEST_SUITE_P(Models, TextFrame,
                         ::testing::Values(ModelCase{0, 0}, ModelCase{0, 1}, ModelCase{1, 0}, ModelCase{1, 1},
                                           ModelCase{2, 0}));

struct ModeCase {
  const char* name;
  u8 d011, d016, d018, screen, colour, gfx;
  int want[8];
};

// Cell (0, 0) in every display mode; background registers 6, 2, 3, 4.
TEST(VicPicture, DisplayModesOfFirstCell) {
  const ModeCase cases[] = {
      {"standard text", 0x1B, 0xC8, 0x14, 0x01, 5, 0xF0, {5, 5, 5, 5, 6, 6, 6, 6}},
      {"text, colour bit 3", 0x1B, 0xC8, 0x14, 0x01, 13, 0xF0, {13, 13, 13, 13, 6, 6, 6, 6}},
      {"multicolour text", 0x1B, 0xD8, 0x14, 0x01, 13, 0x1B, {6, 6, 2, 2, 3, 3, 5, 5}},
      {"multicolour text, hires char", 0x1B, 0xD8, 0x14, 0x01, 5, 0x1B, {6, 6, 6, 5, 5, 6, 5, 5}},
      {"hires bitmap", 0x3B, 0xC8, 0x18, 0x25, 9, 0xF0, {2, 2, 2, 2, 5, 5, 5, 5}},
      {"multicolour bitmap", 0x3B, 0xD8, 0x18, 0x25, 7, 0x1B, {6, 6, 2, 2, 5, 5, 7, 7}},
      {"ECM text", 0x5B, 0xC8, 0x14, 0xC1, 5, 0xF0, {5, 5, 5, 5, 4, 4, 4, 4}},
      {"ECM + MCM", 0x5B, 0xD8, 0x14, 0xC1, 13, 0x1B, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"ECM + BMM", 0x7B, 0xC8, 0x18, 0x25, 5, 0xF0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"ECM + BMM + MCM", 0x7B, 0xD8, 0x18, 0x25, 7, 0x1B, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (u32 c64c = 0; c64c < 2; c64c++) {
    for (const ModeCase& mc : cases) {
      auto m = vic_rig(MODEL_PAL, c64c);
      for (int r = 0; r < 8; r++) {
        m->char_rom[8 + r] = mc.gfx;
        m->ram[0x2000 + r] = mc.gfx;
      }
      m->ram[0x0400] = mc.screen;
      m->color_ram[0] = mc.colour;
      vic_regs(m.get(), {{0x11, mc.d011}, {0x16, mc.d016}, {0x18, mc.d018}, {0x20, BORDER}, {0x21, 6},
                         {0x22, 2}, {0x23, 3}, {0x24, 4}});
      vic_run_frame(m.get());
      vic_run_frame(m.get());
      for (int r = 0; r < 8; r++)
        for (int x = 0; x < 8; x++)
          EXPECT_EQ(vic_px_index(m.get(), 32 + x, 36 + r), mc.want[x])
              << mc.name << " new VIC " << c64c << " pixel " << x << " row " << r;
    }
  }
}

// A one-pixel dot in the last glyph row of cell (0, 0) moves with the
// scroll registers.
TEST(VicPicture, ScrollMovesTheDot) {
  struct Case {
    int xscroll, yscroll, col, row;
  } cases[] = {{0, 3, 32, 43}, {3, 5, 35, 45}, {7, 0, 39, 40}, {1, 7, 33, 47}};
  for (const Case& c : cases) {
    auto m = vic_rig();
    m->char_rom[8 + 7] = 0x80;
    m->ram[0x0400] = 1;
    m->color_ram[0] = 1;
    vic_regs(m.get(), {{0x11, 0x18 | c.yscroll}, {0x16, 0xC8 | c.xscroll}, {0x18, 0x14}, {0x20, BORDER},
                       {0x21, BG}});
    vic_run_frame(m.get());
    vic_run_frame(m.get());
    int found = 0;
    for (int row = 0; row < FB_HEIGHT; row++)
      for (int col = 0; col < FB_WIDTH; col++)
        if (vic_px_index(m.get(), col, row) == 1) {
          found++;
          EXPECT_EQ(col, c.col) << "xscroll " << c.xscroll;
          EXPECT_EQ(row, c.row) << "yscroll " << c.yscroll;
        }
    EXPECT_EQ(found, 1) << "xscroll " << c.xscroll << " yscroll " << c.yscroll;
  }
}

// Sprite 0, solid, data at $2000 (pointer $80).
void solid_sprite(Machine* m, int k, int x, int y, int colour) {
  m->ram[0x07F8 + k] = 0x80;
  for (int i = 0; i < 63; i++) m->ram[0x2000 + i] = 0xFF;
  vic_set(m, 2 * k, x & 0xFF);
  vic_set(m, 0x10, (m->vic.regs[0x10] & ~(1 << k)) | ((x >> 8) << k));
  vic_set(m, 1 + 2 * k, y);
  vic_set(m, 0x27 + k, colour);
  vic_set(m, 0x15, m->vic.regs[0x15] | (1 << k));
}

int count_colour(const Machine* m, int colour) {
  int n = 0;
  for (int row = 0; row < FB_HEIGHT; row++)
    for (int col = 0; col < FB_WIDTH; col++) n += vic_px_index(m, col, row) == colour;
  return n;
}

TEST(VicPicture, SpritePlacementAndExpansion) {
  struct Case {
    int x, y, xexp, yexp;
    int col, row, w, h;
  } cases[] = {
      {24, 50, 0, 0, 32, 36, 24, 21},   {24, 50, 1, 0, 32, 36, 48, 21},  {24, 50, 0, 1, 32, 36, 24, 42},
      {100, 100, 1, 1, 108, 86, 48, 42}, {10, 50, 0, 0, 32, 36, 10, 21}, {340, 80, 0, 0, 348, 66, 4, 21},
      {0x1F8, 80, 0, 0, 0, 0, 0, 0},     {0x1FF, 80, 1, 1, 0, 0, 0, 0},
  };
  for (u32 c64c = 0; c64c < 2; c64c++) {
    for (const Case& c : cases) {
      auto m = vic_rig(MODEL_PAL, c64c);
      text_setup(m.get());
      solid_sprite(m.get(), 0, c.x, c.y, 1);
      vic_regs(m.get(), {{0x1D, c.xexp}, {0x17, c.yexp}});
      vic_run_frame(m.get());
      vic_run_frame(m.get());
      EXPECT_EQ(count_colour(m.get(), 1), c.w * c.h) << "X " << c.x << " Y " << c.y;
      for (int r = 0; r < c.h; r++)
        for (int x = 0; x < c.w; x++)
          ASSERT_EQ(vic_px_index(m.get(), c.col + x, c.row + r), 1) << "X " << c.x << " at " << x << "," << r;
    }
  }
}

TEST(VicPicture, MulticolourExpandedSpritePairsCoverFourPixels) {
  auto m = vic_rig();
  text_setup(m.get());
  solid_sprite(m.get(), 0, 24, 50, 1);
  std::memset(&m->ram[0x2000], 0, 63);
  m->ram[0x2000] = 0x6C;  // 01 10 11 00
  vic_regs(m.get(), {{0x1C, 1}, {0x1D, 1}, {0x25, 7}, {0x26, 8}});
  vic_run_frame(m.get());
  vic_run_frame(m.get());
  const int want[16] = {7, 7, 7, 7, 1, 1, 1, 1, 8, 8, 8, 8, BG, BG, BG, BG};
  for (int x = 0; x < 16; x++) EXPECT_EQ(vic_px_index(m.get(), 32 + x, 36), want[x]) << x;
  EXPECT_EQ(vic_px_index(m.get(), 32, 37), BG);
}

// Foreground cell (0, 0) under sprite 0: with the priority bit the glyph
// stays in front, and either way the sprite-background latch and its
// interrupt flag are set, the flag only while $1F was 0.
TEST(VicPicture, PriorityAndBackgroundCollision) {
  for (int prio = 0; prio < 2; prio++) {
    auto m = vic_rig();
    for (int r = 0; r < 8; r++) m->char_rom[8 + r] = 0xFF;
    m->ram[0x0400] = 1;
    m->color_ram[0] = 5;
    text_setup(m.get());
    solid_sprite(m.get(), 0, 24, 50, 1);
    vic_set(m.get(), 0x1B, prio);
    vic_run_frame(m.get());
    vic_run_frame(m.get());
    EXPECT_EQ(vic_px_index(m.get(), 35, 40), prio ? 5 : 1);
    EXPECT_EQ(vic_px_index(m.get(), 45, 40), 1);
    EXPECT_EQ(m->vic.irq_flags & 2, 2);
    EXPECT_EQ(m->vic.coll_ss, 0);
    vic_set(m.get(), 0x19, 0x02);
    vic_run_frame(m.get());
    EXPECT_EQ(m->vic.irq_flags & 2, 0) << "raised again although $1F was not cleared";
    EXPECT_EQ(vic_read(m.get(), 0x1F), 1);
    vic_cycle(m.get());
    vic_cycle(m.get());
    EXPECT_EQ(m->vic.coll_sb, 0) << "reading $1F clears it";
    vic_run_frame(m.get());
    EXPECT_EQ(m->vic.irq_flags & 2, 2) << "collision after the read raises the flag again";
  }
}

TEST(VicPicture, OverlappingSpritesLowerNumberWins) {
  auto m = vic_rig();
  text_setup(m.get());
  solid_sprite(m.get(), 2, 60, 90, 2);
  solid_sprite(m.get(), 5, 70, 95, 5);
  vic_run_frame(m.get());
  vic_run_frame(m.get());
  // Sprite 2 spans columns 68..91, rows 76..96; sprite 5 columns 78..101, rows 81..101.
  EXPECT_EQ(vic_px_index(m.get(), 80, 85), 2);
  EXPECT_EQ(vic_px_index(m.get(), 95, 85), 5);
  EXPECT_EQ(vic_px_index(m.get(), 70, 78), 2);
  EXPECT_EQ(vic_read(m.get(), 0x1E), 0x24);
  EXPECT_EQ(m->vic.irq_flags & 4, 4);
  EXPECT_EQ(m->vic.irq_flags & 2, 0);
}

// Invalid mode ECM + MCM: the glyph is black, but its foreground still
// collides with a sprite.
TEST(VicPicture, InvalidModeKeepsForegroundForCollisions) {
  auto m = vic_rig();
  for (int r = 0; r < 8; r++) m->char_rom[8 + r] = 0xFF;
  m->ram[0x0400] = 1;
  m->color_ram[0] = 13;
  vic_regs(m.get(), {{0x11, 0x5B}, {0x16, 0xD8}, {0x18, 0x14}, {0x20, BORDER}, {0x21, BG}});
  solid_sprite(m.get(), 0, 28, 50, 1);  // columns 36..59
  vic_run_frame(m.get());
  vic_run_frame(m.get());
  EXPECT_EQ(vic_px_index(m.get(), 33, 36), 0);
  EXPECT_EQ(vic_px_index(m.get(), 37, 36), 1);
  EXPECT_EQ(vic_px_index(m.get(), 41, 36), 1);
  EXPECT_EQ(vic_read(m.get(), 0x1F), 1);
}

// RSEL cleared between lines 247 and 251 and set again after: the vertical
// border never closes and the idle byte at $3FFF shows above and below.
TEST(VicPicture, OpenTopAndBottomBorder) {
  for (int trick = 0; trick < 2; trick++) {
    auto m = vic_rig();
    m->ram[0x3FFF] = 0xF0;
    text_setup(m.get());
    vic_run_frame(m.get());
    if (trick) {
      vic_run_to(m.get(), 249, 10);
      vic_write(m.get(), 0x11, 0x13);
      vic_run_to(m.get(), 252, 10);
      vic_write(m.get(), 0x11, 0x1B);
    }
    vic_run_frame(m.get());
    vic_run_to(m.get(), 51, 1);
    vic_dump(m.get(), trick ? "border_open_top" : "border_closed_top");
    for (int row : {240, 271, 0, 35}) {
      EXPECT_EQ(vic_px_index(m.get(), 28, row), BORDER);
      EXPECT_EQ(vic_px_index(m.get(), 40, row), trick ? 0 : BORDER) << row;
      EXPECT_EQ(vic_px_index(m.get(), 44, row), trick ? BG : BORDER) << row;
      EXPECT_EQ(vic_px_index(m.get(), 351, row), trick ? BG : BORDER) << row;
      EXPECT_EQ(vic_px_index(m.get(), 352, row), BORDER) << row;
    }
  }
}

// CSEL cleared just after cycle 56 and set again after cycle 57 of line 100:
// the right border of line 100 and the left border of line 101 stay open.
TEST(VicPicture, OpenSideBorder) {
  auto m = vic_rig();
  text_setup(m.get());
  vic_run_frame(m.get());
  vic_run_to(m.get(), 100, 56);
  vic_write(m.get(), 0x16, 0xC0);
  vic_run_to(m.get(), 100, 58);
  vic_write(m.get(), 0x16, 0xC8);
  vic_run_to(m.get(), 102, 1);
  for (int col = 352; col < 384; col++) {
    EXPECT_EQ(vic_px_index(m.get(), col, 85), BG) << col;
    EXPECT_EQ(vic_px_index(m.get(), col, 84), BORDER) << col;
  }
  for (int col = 0; col < 32; col++) {
    EXPECT_EQ(vic_px_index(m.get(), col, 86), BG) << col;
    EXPECT_EQ(vic_px_index(m.get(), col, 87), BORDER) << col;
  }
}

// Narrow window (CSEL and RSEL clear): columns 39..342, raster 55..246.
TEST(VicPicture, NarrowWindowEdges) {
  auto m = vic_rig();
  vic_regs(m.get(), {{0x11, 0x13}, {0x16, 0xC0}, {0x18, 0x14}, {0x20, BORDER}, {0x21, BG}});
  vic_run_frame(m.get());
  vic_run_frame(m.get());
  const int top = 55 - 15, bottom = 246 - 15;
  EXPECT_EQ(vic_px_index(m.get(), 38, 100), BORDER);
  EXPECT_EQ(vic_px_index(m.get(), 39, 100), BG);
  EXPECT_EQ(vic_px_index(m.get(), 342, 100), BG);
  EXPECT_EQ(vic_px_index(m.get(), 343, 100), BORDER);
  EXPECT_EQ(vic_px_index(m.get(), 100, top - 1), BORDER);
  EXPECT_EQ(vic_px_index(m.get(), 100, top), BG);
  EXPECT_EQ(vic_px_index(m.get(), 100, bottom), BG);
  EXPECT_EQ(vic_px_index(m.get(), 100, bottom + 1), BORDER);
}

// A colour register written in machine cycle 30 changes the picture from the
// pixels computed in cycle 31 (column 136). The first pixel of that group is
// light grey on the new chip and keeps the old colour on the old one.
TEST(VicPicture, RasterColourSplit) {
  struct Case {
    int reg, line, old_colour, new_colour;
  } cases[] = {{0x21, 100, BG, 2}, {0x20, 20, BORDER, 2}};
  for (u32 c64c = 0; c64c < 2; c64c++) {
    for (const Case& c : cases) {
      auto m = vic_rig(MODEL_PAL, c64c);
      text_setup(m.get());
      vic_run_frame(m.get());
      vic_run_to(m.get(), c.line, 30);
      vic_write(m.get(), static_cast<u8>(c.reg), static_cast<u8>(c.new_colour));
      vic_run_to(m.get(), c.line + 1, 1);
      const int row = c.line - 15;
      EXPECT_EQ(vic_px_index(m.get(), 135, row), c.old_colour);
      EXPECT_EQ(vic_px_index(m.get(), 136, row), c64c ? 15 : c.old_colour) << "reg " << c.reg;
      EXPECT_EQ(vic_px_index(m.get(), 137, row), c.new_colour);
      EXPECT_EQ(vic_px_index(m.get(), 351, row), c.new_colour);
    }
  }
}

// ECM text switched to hires bitmap in machine cycle 30: the old chip shows
// the OR of both modes (ECM + BMM, black) at pixels 4 and 5 of the group
// computed in cycle 31, the new chip switches at the next group.
TEST(VicPicture, MidLineModeSwitch) {
  for (u32 c64c = 0; c64c < 2; c64c++) {
    auto m = vic_rig(MODEL_PAL, c64c);
    for (int i = 0; i < 1000; i++) m->ram[0x0400 + i] = 1;
    vic_regs(m.get(), {{0x11, 0x5B}, {0x16, 0xC8}, {0x18, 0x18}, {0x20, BORDER}, {0x21, BG}});
    vic_run_frame(m.get());
    vic_run_to(m.get(), 100, 30);
    vic_write(m.get(), 0x11, 0x3B);
    vic_run_to(m.get(), 101, 1);
    const int row = 85;
    const int old_chip[8] = {BG, BG, BG, BG, 0, 0, 1, 1};
    for (int x = 0; x < 8; x++)
      EXPECT_EQ(vic_px_index(m.get(), 136 + x, row), c64c ? BG : old_chip[x]) << "new VIC " << c64c << " px " << x;
    EXPECT_EQ(vic_px_index(m.get(), 135, row), BG);
    for (int col = 144; col < 352; col++) ASSERT_EQ(vic_px_index(m.get(), col, row), 1) << col;
  }
}

// The picture lands only inside the Framebuffer: whole frames of every model
// leave the rest of the Machine untouched, and NTSC keeps rows 0..11 and
// 259..271 at their fill.
TEST(VicPicture, FramesStayInsideTheFramebuffer) {
  for (u32 model = 0; model < 3; model++) {
    auto m = vic_rig(model);
    text_setup(m.get());
    constexpr u32 MARK = 0x12345678;
    for (u32& px : m->framebuffer) px = MARK;
    const u8* after = reinterpret_cast<const u8*>(m->framebuffer + FB_WIDTH * FB_HEIGHT);
    const size_t tail = reinterpret_cast<const u8*>(m.get() + 1) - after;
    std::vector<u8> before(after, after + tail);
    for (int f = 0; f < 3; f++) vic_run_frame(m.get());
    EXPECT_EQ(std::memcmp(before.data(), after, tail), 0) << "model " << model;
    const VicModelInfo& t = VIC_MODEL_TABLE[model];
    for (int row = 0; row < FB_HEIGHT; row++) {
      const bool shown = row >= t.first_row && row < t.first_row + t.lines_shown;
      int marks = 0;
      for (int col = 0; col < FB_WIDTH; col++) marks += vic_px(m.get(), col, row) == MARK;
      EXPECT_EQ(marks, shown ? 0 : FB_WIDTH) << "model " << model << " row " << row;
    }
  }
}

}  // namespace
