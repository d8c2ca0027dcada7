// Single-game copies of the real program: one made through File > Make
// single-game version with a test program and the ROMs inside, started on
// its own (no ROM folder), and a damaged one refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/files/game_container.h"
#include "core/machine/machine.h"
#include "tests/shell/linux/vyn_program.h"
#include "tests/support/test_machine.h"

namespace {

using namespace vyn_program;

constexpr const char* MAKE_TITLE = "Make single-game version";

class VynSingleGame : public VynProgram {
 protected:
  // The visible windows of the running program.
  int visible_windows() {
    const std::string ids = capture("xdotool search --onlyvisible --pid " + std::to_string(vyn_) + " 2>/dev/null");
    int n = 0;
    for (char c : ids) n += c == '\n';
    return n;
  }
  // Types path into the file dialog titled MAKE_TITLE: an open dialog takes
  // it in its location field (Ctrl+L), a save dialog in its name field.
  bool answer_dialog(const std::string& path, bool save) {
    const std::string d = find_window(MAKE_TITLE, std::chrono::seconds(30));
    if (d.empty()) return false;
    capture("xdotool windowfocus --sync " + d + " key " + (save ? "ctrl+a" : "ctrl+l") + " 2>/dev/null");
    sleep_ms(300);
    capture("xdotool type --delay 20 '" + path + "' 2>/dev/null");
    sleep_ms(300);
    capture("xdotool key Return 2>/dev/null");
    return !still_there(MAKE_TITLE);
  }
  // Whether the window titled title is still there after up to 10 s.
  bool still_there(const std::string& title) {
    for (int i = 0; i < 100; i++) {
      if (find_window(title, std::chrono::milliseconds(0)).empty()) return false;
      sleep_ms(100);
    }
    return true;
  }
  // Presses keys in the message box (title "VYN").
  bool answer_box(const std::string& keys) {
    const std::string box = find_window("VYN", std::chrono::seconds(30));
    if (box.empty()) return false;
    capture("xdotool windowfocus --sync " + box + " key " + keys + " 2>/dev/null");
    return !still_there("VYN");
  }
  // The exit status of the program once it has ended by itself, -1 when it
  // is still running after limit.
  int exit_status(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    int status = 0;
    while (waitpid(vyn_, &status, WNOHANG) != vyn_) {
      if (Clock::now() > deadline) return -1;
      sleep_ms(50);
    }
    vyn_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Waits up to 30 s until the top rows of the window's picture (above the
  // status box) show ref's; the pixels there that still differ.
  int wait_top_rows(const std::string& w, const Machine* ref, int rows) {
    int wrong = -1;
    for (int i = 0; i < 120 && wrong != 0; i++) {
      sleep_ms(100);
      auto pic = machine_picture(w);
      if (!pic) continue;
      wrong = 0;
      for (int p = 0; p < rows * FB_WIDTH; p++) wrong += pic->px[p] != (ref->framebuffer[p] & 0xFFFFFF);
    }
    return wrong;
  }
  void start_copy(const std::string& path) { vyn_ = spawn({path}, env_, dir_ + "/vyn.log", cwd_); }
};

TEST_F(VynSingleGame, MadeThroughTheMenuItStartsItsGameAloneAndADamagedOneIsRefused) {
  silent();
  const std::string prg = PROGRAMS + "/tone_picture.prg";
  const std::string copy = dir_ + "/tone_picture";

  // Made by the program with its ROM folder: File (Alt+F), Make (M), the
  // game, Yes to the ROMs, the output name, OK.
  start({}, {"LANGUAGE=en", "LANG=C.UTF-8", "LC_ALL="});
  const std::string w = window("VYN - Commodore 64");
  ASSERT_NE(w, "");
  const auto plain_shot = screenshot(w);
  ASSERT_TRUE(plain_shot.has_value());
  EXPECT_GT(plain_shot->h, 2 * FB_HEIGHT) << "the plain program has its menu bar";
  bool opened = false;
  for (int attempt = 0; attempt < 3 && !opened; attempt++) {
    capture("xdotool windowfocus --sync " + w + " key alt+f 2>/dev/null");
    sleep_ms(700);
    capture("xdotool key m 2>/dev/null");
    opened = !find_window(MAKE_TITLE, std::chrono::seconds(10)).empty();
    if (!opened) capture("xdotool key Escape Escape 2>/dev/null");
  }
  ASSERT_TRUE(opened) << "File > Make single-game version";
  ASSERT_TRUE(answer_dialog(prg, false));
  ASSERT_TRUE(answer_box("alt+y")) << "the question whether the ROMs go in";
  ASSERT_TRUE(answer_dialog(copy, true));
  const std::string created = "vyn: Created tone_picture.\n\nDouble-click it and the game starts in a window";
  const std::string log = log_with(created);
  ASSERT_NE(log.find(created), std::string::npos) << log;
  EXPECT_TRUE(answer_box("Return"));
  stop(vyn_);
  vyn_ = -1;
  struct stat st{};
  ASSERT_EQ(stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  // Started with a settings file that names no ROM folder: the copy carries
  // them. The picture is the game's, first under the banner, then without.
  std::ofstream(dir_ + "/config/VYN/vyn.ini", std::ios::trunc) << "";
  auto game = reference_run(prg, 300);
  auto bannered = reference_run(prg, 300);
  *single_game_banner() = {8000, 0};
  single_game_banner_step(bannered.get());
  *single_game_banner() = {};
  start_copy(copy);
  const std::string g = window("tone_picture - VYN");
  ASSERT_NE(g, "");
  // The status text covers the bottom of the picture meanwhile.
  EXPECT_EQ(wait_top_rows(g, bannered.get(), 40), 0) << "the game under the start banner";
  EXPECT_EQ(wait_picture(g, game.get()), 0) << "the game once the banner is gone";
  const auto shot = screenshot(g);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->h, 2 * FB_HEIGHT) << "no menu bar";
  EXPECT_EQ(shot->w, 2 * FB_WIDTH);
  // Alt+F opens nothing: the key goes to the C64.
  EXPECT_EQ(visible_windows(), 1);
  capture("xdotool windowfocus --sync " + g + " key alt+f 2>/dev/null");
  sleep_ms(1000);
  EXPECT_EQ(visible_windows(), 1) << "no menu opened";
  EXPECT_EQ(wait_picture(g, game.get()), 0) << "and the game goes on";
  stop(vyn_);
  vyn_ = -1;

  // One byte of the scrambled game changed: an error box before any
  // window, then exit status 1.
  const std::string damaged = dir_ + "/damaged";
  ASSERT_TRUE(write_damaged_copy(copy, damaged));
  ASSERT_EQ(chmod(damaged.c_str(), 0755), 0);
  start_copy(damaged);
  const std::string refused = "vyn: The game in this file is damaged: make it again with VYN.\n";
  const std::string log2 = log_with(refused);
  EXPECT_NE(log2.find(refused), std::string::npos) << log2;
  EXPECT_EQ(find_window("tone_picture - VYN", std::chrono::milliseconds(500)), "");
  EXPECT_TRUE(answer_box("Return"));
  EXPECT_EQ(exit_status(std::chrono::seconds(20)), 1);
}

}  // namespace
