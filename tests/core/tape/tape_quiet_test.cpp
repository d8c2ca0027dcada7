// A turning tape inside the machine's quiet stretches must play exactly as
// the tape stepped in every cycle. Two machines run the same loader in
// lockstep, one with its stretches, the other stepping every part in every
// cycle (quiet_off); CPU, tape and RAM must agree all along.
#include <cstring>

#include <gtest/gtest.h>

#include "tests/core/tape/tape_rig.h"
#include "tests/support/test_machine.h"

namespace {

// What the deck does, as it stands: inside a stretch a turning tape's
// countdown is behind.
struct Deck {
  u8 playing, moving, motor;
  u32 position, countdown;
  bool operator==(const Deck&) const = default;
};

Deck deck_now(const Machine& m) {
  const Datasette& t = m.tape;
  Deck d{t.playing, t.moving, t.motor, t.position, t.countdown};
  if (t.moving && m.cycle > m.quiet_from) {
    const u32 e = static_cast<u32>(m.cycle - m.quiet_from);
    if (e < d.countdown) d.countdown -= e;
  }
  return d;
}

// Polled FLAG and FLAG interrupts, with the motor stopped and started by the
// program, on a tape of short, long and 1-cycle entries.
TEST(TapeQuiet, StretchesChangeNothing) {
  std::vector<u8> data;
  for (int i = 0; i < 60; ++i) {
    data.push_back(u8(20 + 37 * i % 200));
    if (i % 9 == 4) data.insert(data.end(), {0x00, u8(i * 13), 0x02, 0x00});
    if (i % 17 == 8) data.insert(data.end(), {0x00, 0x00, 0x00, 0x00});
  }
  const auto tap = make_tap(1, data);
  const auto probe = test_read_file(std::string(TAPE_PROGRAM_DIR) + "/play_probe.bin");
  auto a = test_machine_new(), b = test_machine_new();
  for (Machine* m : {a.get(), b.get()}) {
    ASSERT_TRUE(test_boot(m));
    ASSERT_EQ(tape_insert(m, tap.data(), tap.size(), false), 0);
    test_poke(m, 0x1000, probe);
    m->ram[0xF0] = 40;
    m->ram[0xC0FF] = 0;
    m->cpu.pc = 0x1000;
  }
  b->quiet_off = 1;
  u64 steps = 0, quiet = 0;
  auto lockstep = [&](u64 cycles) {
    const u64 end = a->cycle + cycles;
    while (a->cycle < end) {
      quiet += a->quiet_end > a->cycle;
      ++steps;
      cpu_step(&a->cpu);
      cpu_step(&b->cpu);
      ASSERT_EQ(a->cycle, b->cycle);
      ASSERT_EQ(a->cpu.pc, b->cpu.pc) << "at cycle " << a->cycle;
      if (steps % 5 == 0) {
        ASSERT_EQ(deck_now(*a), deck_now(*b)) << "at cycle " << a->cycle;
      }
    }
  };
  lockstep(60000);
  ASSERT_EQ(a->ram[0xC0FF], 1) << "the loader saw its 40 pulses";
  EXPECT_EQ(std::memcmp(a->ram, b->ram, sizeof a->ram), 0);

  // The rest of the tape through the KERNAL's interrupt: CIA 1 raises IRQ
  // at every pulse and the handler acknowledges it.
  for (Machine* m : {a.get(), b.get()}) {
    test_poke(m, 0x1100, {0x58, 0x4C, 0x01, 0x11});  // CLI; JMP *
    m->cpu.pc = 0x1100;
    drive_port(m, true, false);
    cia_write(m, &m->cia1, 1, 0x0D, 0x90);
  }
  lockstep(40000);
  EXPECT_EQ(std::memcmp(a->ram, b->ram, sizeof a->ram), 0);
  EXPECT_EQ(deck_now(*a), deck_now(*b));
  EXPECT_GT(quiet, steps / 4) << "the stretches ran while the tape turned";
}

}  // namespace
