// The real program's menus, used as a user does: opened with Alt and the
// menu's underlined letter, an item chosen with its own letter, its file
// dialogs answered by typing a path. What the items did is read back from
// the picture and from snapshots the program saves through its own menu.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/drives/disk.h"
#include "core/files/snapshot.h"
#include "tests/core/drives/disk_fixture.h"
#include "tests/shell/linux/vyn_program.h"
#include "tests/support/test_machine.h"

namespace {

using namespace vyn_program;

// A window title as an xdotool search pattern: exactly this text.
std::string exactly(const std::string& title) {
  std::string p = "^";
  for (char c : title) {
    if (std::strchr("()[]{}.*+?^$|\\", c)) p += '\\';
    p += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return p + "$";
}

class VynMenus : public VynProgram {
 protected:
  // The visible windows of the running program that are menus.
  int open_menus() {
    int n = 0;
    const std::string ids =
        capture("xdotool search --onlyvisible --pid " + std::to_string(vyn_) + " 2>/dev/null");
    size_t at = 0;
    while (at < ids.size()) {
      const size_t end = ids.find('\n', at);
      const std::string id = ids.substr(at, end - at);
      at = end == std::string::npos ? ids.size() : end + 1;
      if (id.empty()) continue;
      if (capture("xprop -id " + id + " _NET_WM_WINDOW_TYPE 2>/dev/null").find("POPUP_MENU") !=
          std::string::npos)
        n++;
    }
    return n;
  }
  bool wait_menus(int n) {
    for (int i = 0; i < 100; i++) {
      if (open_menus() == n) return true;
      sleep_ms(100);
    }
    return false;
  }
  // Opens a menu of the bar with Alt and its letter, then presses the
  // letters in turn (each one either opens a submenu or chooses the item);
  // false if a menu did not open or stayed open.
  bool choose(const std::string& w, char menu, const std::string& letters) {
    capture("xdotool windowfocus --sync " + w + " 2>/dev/null");
    capture(std::string("xdotool key alt+") + menu + " 2>/dev/null");
    if (!wait_menus(1)) return false;
    for (size_t i = 0; i < letters.size(); i++) {
      capture(std::string("xdotool key ") + letters[i] + " 2>/dev/null");
      // The last letter chooses an item and closes every menu.
      if (!wait_menus(i + 1 == letters.size() ? 0 : int(i) + 2)) return false;
    }
    return true;
  }
  // Answers the file dialog titled title with path.
  bool answer_dialog(const std::string& title, const std::string& path, bool save) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    std::string d;
    while (d.empty() && Clock::now() < deadline) {
      d = capture("xdotool search --onlyvisible --name '" + exactly(title) + "' 2>/dev/null");
      if (d.empty()) sleep_ms(100);
    }
    if (d.empty()) return false;
    d = d.substr(0, d.find('\n'));
    // An open dialog takes a path in its location field (Ctrl+L), a save
    // dialog in its name field, which holds a proposed name at first.
    capture("xdotool windowfocus --sync " + d + " key " + (save ? "ctrl+a" : "ctrl+l") + " 2>/dev/null");
    sleep_ms(300);
    capture("xdotool type --delay 20 '" + path + "' 2>/dev/null");
    sleep_ms(300);
    capture("xdotool key Return 2>/dev/null");
    for (int i = 0; i < 100; i++) {
      if (capture("xdotool search --onlyvisible --name '" + exactly(title) + "' 2>/dev/null").empty())
        return true;
      sleep_ms(100);
    }
    return false;
  }
  // The machine as the program has it now: a snapshot saved through the
  // menu (File, then letter) into a new file, read back by the core here.
  std::unique_ptr<Machine> saved_state(const std::string& w, char file_menu, char letter,
                                       const std::string& dialog_title) {
    const std::string path = dir_ + "/state" + std::to_string(++snapshots_) + ".vyn";
    EXPECT_TRUE(choose(w, file_menu, std::string(1, letter)));
    EXPECT_TRUE(answer_dialog(dialog_title, path, true));
    std::vector<u8> bytes;
    for (int i = 0; i < 100 && bytes.empty(); i++) {
      if (fs::exists(path)) bytes = test_read_file(path);
      if (bytes.empty()) sleep_ms(100);
    }
    auto m = test_machine_new();
    EXPECT_EQ(snapshot_load(m.get(), bytes.data(), bytes.size()), 0) << path;
    return m;
  }
  // The menu bar as it is drawn: the rows of the window above the picture.
  std::vector<u32> menu_bar(const std::string& w) {
    auto shot = screenshot(w);
    if (!shot || shot->h <= 2 * FB_HEIGHT) return {};
    return std::vector<u32>(shot->px.begin(), shot->px.begin() + (size_t)shot->w * (shot->h - 2 * FB_HEIGHT));
  }
  int snapshots_ = 0;
};

// Where the test ROM's start-up screen has settled, as after a reset.
std::unique_ptr<Machine> idle_machine() {
  auto m = test_machine_new();
  for (int i = 0; i < 100; i++) machine_run_frame(m.get());
  return m;
}

TEST_F(VynMenus, ItemsChosenInEnglishAndInGermanActOnTheMachine) {
  silent();
  const std::string prg = PROGRAMS + "/tone_picture.prg";
  auto program = reference_run(prg, 300);
  auto idle = idle_machine();
  const std::vector<u8> disk = make_disk_with_files({{"MENU TEST", {0x01, 0x08, 0x60}}});
  const std::string disk_path = dir_ + "/menu test.d64";
  std::ofstream(disk_path, std::ios::binary).write(reinterpret_cast<const char*>(disk.data()), long(disk.size()));

  start({prg}, {"LANGUAGE=en", "LANG=C.UTF-8", "LC_ALL="});
  std::string w = window("VYN - Commodore 64 - tone_picture.prg");
  ASSERT_NE(w, "");
  ASSERT_EQ(wait_picture(w, program.get()), 0) << "the program did not start";
  const std::vector<u32> english_bar = menu_bar(w);
  ASSERT_FALSE(english_bar.empty());

  // File > Reset: the program is gone, the ROM's screen is back.
  ASSERT_TRUE(choose(w, 'f', "e"));
  EXPECT_EQ(wait_picture(w, idle.get()), 0) << "pixels that differ from a machine just started";

  // Disk > Insert disk, in the disk dialog; then Disk > Write protect.
  ASSERT_TRUE(choose(w, 'd', "i"));
  ASSERT_TRUE(answer_dialog("Insert disk (D64, G64, P64, D81)", disk_path, false));
  w = window("VYN - Commodore 64 - menu test.d64");
  ASSERT_NE(w, "");
  ASSERT_TRUE(choose(w, 'd', "p"));
  {
    auto m = saved_state(w, 'f', 's', "Save snapshot");
    EXPECT_TRUE(m->disk.attached);
    EXPECT_TRUE(m->disk.write_protected);
    ASSERT_EQ(m->disk.size, disk.size());
    EXPECT_EQ(std::memcmp(m->disk.data, disk.data(), disk.size()), 0) << "the disk made here";
  }

  // File > Language > Deutsch: the bar is built again, in German, and
  // German letters now choose.
  ASSERT_TRUE(choose(w, 'f', "gd"));
  std::vector<u32> german_bar;
  for (int i = 0; i < 50 && (german_bar.empty() || german_bar == english_bar); i++) {
    sleep_ms(100);
    german_bar = menu_bar(w);
  }
  EXPECT_FALSE(german_bar.empty());
  EXPECT_NE(german_bar, english_bar);
  EXPECT_NE(capture("cat " + dir_ + "/config/VYN/vyn.ini").find("lang=de"), std::string::npos);

  // Diskette > Schreibschutz takes the protection off again.
  ASSERT_TRUE(choose(w, 'i', "s"));
  {
    auto m = saved_state(w, 'd', 's', "Snapshot speichern");
    EXPECT_TRUE(m->disk.attached);
    EXPECT_FALSE(m->disk.write_protected);
  }
  // Datei > Öffnen und starten runs the program again, Datei > Zurücksetzen
  // ends it.
  ASSERT_TRUE(choose(w, 'd', "f"));
  ASSERT_TRUE(answer_dialog("Öffnen und starten", prg, false));
  w = window("VYN - Commodore 64 - tone_picture.prg");
  ASSERT_NE(w, "");
  EXPECT_EQ(wait_picture(w, program.get()), 0) << "the program did not start again";
  ASSERT_TRUE(choose(w, 'd', "z"));
  EXPECT_EQ(wait_picture(w, idle.get()), 0) << "pixels that differ from a machine just started";
  // Diskette > Auswerfen.
  ASSERT_TRUE(choose(w, 'i', "a"));
  {
    auto m = saved_state(w, 'd', 's', "Snapshot speichern");
    EXPECT_FALSE(m->disk.attached);
    EXPECT_FALSE(m->disk.write_protected);
  }

  // Datei > Sprache > English: the first bar exactly.
  ASSERT_TRUE(choose(w, 'd', "ae"));
  std::vector<u32> bar;
  for (int i = 0; i < 50 && bar != english_bar; i++) {
    sleep_ms(100);
    bar = menu_bar(w);
  }
  EXPECT_EQ(bar, english_bar);
  EXPECT_NE(capture("cat " + dir_ + "/config/VYN/vyn.ini").find("lang=en"), std::string::npos);
}

}  // namespace
