// The free KERNAL's jump-table routines, called from 6502 test programs
// (tests/builtin_roms/programs) started with SYS 49152: their documented
// register results, the screen editor's control codes, files on the
// keyboard and the screen, the error returns, and the interrupt entry
// points and RAM vectors.
#include <string>

#include <gtest/gtest.h>

#include "tests/builtin_roms/kernal/builtin_machine.h"
#include "tests/support/test_machine.h"

namespace {

constexpr u16 RESULT = 0xC800;
constexpr u16 DONE = 0xC7FF;

std::unique_ptr<Machine> booted() {
  auto m = kernal_machine_new(MODEL_PAL);
  EXPECT_TRUE(test_boot(m.get()));
  return m;
}

void load_program(Machine* m, const char* name) {
  test_poke(m, 0xC000, test_read_file(std::string(VYN_BUILTIN_PROGRAM_DIR) + "/" + name));
  m->ram[DONE] = 0;
}

// Keys into the (empty) keyboard buffer, at most 10.
void keys(Machine* m, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) m->ram[0x0277 + i] = u8(text[i]);
  m->ram[0xC6] = u8(text.size());
}

void sys(Machine* m) { keys(m, "SYS 49152\r"); }

bool run_until_done(Machine* m, int max_frames = 600) {
  for (int i = 0; i < max_frames && m->ram[DONE] != 0xAA; ++i) machine_run_frame(m);
  return m->ram[DONE] == 0xAA;
}

// A, X, Y, carry kept by the programs' KEEP at RESULT + n.
struct Regs {
  int a, x, y, c;
};
Regs regs(const Machine* m, int n) {
  const u8* r = &m->ram[RESULT + n];
  return {r[0], r[1], r[2], r[3]};
}

u8 screen(const Machine* m, int row, int col) { return m->ram[0x0400 + row * 40 + col]; }
u8 colour(const Machine* m, int row, int col) { return m->color_ram[row * 40 + col] & 0x0F; }

TEST(FreeKernalRoutines, ChroutActsOnEveryControlCodeAndPlotMovesTheCursor) {
  auto m = booted();
  load_program(m.get(), "screen_codes.bin");
  sys(m.get());
  ASSERT_TRUE(run_until_done(m.get()));
  EXPECT_EQ(test_screen_line(m.get(), 0), "AC");
  EXPECT_EQ(test_screen_line(m.get(), 1), "IJ");
  EXPECT_EQ(test_screen_line(m.get(), 2), "KML");
  EXPECT_EQ(screen(m.get(), 3, 0), 0x12 | 0x80);  // reversed R
  EXPECT_EQ(screen(m.get(), 3, 1), 0x13);         // plain S
  for (int c = 0; c < 16; ++c) EXPECT_EQ(colour(m.get(), 4, c), c) << c;
  // In quote mode the codes show reversed instead of acting; after the
  // closing quote CRSR-DOWN acts again.
  EXPECT_EQ(screen(m.get(), 5, 0), 0x22);
  EXPECT_EQ(screen(m.get(), 5, 1), 0x91);  // cursor down: reversed Q
  EXPECT_EQ(screen(m.get(), 5, 2), 0xD3);  // clear: reversed heart
  EXPECT_EQ(screen(m.get(), 5, 3), 0x92);  // reverse on: reversed R
  EXPECT_EQ(screen(m.get(), 5, 4), 0x22);
  EXPECT_EQ(colour(m.get(), 5, 0), 14);
  EXPECT_EQ(test_screen_line(m.get(), 6), "");
  EXPECT_EQ(test_screen_line(m.get(), 7), "X  Y");
  EXPECT_EQ(test_screen_line(m.get(), 8), "H");
  // 44 characters make one logical line of two rows; RETURN goes past both.
  EXPECT_EQ(test_screen_line(m.get(), 9), "0123456789012345678901234567890123456789");
  EXPECT_EQ(m->ram[0xD9 + 9] & 0x80, 0x80);
  EXPECT_EQ(m->ram[0xD9 + 10] & 0x80, 0);
  EXPECT_EQ(m->ram[0xD9 + 11] & 0x80, 0x80);
  // PLOT read the cursor after the text (row 11, column 0); set to row 10
  // column 5, the P went there and the column reads within the logical line.
  EXPECT_EQ(regs(m.get(), 0).x, 11);
  EXPECT_EQ(regs(m.get(), 0).y, 0);
  EXPECT_EQ(test_screen_line(m.get(), 10), "WRAP P");
  EXPECT_EQ(regs(m.get(), 4).x, 10);
  EXPECT_EQ(regs(m.get(), 4).y, 46);
  // $0E / $8E switch the character set, $08 locks SHIFT+C=.
  EXPECT_EQ(m->vic.regs[0x18] & 0x02, 0);
  EXPECT_EQ(m->ram[0x0291], 0x80);
}

TEST(FreeKernalRoutines, SmallRoutinesKeepTheirRegisterInterfaces) {
  auto m = booted();
  load_program(m.get(), "small_routines.bin");
  sys(m.get());
  ASSERT_TRUE(run_until_done(m.get()));
  const Regs t0 = regs(m.get(), 0);
  EXPECT_EQ(t0.a, 0x56);
  EXPECT_EQ(t0.x, 0x34);
  EXPECT_EQ(t0.y, 0x12);
  const Regs t1 = regs(m.get(), 4);
  EXPECT_EQ(t1.a, 0x57);  // one tick later
  EXPECT_EQ(t1.x, 0x34);
  EXPECT_EQ(t1.y, 0x12);
  EXPECT_EQ(regs(m.get(), 8).x, 40);  // SCREEN
  EXPECT_EQ(regs(m.get(), 8).y, 25);
  EXPECT_EQ(regs(m.get(), 12).x, 0x00);  // IOBASE
  EXPECT_EQ(regs(m.get(), 12).y, 0xDC);
  EXPECT_EQ(regs(m.get(), 16).x, 0x00);  // MEMTOP
  EXPECT_EQ(regs(m.get(), 16).y, 0xA0);
  EXPECT_EQ(regs(m.get(), 20).y, 0x90);  // MEMTOP set and read back
  EXPECT_EQ(m->ram[0x0284], 0x90);
  EXPECT_EQ(regs(m.get(), 24).x, 0x00);  // MEMBOT
  EXPECT_EQ(regs(m.get(), 24).y, 0x08);
  EXPECT_EQ(regs(m.get(), 28).a, 0x42);  // READST
  EXPECT_EQ(m->ram[RESULT + 32], 0xC0);  // SETMSG
  // VECTOR (carry set) copied the 32 bytes of RAM vectors out.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(m->ram[RESULT + 64 + i], m->ram[0x0314 + i]) << i;
  EXPECT_EQ(m->ram[RESULT + 64] | m->ram[RESULT + 65] << 8, 0xEA31);
  // SETLFS and SETNAM: $B7 length, $B8 file, $B9 secondary, $BA device,
  // $BB/$BC name.
  const u8 expect[6] = {3, 1, 0x0F, 8, 0x34, 0x12};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m->ram[RESULT + 40 + i], expect[i]) << i;
  EXPECT_EQ(m->ram[RESULT + 48], 0);     // STOP: Z clear without RUN/STOP
  EXPECT_EQ(m->ram[RESULT + 49], 0x02);  // and set with it
}

TEST(FreeKernalRoutines, FilesOnTheKeyboardAndTheScreenAndTheErrors) {
  auto m = booted();
  load_program(m.get(), "files.bin");
  // The program waits for a keyboard line after SYS.
  ASSERT_TRUE(test_type(m.get(), "SYS 49152\r"));
  keys(m.get(), "ABC\r");
  ASSERT_TRUE(run_until_done(m.get()));
  EXPECT_EQ(regs(m.get(), 0).c, 0);  // OPEN 1,3
  EXPECT_EQ(regs(m.get(), 4).c, 0);  // CHKOUT 1
  EXPECT_EQ(test_screen_line(m.get(), 0), "HELLO");
  // The screen as input gave back its line, then RETURN.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m->ram[RESULT + 16]), 6), "HELLO\r");
  EXPECT_EQ(regs(m.get(), 8).c, 0);  // CLOSE
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m->ram[RESULT + 32]), 4), "ABC\r");
  EXPECT_EQ(regs(m.get(), 48).a, 0);  // GETIN of an empty buffer
  struct Err {
    int at, number;
  };
  for (const Err& e : {Err{52, 3}, Err{56, 2}, Err{60, 7}, Err{64, 6}, Err{72, 1}, Err{76, 9},
                       Err{80, 8}, Err{84, 5}}) {
    EXPECT_EQ(regs(m.get(), e.at).c, 1) << e.at;
    EXPECT_EQ(regs(m.get(), e.at).a, e.number) << e.at;
  }
  EXPECT_EQ(m->ram[RESULT + 68], 0);            // CLALL forgot the files
  EXPECT_EQ(m->ram[RESULT + 88] & 0x80, 0x80);  // ST: device not present
}

TEST(FreeKernalRoutines, AProgramOnTheIrqEntryPointsAndRamVectors) {
  auto m = booted();
  load_program(m.get(), "interrupts.bin");
  sys(m.get());
  ASSERT_TRUE(run_until_done(m.get()));
  EXPECT_EQ(m->ram[RESULT + 0], 30);
  EXPECT_EQ(m->ram[RESULT + 1], 30);
  // Chained to $EA31 the clock ran; leaving through $EA81 it stood still.
  EXPECT_EQ(m->ram[RESULT + 4], m->ram[RESULT + 3]);
  EXPECT_EQ(m->ram[RESULT + 2], 0x81);  // BRK went through $0316 and came back
  EXPECT_NE(m->ram[RESULT + 5], m->ram[RESULT + 4]);  // RESTOR: the clock again
  EXPECT_EQ(m->ram[0x0314] | m->ram[0x0315] << 8, 0xEA31);
  EXPECT_EQ(m->ram[0x0316] | m->ram[0x0317] << 8, 0xFE66);
}

}  // namespace
