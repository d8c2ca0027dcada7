#pragma once
// The vyn program itself, started as a user would: on a private X server,
// typed at with xdotool, photographed with ImageMagick's import. The helpers
// and the fixture shared by the tests that run it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/files/game_container.h"
#include "core/files/open_file.h"
#include "core/machine/machine.h"
#include "tests/shell/linux/xvfb.h"
#include "tests/support/test_machine.h"

namespace vyn_program {

// Writes to damaged a single-game copy with one byte of its sealed game
// changed; false when copy holds no game.
inline bool write_damaged_copy(const std::string& copy, const std::string& damaged) {
  std::vector<u8> bytes = test_read_file(copy);
  const GameContainer c = game_container_locate(bytes.data(), bytes.size());
  GameChunk chunk{};
  if (!c.has_list || !game_chunk_find(bytes.data() + c.list_offset, c.list_length, "GAME", &chunk))
    return false;
  bytes[std::size_t(chunk.data - bytes.data()) + chunk.length / 2] ^= 0x04;
  std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  return true;
}

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline const std::string VYN = std::string(VYN_BINARY_DIR) + "/shell/linux/vyn";
inline const std::string PROGRAMS = std::string(VYN_BINARY_DIR) + "/tests/shell/linux";

inline void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The output of a shell command, which is ended after 30 s: a tool that
// waits for a window that never comes must not hold the test forever.
inline std::string capture(const std::string& cmd) {
  std::string quoted = "'";
  for (char c : cmd) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  std::string out;
  FILE* p = popen(("timeout -k 2 30 sh -c " + quoted).c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Starts argv[0] with extra environment entries, in the folder cwd when one
// is named; output goes to log.
inline pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& log, const std::string& cwd = "") {
  pid_t pid = fork();
  if (pid != 0) return pid;
  for (const std::string& e : env) putenv(strdup(e.c_str()));
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
  int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd >= 0) {
    dup2(fd, 1);
    dup2(fd, 2);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// Waits up to limit for pid to end; false (with pid still running) if not.
inline bool wait_exit(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (waitpid(pid, nullptr, WNOHANG) != pid) {
    if (Clock::now() > deadline) return false;
    sleep_ms(10);
  }
  return true;
}

// SIGTERM, then SIGKILL if it has not ended within three seconds.
inline void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 300; i++) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    sleep_ms(10);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

struct Image {
  int w = 0, h = 0;
  std::vector<u32> px;  // 0x00RRGGBB
  u32 at(int x, int y) const { return px[(size_t)y * w + x]; }
};

inline std::optional<Image> screenshot(const std::string& window) {
  const std::string ppm = capture("import -window " + window + " -depth 8 ppm:- 2>/dev/null");
  int w = 0, h = 0, maxval = 0, used = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &used) != 3 || maxval != 255)
    return std::nullopt;
  used++;  // the single blank after the header
  if (ppm.size() < (size_t)used + (size_t)w * h * 3) return std::nullopt;
  Image img;
  img.w = w;
  img.h = h;
  img.px.resize((size_t)w * h);
  const u8* p = reinterpret_cast<const u8*>(ppm.data()) + used;
  for (size_t i = 0; i < img.px.size(); i++, p += 3) img.px[i] = (u32)p[0] << 16 | p[1] << 8 | p[2];
  return img;
}

// The picture area at twice the size (below the menu bar): one sample per
// Framebuffer pixel.
inline std::optional<Image> machine_picture(const std::string& window) {
  auto shot = screenshot(window);
  if (!shot || shot->w != 2 * FB_WIDTH || shot->h < 2 * FB_HEIGHT) return std::nullopt;
  const int top = shot->h - 2 * FB_HEIGHT;
  Image img;
  img.w = FB_WIDTH;
  img.h = FB_HEIGHT;
  img.px.resize((size_t)FB_WIDTH * FB_HEIGHT);
  for (int y = 0; y < FB_HEIGHT; y++)
    for (int x = 0; x < FB_WIDTH; x++) img.px[(size_t)y * FB_WIDTH + x] = shot->at(2 * x, top + 2 * y);
  return img;
}

// The same program run by the core in this process, for reference.
inline std::unique_ptr<Machine> reference_run(const std::string& prg, int frames) {
  auto m = test_machine_new();
  std::vector<u8> bytes = test_read_file(prg);
  EXPECT_EQ(machine_open_file(m.get(), prg.c_str(), bytes.data(), bytes.size(), true), 0);
  for (int i = 0; i < frames; i++) machine_run_frame(m.get());
  return m;
}

// How many times faster than the real machine this build runs the core. The
// tests that listen to the pace need a build that keeps up with the real
// machine easily (sanitizer builds may not).
inline double core_speed_now() {
  auto m = test_machine_new();
  const auto t0 = Clock::now();
  for (int i = 0; i < 150; i++) machine_run_frame(m.get());
  const double host = std::chrono::duration<double>(Clock::now() - t0).count();
  return 150 / 50.124542124542124 / host;
}
inline double core_speed() {
  static const double speed = core_speed_now();
  return speed;
}

#define SKIP_UNLESS_REAL_TIME()                                                           \
  if (core_speed() < 2.0)                                                                 \
  GTEST_SKIP() << "this build runs the machine at only " << core_speed()               \
               << " times real time; pacing cannot be measured"

inline int palette_index(const Machine* m, u32 rgb) {
  for (int i = 0; i < 16; i++)
    if ((m->palette[i] & 0xFFFFFF) == rgb) return i;
  return -1;
}

// The 24-bit frame count the frame counter shows, or -1 when unreadable.
struct CounterReader {
  int x0 = -1, y0 = -1;
  u32 white = 0, red = 0;

  // The cells' place comes from the core's own picture of the program.
  explicit CounterReader(const Machine* m) {
    white = m->palette[1] & 0xFFFFFF;
    red = m->palette[2] & 0xFFFFFF;
    const u32 border = m->palette[11] & 0xFFFFFF;
    for (int y = 0; y < FB_HEIGHT && y0 < 0; y++)
      for (int x = 0; x < FB_WIDTH; x++)
        if ((m->framebuffer[y * FB_WIDTH + x] & 0xFFFFFF) != border) {
          x0 = x;
          y0 = y;
          break;
        }
  }
  long read(const Image& pic) const {
    if (x0 < 0 || x0 + 24 * 8 > pic.w) return -1;
    long v = 0;
    for (int k = 0; k < 24; k++) {
      const u32 c = pic.at(x0 + 8 * k + 4, y0 + 4);
      if (c == white)
        v |= 1L << k;
      else if (c != red)
        return -1;
    }
    return v;
  }
};

// Frames per second the running program shows over a few seconds.
inline double measure_frame_rate(const std::string& w, const CounterReader& counter) {
  auto sample = [&](Clock::time_point* t) -> long {
    for (int i = 0; i < 50; i++) {
      *t = Clock::now();
      auto pic = machine_picture(w);
      const long v = pic ? counter.read(*pic) : -1;
      if (v >= 0) return v;
      sleep_ms(100);
    }
    return -1;
  };
  Clock::time_point t1, t2;
  const long c1 = sample(&t1);
  sleep_ms(5000);
  const long c2 = sample(&t2);
  if (c1 < 0 || c2 < 0) return -1;
  return (c2 - c1) / std::chrono::duration<double>(t2 - t1).count();
}

constexpr double PAL_FRAME_RATE = 50.124542124542124;

// The program must never run faster than the machine. Slower is a fault
// only where the host could have kept up: when other work on the host has
// just slowed the core below twice real time, a low rate says nothing about
// the pacing and the test is skipped.
inline void expect_frame_rate(double rate) {
  EXPECT_LT(rate, PAL_FRAME_RATE * 1.05) << "faster than the machine";
  if (rate < PAL_FRAME_RATE * 0.95) {
    const double speed = core_speed_now();
    if (speed < 2.0)
      GTEST_SKIP() << "a frame rate of " << rate << " Hz while the host ran the core at only "
                   << speed << " times real time: the host was too busy to judge the pace";
  }
  EXPECT_GT(rate, PAL_FRAME_RATE * 0.95) << "slower than the machine";
}

class VynProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(VYN)) << VYN;
    ASSERT_TRUE(x_.start()) << x_.error;
    char tmpl[] = "/tmp/vyn-program-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ + "/config/VYN");
    std::ofstream(dir_ + "/config/VYN/vyn.ini") << "[roms]\ndir=" << VYN_TEST_ROM_DIR << "\n";
    env_ = {"XDG_CONFIG_HOME=" + dir_ + "/config", "HOME=" + dir_,
            "VYN_JOYSTICK_PREFIX=" + dir_ + "/js", "NO_AT_BRIDGE=1",
            // GTK's own settings (the file dialogs keep some) stay in memory.
            "GSETTINGS_BACKEND=memory"};
  }
  void TearDown() override {
    stop(vyn_);
    if (HasFailure()) std::fprintf(stderr, "vyn log:\n%s\n", capture("cat " + dir_ + "/vyn.log").c_str());
    fs::remove_all(dir_);
  }
  void start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {VYN};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> e = env_;
    e.insert(e.end(), env.begin(), env.end());
    vyn_ = spawn(argv, e, dir_ + "/vyn.log", cwd_);
  }
  // The visible window whose title is exactly title, or "" when none has
  // shown within limit.
  std::string find_window(const std::string& title, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
      std::string id = capture("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
      if (!id.empty()) return id.substr(0, id.find('\n'));
      if (Clock::now() > deadline) return "";
      sleep_ms(100);
    }
  }
  // The same, waiting up to 60 s (a loaded host starts GTK slowly), and a
  // failure when it does not show.
  std::string window(const std::string& title) {
    std::string id = find_window(title, std::chrono::seconds(60));
    if (id.empty())
      ADD_FAILURE() << "no window \"" << title << "\" within 60 s; windows seen:\n"
                    << capture("xdotool search --name . getwindowname %@ 2>/dev/null");
    return id;
  }
  // The program's log once it holds text, waiting up to 20 s.
  std::string log_with(const std::string& text) {
    std::string log;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (log.find(text) == std::string::npos && Clock::now() < deadline) {
      sleep_ms(100);
      log = capture("cat " + dir_ + "/vyn.log");
    }
    return log;
  }
  // Waits up to 30 s until the window shows ref's picture; the pixels that
  // still differ.
  int wait_picture(const std::string& w, const Machine* ref) {
    int wrong = -1;
    for (int i = 0; i < 120 && wrong != 0; i++) {
      sleep_ms(250);
      auto pic = machine_picture(w);
      if (!pic) continue;
      wrong = 0;
      for (size_t p = 0; p < pic->px.size(); p++)
        if (pic->px[p] != (ref->framebuffer[p] & 0xFFFFFF)) wrong++;
    }
    return wrong;
  }
  void silent() { env_.push_back("VYN_PULSE_LIBRARY=" + dir_ + "/no-libpulse-simple.so.0"); }

  XvfbServer x_;
  std::string dir_;
  std::string cwd_;  // where vyn is started; empty: here
  std::vector<std::string> env_;
  pid_t vyn_ = -1;
};

// The pitch of a recorded steady tone (Hz; 0 when too few periods were
// heard) and its level (rms), from the last two seconds of samples.
inline double recorded_tone_hz(const std::vector<i16>& s, double* rms_out) {
  *rms_out = 0;
  if (s.size() < 44100u * 2) return 0;
  // The last two seconds: the tone is steady there.
  std::vector<double> tail(s.end() - 44100 * 2, s.end());
  double mean = 0;
  for (double v : tail) mean += v;
  mean /= tail.size();
  double power = 0;
  for (double& v : tail) {
    v -= mean;
    power += v * v;
  }
  const double rms = std::sqrt(power / tail.size());
  *rms_out = rms;
  // Rising crossings with a little hysteresis. On a loaded host the sound
  // can stall for a moment (the ring repeats its last sample): the pitch is
  // the median length of ten periods, which a stall lengthens only in the few
  // stretches that hold it.
  std::vector<size_t> rising;
  bool low = tail[0] < 0;
  const double h = rms / 4;
  for (size_t i = 0; i < tail.size(); i++) {
    if (low && tail[i] > h) {
      rising.push_back(i);
      low = false;
    } else if (!low && tail[i] < -h) {
      low = true;
    }
  }
  if (rising.size() <= 100u) return 0;
  std::vector<size_t> spans;
  for (size_t i = 0; i + 10 < rising.size(); i++) spans.push_back(rising[i + 10] - rising[i]);
  std::nth_element(spans.begin(), spans.begin() + spans.size() / 2, spans.end());
  const double hz = 44100.0 * 10 / double(spans[spans.size() / 2]);
  return hz;
}

// A PulseAudio daemon of its own with one null sink named "test" for the
// program fixture Program, and a recorder of what the sink plays.
template <class Program>
class WithSound : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    if (this->HasFatalFailure()) return;
    runtime_ = this->dir_ + "/runtime";
    fs::create_directories(runtime_);
    chmod(runtime_.c_str(), 0700);
    this->env_.push_back("XDG_RUNTIME_DIR=" + runtime_);
    pid_t pa = spawn({"pulseaudio", "--daemonize=yes", "-n", "--exit-idle-time=-1",
                      "--system=false", "--load=module-native-protocol-unix",
                      "--load=module-null-sink sink_name=test rate=44100 channels=1",
                      "--log-target=file:" + runtime_ + "/pa.log"},
                     this->env_, this->dir_ + "/pa-start.log");
    // The starter forks the daemon and ends.
    if (!wait_exit(pa, std::chrono::seconds(30))) {
      stop(pa);
      FAIL() << "the PulseAudio starter did not end within 30 s";
    }
    for (int i = 0; i < 600 && !fs::exists(runtime_ + "/pulse/native"); i++) sleep_ms(50);
    ASSERT_TRUE(fs::exists(runtime_ + "/pulse/native")) << "PulseAudio did not start";
  }
  void TearDown() override {
    stop(recorder_);
    std::ifstream pidfile(runtime_ + "/pulse/pid");
    pid_t pid = 0;
    if (pidfile >> pid && pid > 0) {
      kill(pid, SIGTERM);
      for (int i = 0; i < 100 && kill(pid, 0) == 0; i++) sleep_ms(20);
    }
    Program::TearDown();
  }
  void record() {
    recorder_ = spawn({"sh", "-c",
                       "exec parec -d test.monitor --format=s16le --rate=44100 --channels=1 > " +
                           this->dir_ + "/rec.raw"},
                      this->env_, this->dir_ + "/parec.log");
  }
  std::vector<i16> recording() {
    stop(recorder_);
    recorder_ = -1;
    std::ifstream f(this->dir_ + "/rec.raw", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<i16> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
  }
  // Ends the recording and checks that it holds the test programs' 1000 Hz
  // tone (what names the player in the printed figure).
  void expect_recorded_tone(const char* what) {
    const std::vector<i16> s = recording();
    ASSERT_GT(s.size(), 44100u * 2) << "too little was recorded";
    double rms = 0;
    const double hz = recorded_tone_hz(s, &rms);
    ASSERT_GT(rms, 500.0) << "no tone was heard";
    ASSERT_GT(hz, 0.0) << "too few periods";
    std::printf("recorded tone%s: %.1f Hz, level %.0f rms\n", what, hz, rms);
    EXPECT_NEAR(hz, 1000.0, 20.0) << "Hz";
  }
  std::string runtime_;
  pid_t recorder_ = -1;
};

}  // namespace vyn_program
