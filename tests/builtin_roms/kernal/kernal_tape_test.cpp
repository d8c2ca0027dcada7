// The free KERNAL on the datasette: SAVE records a tape the test's own
// decoder reads back as the documented blocks, LOAD and VERIFY read it and
// tapes the test encodes itself, by name, by the empty name and relocated;
// damaged and cut tapes end in the status bits and BASIC's LOAD ERROR; the
// deck's buttons are asked for and RUN/STOP stops.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cia/keyboard.h"
#include "core/tape/tape.h"
#include "tests/builtin_roms/kernal/builtin_machine.h"
#include "tests/builtin_roms/kernal/tape_format.h"
#include "tests/support/test_machine.h"

namespace {

constexpr int TAPE_FRAMES = 3000;  // a file with full leaders takes about 1100
constexpr int K_STOP = 63;

bool screen_has(const Machine* m, const std::string& text) {
  for (int r = 0; r < 25; ++r)
    if (test_screen_line(m, r).find(text) != std::string::npos) return true;
  return false;
}

std::string screen(const Machine* m) {
  std::string s;
  for (int r = 0; r < 25; ++r) s += test_screen_line(m, r) + "\n";
  return s;
}

std::unique_ptr<Machine> booted() {
  auto m = builtin_set_machine_new(MODEL_PAL);
  EXPECT_TRUE(test_boot(m.get()));
  return m;
}

// Runs frames until the editor waits for a key again.
bool until_idle(Machine* m, int max_frames = TAPE_FRAMES) {
  const u64 seen = m->kernal_idle_cycle;
  for (int i = 0; i < max_frames; ++i) {
    machine_run_frame(m);
    if (m->kernal_idle_cycle != seen) return true;
  }
  return false;
}

bool type_tape(Machine* m, const std::string& line) { return test_type(m, line, TAPE_FRAMES); }

void insert(Machine* m, const std::vector<u8>& pulses) {
  const auto tap = tape_make_tap(pulses);
  ASSERT_EQ(tape_insert(m, tap.data(), tap.size(), false), 0);
}

std::vector<u8> bytes_at(const Machine* m, u16 addr, std::size_t n) {
  return std::vector<u8>(m->ram + addr, m->ram + addr + n);
}

// 10 POKE 49152,42 as the BASIC program text from its first line's link on.
std::vector<u8> poke_program(u16 at) {
  const u16 next = u16(at + 14);
  return {u8(next), u8(next >> 8), 10, 0, 0x97, '4', '9', '1', '5', '2', ',', '4', '2', 0, 0, 0};
}

std::vector<u8> pattern(std::size_t n, u8 seed) {
  std::vector<u8> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = u8(seed + i * 37 + (i >> 3));
  return v;
}

TEST(FreeKernalTape, SavedProgramDecodesLoadsAndVerifies) {
  auto m = booted();
  ASSERT_TRUE(test_type(m.get(), "10 POKE 49152,7\r"));
  // No tape, no button: the KERNAL asks for RECORD and PLAY and waits.
  EXPECT_FALSE(test_type(m.get(), "SAVE\"KEEP\",1,2\r", 30));
  EXPECT_TRUE(screen_has(m.get(), "PRESS RECORD & PLAY ON TAPE")) << screen(m.get());
  tape_control(m.get(), TAPE_RECORD);
  ASSERT_TRUE(until_idle(m.get())) << screen(m.get());
  EXPECT_TRUE(screen_has(m.get(), "SAVING KEEP")) << screen(m.get());
  EXPECT_FALSE(tape_motor_running(m.get()));
  const u16 end = u16(m->ram[0x2D] | m->ram[0x2E] << 8);
  const std::vector<u8> program = bytes_at(m.get(), 0x0801, end - 0x0801u);

  // The recording, read with the test's own decoder: header, data and the
  // end-of-tape header asked for by secondary address 2, each twice.
  std::vector<u8> tap;
  ASSERT_EQ(tape_save(m.get(), &tap), TAPE_SAVE_OK);
  // Every pulse lies close to its nominal length, as a C64 reading it wants
  // (but for the leader's first, while the screen's blanking takes hold).
  int off = 0;
  for (std::size_t i = 20 + 100; i < tap.size(); ++i) {
    if (tap[i] == 0) {
      ++off;
      i += 3;
      continue;
    }
    const int v = tap[i];
    off += std::abs(v - TP_SHORT) > 2 && std::abs(v - TP_MEDIUM) > 2 && std::abs(v - TP_LONG) > 2;
  }
  EXPECT_EQ(off, 0) << "pulses off their nominal lengths";
  const auto blocks = tape_decode(tap);
  ASSERT_EQ(blocks.size(), 6u);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].countdown, i % 2 == 0 ? 0x89 : 0x09) << i;
    EXPECT_TRUE(blocks[i].checksum_ok && blocks[i].parity_ok && blocks[i].end_mark) << i;
    EXPECT_EQ(blocks[i].bytes, blocks[i & ~std::size_t(1)].bytes) << i;
  }
  std::vector<u8> header(192, ' ');
  header[0] = 1;
  header[1] = 0x01;
  header[2] = 0x08;
  header[3] = u8(end);
  header[4] = u8(end >> 8);
  header[5] = 'K', header[6] = 'E', header[7] = 'E', header[8] = 'P';
  EXPECT_EQ(blocks[0].bytes, header);
  EXPECT_EQ(blocks[2].bytes, program);
  ASSERT_EQ(blocks[4].bytes.size(), 192u);
  EXPECT_EQ(blocks[4].bytes[0], 5);

  // Back from the tape into an empty program.
  ASSERT_TRUE(test_type(m.get(), "NEW\r"));
  tape_control(m.get(), TAPE_REWIND);
  tape_control(m.get(), TAPE_PLAY);
  ASSERT_TRUE(type_tape(m.get(), "LOAD\"KEEP\",1\r"));
  for (const char* text : {"SEARCHING FOR KEEP", "FOUND KEEP", "LOADING", "READY."})
    EXPECT_TRUE(screen_has(m.get(), text)) << text << "\n" << screen(m.get());
  EXPECT_EQ(bytes_at(m.get(), 0x0801, program.size()), program);
  EXPECT_EQ(m->ram[0x90], 0);
  ASSERT_TRUE(test_type(m.get(), "RUN\r"));
  EXPECT_EQ(m->ram[0xC000], 7);

  // VERIFY agrees, then finds the changed byte.
  tape_control(m.get(), TAPE_REWIND);
  tape_control(m.get(), TAPE_PLAY);
  ASSERT_TRUE(type_tape(m.get(), "\x93VERIFY\"KEEP\"\r"));
  EXPECT_TRUE(screen_has(m.get(), "VERIFYING")) << screen(m.get());
  EXPECT_FALSE(screen_has(m.get(), "?VERIFY  ERROR")) << screen(m.get());
  m->ram[0x0801 + 10] ^= 0x01;  // a digit of the POKE
  tape_control(m.get(), TAPE_REWIND);
  tape_control(m.get(), TAPE_PLAY);
  ASSERT_TRUE(type_tape(m.get(), "VERIFY\"KEEP\"\r"));
  EXPECT_TRUE(screen_has(m.get(), "?VERIFY  ERROR")) << screen(m.get());

  // A name not on the tape: the search ends at the end-of-tape header.
  tape_control(m.get(), TAPE_REWIND);
  tape_control(m.get(), TAPE_PLAY);
  ASSERT_TRUE(type_tape(m.get(), "LOAD\"NONE\"\r"));
  EXPECT_TRUE(screen_has(m.get(), "?FILE NOT FOUND")) << screen(m.get());
}

TEST(FreeKernalTape, LoadsATapeByNameByPrefixAndByTheEmptyName) {
  const auto other = pattern(300, 3), demo = pattern(40, 99);
  std::vector<u8> pulses;
  TapeFileSpec f;
  f.name = "OTHER";
  f.start = 0xC100;
  f.data = other;
  tape_encode_file(f, &pulses);
  f.name = "DEMO";
  f.start = 0xC000;
  f.data = demo;
  tape_encode_file(f, &pulses);

  struct Case {
    const char* name;
    u16 at;
    const std::vector<u8>* data;
    bool passes_other;
  } cases[] = {{"", 0xC100, &other, false}, {"DEMO", 0xC000, &demo, true}, {"DE", 0xC000, &demo, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = booted();
    const u8 before = m->ram[0xC100];
    insert(m.get(), pulses);
    ASSERT_TRUE(type_tape(m.get(), "LOAD\"" + std::string(c.name) + "\",1,1\r"));
    EXPECT_EQ(bytes_at(m.get(), c.at, c.data->size()), *c.data) << screen(m.get());
    EXPECT_EQ(m->ram[0x90], 0);
    EXPECT_TRUE(screen_has(m.get(), *c.name ? "SEARCHING FOR " + std::string(c.name) : "SEARCHING"));
    EXPECT_EQ(screen_has(m.get(), "FOUND OTHER"), c.passes_other || !*c.name);
    EXPECT_TRUE(screen_has(m.get(), "READY."));
    if (c.passes_other) {
      EXPECT_TRUE(screen_has(m.get(), "FOUND DEMO"));
      EXPECT_EQ(m->ram[0xC100], before) << "the other file stays on the tape";
    }
  }
}

TEST(FreeKernalTape, LoadsTapesRunningSlowOrFastWithJitter) {
  const auto data = pattern(250, 5);
  TapeFileSpec f;
  f.name = "WOBBLE";
  f.data = data;
  std::vector<u8> nominal;
  tape_encode_file(f, &nominal);
  for (double speed : {0.92, 1.0, 1.08}) {
    SCOPED_TRACE(speed);
    // Each pulse stretched by the speed and moved by up to 2 units either way.
    std::vector<u8> pulses(nominal.size());
    u32 noise = 12345;
    for (std::size_t i = 0; i < nominal.size(); ++i) {
      noise = noise * 1103515245u + 12345u;
      pulses[i] = u8(int(nominal[i] / speed + 0.5) + int((noise >> 16) % 5) - 2);
    }
    auto m = booted();
    insert(m.get(), pulses);
    ASSERT_TRUE(type_tape(m.get(), "LOAD\"WOBBLE\",1,1\r"));
    EXPECT_EQ(m->ram[0x90], 0) << screen(m.get());
    EXPECT_EQ(bytes_at(m.get(), 0xC000, data.size()), data);
  }
}

TEST(FreeKernalTape, DamagedAndCutTapes) {
  const auto data = pattern(200, 17);
  struct Case {
    const char* what;
    int bad_checksum;
    bool cut;     // the tape ends in the middle of the data's first copy
    int dropout;  // noise over a byte of the data's first (1) or both (3) copies
    bool loads;
    u8 status;
  } cases[] = {
      {"checksum wrong in the first copy only", 1, false, 0, true, 0x00},
      {"checksum wrong in both copies", 3, false, 0, false, 0x30},
      {"a dropout in the first copy only", 0, false, 1, true, 0x00},
      {"a dropout in both copies", 0, false, 3, false, 0x30},
      {"cut inside the data", 0, true, 0, false, 0x14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TapeFileSpec f;
    f.name = "DATA";
    f.data = data;
    f.bad_data_checksum = c.bad_checksum;
    std::vector<u8> pulses;
    tape_encode_file(f, &pulses);
    std::vector<u8> header_only;
    TapeFileSpec h = f;
    h.type = 5;  // the header alone, as many pulses as the file's
    tape_encode_file(h, &header_only);
    const std::size_t copy1 = header_only.size() + f.data_leader;
    const std::size_t copy2 = copy1 + 20 * (9 + data.size() + 1) + 2 + 79;
    for (int copy = 1; copy <= 2; ++copy) {
      if (!(c.dropout & copy)) continue;
      const std::size_t at = (copy == 1 ? copy1 : copy2) + 20 * (9 + 50) + 5;
      for (std::size_t i = at; i < at + 6; ++i) pulses[i] = 0x90;
    }
    if (c.cut) pulses.resize(copy1 + 20 * (9 + data.size() / 2));
    auto m = booted();
    insert(m.get(), pulses);
    ASSERT_TRUE(type_tape(m.get(), "LOAD\"DATA\",1,1\r"));
    EXPECT_EQ(m->ram[0x90], c.status) << screen(m.get());
    EXPECT_EQ(screen_has(m.get(), "?LOAD  ERROR"), !c.loads) << screen(m.get());
    if (c.loads) {
      EXPECT_EQ(bytes_at(m.get(), 0xC000, data.size()), data);
    }
  }
}

TEST(FreeKernalTape, LoadAndRunAfterPlayIsPressed) {
  // Saved from elsewhere (at $1C01): LOAD with secondary address 0 puts it
  // at the start of BASIC's program.
  TapeFileSpec f;
  f.type = 1;
  f.start = 0x1C01;
  f.data = poke_program(0x1C01);
  f.name = "POKER";
  std::vector<u8> pulses;
  tape_encode_file(f, &pulses);
  auto m = booted();
  insert(m.get(), pulses);
  tape_control(m.get(), TAPE_STOP);
  EXPECT_FALSE(test_type(m.get(), "LOAD\r", 30));
  EXPECT_TRUE(screen_has(m.get(), "PRESS PLAY ON TAPE")) << screen(m.get());
  EXPECT_FALSE(tape_motor_running(m.get()));
  tape_control(m.get(), TAPE_PLAY);
  ASSERT_TRUE(until_idle(m.get())) << screen(m.get());
  for (const char* text : {"OK", "SEARCHING", "FOUND POKER", "LOADING", "READY."})
    EXPECT_TRUE(screen_has(m.get(), text)) << text << "\n" << screen(m.get());
  EXPECT_FALSE(tape_motor_running(m.get()));
  ASSERT_TRUE(test_type(m.get(), "RUN\r"));
  EXPECT_EQ(m->ram[0xC000], 42);
}

TEST(FreeKernalTape, RunStopEndsLoadAndSave) {
  TapeFileSpec f;
  f.data = pattern(10, 1);
  std::vector<u8> pulses;
  tape_encode_file(f, &pulses);
  for (const char* line : {"LOAD\r", "SAVE\"HALF\"\r"}) {
    SCOPED_TRACE(line);
    auto m = booted();
    if (line[0] == 'L') {
      insert(m.get(), pulses);
    } else {
      tape_control(m.get(), TAPE_RECORD);
    }
    EXPECT_FALSE(test_type(m.get(), line, 60));
    EXPECT_TRUE(tape_motor_running(m.get()));
    keyq_press(m.get(), K_STOP, K_STOP, 2);
    ASSERT_TRUE(until_idle(m.get(), 30));
    keyq_release(m.get(), K_STOP);
    EXPECT_TRUE(screen_has(m.get(), "BREAK")) << screen(m.get());
    EXPECT_FALSE(tape_motor_running(m.get()));
  }
}

TEST(FreeKernalTape, ATapeEndingBeforeTheFileIsFileNotFound) {
  auto m = booted();
  insert(m.get(), std::vector<u8>(3000, TP_SHORT));
  ASSERT_TRUE(type_tape(m.get(), "LOAD\"GONE\"\r"));
  EXPECT_TRUE(screen_has(m.get(), "?FILE NOT FOUND")) << screen(m.get());
  EXPECT_FALSE(tape_motor_running(m.get()));
}

TEST(FreeKernalTape, ATapeFileStartsItselfOnTheBuiltInRomsPalAndNtsc) {
  TapeFileSpec f;
  f.type = 1;
  f.start = 0x0801;
  f.data = poke_program(0x0801);
  std::vector<u8> pulses;
  tape_encode_file(f, &pulses);
  const auto tap = tape_make_tap(pulses);
  for (u32 model : {MODEL_PAL, MODEL_NTSC}) {
    SCOPED_TRACE(model);
    auto m = builtin_set_machine_new(model);
    ASSERT_EQ(tape_insert(m.get(), tap.data(), tap.size(), true), 0);
    for (int i = 0; i < TAPE_FRAMES && m->ram[0xC000] != 42; ++i) machine_run_frame(m.get());
    EXPECT_EQ(m->ram[0xC000], 42) << screen(m.get());
  }
}

}  // namespace
