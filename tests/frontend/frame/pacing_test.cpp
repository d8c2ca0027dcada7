/*
 * Runs the front end frame by frame against the fake shell and checks when turbo applies, where
 * the sound goes, how long a frame lasts and when status text appears and expires. The fake
 * shell's clock and sound output are plain fields, so time moves when a test sets now_ms. Running
 * a frame updates the silence counter, which the turbo decision reads afterwards. Front end and
 * machine are shared by the whole program, so the fixture sets them up afresh around each test.
 */
#include <gtest/gtest.h>

#include "core/machine/machine.h"
#include "core/sid/sid.h"
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "tests/frontend/support/fake_shell.h"

namespace {

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_shell_reset();
    frontend_init(nullptr, {});
    machine_init(frontend_machine(), 44100);
    ASSERT_TRUE(frontend_load_rom_folder(VYN_TEST_ROM_DIR));
  }
  void TearDown() override { frontend_init(nullptr, {}); }
};

// Maximum speed is enough by itself. Otherwise automatic warp, a running motor and at least 100
// silent frames are all needed; the rows expecting false each break one of these, such as 99
// frames instead of 100.
TEST(TurboRule, MaximumSpeedOrSilentLoadingWithTheMotorOn) {
  const struct {
    bool max_speed, auto_warp, motor;
    int silence;
    bool turbo;
  } cases[] = {
      {true, false, false, 0, true},    {false, true, true, 100, true},
      {false, true, true, 99, false},   {false, false, true, 100, false},
      {false, true, false, 100, false}, {true, true, true, 0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(frontend_turbo_rule(c.max_speed, c.auto_warp, c.motor, c.silence), c.turbo)
        << c.max_speed << c.auto_warp << c.motor << " " << c.silence;
}

TEST_F(Frames, SilenceCounterStopsAtOneHundredAndRestartsOnSound) {
  FrontEnd* fe = frontend();
  // Five frames more than the limit show that the counter stays at 100 instead of running on.
  for (int i = 0; i < 105; i++) frontend_run_frame(false);
  EXPECT_EQ(fe->silence_frames, 100);

  // Full volume and voice 1 gated with an instant attack: audible.
  Sid* s = &frontend_machine()->sid;
  // Volume goes to 15, attack and decay to 0, sustain to 15. The control register comes last: 0x21
  // selects the sawtooth and sets the gate, which starts the envelope with those values in place.
  sid_write(s, 0x18, 0x0F);
  sid_write(s, 0x05, 0x00);
  sid_write(s, 0x06, 0xF0);
  sid_write(s, 0x04, 0x21);
  frontend_run_frame(false);
  EXPECT_EQ(fe->silence_frames, 0);
  EXPECT_FALSE(frontend_turbo_wanted());
  // The counter is still 0 here, so turbo can come from the maximum speed setting alone.
  fe->max_speed = true;
  EXPECT_TRUE(frontend_turbo_wanted());
}

TEST_F(Frames, SoundIsDrainedEveryFrameAndPlayedOnlyWhenAsked) {
  Machine* m = frontend_machine();
  FakeShell& sh = fake_shell();
  // The output is open, so the dropped samples of the next frame are due to the false argument and
  // not to missing sound.
  sh.audio_open = true;
  frontend_run_frame(false);  // turbo frame: drained, dropped
  EXPECT_EQ(sid_audio_available(m), 0);
  EXPECT_EQ(sh.samples_written, 0u);

  frontend_run_frame(true);
  EXPECT_EQ(sid_audio_available(m), 0);
  // One PAL frame is about 880 samples at 44100 Hz.
  EXPECT_GT(sh.samples_written, 800u);
  // 44100 / 50.1245 is about 880. Had the turbo frame's samples been kept, about 1760 would arrive
  // and break this bound.
  EXPECT_LT(sh.samples_written, 960u);

  sh.audio_open = false;  // no output: drained all the same
  const u64 before = sh.samples_written;
  frontend_run_frame(true);
  EXPECT_EQ(sid_audio_available(m), 0);
  EXPECT_EQ(sh.samples_written, before);
}

// The period is computed once and kept, with 0 meaning not yet known. Applying the configuration
// clears it, so a changed model field has no effect on timing before that. The argument is the
// number of clock ticks per second, so the results here are microseconds.
TEST_F(Frames, FramePeriodFollowsTheModelAndIsComputedAgainAfterAChange) {
  FrontEnd* fe = frontend();
  frontend_apply_machine_config();
  EXPECT_EQ(frontend_frame_period(1000000), 19950u);  // 1e6 / 50.1245 Hz
  fe->ntsc = true;
  EXPECT_EQ(frontend_frame_period(1000000), 19950u);  // kept until the config is applied
  frontend_apply_machine_config();
  // This has to be looked at before the next call, which fills the field again.
  EXPECT_EQ(fe->frame_period, 0u);
  EXPECT_EQ(frontend_frame_period(1000000), 16715u);  // 1e6 / 59.8261 Hz
  EXPECT_EQ(frontend_machine()->model, u32(MODEL_NTSC));
}

TEST_F(Frames, StatusTextNamesTheModeAndExpires) {
  FrontEnd* fe = frontend();
  FakeShell& sh = fake_shell();
  // Shown at 5000 for 3000 ms, the text expires at 8000: it is still there at 7999 and gone at
  // exactly 8000.
  sh.now_ms = 5000;
  frontend_show_status(3000);
  EXPECT_EQ(fe->status_text, message_text(61));
  EXPECT_EQ(sh.redraws, 1);

  sh.now_ms = 7999;
  frontend_expire_status();
  EXPECT_FALSE(fe->status_text.empty());
  EXPECT_EQ(sh.redraws, 1);
  sh.now_ms = 8000;
  frontend_expire_status();
  EXPECT_TRUE(fe->status_text.empty());
  EXPECT_EQ(sh.redraws, 2);
  // Expiring again with no text must not redraw, so the count stays at 2.
  frontend_expire_status();  // nothing left to clear
  EXPECT_EQ(sh.redraws, 2);

  fe->keyboard_joystick = true;
  fe->joystick_port = 1;
  frontend_show_status(3000);
  // The bytes C2 B7 are a middle dot in UTF-8. The spaces after them also end the hex escape,
  // which would otherwise take in the F of F11.
  EXPECT_EQ(fe->status_text,
            "Keyboard joystick ON (port 1)  \xC2\xB7  F11: keyboard  \xC2\xB7  right-click: menu");

  frontend_machine()->pot_read_seen = 1;
  fe->keys[KEY_FIRE2] = 62;
  frontend_show_status(3000);
  EXPECT_EQ(fe->status_text, message_with_number(60, 1) + "\nSecond fire button on: K62");
}

// The hint follows a change of pot_read_seen, not its value. second_fire_seen remembers the last
// state, so the hint appears once per change from 0 to 1.
TEST_F(Frames, AfterFramesShowsTheSecondFireHintOnce) {
  FrontEnd* fe = frontend();
  FakeShell& sh = fake_shell();
  fe->keyboard_joystick = true;
  frontend_after_frames();
  EXPECT_TRUE(fe->status_text.empty());
  EXPECT_EQ(sh.redraws, 1);  // every pass with frames redraws

  frontend_machine()->pot_read_seen = 1;
  sh.now_ms = 100;
  frontend_after_frames();
  EXPECT_NE(fe->status_text.find("Second fire button on"), std::string::npos);
  // 100 + 5000: this hint stays for five seconds.
  EXPECT_EQ(fe->status_expiry, 5100u);

  // The text is emptied by hand so that a repeated hint would show.
  fe->status_text.clear();
  frontend_after_frames();  // no change: no new hint
  EXPECT_TRUE(fe->status_text.empty());

  // With the keyboard joystick off the change is only recorded.
  fe->keyboard_joystick = false;
  // Going back to 0 first makes the following 1 a new change, which would bring the hint if the
  // keyboard joystick were on.
  frontend_machine()->pot_read_seen = 0;
  frontend_after_frames();
  frontend_machine()->pot_read_seen = 1;
  frontend_after_frames();
  EXPECT_TRUE(fe->status_text.empty());
  EXPECT_TRUE(fe->second_fire_seen);
}

}  // namespace
