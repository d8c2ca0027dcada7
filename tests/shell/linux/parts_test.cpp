// The GTK program's pieces that need no window: the sound ring, the clock
// pacing, joystick devices (fed through a FIFO) and dropped URI lists.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/input.h"
#include "shell/linux/audio.h"
#include "shell/linux/drop.h"
#include "shell/linux/joystick.h"
#include "shell/linux/pacing.h"

namespace {

std::unique_ptr<PlaybackRing> new_ring(int write, int read) {
  auto r = std::make_unique<PlaybackRing>();
  playback_reset(r.get());
  r->write.store(write);
  r->read.store(read);
  return r;
}

TEST(PlaybackRing, CountsAndFreeSpaceAcrossTheWrap) {
  struct {
    int write, read, fill, free;
  } cases[] = {
      {0, 0, 0, 16383},      {100, 0, 100, 16283},   {5, 16380, 9, 16374},
      {16383, 0, 16383, 0},  {0, 1, 16383, 0},       {2047, 16383, 2048, 14335},
  };
  for (auto& c : cases) {
    EXPECT_EQ(playback_fill(c.write, c.read), c.fill) << c.write << " " << c.read;
    EXPECT_EQ(playback_free(c.write, c.read), c.free) << c.write << " " << c.read;
  }
}

TEST(PlaybackRing, SamplesComeOutInOrderAcrossTheWrapAndTheOverflowIsDropped) {
  auto r = new_ring(16300, 16300);
  std::vector<i16> in(20000);
  for (size_t i = 0; i < in.size(); i++) in[i] = (i16)(i * 7 + 1);
  EXPECT_EQ(playback_push(r.get(), in.data(), (int)in.size()), 16383) << "one slot stays free";
  EXPECT_EQ(playback_count(r.get()), 16383);
  EXPECT_EQ(playback_push(r.get(), in.data(), 10), 0);

  i16 block[AUDIO_THREAD_BLOCK];
  i16 hold = 0;
  int taken = 0;
  while (taken < 16383) {
    const int n = playback_pull_block(r.get(), block, &hold);
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; i++) ASSERT_EQ(block[i], in[taken + i]) << taken + i;
    taken += n;
  }
  EXPECT_EQ(playback_count(r.get()), 0);
}

TEST(PlaybackRing, AnUnderrunRepeatsTheLastSample) {
  auto r = new_ring(16380, 16380);
  const i16 in[6] = {10, 20, 30, 40, 50, -1234};
  playback_push(r.get(), in, 6);
  i16 block[AUDIO_THREAD_BLOCK];
  i16 hold = 0;
  EXPECT_EQ(playback_pull_block(r.get(), block, &hold), 6);
  EXPECT_EQ(block[0], 10);
  EXPECT_EQ(block[5], -1234);
  for (int i = 6; i < AUDIO_THREAD_BLOCK; i++) ASSERT_EQ(block[i], -1234) << i;
  EXPECT_EQ(playback_pull_block(r.get(), block, &hold), 0);
  for (int i = 0; i < AUDIO_THREAD_BLOCK; i++) ASSERT_EQ(block[i], -1234) << i;
}

TEST(AudioOutput, WithoutTheLibraryThereIsNoSound) {
  auto a = std::make_unique<AudioOutput>();
  EXPECT_FALSE(audio_open(a.get(), "libvyn-no-such-library.so.0"));
  EXPECT_FALSE(audio_active(a.get()));
  const i16 s[4] = {1, 2, 3, 4};
  audio_write(a.get(), s, 4);
  EXPECT_EQ(playback_count(&a->ring), 0);
  audio_close(a.get());
}

TEST(ClockPacing, RunsDueFramesAtMostThreeAndSkipsAfterAStall) {
  const u64 p = 19950;
  u64 deadline = 0;
  EXPECT_EQ(clock_frames_due(1000000, &deadline, p), 1) << "the first tick starts the clock";
  EXPECT_EQ(deadline, 1000000 + p);
  EXPECT_EQ(clock_frames_due(1000000 + p - 1, &deadline, p), 0);
  EXPECT_EQ(clock_frames_due(1000000 + p, &deadline, p), 1);
  // Two and a half frames late: three due, capped at three.
  EXPECT_EQ(clock_frames_due(1000000 + 4 * p + p / 2, &deadline, p), 3);
  EXPECT_EQ(clock_frames_due(1000000 + 4 * p + p / 2, &deadline, p), 0);
  // Exactly five frames behind still catches up.
  deadline = 2000000;
  EXPECT_EQ(clock_frames_due(2000000 + 5 * p, &deadline, p), 3);
  EXPECT_EQ(deadline, 2000000 + 3 * p);
  // More than five frames behind: the deadline jumps to the present.
  deadline = 2000000;
  EXPECT_EQ(clock_frames_due(2000000 + 5 * p + 1, &deadline, p), 1);
  EXPECT_EQ(deadline, 2000000 + 5 * p + 1 + p);
}

TEST(AudioPacing, TheRingLevelEndsTheBurst) {
  EXPECT_TRUE(audio_wants_frame(2047, 0));
  EXPECT_FALSE(audio_wants_frame(2048, 0));
  EXPECT_TRUE(audio_wants_frame(0, 5));
  EXPECT_FALSE(audio_wants_frame(0, 6));
}

TEST(Drop, OnlyTheFirstUriIsOpened) {
  const char* two[] = {"file:///tmp/a%20b.prg", "file:///tmp/c.d64", nullptr};
  auto p = drop_first_path(two);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(*p, "/tmp/a b.prg");
  const char* remote[] = {"http://example.com/x.prg", "file:///tmp/c.d64", nullptr};
  EXPECT_FALSE(drop_first_path(remote).has_value());
  const char* none[] = {nullptr};
  EXPECT_FALSE(drop_first_path(none).has_value());
  EXPECT_FALSE(drop_first_path(nullptr).has_value());
}

struct JsEvent {
  u32 time;
  i16 value;
  u8 type;
  u8 number;
};

class JoystickFifo : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vyn-js-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    prefix_ = dir_ + "/js";
    ASSERT_EQ(mkfifo((prefix_ + "1").c_str(), 0600), 0);
    joysticks_init(&j_, prefix_.c_str());
  }
  void TearDown() override {
    if (writer_ >= 0) close(writer_);
    joysticks_close(&j_);
    unlink((prefix_ + "1").c_str());
    rmdir(dir_.c_str());
  }
  // Opening read-write never blocks on a FIFO and keeps it plugged in.
  void plug() { writer_ = open((prefix_ + "1").c_str(), O_RDWR | O_NONBLOCK); }
  void unplug() {
    close(writer_);
    writer_ = -1;
  }
  void send(u8 type, u8 number, i16 value) {
    JsEvent e{0, value, type, number};
    ASSERT_EQ(write(writer_, &e, sizeof e), (ssize_t)sizeof e);
  }
  std::string dir_, prefix_;
  Joysticks j_;
  int writer_ = -1;
};

TEST_F(JoystickFifo, AxesAndButtonsBecomeJoystickBits) {
  plug();
  joysticks_poll(&j_, 1000);
  ASSERT_GE(j_.slot[1].fd, 0);
  EXPECT_LT(j_.slot[0].fd, 0);
  // A FIFO answers no driver requests: the usual stick and hat layout.
  EXPECT_EQ(j_.slot[1].axis_map[0], 0);
  EXPECT_EQ(j_.slot[1].axis_map[3], 7);

  send(2 | 0x80, 0, 0);  // initial state
  send(2, 0, -20000);    // X left
  send(2, 1, 16001);     // Y down
  send(1, 0, 1);         // button 0
  send(1, 2, 1);         // button 2
  joysticks_poll(&j_, 2000);
  EXPECT_EQ(joysticks_bits(&j_), JOY_LEFT | JOY_DOWN | JOY_FIRE | JOY_FIRE3);

  send(2, 0, -16000);  // back inside the dead zone
  send(1, 0, 0);
  send(2, 7, -32767);  // hat up
  send(1, 40, 1);      // no such button
  send(2, 64, 32767);  // no such axis
  joysticks_poll(&j_, 3000);
  EXPECT_EQ(joysticks_bits(&j_), JOY_DOWN | JOY_UP | JOY_FIRE3);
}

TEST_F(JoystickFifo, AnUnpluggedDeviceIsDroppedAndFoundAgainAtTheNextScan) {
  plug();
  joysticks_poll(&j_, 1000000);
  send(1, 1, 1);
  joysticks_poll(&j_, 1000100);
  EXPECT_EQ(joysticks_bits(&j_), JOY_FIRE2);

  unplug();
  joysticks_poll(&j_, 1000200);
  EXPECT_LT(j_.slot[1].fd, 0);
  EXPECT_EQ(joysticks_bits(&j_), 0);

  plug();
  joysticks_poll(&j_, 1000000 + JOY_SCAN_INTERVAL_US);
  EXPECT_LT(j_.slot[1].fd, 0) << "the next scan is two seconds after the last";
  joysticks_poll(&j_, 1000001 + JOY_SCAN_INTERVAL_US);
  ASSERT_GE(j_.slot[1].fd, 0);
  EXPECT_EQ(joysticks_bits(&j_), 0) << "a re-plugged device starts released";
  send(2, 1, -30000);
  joysticks_poll(&j_, 1000002 + JOY_SCAN_INTERVAL_US);
  EXPECT_EQ(joysticks_bits(&j_), JOY_UP);
}

}  // namespace
