// The front end and the datasette: loading from tape speeds up like loading
// from disk, and a recording that runs out of room is reported once.
#include <gtest/gtest.h>

#include "core/machine/machine.h"
#include "core/machine/memory.h"
#include "core/tape/tape.h"
#include "frontend/frontend.h"
#include "frontend/shell.h"
#include "tests/frontend/support/fake_shell.h"

namespace {

class TapeFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_shell_reset();
    frontend_init(nullptr, {});
    machine_init(frontend_machine(), 44100);
    ASSERT_TRUE(frontend_load_rom_folder(VYN_TEST_ROM_DIR));
  }
  void TearDown() override { frontend_init(nullptr, {}); }
};

void motor(Machine* m, bool on) {
  port_write(m, 0, 0x2F);
  port_write(m, 1, on ? 0x07 : 0x27);
}

// Turbo while loading: the tape turns (a button down, the motor on) and the
// SID has been silent for 100 frames.
TEST_F(TapeFrames, TurboWhileTheTapeTurns) {
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  fe->auto_warp = true;
  fe->silence_frames = SILENCE_FRAMES_MAX;
  const u8 tap[24] = {'C', '6', '4', '-', 'T', 'A', 'P', 'E', '-', 'R', 'A', 'W', 1, 0, 0, 0,
                      4, 0, 0, 0, 50, 50, 50, 50};
  ASSERT_EQ(tape_insert(m, tap, sizeof tap, false), 0);
  EXPECT_FALSE(frontend_turbo_wanted()) << "PLAY down, the motor off";
  motor(m, true);
  EXPECT_TRUE(frontend_turbo_wanted());
  fe->silence_frames = SILENCE_FRAMES_MAX - 1;
  EXPECT_FALSE(frontend_turbo_wanted()) << "the SID was heard";
  fe->silence_frames = SILENCE_FRAMES_MAX;
  fe->auto_warp = false;
  EXPECT_FALSE(frontend_turbo_wanted());
  fe->auto_warp = true;
  tape_control(m, TAPE_STOP);
  EXPECT_FALSE(frontend_turbo_wanted());
  tape_control(m, TAPE_RECORD);
  EXPECT_TRUE(frontend_turbo_wanted()) << "saving to tape";
  tape_eject(m);
  EXPECT_FALSE(frontend_turbo_wanted());
}

TEST_F(TapeFrames, FullTapeIsShownOnce) {
  Machine* m = frontend_machine();
  FakeShell& sh = fake_shell();
  motor(m, true);
  tape_control(m, TAPE_RECORD);
  m->tape.position = m->tape.length = TAPE_MAX_PULSES;
  frontend_run_frame(false);
  frontend_after_frames();
  EXPECT_TRUE(sh.messages.empty());
  // The program raises the write line: no room for the entry.
  m->cycle += 100;
  port_write(m, 1, 0x0F);
  ASSERT_EQ(m->tape.full, 1);
  frontend_after_frames();
  frontend_after_frames();
  ASSERT_EQ(sh.messages.size(), 1u);
  EXPECT_EQ(sh.messages[0].kind, SHELL_WARNING);
  EXPECT_EQ(sh.messages[0].text, TAPE_FULL_TEXT);
  // A new recording, full again: shown again.
  tape_control(m, TAPE_RECORD);
  frontend_after_frames();
  port_write(m, 1, 0x07);
  m->cycle += 100;
  port_write(m, 1, 0x0F);
  frontend_after_frames();
  EXPECT_EQ(sh.messages.size(), 2u);
}

}  // namespace
