// The GTK program's pieces that need no window: the sound ring, the clock
// pacing, joystick devices (fed through a FIFO) and dropped URI lists.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
#include "tests/shell/linux/fake_pulse.h"

namespace {

// Waits, up to limit, until done() holds; answers whether it did.
template <class Done>
bool wait_until(Done done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  // The steady clock keeps the limit true when the system time is changed. The condition is tested
  // before the deadline, so done() runs at least once even with a limit of zero.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(1000);
  }
  return true;
}

// An empty ring whose next sample lands in a chosen slot, given equal indices. The reset comes
// first because the positions set here have to outlast it.
std::unique_ptr<PlaybackRing> new_ring(int write, int read) {
  auto r = std::make_unique<PlaybackRing>();
  playback_reset(r.get());
  r->write.store(write);
  r->read.store(read);
  return r;
}

// The ring has 16384 slots and holds at most 16383 samples, since equal indices mean empty. With
// write 5 and read 16380 the fill is 5 - 16380 + 16384 = 9, leaving 16383 - 9 = 16374 free.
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

// Starting at slot 16300, the push wraps after 84 samples. The values differ from each other even
// after the cut to 16 bits, because 7 is odd, so a lost, repeated or misplaced sample shows.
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
    // The pull returns the count of real samples, not the block size. With 512 to a block, 16383
    // samples make 31 full pulls and a last one of 511. The assertion on n also keeps a pull of
    // nothing from looping forever.
    const int n = playback_pull_block(r.get(), block, &hold);
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; i++) ASSERT_EQ(block[i], in[taken + i]) << taken + i;
    taken += n;
  }
  EXPECT_EQ(playback_count(r.get()), 0);
}

// Six samples from slot 16380 fill the last four slots and the first two. hold carries the last
// sample from one pull to the next, so the second pull, which finds the ring empty, still fills
// its block with -1234.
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

// A failed open must leave an object that can still be written to and closed. The write discards
// its samples: with no thread to drain the ring, they would otherwise stay there.
TEST(AudioOutput, WithoutTheLibraryThereIsNoSound) {
  auto a = std::make_unique<AudioOutput>();
  EXPECT_FALSE(audio_open(a.get(), "libvyn-no-such-library.so.0"));
  EXPECT_FALSE(audio_active(a.get()));
  const i16 s[4] = {1, 2, 3, 4};
  audio_write(a.get(), s, 4);
  EXPECT_EQ(playback_count(&a->ring), 0);
  audio_close(a.get());
}

// Loading the same path again yields the library that audio_open uses, so both see one fake_pulse.
// The handle is not closed, which keeps the record readable after audio_close and also carries it
// from one test to the next.
FakePulse* load_fake_pulse() {
  void* lib = dlopen(VYN_FAKE_PULSE, RTLD_NOW);
  return lib ? static_cast<FakePulse*>(dlsym(lib, "fake_pulse")) : nullptr;
}

// Takes the lock because the sound thread appends to blocks. Don't call this with the lock already
// held: the mutex is not recursive.
size_t blocks_written(FakePulse* f) {
  std::lock_guard<std::mutex> g(f->lock);
  return f->blocks.size();
}

TEST(AudioOutput, OpensTheStreamAsAskedAndFeedsItFromTheRing) {
  FakePulse* f = load_fake_pulse();
  ASSERT_NE(f, nullptr);
  f->fail_after = -1;
  auto a = std::make_unique<AudioOutput>();
  ASSERT_TRUE(audio_open(a.get(), VYN_FAKE_PULSE));
  EXPECT_TRUE(audio_active(a.get()));
  {
    // Held for this scope alone, since the sound thread needs the same lock to finish each write.
    std::lock_guard<std::mutex> g(f->lock);
    EXPECT_FALSE(f->server_given);
    EXPECT_FALSE(f->device_given);
    EXPECT_FALSE(f->map_given);
    EXPECT_EQ(f->app_name, "VYN");
    EXPECT_EQ(f->stream_name, "Commodore 64");
    EXPECT_EQ(f->direction, 1);  // playback
    EXPECT_EQ(f->format, 3);     // signed 16 bits, little-endian
    EXPECT_EQ(f->rate, 44100u);
    EXPECT_EQ(f->channels, 1);
    // 0xFFFFFFFF leaves a field to the server's default. The target length of 4096 bytes is 2048
    // mono samples, about 46 ms at 44100 Hz.
    const u32 expected[5] = {0xFFFFFFFF, 4096, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    for (int i = 0; i < 5; i++) EXPECT_EQ(f->attr[i], expected[i]) << i;
  }
  char name[32] = {};
  // The program tests look for this name under /proc to tell whether a sound thread runs, so a
  // rename must reach them too.
  pthread_getname_np(a->thread.native_handle(), name, sizeof name);
  EXPECT_STREQ(name, "vyn-audio");

  // Let the thread idle on silence, then hand it a short burst.
  ASSERT_TRUE(wait_until([&] { return blocks_written(f) >= 2; }))
      << "the sound thread wrote no silence within 20 s";
  // 700 samples need more than one 512-sample block, so the burst crosses a block boundary. The
  // values 1000 to 1699 are distinct and not zero, which sets them apart from the silence.
  std::vector<i16> burst(700);
  for (size_t i = 0; i < burst.size(); i++) burst[i] = (i16)(1000 + i);
  audio_write(a.get(), burst.data(), (int)burst.size());
  ASSERT_TRUE(wait_until([&] { return playback_count(&a->ring) == 0; }))
      << "the sound thread did not take the burst within 20 s";
  // An empty ring means the samples were taken, not yet written. The first further block may still
  // hold the end of the burst; the second can hold nothing but the repeated sample.
  const size_t before = blocks_written(f);
  ASSERT_TRUE(wait_until([&] { return blocks_written(f) >= before + 2; }))
      << "the sound thread wrote nothing after the burst within 20 s";
  audio_close(a.get());
  EXPECT_FALSE(audio_active(a.get()));
  EXPECT_EQ(f->freed.load(), 1);

  std::lock_guard<std::mutex> g(f->lock);
  std::vector<i16> all;
  for (auto& b : f->blocks) {
    ASSERT_EQ(b.size(), (size_t)AUDIO_THREAD_BLOCK) << "every write is a whole 1024-byte block";
    all.insert(all.end(), b.begin(), b.end());
  }
  auto first = std::find(all.begin(), all.end(), (i16)1000);
  ASSERT_NE(first, all.end());
  EXPECT_TRUE(std::all_of(all.begin(), first, [](i16 v) { return v == 0; }))
      << "silence before the first sample";
  for (size_t i = 0; i < burst.size(); i++) ASSERT_EQ(first[(long)i], burst[i]) << i;
  EXPECT_TRUE(std::all_of(first + (long)burst.size(), all.end(), [](i16 v) { return v == 1699; }))
      << "after the burst the last sample is held";
  // The next test gets this same record, so what this one left in it is cleared.
  f->blocks.clear();
  f->freed = 0;
}

TEST(AudioOutput, ARefusedWriteEndsTheThread) {
  FakePulse* f = load_fake_pulse();
  ASSERT_NE(f, nullptr);
  {
    // The fake compares fail_after with the number of blocks it keeps, so old blocks must go
    // first. With 3, three writes are kept and the fourth is refused.
    std::lock_guard<std::mutex> g(f->lock);
    f->blocks.clear();
    f->fail_after = 3;
  }
  auto a = std::make_unique<AudioOutput>();
  ASSERT_TRUE(audio_open(a.get(), VYN_FAKE_PULSE));
  EXPECT_TRUE(wait_until([&] { return a->thread_ended.load(); }))
      << "a refused write did not end the sound thread within 20 s";
  EXPECT_EQ(blocks_written(f), 3u);
  EXPECT_TRUE(audio_active(a.get())) << "the stream stays until the program ends";
  audio_close(a.get());
  EXPECT_EQ(f->freed.load(), 1);
  f->fail_after = -1;
  f->freed = 0;
}

// p is one PAL frame in whole microseconds, 1000000 / 50.1245. A deadline of 0 means that the
// clock has not started.
TEST(ClockPacing, RunsDueFramesAtMostThreeAndSkipsAfterAStall) {
  const u64 p = 19950;
  u64 deadline = 0;
  EXPECT_EQ(clock_frames_due(1000000, &deadline, p), 1) << "the first tick starts the clock";
  EXPECT_EQ(deadline, 1000000 + p);
  EXPECT_EQ(clock_frames_due(1000000 + p - 1, &deadline, p), 0);
  EXPECT_EQ(clock_frames_due(1000000 + p, &deadline, p), 1);
  // Two and a half frames late: three due, capped at three.
  EXPECT_EQ(clock_frames_due(1000000 + 4 * p + p / 2, &deadline, p), 3);
  // The call before ran the frames due at 2p, 3p and 4p past the start and left the deadline at
  // 5p, so the same moment owes nothing more.
  EXPECT_EQ(clock_frames_due(1000000 + 4 * p + p / 2, &deadline, p), 0);
  // Exactly five frames behind still catches up.
  deadline = 2000000;
  // Six frames are due here, but the deadline moves on by just the three that run; the rest stay
  // owed to later calls.
  EXPECT_EQ(clock_frames_due(2000000 + 5 * p, &deadline, p), 3);
  EXPECT_EQ(deadline, 2000000 + 3 * p);
  // More than five frames behind: the deadline jumps to the present.
  deadline = 2000000;
  EXPECT_EQ(clock_frames_due(2000000 + 5 * p + 1, &deadline, p), 1);
  EXPECT_EQ(deadline, 2000000 + 5 * p + 1 + p);
}

// Either limit stops the burst: a level of 2048 samples, or a second argument of 6 even while the
// ring is empty.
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
  // A first entry that is not a local file ends the search; the local file after it is not tried.
  const char* remote[] = {"http://example.com/x.prg", "file:///tmp/c.d64", nullptr};
  EXPECT_FALSE(drop_first_path(remote).has_value());
  const char* none[] = {nullptr};
  EXPECT_FALSE(drop_first_path(none).has_value());
  EXPECT_FALSE(drop_first_path(nullptr).has_value());
}

// Has the layout of the Linux joystick driver's event, 4 + 2 + 1 + 1 = 8 bytes without padding. It
// is written to the FIFO as raw bytes, so the order and sizes of the fields must stay.
struct JsEvent {
  u32 time;
  i16 value;
  u8 type;
  u8 number;
};

// A FIFO named like device 1 plays the joystick: holding its write end open is plugged in, closing
// it is unplugged. A test must call plug() before send().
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
  // With the last writer gone, the reader gets end of file. Resetting writer_ keeps TearDown from
  // closing the descriptor twice.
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
  // Entry 3 names axis 7, the one moved below as the hat's vertical.
  EXPECT_EQ(j_.slot[1].axis_map[3], 7);

  // Type 1 is a button and 2 an axis; the driver adds 0x80 to events that report the state at
  // opening.
  send(2 | 0x80, 0, 0);  // initial state
  send(2, 0, -20000);    // X left
  send(2, 1, 16001);     // Y down
  send(1, 0, 1);         // button 0
  send(1, 2, 1);         // button 2
  joysticks_poll(&j_, 2000);
  EXPECT_EQ(joysticks_bits(&j_), JOY_LEFT | JOY_DOWN | JOY_FIRE | JOY_FIRE3);

  // 16001 counted as pushed above, while 16000 does not. The stick's Y axis gets no new event, so
  // Down stays set beside the hat's Up.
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
  // The last scan was at 1000000, and the interval must be exceeded, not just reached: one
  // microsecond later the device is found.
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
