#include <gtest/gtest.h>

#include "core/files/autostart.h"
#include "core/files/program.h"
#include "tests/core/files/files_fixture.h"
#include "tests/support/test_machine.h"

namespace {

constexpr u64 CLOCK = 985248;

// A machine whose KERNAL either carries the standard LOAD/SAVE bytes or not,
// a second after its reset, with nothing typed yet.
std::unique_ptr<Machine> typing_machine(bool standard_kernal) {
  auto m = bare_machine();
  m->clock_hz = CLOCK;
  if (standard_kernal) {
    m->kernal_rom[0x14A5] = 0x85;
    m->kernal_rom[0x14A6] = 0x93;
    m->kernal_rom[0x15ED] = 0xA5;
    m->kernal_rom[0x15EE] = 0xBA;
  }
  m->reset_cycle = 1000;
  m->cycle = m->reset_cycle + CLOCK;
  m->kernal_idle_cycle = 0;
  m->type_read = 0;
  m->type_count = 0;
  m->ram[0xC6] = 0;
  m->ram[0x0289] = 10;
  m->autostart_kind = AUTOSTART_NONE;
  return m;
}

void set_idle(Machine* m) { m->kernal_idle_cycle = m->cycle - 100; }

std::string keyboard_buffer(const Machine* m) { return ram_text(m, 0x0277, m->ram[0xC6]); }

// Runs frame steps as the KERNAL would: it empties its buffer between them.
std::vector<std::string> typed_lines(Machine* m, int frames) {
  std::vector<std::string> out;
  for (int i = 0; i < frames; ++i) {
    autostart_frame(m);
    if (m->ram[0xC6] != 0) out.push_back(keyboard_buffer(m));
    m->ram[0xC6] = 0;
    m->cycle += 19656;
    set_idle(m);
  }
  return out;
}

TEST(TypeText, TranslatesAndWrapsTheRing) {
  auto m = typing_machine(true);
  m->type_read = TYPE_RING_SIZE - 2; // the text wraps round the ring's end
  type_text(m.get(), "load\"x\",8\n");
  ASSERT_EQ(m->type_count, 10);
  std::string got;
  for (int i = 0; i < 10; ++i) got += static_cast<char>(m->type_ring[(m->type_read + i) % TYPE_RING_SIZE]);
  EXPECT_EQ(got, "LOAD\"X\",8\r");
}

TEST(TypeText, DropsWhatDoesNotFit) {
  auto m = typing_machine(true);
  const std::string big(TYPE_RING_SIZE - 1, 'A');
  type_text(m.get(), big.c_str());
  type_text(m.get(), "BC");
  EXPECT_EQ(m->type_count, TYPE_RING_SIZE);
  EXPECT_EQ(m->type_ring[TYPE_RING_SIZE - 1], 'B');
  EXPECT_EQ(m->type_read, 0);
}

TEST(AutostartFrame, FeedsOneLineOrTenCharactersPerFrame) {
  struct Case {
    const char* text;
    u8 buffer_max; // RAM[$0289]
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"RUN\nLIST\n", 10, {"RUN\r", "LIST\r"}},
      {"ABCDEFGHIJKLMNO", 10, {"ABCDEFGHIJ", "KLMNO"}},
      {"ABCDEFGHIJKL", 4, {"ABCD", "EFGH", "IJKL"}},
      {"ABCDEFGHIJKL", 0, {"ABCDEFGHIJ", "KL"}},  // 0 stands for the usual ten
      {"ABCDEFGHIJKL", 200, {"ABCDEFGHIJ", "KL"}}, // never more than ten
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto m = typing_machine(true);
    m->ram[0x0289] = c.buffer_max;
    type_text(m.get(), c.text);
    set_idle(m.get());
    EXPECT_EQ(typed_lines(m.get(), 6), c.lines);
    EXPECT_EQ(m->type_count, 0);
  }
}

TEST(AutostartFrame, WaitsForTheKernalAndItsEmptyBuffer) {
  auto m = typing_machine(true);
  type_text(m.get(), "RUN\n");
  autostart_frame(m.get()); // never seen waiting since the reset
  EXPECT_EQ(m->ram[0xC6], 0);

  m->kernal_idle_cycle = m->reset_cycle; // seen only at the reset itself
  autostart_frame(m.get());
  EXPECT_EQ(m->ram[0xC6], 0);

  m->kernal_idle_cycle = m->cycle - 40000; // too long ago
  autostart_frame(m.get());
  EXPECT_EQ(m->ram[0xC6], 0);

  m->ram[0xC6] = 1; // the KERNAL still has a key to handle
  m->kernal_idle_cycle = m->cycle - 39999;
  autostart_frame(m.get());
  EXPECT_EQ(m->ram[0xC6], 1);
  EXPECT_EQ(m->type_count, 4);

  m->ram[0xC6] = 0;
  autostart_frame(m.get());
  EXPECT_EQ(keyboard_buffer(m.get()), "RUN\r");
}

TEST(AutostartFrame, NonStandardKernalIsNotWaitedForAfterThreeSeconds) {
  for (bool standard : {true, false}) {
    SCOPED_TRACE(standard);
    auto m = typing_machine(standard);
    type_text(m.get(), "GO\n");
    m->cycle = m->reset_cycle + 3 * CLOCK;
    autostart_frame(m.get());
    EXPECT_EQ(m->ram[0xC6], 0) << "within three seconds both wait";
    m->cycle += 1;
    autostart_frame(m.get());
    EXPECT_EQ(keyboard_buffer(m.get()), standard ? "" : "GO\r");
  }
}

TEST(AutostartFrame, StartsEachKindOnce) {
  struct Case {
    u32 kind;
    std::vector<u8> prg;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {AUTOSTART_PRG, make_prg(0x0801, {1, 2, 3}), {"RUN\r"}},
      {AUTOSTART_PRG, make_prg(0xC000, {0x60}), {"SYS49152\r"}},
      {AUTOSTART_PRG, make_prg(0x0000, {0x2F}), {"SYS0\r"}},
      {AUTOSTART_DISK, {}, {"LOAD\"*\",8,", "1\r", "RUN\r"}},
      {AUTOSTART_TAPE, {}, {"LOAD\r", "RUN\r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    auto m = typing_machine(true);
    if (!c.prg.empty()) {
      ASSERT_EQ(prg_attach(m.get(), c.prg.data(), c.prg.size(), true), 0);
    }
    m->autostart_kind = c.kind;
    m->cycle = m->reset_cycle + CLOCK;
    autostart_frame(m.get()); // not idle yet: nothing happens
    EXPECT_EQ(m->autostart_kind, c.kind);
    EXPECT_EQ(m->type_count, 0);
    if (!c.prg.empty()) {
      EXPECT_NE(m->ram[(c.prg[0] | (c.prg[1] << 8)) + 0], c.prg[2]);
    }
    set_idle(m.get());
    EXPECT_EQ(typed_lines(m.get(), 5), c.lines);
    EXPECT_EQ(m->autostart_kind, AUTOSTART_NONE);
    if (!c.prg.empty()) {
      EXPECT_EQ(m->ram[c.prg[0] | (c.prg[1] << 8)], c.prg[2]);
    }
  }
}

// A restored machine may carry any length; the load refuses it and the
// request is simply dropped.
TEST(AutostartFrame, ImpossibleKeptLengthLoadsNothing) {
  auto m = typing_machine(true);
  m->autostart_kind = AUTOSTART_PRG;
  m->autostart_prg[0] = 0x00;
  m->autostart_prg[1] = 0x10;
  m->autostart_prg_len = 0xFFFFFFFFu;
  std::memset(m->ram, 0x55, sizeof m->ram);
  m->ram[0xC6] = 0;
  set_idle(m.get());
  autostart_frame(m.get());
  EXPECT_EQ(m->autostart_kind, AUTOSTART_NONE);
  EXPECT_EQ(m->ram[0x1000], 0x55);
  EXPECT_EQ(m->type_count, 0);
}

// On the real machine with the project's ROMs: the command is typed only in
// the frame in which the KERNAL is first seen waiting for a key.
TEST(AutostartMachine, TypesOnlyAfterIdleDetection) {
  auto m = test_machine_new();
  ASSERT_NE(m->roms_loaded, 0u);
  const auto prg = make_prg(0xC000, {0xEE, 0x20, 0xD0, 0x4C, 0x00, 0xC0}); // INC $D020 : JMP $C000
  ASSERT_EQ(prg_attach(m.get(), prg.data(), prg.size(), true), 0);
  const u64 reset = m->reset_cycle;
  int frame = 0;
  for (; frame < 500 && m->autostart_kind != AUTOSTART_NONE; ++frame) {
    EXPECT_EQ(m->ram[0xC6], 0) << "typed before the KERNAL waited, frame " << frame;
    machine_run_frame(m.get());
  }
  ASSERT_EQ(m->autostart_kind, AUTOSTART_NONE) << "the KERNAL was never seen waiting";
  EXPECT_GT(m->kernal_idle_cycle, reset);
  EXPECT_GT(frame, 1);
  EXPECT_EQ(keyboard_buffer(m.get()), "SYS49152\r");
  EXPECT_EQ(m->ram[0xC000], 0xEE);
}

} // namespace
