// The vyn program itself, started as a user would: on a private X server,
// typed at with xdotool, photographed with ImageMagick's import, heard
// through a PulseAudio daemon with a null sink.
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
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/files/open_file.h"
#include "core/machine/machine.h"
#include "tests/shell/linux/vyn_program.h"
#include "tests/support/test_machine.h"

namespace {

using namespace vyn_program;

// Stopping the first program and clearing vyn_ comes before the second start, because start()
// overwrites vyn_ and TearDown ends only the process it names. The title search is anchored at
// both ends, so the plain title cannot match one that goes on with a file name.
TEST_F(VynProgram, TheTitleNamesTheOpenedFile) {
  silent();
  start({PROGRAMS + "/tone_picture.prg"});
  EXPECT_NE(window("VYN - Commodore 64 - tone_picture.prg"), "");
  stop(vyn_);
  vyn_ = -1;
  start({});
  EXPECT_NE(window("VYN - Commodore 64"), "");
}

TEST_F(VynProgram, OneFileIsOpenedAndDoubleDashEndsTheOptions) {
  silent();
  fs::copy_file(PROGRAMS + "/tone_picture.prg", dir_ + "/-tone.prg");
  // The program is started inside dir_, so the bare name -tone.prg finds the copy there. A path in
  // front would hide the leading dash that this test is about.
  cwd_ = dir_;
  start({"--", "-tone.prg", "second.prg", "--third"});
  EXPECT_NE(window("VYN - Commodore 64 - -tone.prg"), "");
  // The 2 counts second.prg and --third: after the double dash even --third is a file name, not an
  // unknown option.
  const std::string expected = "only one FILE is opened: -tone.prg; the 2 after it are left alone";
  const std::string log = log_with(expected);
  EXPECT_NE(log.find(expected), std::string::npos) << log;
}

TEST_F(VynProgram, AFileThatCannotBeReadIsNamedWithTheReason) {
  silent();
  const std::string missing = dir_ + "/missing.prg";
  start({missing});
  // The message box is titled just VYN. The main window's title is longer, so the exact search
  // cannot take one for the other.
  const std::string box = window("VYN");
  ASSERT_NE(box, "");
  // The reason also goes to standard error, for a program started from a terminal.
  const std::string expected = "vyn: Cannot read the file.\n\n" + missing + ": not found\n";
  // spawn() sends both standard output and standard error to vyn.log, so the message is looked for
  // there, with time allowed for it to be written.
  const std::string log = log_with(expected);
  EXPECT_NE(log.find(expected), std::string::npos) << log;
  capture("xdotool windowfocus --sync " + box + " key Return 2>/dev/null");
  EXPECT_NE(window("VYN - Commodore 64"), "") << "the program goes on";
}

// The command line without a display: nothing of it needs one but the run.
TEST(VynCommandLine, HelpVersionAndWrongUsageNeedNoDisplay) {
  // The arguments go into a shell command unquoted: "-x game.prg" becomes two words, and ''
  // reaches the program as one empty argument.
  const struct {
    std::string args;
    int status;
    const char* expected;  // in the output
  } cases[] = {
      {"--help", 0, "Usage: vyn [options] [--] [FILE]"},
      {"-h", 0, "Usage: vyn"},
      {"--version", 0, "vyn (VYN) "},
      {"game.prg --version", 0, "vyn (VYN) "},
      {"--frobnicate", 2, "vyn: unknown option --frobnicate\nTry 'vyn --help'."},
      {"-x game.prg", 2, "Try 'vyn --help'."},
      {"''", 2, "vyn: the FILE name is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // capture() gives back only output, so the shell prints the exit status as a last line.
    // Standard error is merged in, because expected may be on either stream.
    const std::string out = capture("env -u DISPLAY -u WAYLAND_DISPLAY " + VYN + " " + c.args +
                                    " 2>&1; echo \"status=$?\"");
    EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    // The line break in the searched text ends the number, so status=2 cannot be satisfied by a
    // status such as 20.
    EXPECT_NE(out.find("status=" + std::to_string(c.status) + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("cannot open display"), std::string::npos) << out;
  }
}

TEST_F(VynProgram, ThePictureIsTheFramebufferAtTwiceItsSize) {
  silent();
  const std::string prg = PROGRAMS + "/tone_picture.prg";
  auto ref = reference_run(prg, 300);
  start({prg});
  const std::string w = window("VYN - Commodore 64 - tone_picture.prg");
  ASSERT_NE(w, "");
  // wait_picture gives 0 only when all pixels match in one screenshot. It gives -1 when no usable
  // screenshot came at all, which fails here too.
  EXPECT_EQ(wait_picture(w, ref.get()), 0) << "pixels that differ from the core's own picture";
}

TEST_F(VynProgram, TypedKeysReachTheMachine) {
  silent();
  const std::string prg = PROGRAMS + "/keys_border.prg";
  // This machine serves only for its palette, to turn screen colours back into colour numbers, so
  // one frame is enough.
  auto ref = reference_run(prg, 1);
  start({prg});
  const std::string w = window("VYN - Commodore 64 - keys_border.prg");
  ASSERT_NE(w, "");
  capture("xdotool windowfocus --sync " + w + " 2>/dev/null");
  // The key a program reads: border = low nibble, background = high nibble.
  auto last_key = [&]() -> int {
    auto pic = machine_picture(w);
    if (!pic) return -1;
    const int lo = palette_index(ref.get(), pic->at(4, 4));
    const int hi = palette_index(ref.get(), pic->at(FB_WIDTH / 2, FB_HEIGHT / 2));
    // For the key a, the code 0x41 shows as border colour 1 and background colour 4, and 4 << 4 |
    // 1 gives 0x41 again. A colour outside the palette gives -1, which no case expects.
    return lo < 0 || hi < 0 ? -1 : hi << 4 | lo;
  };
  // Returns the last code seen rather than a yes or no, so a failed comparison prints what the
  // program showed instead.
  auto wait_for = [&](int code) {
    int seen = -1;
    for (int i = 0; i < 40 && seen != code; i++) {
      sleep_ms(100);
      seen = last_key();
    }
    return seen;
  };
  // Both colours are 0 until a key arrives. Waiting for that keeps the first key from being sent
  // before the program reads the keyboard.
  ASSERT_EQ(wait_for(0x00), 0x00) << "the program did not start";
  // The codes all differ, so the picture left by one key can never satisfy the wait for the next.
  struct {
    const char* keys;
    int code;
  } cases[] = {
      {"a", 0x41},       {"shift+a", 0xC1}, {"Return", 0x0D}, {"2", 0x32},
      {"F1", 0x85},      {"F2", 0x89},      {"Up", 0x91},     {"Down", 0x11},
      {"Escape", 0x03},  {"Home", 0x13},    {"BackSpace", 0x14},
  };
  for (auto& c : cases) {
    capture(std::string("xdotool key ") + c.keys + " 2>/dev/null");
    EXPECT_EQ(wait_for(c.code), c.code) << c.keys;
  }
}

// The layout of an event from the Linux joystick interface, 4 + 2 + 1 + 1 = 8 bytes without
// padding. It is written to the device as raw memory, so the order and sizes of the fields must
// stay.
struct JsEvent {
  u32 time;
  i16 value;
  u8 type;
  u8 number;
};

// What joy_border.prg shows of control port 2 (direction bits from the
// border, fire as bit 4 from the background), once it equals bits or after
// tries tenths of a second.
int wait_for_port(const std::string& w, const Machine* ref, int bits, int tries = 60) {
  int seen = -1;
  for (int i = 0; i < tries && seen != bits; i++) {
    sleep_ms(100);
    auto pic = machine_picture(w);
    if (!pic) continue;
    const int dirs = palette_index(ref, pic->at(4, 4));
    const int fire = palette_index(ref, pic->at(FB_WIDTH / 2, FB_HEIGHT / 2));
    // Down and left with fire: border colour 2 | 4 = 6 and background colour 1 give 1 << 4 | 6 =
    // 0x16.
    seen = dirs < 0 || fire < 0 || fire > 1 ? -1 : fire << 4 | dirs;
  }
  return seen;
}

TEST_F(VynProgram, TheKeypadAndTheKeyboardJoystickSteerPortTwo) {
  silent();
  const std::string prg = PROGRAMS + "/joy_border.prg";
  auto ref = reference_run(prg, 1);
  start({prg});
  const std::string w = window("VYN - Commodore 64 - joy_border.prg");
  ASSERT_NE(w, "");
  capture("xdotool windowfocus --sync " + w + " 2>/dev/null");
  ASSERT_EQ(wait_for_port(w, ref.get(), 0), 0) << "the program did not start";
  // The direction bits are 1 up, 2 down, 4 left and 8 right, and 0x10 is fire. A diagonal is the
  // sum of two: KP_3 holds down and right, 10.
  struct {
    const char* key;
    int bits;
  } keypad[] = {{"KP_8", 1}, {"KP_3", 2 | 8}, {"KP_0", 0x10}, {"KP_7", 1 | 4}};
  for (auto& k : keypad) {
    // The key is held down while the picture is polled, since a tap could be over before a
    // screenshot shows it. The wait for 0 after the release keeps one key's bits out of the next
    // case.
    capture(std::string("xdotool keydown ") + k.key + " 2>/dev/null");
    EXPECT_EQ(wait_for_port(w, ref.get(), k.bits), k.bits) << k.key;
    capture(std::string("xdotool keyup ") + k.key + " 2>/dev/null");
    EXPECT_EQ(wait_for_port(w, ref.get(), 0), 0) << k.key;
  }
  // F11: the cursor keys and left Ctrl become a joystick too.
  capture("xdotool key F11 keydown Up 2>/dev/null");
  EXPECT_EQ(wait_for_port(w, ref.get(), 1), 1);
  capture("xdotool keydown Control_L 2>/dev/null");
  EXPECT_EQ(wait_for_port(w, ref.get(), 0x11), 0x11);
  capture("xdotool keyup Control_L keyup Up 2>/dev/null");
  EXPECT_EQ(wait_for_port(w, ref.get(), 0), 0);
  capture("xdotool key F11 keydown Right 2>/dev/null");
  // It waits for 8 but expects 0: the wait runs through its ten tries while Right is held and
  // returns the last state seen. A shorter limit is given because the good case uses all of it.
  EXPECT_EQ(wait_for_port(w, ref.get(), 8, 10), 0) << "off again: the cursor keys do not steer";
  capture("xdotool keyup Right 2>/dev/null");
}

TEST_F(VynProgram, AJoystickDeviceSteersPortTwoAndComesBackAfterAnUnplug) {
  silent();
  // The fixture sets VYN_JOYSTICK_PREFIX to dir_ plus /js, so the program looks for its devices
  // under names like this one. A named pipe takes the place of the device.
  const std::string device = dir_ + "/js3";
  ASSERT_EQ(mkfifo(device.c_str(), 0600), 0);
  // Held open read-write: never blocks, and keeps the device plugged in.
  int fd = open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string prg = PROGRAMS + "/joy_border.prg";
  auto ref = reference_run(prg, 1);
  start({prg});
  const std::string w = window("VYN - Commodore 64 - joy_border.prg");
  ASSERT_NE(w, "");
  auto wait_for = [&](int bits) { return wait_for_port(w, ref.get(), bits); };
  // Sends one event, which must go into the pipe whole. Type 1 is a button and type 2 an axis; the
  // time is left at 0.
  auto send = [&](u8 type, u8 number, i16 value) {
    JsEvent e{0, value, type, number};
    EXPECT_EQ(write(fd, &e, sizeof e), (ssize_t)sizeof e);
  };
  ASSERT_EQ(wait_for(0), 0) << "the program did not start";
  send(2, 0, -32767);  // stick left
  EXPECT_EQ(wait_for(4), 4);
  send(2, 1, 32767);   // and down
  send(1, 0, 1);       // fire
  // Left is still held from the first event, as nothing has centred that axis: 0x10 fire, 2 down
  // and 4 left make 0x16.
  EXPECT_EQ(wait_for(0x12 | 4), 0x12 | 4);
  // Both axes are centred and fire is let go first, so that the hat alone must account for the 1
  // expected next.
  send(2, 0, 0);
  send(2, 1, 0);
  send(1, 0, 0);
  send(2, 7, -32767);  // hat up
  EXPECT_EQ(wait_for(1), 1);

  // The hat is still up here and no event centres it, so a port back at 0 can only come from the
  // program noticing that the device has gone.
  close(fd);  // unplugged
  EXPECT_EQ(wait_for(0), 0) << "an unplugged device lets go";
  // Opening for reading and writing matters again: a non-blocking open for writing alone fails
  // while no reader has the pipe open.
  fd = open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Found again by a scan within two seconds; until then events wait.
  send(2, 0, 32767);   // stick right
  EXPECT_EQ(wait_for(8), 8);
  close(fd);
}

TEST_F(VynProgram, WithoutRomsItAsksForTheirFolder) {
  silent();
  // SetUp wrote this file with the test ROM folder in it; without it the program has no folder to
  // start from.
  fs::remove(dir_ + "/config/VYN/vyn.ini");
  env_.push_back("XDG_DATA_HOME=" + dir_ + "/data");
  env_.push_back("GSETTINGS_BACKEND=memory");
  start({});
  ASSERT_NE(window("VYN - Commodore 64"), "");
  ASSERT_NE(window("VYN"), "") << "the question";
  // A key that reaches a box before GTK has it ready is lost on a loaded
  // host: Yes is pressed again, while the question still shows, until the
  // chooser comes.
  const std::string chooser_title = "Choose the folder with the C64 ROMs \\(basic, kernal, chargen\\)\\.";
  std::string chooser;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (chooser.empty() && Clock::now() < deadline) {
    // A limit of 0 still searches once, because find_window looks before it checks the time. The
    // question is looked up anew each round, so no key goes to a box that has closed.
    const std::string question = find_window("VYN", std::chrono::milliseconds(0));
    if (!question.empty()) capture("xdotool windowfocus --sync " + question + " key alt+y 2>/dev/null");
    chooser = find_window(chooser_title, std::chrono::seconds(3));
  }
  ASSERT_NE(chooser, "") << "Yes on the question did not open the folder chooser within 60 s";
  // Escape, again while the chooser still shows, until it has gone.
  bool gone = false;
  const auto close_deadline = Clock::now() + std::chrono::seconds(60);
  while (!gone && Clock::now() < close_deadline) {
    const std::string open = find_window(chooser_title, std::chrono::milliseconds(0));
    if (open.empty()) {
      gone = true;
      break;
    }
    capture("xdotool windowfocus --sync " + open + " key Escape 2>/dev/null");
    // Gives each Escape up to about three seconds to work before the outer loop presses it again.
    for (int i = 0; i < 30 && !gone; i++) {
      sleep_ms(100);
      gone = find_window(chooser_title, std::chrono::milliseconds(0)).empty();
    }
  }
  EXPECT_TRUE(gone) << "Escape did not close the folder chooser within 60 s";
  // Standard error says where the ROMs were looked for.
  const std::string expected = "vyn: no ROMs in " + dir_ + "/config/VYN/roms: not found\n";
  const std::string log = log_with(expected);
  EXPECT_NE(log.find(expected), std::string::npos) << log;
  // With WNOHANG, waitpid returns 0 while the child still runs and its process number once it has
  // ended.
  EXPECT_EQ(waitpid(vyn_, nullptr, WNOHANG), 0) << "the program goes on without ROMs";
  EXPECT_NE(window("VYN - Commodore 64"), "");
  EXPECT_FALSE(fs::exists(dir_ + "/config/VYN/vyn.ini")) << "a cancelled choice writes nothing";
}

TEST_F(VynProgram, WithoutRomsNoStartsTheBuiltInRomsAndTheChoiceIsKept) {
  silent();
  fs::remove(dir_ + "/config/VYN/vyn.ini");
  env_.push_back("XDG_DATA_HOME=" + dir_ + "/data");
  env_.push_back("GSETTINGS_BACKEND=memory");
  auto ref = test_machine_new();
  // The masks drop the top byte, as screenshot pixels hold only red, green and blue.
  const u32 border = ref->palette[14] & 0xFFFFFF, screen = ref->palette[6] & 0xFFFFFF;
  // The picture shows the free ROMs' light blue border around a blue screen.
  auto running = [&](const std::string& w) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
      auto pic = machine_picture(w);
      if (pic && pic->at(4, 4) == border && pic->at(FB_WIDTH / 2, 60) == screen) return true;
      sleep_ms(200);
    }
    return false;
  };
  start({});
  const std::string main_window = window("VYN - Commodore 64");
  ASSERT_NE(main_window, "");
  ASSERT_NE(window("VYN"), "") << "the question";
  // No, again while the question still shows, until it has gone.
  bool gone = false;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!gone && Clock::now() < deadline) {
    const std::string question = find_window("VYN", std::chrono::milliseconds(0));
    if (question.empty()) {
      gone = true;
      break;
    }
    capture("xdotool windowfocus --sync " + question + " key alt+n 2>/dev/null");
    sleep_ms(500);
  }
  ASSERT_TRUE(gone) << "No did not close the question within 60 s";
  EXPECT_TRUE(running(main_window)) << "no picture of the built-in ROMs within 60 s";
  const std::string log = log_with("built-in free ROMs");
  EXPECT_NE(log.find("vyn: running on VYN's built-in free ROMs"), std::string::npos) << log;
  std::string ini;
  // The settings file is polled because it may be written some time after the picture appears;
  // cat's error is dropped while it is absent.
  for (int i = 0; i < 100 && ini.find("builtin=1") == std::string::npos; i++) {
    sleep_ms(100);
    ini = capture("cat " + dir_ + "/config/VYN/vyn.ini 2>/dev/null");
  }
  EXPECT_NE(ini.find("builtin=1"), std::string::npos) << ini;
  // The next start asks nothing and runs them at once.
  stop(vyn_);
  vyn_ = -1;
  start({});
  const std::string again = window("VYN - Commodore 64");
  ASSERT_NE(again, "");
  EXPECT_TRUE(running(again));
  // An empty result is the good one here, so this search uses its full two seconds, after the
  // picture has already shown that the ROMs run.
  EXPECT_EQ(find_window("VYN", std::chrono::seconds(2)), "") << "asked again";
}

TEST_F(VynProgram, WithoutTheSoundLibraryItRunsSilentlyAtTheFrameRate) {
  SKIP_UNLESS_REAL_TIME();
  // silent() names a library file that does not exist in dir_, which leaves the program to pace
  // itself by the clock.
  silent();
  const std::string prg = PROGRAMS + "/frame_counter.prg";
  auto ref = reference_run(prg, 200);
  CounterReader counter(ref.get());
  ASSERT_GE(counter.x0, 0);
  // The core's framebuffer is copied into an Image so that the same reader can be tried on it. If
  // it fails here, the fault lies in the reading and not in the program's window.
  Image ref_pic{FB_WIDTH, FB_HEIGHT, {}};
  for (u32 p : ref->framebuffer) ref_pic.px.push_back(p & 0xFFFFFF);
  ASSERT_GT(counter.read(ref_pic), 0) << "the counter cannot be read in the core's picture";

  start({prg});
  const std::string w = window("VYN - Commodore 64 - frame_counter.prg");
  ASSERT_NE(w, "");
  const double rate = measure_frame_rate(w, counter);
  std::printf("clock-paced frame rate: %.2f Hz\n", rate);
  // Linux lists the name of each thread of a process in these files, so a sound thread would show
  // up as vyn-audio.
  EXPECT_EQ(capture("cat /proc/" + std::to_string(vyn_) + "/task/*/comm").find("vyn-audio"),
            std::string::npos)
      << "no sound thread without the library";
  // Accepts 5 percent either way of 50.12 Hz, about 47.6 to 52.6. An unreadable counter gives a
  // rate of -1, which cannot pass.
  expect_frame_rate(rate);
}

using VynSound = WithSound<VynProgram>;

TEST_F(VynSound, PlaysTheProgramsToneThroughTheServer) {
  SKIP_UNLESS_REAL_TIME();
  // The recorder listens to the null sink's monitor and is started before the program, so it is
  // already on its way when the tone begins.
  record();
  start({PROGRAMS + "/tone_picture.prg"});
  ASSERT_NE(window("VYN - Commodore 64 - tone_picture.prg"), "");
  // The check needs more than two seconds of samples and measures only the last two, so four
  // seconds leave the start of the program out of the measurement.
  sleep_ms(4000);
  EXPECT_NE(capture("cat /proc/" + std::to_string(vyn_) + "/task/*/comm").find("vyn-audio"),
            std::string::npos);
  expect_recorded_tone("");
}

TEST_F(VynSound, PacedBySoundItRunsAtTheFrameRate) {
  SKIP_UNLESS_REAL_TIME();
  const std::string prg = PROGRAMS + "/frame_counter.prg";
  auto ref = reference_run(prg, 200);
  CounterReader counter(ref.get());
  ASSERT_GE(counter.x0, 0);
  start({prg});
  const std::string w = window("VYN - Commodore 64 - frame_counter.prg");
  ASSERT_NE(w, "");
  // Makes sure the sound thread exists before the rate is measured; otherwise the figure could
  // come from a program paced by the clock.
  EXPECT_NE(capture("cat /proc/" + std::to_string(vyn_) + "/task/*/comm").find("vyn-audio"),
            std::string::npos);
  const double rate = measure_frame_rate(w, counter);
  std::printf("sound-paced frame rate: %.2f Hz\n", rate);
  expect_frame_rate(rate);
}

}  // namespace
