// Behaviours measured on real chips, each set up by a 6502 program that
// times its register accesses to the cycle and records what the chip did.
// The expectations come by hand from the measured rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/machine/machine.h"
#include "core/vic/vic.h"
#include "tests/support/test_machine.h"

namespace {

// Boots the machine for the model and chip, starts the program at $C000
// with its parameter bytes at $C7F0 and runs frames until it sets its done
// byte (or a deadline passes).
std::unique_ptr<Machine> run_program(const char* name, u32 model, u32 c64c, u16 done, int max_frames,
                                     const std::vector<u8>& params = {}) {
  auto m = test_machine_new();
  machine_set_model(m.get(), model);
  machine_set_c64c(m.get(), static_cast<int>(c64c));
  if (!test_boot(m.get())) {
    ADD_FAILURE() << "no boot";
    return m;
  }
  const auto program = test_read_file(std::string(VIC_PROGRAM_DIR) + "/" + name);
  EXPECT_FALSE(program.empty()) << name;
  test_poke(m.get(), 0xC000, program);
  test_poke(m.get(), 0xC7F0, params);
  m->ram[done] = 0;
  m->cpu.pc = 0xC000;
  // With VYN_VIC_TRACE set, the line and cycle of every INC zp and of
  // every access to $D0xx, for re-timing a program by eye.
  if (std::getenv("VYN_VIC_TRACE")) {
    for (int i = 0; i < 3000000 && !m->ram[done]; i++) {
      const u16 pc = m->cpu.pc;
      const u8 op = m->ram[pc];
      cpu_step(&m->cpu);
      vic_sync(m.get());
      if (op == 0xE6 || ((op == 0xAE || op == 0xAD || op == 0x8D) && m->ram[pc + 2] == 0xD0))
        std::printf("model %u/%u pc %04X op %02X line %d cycle %d\n", model, c64c, pc, op, m->vic.raster, m->vic.cycle);
    }
  }
  for (int f = 0; f < max_frames && !m->ram[done]; f++) machine_run_frame(m.get());
  EXPECT_EQ(m->ram[done], 1) << name << ": the program did not finish";
  return m;
}

struct Span {
  int first = -1, last = -1;
  bool gap = false;  // a position between first and last without the bit
};

// The X positions (x0 + i) whose result byte has any of `bits`.
Span span_of(const Machine* m, u16 table, int n, int x0, u8 bits) {
  Span s;
  for (int i = 0; i < n; i++) {
    if (!(m->ram[table + i] & bits)) continue;
    if (s.first < 0) s.first = x0 + i;
    else if (s.last != x0 + i - 1) s.gap = true;
    s.last = x0 + i;
  }
  return s;
}

// A collision register read in cycle c holds the collisions up to X =
// 8c - 113 (the last pixel of the group that cycle makes); the read
// clears it at pixel 4 of the second cycle after, so the 12 pixels after
// that cut-off are lost. With reads in cycles 30 and 34 the second read
// holds exactly the collisions at X = 140 .. 159.
TEST(VicMeasured, CollisionReadClearsTwoCyclesLater) {
  for (u32 c64c : {0u, 1u}) {
    auto m = run_program("vic_collisions.bin", MODEL_PAL, c64c, 0xC480, 300);
    const struct {
      const char* reg;
      u16 table;
      u8 bits;
    } regs[] = {{"$D01E", 0xC400, 0x03}, {"$D01F", 0xC440, 0x01}};
    for (const auto& r : regs) {
      const Span s = span_of(m.get(), r.table, 64, 120, r.bits);
      EXPECT_EQ(s.first, 8 * 30 - 100) << r.reg << " new VIC " << c64c;
      EXPECT_EQ(s.last, 8 * 34 - 113) << r.reg << " new VIC " << c64c;
      EXPECT_FALSE(s.gap) << r.reg << " new VIC " << c64c;
    }
  }
}

// Pixels of one Framebuffer row as palette indices, "0" black .. "f".
std::string row_pixels(const Machine* m, int row, int col, int n) {
  std::string s;
  for (int x = col; x < col + n; x++) {
    const u32 px = m->framebuffer[row * FB_WIDTH + x];
    int idx = -1;
    for (int i = 0; i < 16; i++)
      if (m->palette[i] == px) idx = i;
    s += idx < 0 ? '?' : "0123456789abcdef"[idx];
  }
  return s;
}

// Leaving ECM+BMM (all black: every fetched byte is $FF) for text with a
// $D011 write in cycle 30 of line 100. The pixels made in cycle 31, columns
// 136..143, show the change. On the old chips newly cleared mode bits count
// from pixel 6, but when one write clears both, BMM goes at pixel 5 (ECM
// text shows the white foreground) and ECM at 6. The new chip switches at
// the cycle's end.
TEST(VicMeasured, LeavingEcmBmmInMidLine) {
  const struct {
    const char* what;
    u32 model, c64c;
    u8 d011;
    const char* pixels;  // columns 128..151: the groups of cycles 30, 31, 32
  } cases[] = {
      {"6569, both cleared", MODEL_PAL, 0, 0x1B, "00000000" "00000111" "11111111"},
      {"6567, both cleared", MODEL_NTSC, 0, 0x1B, "00000000" "00000111" "11111111"},
      {"6569, BMM cleared", MODEL_PAL, 0, 0x5B, "00000000" "00000011" "11111111"},
      {"6567, BMM cleared", MODEL_NTSC, 0, 0x5B, "00000000" "00000011" "11111111"},
      {"8565, both cleared", MODEL_PAL, 1, 0x1B, "00000000" "00000000" "11111111"},
  };
  for (const auto& c : cases) {
    auto m = run_program("vic_mode_leave.bin", c.model, c.c64c, 0xC480, 20,
                         {c.d011, static_cast<u8>(c.model == MODEL_PAL ? 0 : 1)});
    const int row = 100 - VIC_MODEL_TABLE[c.model].first_shown + VIC_MODEL_TABLE[c.model].first_row;
    EXPECT_EQ(row_pixels(m.get(), row, 128, 24), c.pixels) << c.what;
    EXPECT_EQ(row_pixels(m.get(), row - 1, 128, 24), std::string(24, '0')) << c.what << ": line 99";
  }
}

// A byte as the sequencer shows it with character and colour 0: black
// where a bit is set, the blue background elsewhere.
std::string byte_pixels(u8 b) {
  std::string s;
  for (int j = 0; j < 8; j++) s += (b & (0x80 >> j)) ? '0' : '6';
  return s;
}

// A $D011 write in cycle w of an idle line starts a bad line from cycle
// w + 1. On the old chips that cycle's g-access becomes the wake-up fetch
// from $38FF only from cycle 18 on: a write in cycle 16 leaves the ordinary
// idle fetch of $3FFF in cycle 17. The 8565 fetches $3807. The byte shows
// in the group of cycle w + 3, columns 8 (w - 11) .. 8 (w - 11) + 7.
TEST(VicMeasured, WakeUpFetchOfABadLineStartedInMidLine) {
  constexpr u8 IDLE = 0x0F, OLD_WAKE = 0xC3, NEW_WAKE = 0x3C;  // $3FFF, $38FF, $3807
  const struct {
    const char* what;
    u32 model, c64c;
    int line, w;
    u8 shown;
  } cases[] = {
      {"6569, write in 16", MODEL_PAL, 0, 107, 16, IDLE},
      {"6569, write in 17", MODEL_PAL, 0, 116, 17, OLD_WAKE},
      {"6569, write in 53", MODEL_PAL, 0, 125, 53, OLD_WAKE},
      {"6567, write in 16", MODEL_NTSC, 0, 107, 16, IDLE},
      {"6567, write in 17", MODEL_NTSC, 0, 116, 17, OLD_WAKE},
      {"6567, write in 53", MODEL_NTSC, 0, 125, 53, OLD_WAKE},
      {"8565, write in 17", MODEL_PAL, 1, 116, 17, NEW_WAKE},
      {"8565, write in 53", MODEL_PAL, 1, 125, 53, NEW_WAKE},
  };
  for (const auto& c : cases) {
    auto m = run_program("vic_wake.bin", c.model, c.c64c, 0xC480, 20, {0, static_cast<u8>(c.model == MODEL_PAL ? 0 : 1)});
    const int row = c.line - VIC_MODEL_TABLE[c.model].first_shown + VIC_MODEL_TABLE[c.model].first_row;
    const int col = 8 * (c.w - 11);
    EXPECT_EQ(row_pixels(m.get(), row, col, 8), byte_pixels(c.shown)) << c.what;
    // The group before it shows the idle byte fetched two cycles earlier.
    EXPECT_EQ(row_pixels(m.get(), row, col - 8, 8), byte_pixels(IDLE)) << c.what;
  }
}

}  // namespace
