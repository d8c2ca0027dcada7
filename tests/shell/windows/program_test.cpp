// vyn.exe, the Windows program, started as a user would under Wine on a
// private X server: typed at with xdotool, photographed with ImageMagick's
// import, its menus opened with Alt and their letters, its settings read
// back from the vyn.ini beside it. A probe run under the same Wine sees the
// window classes. The cases share one Wine prefix and one X server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "core/files/game_container.h"
#include "core/files/snapshot.h"
#include "tests/shell/linux/vyn_program.h"
#include "tests/shell/windows/xdnd.h"
#include "tests/support/test_machine.h"

namespace {

using namespace vyn_program;

const std::string EXE = VYN_WINDOWS_EXE;
const std::string PROBE = VYN_WINDOWS_PROBE;
const std::string WINE = VYN_WINE;

// The same file as Wine's drive Z: sees it.
std::string windows_path(const std::string& path) {
  std::string p = "Z:";
  for (char c : path) p += c == '/' ? '\\' : c;
  return p;
}

// A shell command with its own time limit (Wine's first start in a new
// prefix takes many seconds); its exit status.
int run(const std::string& cmd, int seconds) {
  return std::system(("timeout -k 5 " + std::to_string(seconds) + " sh -c '" + cmd + "'").c_str());
}

class WineProgram : public VynProgram {
 protected:
  static void SetUpTestSuite() {
    server_ = new XvfbServer;
    if (!server_->start()) {
      problem_ = "no X server: " + server_->error;
      return;
    }
    char tmpl[] = "/tmp/vyn-wine-XXXXXX";
    if (!mkdtemp(tmpl)) {
      problem_ = "no folder for the Wine prefix";
      return;
    }
    prefix_ = tmpl;
    // The prefix is made by the first program Wine runs in it.
    if (run(wine_env() + " " + WINE + " cmd /c exit </dev/null >/dev/null 2>&1", 240) != 0)
      problem_ = "Wine could not make its prefix in " + prefix_;
  }
  static void TearDownTestSuite() {
    if (!prefix_.empty()) {
      run(wine_env() + " wineserver -k 2>/dev/null", 30);
      fs::remove_all(prefix_);
    }
    delete server_;
    server_ = nullptr;
  }
  static std::string wine_env() {
    return "WINEPREFIX=" + prefix_ + " WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=";
  }

  void SetUp() override {
    ASSERT_EQ(problem_, "");
    ASSERT_TRUE(fs::exists(EXE)) << EXE;
    char tmpl[] = "/tmp/vyn-winprog-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The program keeps its settings beside itself when it can.
    fs::copy_file(EXE, dir_ + "/vyn.exe");
    std::ofstream(dir_ + "/vyn.ini") << "[roms]\r\ndir=" << windows_path(VYN_TEST_ROM_DIR) << "\r\n";
    env_ = {"WINEPREFIX=" + prefix_, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
  }
  void TearDown() override {
    stop(vyn_);
    vyn_ = -1;
    // Whatever it left open (a message box) ends with the prefix's server.
    run(wine_env() + " wineserver -k 2>/dev/null", 30);
    VynProgram::TearDown();
  }
  void start(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {WINE, dir_ + "/vyn.exe"};
    argv.insert(argv.end(), args.begin(), args.end());
    vyn_ = spawn(argv, env_, dir_ + "/vyn.log", dir_);
  }
  // The title of the window of a class, as the probe sees it; "" when none.
  std::string probe(const std::string& window_class) {
    std::string out = capture(wine_env() + " " + WINE + " " + PROBE + " " + window_class + " 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  std::string settings() { return capture("cat " + dir_ + "/vyn.ini 2>/dev/null"); }
  // Waits up to 20 s for the settings file to hold text.
  bool settings_hold(const std::string& text) {
    for (int i = 0; i < 200; i++) {
      if (settings().find(text) != std::string::npos) return true;
      sleep_ms(100);
    }
    return false;
  }
  void keys(const std::string& w, const std::string& keys) {
    capture("xdotool windowfocus --sync " + w + " 2>/dev/null");
    capture("xdotool key --delay 150 " + keys + " 2>/dev/null");
  }
  std::string prg(const std::string& name) { return windows_path(PROGRAMS + "/" + name); }
  // The frame rate frame_counter.prg shows, measured after settle_ms; -1
  // (with a failure) when it cannot be read.
  double counter_frame_rate(int settle_ms) {
    auto ref = reference_run(PROGRAMS + "/frame_counter.prg", 200);
    CounterReader counter(ref.get());
    EXPECT_GE(counter.x0, 0);
    start({prg("frame_counter.prg")});
    const std::string w = window("VYN - Commodore 64 - frame_counter.prg");
    if (w.empty() || counter.x0 < 0) return -1;
    sleep_ms(settle_ms);
    return measure_frame_rate(w, counter);
  }

  static inline XvfbServer* server_ = nullptr;
  static inline std::string prefix_;
  static inline std::string problem_;
};

TEST_F(WineProgram, ThePictureIsTheFramebufferAtTwiceItsSizeInAVYNWindow) {
  const std::string file = PROGRAMS + "/tone_picture.prg";
  auto ref = reference_run(file, 300);
  start({prg("tone_picture.prg")});
  const std::string w = window("VYN - Commodore 64 - tone_picture.prg");
  ASSERT_NE(w, "");
  EXPECT_EQ(probe("VYNWindow"), "VYN - Commodore 64 - tone_picture.prg");
  EXPECT_EQ(wait_picture(w, ref.get()), 0) << "pixels that differ from the core's own picture";
}

TEST_F(WineProgram, TheStatusTextShowsInItsBoxOverThePictureAndGoesAgain) {
  const std::string file = PROGRAMS + "/tone_picture.prg";
  auto ref = reference_run(file, 300);
  start({prg("tone_picture.prg")});
  const std::string w = window("VYN - Commodore 64 - tone_picture.prg");
  ASSERT_NE(w, "");
  ASSERT_EQ(wait_picture(w, ref.get()), 0);
  // F11 (the keyboard joystick) says so for three seconds in the box.
  auto box_pixels = [&]() {
    auto pic = machine_picture(w);
    int n = 0;
    if (pic)
      for (u32 p : pic->px) n += p == 0x100E18;
    return n;
  };
  int seen = 0;
  for (int i = 0; i < 3 && seen == 0; i++) {
    keys(w, "F11");
    for (int j = 0; j < 20 && seen == 0; j++) {
      sleep_ms(100);
      seen = box_pixels();
    }
  }
  EXPECT_GT(seen, 1000) << "the status box";
  EXPECT_EQ(wait_picture(w, ref.get()), 0) << "the picture alone once the text has expired";
}

TEST_F(WineProgram, AFileDroppedOnTheWindowIsOpenedAndStarted) {
  const std::string file = PROGRAMS + "/tone_picture.prg";
  auto ref = reference_run(file, 300);
  start({});
  const std::string w = window("VYN - Commodore 64");
  ASSERT_NE(w, "");
  std::string problem = "not tried";
  std::string opened;
  for (int i = 0; i < 3 && opened.empty(); i++) {
    problem = xdnd::drop(server_->display, (Window)std::stoul(w), "file://" + file);
    opened = find_window("VYN - Commodore 64 - tone_picture.prg", std::chrono::seconds(10));
  }
  EXPECT_EQ(problem, "");
  ASSERT_NE(opened, "") << "the dropped file names the window";
  EXPECT_EQ(wait_picture(opened, ref.get()), 0) << "and runs";
}

TEST_F(WineProgram, TypedKeysReachTheMachine) {
  auto ref = reference_run(PROGRAMS + "/keys_border.prg", 1);
  start({prg("keys_border.prg")});
  const std::string w = window("VYN - Commodore 64 - keys_border.prg");
  ASSERT_NE(w, "");
  // The key the program read: border = low nibble, background = high nibble.
  auto wait_for = [&](int code) {
    int seen = -1;
    for (int i = 0; i < 40 && seen != code; i++) {
      sleep_ms(100);
      auto pic = machine_picture(w);
      if (!pic) continue;
      const int lo = palette_index(ref.get(), pic->at(4, 4));
      const int hi = palette_index(ref.get(), pic->at(FB_WIDTH / 2, FB_HEIGHT / 2));
      seen = lo < 0 || hi < 0 ? -1 : hi << 4 | lo;
    }
    return seen;
  };
  ASSERT_EQ(wait_for(0x00), 0x00) << "the program did not start";
  struct {
    const char* keys;
    int code;
  } cases[] = {
      {"a", 0x41},      {"shift+a", 0xC1}, {"Return", 0x0D}, {"2", 0x32},
      {"shift+2", 0x40}, {"F1", 0x85},     {"F2", 0x89},     {"Up", 0x91},
      {"Down", 0x11},   {"Escape", 0x03},  {"Home", 0x13},   {"BackSpace", 0x14},
  };
  for (auto& c : cases) {
    keys(w, c.keys);
    EXPECT_EQ(wait_for(c.code), c.code) << c.keys;
  }
}

TEST_F(WineProgram, MenusOpenWithAltAndTheirLettersAndSettingsReachTheFile) {
  start({prg("keys_border.prg")});
  const std::string w = window("VYN - Commodore 64 - keys_border.prg");
  ASSERT_NE(w, "");
  // Machine > NTSC: the choice is written the moment it is made. A key lost
  // on a loaded host is sent again; choosing NTSC twice changes nothing.
  bool written = false;
  for (int i = 0; i < 3 && !written; i++) {
    keys(w, "alt+m n");
    written = settings_hold("ntsc=1");
  }
  EXPECT_TRUE(written) << settings();
  EXPECT_NE(settings().find("[machine]"), std::string::npos) << settings();
  // File > Reset: the title no longer names the program.
  std::string reset;
  for (int i = 0; i < 3 && reset.empty(); i++) {
    keys(w, "alt+f e");
    reset = find_window("VYN - Commodore 64", std::chrono::seconds(10));
  }
  EXPECT_NE(reset, "");
  // Alt+Enter: full screen over the whole 1280 x 800 screen, and back.
  auto geometry = [&]() { return capture("xdotool getwindowgeometry " + w + " 2>/dev/null"); };
  const std::string before = geometry();
  keys(w, "alt+Return");
  EXPECT_TRUE(settings_hold("fullscreen=1")) << settings();
  std::string g;
  for (int i = 0; i < 50 && g.find("1280x800") == std::string::npos; i++) {
    sleep_ms(100);
    g = geometry();
  }
  EXPECT_NE(g.find("1280x800"), std::string::npos) << g;
  keys(w, "alt+Return");
  EXPECT_TRUE(settings_hold("fullscreen=0")) << settings();
  for (int i = 0; i < 50 && g != before; i++) {
    sleep_ms(100);
    g = geometry();
  }
  EXPECT_EQ(g, before) << "the window comes back where and as it was";
  // Machine > Size 3x, then 2x: the picture area is three or two times the
  // picture (the menu bar comes on top).
  auto width = [&](const std::string& want) {
    std::string now;
    for (int i = 0; i < 50 && now.find(want) == std::string::npos; i++) {
      sleep_ms(100);
      now = geometry();
    }
    return now;
  };
  keys(w, "alt+m 3");
  EXPECT_NE(width("Geometry: 1152x").find("Geometry: 1152x"), std::string::npos);
  keys(w, "alt+m x");
  EXPECT_EQ(width(before.substr(before.find("Geometry:"))), before);
}

TEST_F(WineProgram, ThePopupMenuOpensWithTheRightButtonAndWithShiftF10) {
  start({prg("tone_picture.prg")});
  const std::string w = window("VYN - Commodore 64 - tone_picture.prg");
  ASSERT_NE(w, "");
  // Its Reset item (R&eset) gives the window its plain title back.
  std::string reset;
  for (int i = 0; i < 3 && reset.empty(); i++) {
    capture("xdotool mousemove --window " + w + " 300 300 click 3 2>/dev/null");
    sleep_ms(500);
    keys(w, "e");
    reset = find_window("VYN - Commodore 64", std::chrono::seconds(10));
  }
  ASSERT_NE(reset, "") << "right button";
  // Started again with the file in the title: the keyboard's popup.
  stop(vyn_);
  vyn_ = -1;
  run(wine_env() + " wineserver -k 2>/dev/null", 30);
  start({prg("tone_picture.prg")});
  const std::string w2 = window("VYN - Commodore 64 - tone_picture.prg");
  ASSERT_NE(w2, "");
  reset.clear();
  for (int i = 0; i < 3 && reset.empty(); i++) {
    // Shift held a moment first, as a person presses it.
    capture("xdotool windowfocus --sync " + w2 + " keydown Shift_L sleep 0.3 key F10 sleep 0.3 keyup Shift_L 2>/dev/null");
    sleep_ms(500);
    keys(w2, "e");
    reset = find_window("VYN - Commodore 64", std::chrono::seconds(10));
  }
  EXPECT_NE(reset, "") << "Shift+F10";
}

TEST_F(WineProgram, TheFileDialogsTakeTypedNamesAndTheFolderBrowserItsEscape) {
  start({});
  const std::string w = window("VYN - Commodore 64");
  ASSERT_NE(w, "");
  // A dialog's answer typed into its file name field, once it shows.
  auto answer = [&](const std::string& shortcut, const std::string& title, const std::string& path) {
    std::string d;
    for (int i = 0; i < 3 && d.empty(); i++) {
      keys(w, shortcut);
      d = find_window(title, std::chrono::seconds(10));
    }
    if (d.empty()) return false;
    sleep_ms(500);
    capture("xdotool windowfocus --sync " + d + " type --delay 20 '" + path + "' 2>/dev/null");
    capture("xdotool key Return 2>/dev/null");
    return true;
  };
  // Ctrl+O: the file must exist; it is opened and started.
  ASSERT_TRUE(answer("ctrl+o", "Open", prg("tone_picture.prg"))) << "no Open dialog";
  EXPECT_NE(window("VYN - Commodore 64 - tone_picture.prg"), "");
  // Alt+S: a name typed without an extension gets ".vyn".
  ASSERT_TRUE(answer("alt+s", "Save As", windows_path(dir_ + "/saved"))) << "no Save As dialog";
  const std::string saved = dir_ + "/saved.vyn";
  for (int i = 0; i < 100 && !fs::exists(saved); i++) sleep_ms(100);
  sleep_ms(300);  // written whole
  ASSERT_TRUE(fs::exists(saved));
  const std::vector<u8> bytes = test_read_file(saved);
  EXPECT_TRUE(snapshot_is_snapshot(bytes.data(), bytes.size()));
  // File > ROM folder: the folder browser; Esc leaves the settings alone.
  const std::string before = settings();
  std::string browser;
  for (int i = 0; i < 3 && browser.empty(); i++) {
    keys(w, "alt+f r");
    browser = find_window("Browse for Folder", std::chrono::seconds(10));
  }
  ASSERT_NE(browser, "") << "no folder browser";
  keys(browser, "Escape");
  bool gone = false;
  for (int i = 0; i < 100 && !gone; i++) {
    gone = find_window("Browse for Folder", std::chrono::milliseconds(0)).empty();
    if (!gone) sleep_ms(100);
  }
  EXPECT_TRUE(gone);
  EXPECT_EQ(settings(), before);
}

TEST_F(WineProgram, FullScreenRecordedInTheSettingsIsTakenAtStartUp) {
  std::ofstream(dir_ + "/vyn.ini", std::ios::app) << "[window]\r\nfullscreen=1\r\n";
  start({prg("tone_picture.prg")});
  const std::string w = window("VYN - Commodore 64 - tone_picture.prg");
  ASSERT_NE(w, "");
  std::string g;
  for (int i = 0; i < 50 && g.find("1280x800") == std::string::npos; i++) {
    sleep_ms(100);
    g = capture("xdotool getwindowgeometry " + w + " 2>/dev/null");
  }
  EXPECT_NE(g.find("1280x800"), std::string::npos) << g;
}

TEST_F(WineProgram, AGermanSystemGivesGermanMenus) {
  // Wine takes the user's interface language from the locale.
  env_.push_back("LC_ALL=de_DE.UTF-8");
  start({prg("tone_picture.prg")});
  const std::string w = window("VYN - Commodore 64 - tone_picture.prg");
  ASSERT_NE(w, "");
  // Datei > Zurücksetzen (in English Alt+D opens the Disk menu, which has
  // no item on Z).
  std::string reset;
  for (int i = 0; i < 3 && reset.empty(); i++) {
    keys(w, "alt+d z");
    reset = find_window("VYN - Commodore 64", std::chrono::seconds(10));
  }
  EXPECT_NE(reset, "");
  EXPECT_EQ(settings().find("lang="), std::string::npos) << "the automatic choice is not written";
}

TEST_F(WineProgram, TheKeyCaptureWindowTakesTheNextKeyForARedefinedKey) {
  start({prg("tone_picture.prg")});
  const std::string w = window("VYN - Commodore 64 - tone_picture.prg");
  ASSERT_NE(w, "");
  // Machine > Redefine keys > its first item (joystick up).
  std::string capture_title;
  for (int i = 0; i < 3 && capture_title.empty(); i++) {
    keys(w, "alt+m r Return");
    for (int j = 0; j < 50 && capture_title.empty(); j++) {
      capture_title = probe("VYNKey");
      if (capture_title.empty()) sleep_ms(100);
    }
  }
  ASSERT_EQ(capture_title, "VYN") << "no key capture window";
  const std::string box = window("VYN");
  ASSERT_NE(box, "");
  keys(box, "q");
  // Q's scan code, 0x10: all ten keys are written after a capture.
  EXPECT_TRUE(settings_hold("up=16")) << settings();
  EXPECT_NE(settings().find("down=336"), std::string::npos) << "the others keep their defaults";
  for (int i = 0; i < 50 && !probe("VYNKey").empty(); i++) sleep_ms(100);
  EXPECT_EQ(probe("VYNKey"), "") << "the capture window is gone";
}

TEST_F(WineProgram, WithoutRomsItAsksAndNoStartsTheBuiltInRoms) {
  fs::remove(dir_ + "/vyn.ini");
  start({});
  ASSERT_NE(window("VYN - Commodore 64"), "");
  const std::string question = window("VYN");
  ASSERT_NE(question, "") << "the question";
  // Started from a folder it can write in, the program keeps its settings
  // there: the file exists, still empty, before any choice.
  ASSERT_TRUE(fs::exists(dir_ + "/vyn.ini"));
  EXPECT_EQ(fs::file_size(dir_ + "/vyn.ini"), 0u);
  bool answered = false;
  for (int i = 0; i < 3 && !answered; i++) {
    const std::string q = find_window("VYN", std::chrono::seconds(1));
    if (!q.empty()) keys(q, "n");
    answered = settings_hold("builtin=1");
  }
  EXPECT_TRUE(answered) << settings();
  EXPECT_EQ(find_window("VYN", std::chrono::seconds(1)), "") << "the question has gone";
}

TEST_F(WineProgram, AFileThatCannotBeReadIsReportedInABox) {
  start({windows_path(dir_ + "/missing.prg")});
  ASSERT_NE(window("VYN - Commodore 64"), "");
  const std::string box = window("VYN");
  ASSERT_NE(box, "");
  keys(box, "Return");
  bool gone = false;
  for (int i = 0; i < 100 && !gone; i++) {
    gone = find_window("VYN", std::chrono::milliseconds(0)).empty();
    if (!gone) sleep_ms(100);
  }
  EXPECT_TRUE(gone) << "Return closes the box";
  EXPECT_NE(find_window("VYN - Commodore 64", std::chrono::seconds(5)), "") << "the program goes on";
}

TEST_F(WineProgram, WithoutASoundDeviceTheCounterPacesTheFrameRate) {
  SKIP_UNLESS_REAL_TIME();
  const double rate = counter_frame_rate(0);
  std::printf("counter-paced frame rate under Wine: %.2f Hz\n", rate);
  expect_frame_rate(rate);
}

// Wave-out through Wine's PulseAudio driver into a null sink.
using WineSound = WithSound<WineProgram>;

TEST_F(WineSound, PlaysTheProgramsToneThroughWaveOut) {
  SKIP_UNLESS_REAL_TIME();
  record();
  start({prg("tone_picture.prg")});
  ASSERT_NE(window("VYN - Commodore 64 - tone_picture.prg"), "");
  sleep_ms(4000);
  expect_recorded_tone(" under Wine");
}

// A single-game copy made through File > Make single-game version: the
// Open dialog for the game, Yes to the ROMs, the Save As dialog for the copy
// (".exe" added). The copy, started alone, reads its own file, runs the game
// without a menu bar; a damaged one is refused with exit status 1.
TEST_F(WineProgram, ASingleGameCopyMadeThroughTheMenuStartsItsGameAlone) {
  const std::string file = PROGRAMS + "/tone_picture.prg";
  start({});
  const std::string w = window("VYN - Commodore 64");
  ASSERT_NE(w, "");
  const auto plain = screenshot(w);
  ASSERT_TRUE(plain.has_value());
  auto type_into = [&](const std::string& title, const std::string& text) {
    const std::string d = find_window(title, std::chrono::seconds(20));
    if (d.empty()) return false;
    sleep_ms(500);
    capture("xdotool windowfocus --sync " + d + " type --delay 20 '" + text + "' 2>/dev/null");
    capture("xdotool key Return 2>/dev/null");
    return true;
  };
  std::string open;
  for (int i = 0; i < 3 && open.empty(); i++) {
    keys(w, "alt+f m");
    open = find_window("Open", std::chrono::seconds(10));
  }
  ASSERT_NE(open, "") << "File > Make single-game version";
  ASSERT_TRUE(type_into("Open", prg("tone_picture.prg")));
  const std::string question = find_window("VYN", std::chrono::seconds(20));
  ASSERT_NE(question, "") << "the question whether the ROMs go in";
  keys(question, "y");
  ASSERT_TRUE(type_into("Save As", windows_path(dir_ + "/tone_picture")));
  const std::string copy = dir_ + "/tone_picture.exe";
  for (int i = 0; i < 200 && !fs::exists(copy); i++) sleep_ms(100);
  ASSERT_TRUE(fs::exists(copy));
  const std::string done = find_window("VYN", std::chrono::seconds(20));
  ASSERT_NE(done, "") << "the box that says the copy was made";
  keys(done, "Return");
  stop(vyn_);
  vyn_ = -1;
  run(wine_env() + " wineserver -k 2>/dev/null", 30);
  sleep_ms(300);

  // The copy carries the ROMs: it starts without the ROM folder beside it.
  fs::remove(dir_ + "/vyn.ini");
  auto game = reference_run(file, 300);
  vyn_ = spawn({WINE, copy}, env_, dir_ + "/copy.log", dir_);
  const std::string g = window("tone_picture - VYN");
  ASSERT_NE(g, "");
  EXPECT_EQ(probe("VYNWindow"), "tone_picture - VYN");
  EXPECT_EQ(wait_picture(g, game.get()), 0) << "the game once the start banner is gone";
  const auto shot = screenshot(g);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->h, 2 * FB_HEIGHT) << "no menu bar";
  EXPECT_GT(plain->h, shot->h) << "the program itself has one";
  stop(vyn_);
  vyn_ = -1;
  run(wine_env() + " wineserver -k 2>/dev/null", 30);

  // One byte of the sealed game changed: a box, then exit status 1.
  const std::string damaged = dir_ + "/damaged.exe";
  ASSERT_TRUE(write_damaged_copy(copy, damaged));
  vyn_ = spawn({WINE, damaged}, env_, dir_ + "/damaged.log", dir_);
  const std::string box = find_window("VYN", std::chrono::seconds(60));
  ASSERT_NE(box, "") << "the box that refuses the damaged game";
  EXPECT_EQ(find_window("tone_picture - VYN", std::chrono::milliseconds(0)), "");
  keys(box, "Return");
  int status = -1;
  for (int i = 0; i < 300; i++) {
    int st = 0;
    if (waitpid(vyn_, &st, WNOHANG) == vyn_) {
      status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      vyn_ = -1;
      break;
    }
    sleep_ms(100);
  }
  EXPECT_EQ(status, 1);
}

// Paced by the wave-out buffers the device has played. Wine's sound device
// plays slowly for its first seconds (about 30 of its 43 blocks a second),
// so the rate is taken once it runs steadily.
TEST_F(WineSound, TheWaveOutBuffersPaceTheFrameRate) {
  SKIP_UNLESS_REAL_TIME();
  const double rate = counter_frame_rate(6000);
  std::printf("sound-paced frame rate under Wine: %.2f Hz\n", rate);
  expect_frame_rate(rate);
}

}  // namespace
