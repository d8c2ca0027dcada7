// The free KERNAL's keyboard: the 60 Hz scan of the matrix with the
// modifier tables, auto-repeat, SHIFT+C=, the editor's cursor keys, and
// RUN/STOP+RESTORE.
#include <initializer_list>

#include <gtest/gtest.h>

#include "core/cia/keyboard.h"
#include "tests/builtin_roms/kernal/builtin_machine.h"
#include "tests/support/test_machine.h"

namespace {

// Matrix positions (column * 8 + row).
constexpr int K_RETURN = 1, K_CRSR_RIGHT = 2, K_CRSR_DOWN = 7, K_A = 10, K_LSHIFT = 15, K_5 = 16,
              K_HOME = 51, K_CTRL = 58, K_SPACE = 60, K_CBM = 61, K_STOP = 63, K_B = 28;

void frames(Machine* m, int n) {
  for (int i = 0; i < n; ++i) machine_run_frame(m);
}

// Keys through the machine's key queue, each key's host code its matrix
// position, SHIFT left as the matrix has it.
void down(Machine* m, int pos) { keyq_press(m, pos, pos, 2); }
void up(Machine* m, int pos) { keyq_release(m, pos); }

// Holds the keys down (one more each frame, modifiers first) until the scan
// has seen them all at least twice, then lets go.
void press(Machine* m, std::initializer_list<int> keys) {
  for (int k : keys) {
    down(m, k);
    frames(m, 1);
  }
  frames(m, 3);
  for (int k : keys) up(m, k);
  frames(m, 4);
}

std::unique_ptr<Machine> booted() {
  auto m = kernal_machine_new(MODEL_PAL);
  EXPECT_TRUE(test_boot(m.get()));
  return m;
}

u8 cell(const Machine* m, int row, int col) { return m->ram[0x0400 + row * 40 + col] & 0x7F; }

TEST(FreeKernalKeyboard, EachModifierPicksItsTable) {
  auto m = booted();
  const int row = m->ram[0xD6];
  press(m.get(), {K_A});
  press(m.get(), {K_LSHIFT, K_A});  // PETSCII $C1: the spade of set 1
  press(m.get(), {K_CBM, K_A});     // $B0: a box corner
  press(m.get(), {K_CTRL, K_5});    // purple: the next key in colour 4
  press(m.get(), {K_B});
  EXPECT_EQ(cell(m.get(), row, 0), 0x01);
  EXPECT_EQ(cell(m.get(), row, 1), 0x41);
  EXPECT_EQ(cell(m.get(), row, 2), 0x70);
  EXPECT_EQ(cell(m.get(), row, 3), 0x02);
  EXPECT_EQ(m->color_ram[row * 40 + 3] & 0x0F, 4);
  EXPECT_EQ(m->color_ram[row * 40 + 0] & 0x0F, 14);
}

TEST(FreeKernalKeyboard, ShiftAndCommodoreSwitchTheSetsOncePerPress) {
  auto m = booted();
  const u8 before = m->vic.regs[0x18] & 0x02;
  down(m.get(), K_LSHIFT);
  down(m.get(), K_CBM);
  frames(m.get(), 10);  // held: switched once
  EXPECT_NE(m->vic.regs[0x18] & 0x02, before);
  up(m.get(), K_LSHIFT);
  up(m.get(), K_CBM);
  frames(m.get(), 3);
  press(m.get(), {K_LSHIFT, K_CBM});
  EXPECT_EQ(m->vic.regs[0x18] & 0x02, before);
  // Locked by CHR$(8) (mode bit 7): no switch.
  m->ram[0x0291] = 0x80;
  press(m.get(), {K_LSHIFT, K_CBM});
  EXPECT_EQ(m->vic.regs[0x18] & 0x02, before);
}

TEST(FreeKernalKeyboard, CursorKeysMoveAndEditingKeysRepeat) {
  auto m = booted();
  const int row = m->ram[0xD6];
  press(m.get(), {K_A});
  press(m.get(), {K_B});
  press(m.get(), {K_LSHIFT, K_CRSR_RIGHT});  // left
  press(m.get(), {K_LSHIFT, K_CRSR_RIGHT});
  press(m.get(), {K_B});                     // over the A
  EXPECT_EQ(cell(m.get(), row, 0), 0x02);
  EXPECT_EQ(cell(m.get(), row, 1), 0x02);
  EXPECT_EQ(m->ram[0xD3], 1);
  press(m.get(), {K_CRSR_DOWN});
  EXPECT_EQ(m->ram[0xD6], row + 1);
  press(m.get(), {K_HOME});
  EXPECT_EQ(m->ram[0xD6], 0);
  EXPECT_EQ(m->ram[0xD3], 0);
  // Held for a second the cursor-right key repeats: after the 16-jiffy
  // delay one step every 4 jiffies.
  down(m.get(), K_CRSR_RIGHT);
  frames(m.get(), 50);
  up(m.get(), K_CRSR_RIGHT);
  frames(m.get(), 3);
  EXPECT_GE(m->ram[0xD3], 8);
  EXPECT_LE(m->ram[0xD3], 14);
  // A letter does not repeat.
  press(m.get(), {K_RETURN});
  const int col = m->ram[0xD3];
  down(m.get(), K_A);
  frames(m.get(), 50);
  up(m.get(), K_A);
  frames(m.get(), 3);
  EXPECT_EQ(m->ram[0xD3], col + 1);
  // Unless every key is to repeat.
  m->ram[0x028A] = 0x80;
  down(m.get(), K_SPACE);
  frames(m.get(), 50);
  up(m.get(), K_SPACE);
  frames(m.get(), 3);
  EXPECT_GE(m->ram[0xD3], col + 8);
}

TEST(FreeKernalKeyboard, RunStopWithRestoreIsAWarmStartRestoreAloneIsNot) {
  auto m = booted();
  ASSERT_TRUE(test_type(m.get(), "MARK\r"));
  m->ram[0xD020 - 0xD000 + 0] = 0;
  auto border = [&] { return m->vic.regs[0x20] & 0x0F; };
  // RESTORE alone: nothing happens.
  machine_set_restore(m.get(), 1);
  frames(m.get(), 2);
  machine_set_restore(m.get(), 0);
  frames(m.get(), 3);
  bool marked = false;
  for (int r = 0; r < 25; ++r) marked |= test_screen_line(m.get(), r) == "MARK";
  EXPECT_TRUE(marked);
  // With RUN/STOP held: vectors, chips and screen set up again, then BASIC's
  // warm start prints READY at the top of a clear screen.
  m->ram[0x0314] = 0x81;  // a vector a program bent
  down(m.get(), K_STOP);
  frames(m.get(), 3);
  machine_set_restore(m.get(), 1);
  frames(m.get(), 2);
  machine_set_restore(m.get(), 0);
  up(m.get(), K_STOP);
  frames(m.get(), 10);
  EXPECT_EQ(m->ram[0x0314] | m->ram[0x0315] << 8, 0xEA31);
  EXPECT_EQ(border(), 14);
  for (int r = 0; r < 25; ++r) EXPECT_NE(test_screen_line(m.get(), r), "MARK") << r;
  EXPECT_EQ(test_screen_line(m.get(), 0), "READY.");
}

}  // namespace
