// Behaviours measured on real chips, each set up by a 6502 program that
// times its register accesses to the cycle and records what the chip did.
// The expectations come by hand from the measured rules.
#include <gtest/gtest.h>

#include <string>

#include "core/machine/machine.h"
#include "core/vic/vic.h"
#include "tests/support/test_machine.h"

namespace {

// Boots the machine for the model and chip, starts the program at $C000
// and runs frames until it sets its done byte (or a deadline passes).
std::unique_ptr<Machine> run_program(const char* name, u32 model, u32 c64c, u16 done, int max_frames) {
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
  m->ram[done] = 0;
  m->cpu.pc = 0xC000;
  if (std::getenv("VYN_VIC_TRACE")) {
    for (int i = 0; i < 3000000 && !m->ram[done]; i++) {
      const u16 pc = m->cpu.pc;
      const u8 op = m->ram[pc];
      cpu_step(&m->cpu);
      vic_sync(m.get());
      if (op == 0xE6 || ((op == 0xAE || op == 0xAD || op == 0x8D) && m->ram[pc + 2] == 0xD0))
        std::printf("pc %04X op %02X line %d cycle %d\n", pc, op, m->vic.raster, m->vic.cycle);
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

}  // namespace
