// The front end and the datasette: loading from tape speeds up like loading
// from disk, and a recording that runs out of room is reported once.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/machine/machine.h"
#include "core/machine/memory.h"
#include "core/tape/tape.h"
#include "frontend/frontend.h"
#include "frontend/shell.h"
#include "tests/frontend/support/fake_shell.h"

namespace {

// Gives each test a new fake shell, a front end without a settings store and a machine with its
// ROMs. The ROM check is an ASSERT, so a folder that fails to load ends the test before its body
// runs.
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

// Works the cassette motor through the processor port. 0x2F in the direction register makes bit 5
// an output, and 0x07 and 0x27 differ only in that bit. The motor line is active low, so the
// cleared bit runs the motor.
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
  // Set by hand so that the test need not run the silent frames. Further down, one frame less is
  // enough to refuse turbo.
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
  // The motor is still on and auto_warp is back to true, so only the button can change the answer.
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
  // Puts the recording at its limit without recording that many pulses. Being there is not
  // reported yet; the message waits for a pulse that finds no room.
  m->tape.position = m->tape.length = TAPE_MAX_PULSES;
  frontend_run_frame(false);
  frontend_after_frames();
  EXPECT_TRUE(sh.messages.empty());
  // The program raises the write line: no room for the entry.
  m->cycle += 100;
  // 0x0F sets bit 3, the write line, while bit 5 stays clear for a running motor.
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
  // The port was left at 0x0F, so the line has to fall first or the next write would bring no new
  // rise.
  port_write(m, 1, 0x07);
  m->cycle += 100;
  port_write(m, 1, 0x0F);
  frontend_after_frames();
  EXPECT_EQ(sh.messages.size(), 2u);
}

}  // namespace

namespace {

// Adds an output file to the tape fixture. The process id in its name keeps parallel runs apart,
// and removing it beforehand means a leftover cannot pass for a saved tape.
class TapeSave : public TapeFrames {
 protected:
  void SetUp() override {
    TapeFrames::SetUp();
    path = ::testing::TempDir() + "vyn-tape-save-" + std::to_string(::getpid()) + ".tap";
    std::remove(path.c_str());
  }
  void TearDown() override {
    std::remove(path.c_str());
    TapeFrames::TearDown();
  }
  // Reads the bytes unchanged. If the file does not exist, the iterator is at its end at once and
  // the vector is empty.
  std::vector<u8> written() {
    std::ifstream f(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
  }
  std::string path;
};

TEST_F(TapeSave, WritesTheTapeToTheChosenFile) {
  Machine* m = frontend_machine();
  FakeShell& sh = fake_shell();
  // Answered before the first call, so the missing dialog there comes from the missing tape and
  // not from a cancelled choice.
  sh.file_answer = path;
  frontend_save_tape();
  EXPECT_TRUE(sh.file_dialogs.empty()) << "no tape: no dialog";
  tape_control(m, TAPE_RECORD);
  frontend_save_tape();
  ASSERT_EQ(sh.file_dialogs.size(), 1u);
  EXPECT_EQ(sh.file_dialogs[0].kind, DIALOG_TAPES);
  EXPECT_TRUE(sh.file_dialogs[0].save);
  EXPECT_EQ(sh.file_dialogs[0].default_extension, "tap");
  std::vector<u8> want;
  ASSERT_EQ(tape_save(m, &want), TAPE_SAVE_OK);
  EXPECT_EQ(written(), want);
  EXPECT_TRUE(sh.messages.empty());
}

TEST_F(TapeSave, FailureAndATruncatedTapeAreReported) {
  Machine* m = frontend_machine();
  FakeShell& sh = fake_shell();
  motor(m, true);
  tape_control(m, TAPE_RECORD);
  sh.file_answer = ::testing::TempDir() + "no-such-folder-vyn/x.tap";
  frontend_save_tape();
  ASSERT_EQ(sh.messages.size(), 1u);
  EXPECT_EQ(sh.messages[0].kind, SHELL_ERROR);
  EXPECT_NE(sh.messages[0].text.find("Cannot save the tape."), std::string::npos);

  m->tape.position = m->tape.length = TAPE_MAX_PULSES;
  m->cycle += 100;
  port_write(m, 1, 0x0F);  // no room for this entry
  ASSERT_EQ(m->tape.full, 1);
  sh.file_answer = path;
  frontend_save_tape();
  // The pulse that found no room adds nothing to the file.
  EXPECT_EQ(written().size(), TAP_HEADER_SIZE + TAPE_MAX_PULSES) << "what the tape holds";
  // The save itself worked, yet it adds a second message after the error from the missing folder.
  ASSERT_EQ(sh.messages.size(), 2u);
  EXPECT_EQ(sh.messages[1].text, TAPE_FULL_TEXT);
}

}  // namespace
