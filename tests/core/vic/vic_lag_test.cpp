// Cycles the VIC-II runs late must come out as if it had run them in step.
// Two machines run the same program in lockstep, one deferring the chip's
// quiet and steady-window cycles, the other stepping it in every cycle
// (quiet_off); the first is caught up at unforeseeable points and both
// chips, pictures and memories must agree there.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/machine/machine.h"
#include "tests/support/test_machine.h"

namespace {

// The plan's bookkeeping differs by design, and the foreground flags matter
// only inside the cycle that made them.
VicII comparable(const VicII& v) {
  VicII c = v;
  c.synced = c.run_end = 0;
  c.run_held = 0;
  std::memset(c.fg, 0, sizeof c.fg);
  return c;
}

// The address the CPU continues at after an interrupt: the vector at $FFFE
// as the memory map shows it now.
u16 irq_entry(Machine* m) {
  return u16(m->cpu.peek(m->cpu.user, 0xFFFE) | m->cpu.peek(m->cpu.user, 0xFFFF) << 8);
}

// counts_irqs: the program counts its interrupts in $C7F0.
void run_lockstep(u32 model, u32 c64c, const std::vector<u8>& program, int frames,
                  bool counts_irqs) {
  auto a = test_machine_new(), b = test_machine_new();
  for (Machine* m : {a.get(), b.get()}) {
    machine_set_model(m, model);
    machine_set_c64c(m, static_cast<int>(c64c));
    ASSERT_TRUE(test_boot(m));
  }
  b->quiet_off = 1;
  vic_sync(b.get());
  b->vic.run_end = 0;
  b->next_event = b->cycle;
  for (Machine* m : {a.get(), b.get()}) {
    test_poke(m, 0xC000, program);
    // Power-up leaves $FF there; from 0 only the program's handler counts.
    m->ram[0xC7F0] = 0;
    m->cpu.pc = 0xC000;
  }
  const std::string what = "model " + std::to_string(model) + " new VIC " + std::to_string(c64c);
  u32 rng = 12345;
  int next_check = 1;
  u64 steps = 0, lagging = 0, served = 0;
  const u64 end = a->cycle + static_cast<u64>(frames) * 20000;
  while (a->cycle < end) {
    cpu_step(&a->cpu);
    cpu_step(&b->cpu);
    ++steps;
    // A step that ends on the interrupt entry ran an interrupt sequence.
    served += a->cpu.pc == irq_entry(a.get());
    if (steps % 5000 == 1000 || steps % 5000 == 1100) {
      // A light pen pulse now and then, between two instructions.
      for (Machine* m : {a.get(), b.get()}) vic_lightpen_input(m, steps % 5000 == 1000);
    }
    lagging += a->cycle != a->vic.synced;
    ASSERT_EQ(a->cycle, b->cycle) << what;
    ASSERT_EQ(a->cpu.pc, b->cpu.pc) << what << " at cycle " << a->cycle;
    if (--next_check > 0) continue;
    rng = rng * 1103515245u + 12345u;
    next_check = 1 + static_cast<int>((rng >> 16) % 12);
    vic_sync(a.get());
    const VicII va = comparable(a->vic), vb = comparable(b->vic);
    if (std::memcmp(&va, &vb, sizeof va) != 0) {
      const u8* pa = reinterpret_cast<const u8*>(&va);
      const u8* pb = reinterpret_cast<const u8*>(&vb);
      size_t at = 0;
      while (pa[at] == pb[at]) at++;
      FAIL() << what << ": chips differ at line " << b->vic.raster << " cycle " << b->vic.cycle << ", record byte "
             << at << " (" << int(pa[at]) << " vs " << int(pb[at]) << ")";
    }
    if ((rng >> 8) % 16 == 0) {
      ASSERT_EQ(std::memcmp(a->framebuffer, b->framebuffer, sizeof a->framebuffer), 0)
          << what << ": pictures differ at line " << b->vic.raster << " cycle " << b->vic.cycle;
      ASSERT_EQ(std::memcmp(a->ram, b->ram, sizeof a->ram), 0) << what;
    }
  }
  vic_sync(a.get());
  EXPECT_EQ(std::memcmp(a->framebuffer, b->framebuffer, sizeof a->framebuffer), 0) << what;
  EXPECT_GT(served, u64(frames / 2)) << what << ": interrupts came";
  if (counts_irqs) {
    // The handler has counted every one, but perhaps the last, still running.
    const u8 behind = u8(served - a->ram[0xC7F0]);
    EXPECT_LE(behind, 1) << what << ": the program counted " << int(a->ram[0xC7F0]) << " of "
                         << served << " interrupts (mod 256)";
  }
  EXPECT_GT(lagging, steps / 4) << what << ": the chip ran late often";
  EXPECT_EQ(b->vic.synced, b->cycle) << what;
}

// A test program on all four model and chip combinations.
void run_lockstep_models(const char* name, int frames) {
  const auto program = test_read_file(std::string(VIC_PROGRAM_DIR) + "/" + name);
  ASSERT_FALSE(program.empty()) << name;
  const struct {
    u32 model, c64c;
  } runs[] = {{MODEL_PAL, 0}, {MODEL_PAL, 1}, {MODEL_NTSC, 0}, {MODEL_NTSC_OLD, 1}};
  for (auto r : runs) run_lockstep(r.model, r.c64c, program, frames, true);
}

TEST(VicLag, DeferredCyclesMatchCyclesInStep) { run_lockstep_models("vic_stress.bin", 40); }

// Sprites moving over a full text screen through long untouched stretches,
// with collisions, their interrupts and every sprite style.
TEST(VicLag, SpritesOverTextMatch) { run_lockstep_models("vic_sprites.bin", 60); }

// The idle READY screen: long deferred runs in the border and the text
// window, broken only by the KERNAL's interrupt.
TEST(VicLag, IdleScreenMatches) {
  // An endless loop at $C000 with the KERNAL's interrupt still on.
  run_lockstep(MODEL_PAL, 0, {0x58, 0x4C, 0x01, 0xC0}, 20, false);
}

}  // namespace
