/*
 * Checks the GLib settings store through the front end rather than by itself. A test opens a
 * GlibSettings on an ini file in its own folder, wraps it in a SettingsStore, hands that to
 * frontend_init, and then loads or saves through the frontend calls. Where persistence matters,
 * the handle is freed and a new one opened on the same path, so the values can only come from the
 * file. The last test covers the default path, which depends on the environment.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontend/frontend.h"
#include "shell/common/glib_settings.h"
#include "tests/frontend/support/fake_shell.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class GlibSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_shell_reset();
    // The process id and the test name together give each test a folder of its own, even when
    // several runs share the temporary directory.
    dir = fs::temp_directory_path() /
          ("vyn_glib_settings_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = dir / "vyn.ini";
  }
  void TearDown() override {
    // The store was a local of the test body and its settings are already freed, so the front end
    // must go back to having none.
    frontend_init(nullptr, {});
    std::error_code ec;
    // With an error code, a failed clean-up does not throw out of TearDown.
    fs::remove_all(dir, ec);
  }
  fs::path dir, path;
};

TEST_F(GlibSettingsFile, ChangesReachTheFileAtOnceAndReadBack) {
  {
    std::ofstream f(path);
    f << "# my notes\n[machine]\n# keep PAL\nntsc=0\nunknown=7\n";
  }
  GlibSettings* gs = glib_settings_open(path.string());
  SettingsStore store = glib_settings_store(gs);
  frontend_init(&store, {});
  frontend_load_machine_settings();
  EXPECT_FALSE(frontend()->ntsc);

  frontend()->ntsc = true;
  frontend_save_machine_key("ntsc");
  // Read while gs is still open, which shows that saving the key wrote the file and that it did
  // not wait for the free.
  std::string text = slurp(path);
  EXPECT_NE(text.find("ntsc=1"), std::string::npos) << text;
  EXPECT_NE(text.find("# my notes"), std::string::npos) << text;
  EXPECT_NE(text.find("# keep PAL"), std::string::npos) << text;
  EXPECT_NE(text.find("unknown=7"), std::string::npos) << text;

  frontend()->keys[KEY_FIRE] = 64;
  frontend_save_keys();
  // The name holds a space and two letters of two UTF-8 bytes each, and has to come back byte for
  // byte.
  frontend_save_rom_dir("/data/c64 roms/\xC3\xA9t\xC3\xA9");
  frontend_save_fullscreen(true);
  glib_settings_free(gs);

  gs = glib_settings_open(path.string());
  store = glib_settings_store(gs);
  frontend_init(&store, {});
  frontend_load_machine_settings();
  frontend_load_key_settings();
  EXPECT_TRUE(frontend()->ntsc);
  EXPECT_EQ(frontend()->keys[KEY_FIRE], 64);
  EXPECT_EQ(frontend_rom_dir_setting(), "/data/c64 roms/\xC3\xA9t\xC3\xA9");
  EXPECT_TRUE(frontend_fullscreen_setting());
  glib_settings_free(gs);
}

TEST_F(GlibSettingsFile, MissingOrUnreadableFileGivesDefaults) {
  {
    std::ofstream f(path);
    f << "\x01\x02 this is [not an ini file\n===\n";
  }
  // An absent file and one that does not parse have to end in the same defaults.
  for (const fs::path& p : {dir / "absent.ini", path}) {
    GlibSettings* gs = glib_settings_open(p.string());
    SettingsStore store = glib_settings_store(gs);
    frontend_init(&store, {});
    frontend_load_machine_settings();
    frontend_load_key_settings();
    EXPECT_TRUE(frontend()->auto_warp);
    EXPECT_EQ(frontend()->keys[KEY_UP], 111);
    glib_settings_free(gs);
  }
}

TEST_F(GlibSettingsFile, UnwritableLocationKeepsTheChoicesForTheRun) {
  // A folder that is a plain file cannot hold the settings file, whatever
  // the rights of the user running the test.
  const fs::path not_a_folder = dir / "plain";
  std::ofstream(not_a_folder) << "x";
  const fs::path p = not_a_folder / "vyn.ini";
  GlibSettings* gs = glib_settings_open(p.string());
  SettingsStore store = glib_settings_store(gs);
  frontend_init(&store, {});
  EXPECT_FALSE(store.save(store.impl));
  frontend()->c64c = true;
  frontend_save_machine_key("model");  // not reported
  EXPECT_TRUE(fake_shell().messages.empty());
  EXPECT_FALSE(fs::exists(p));
  // Starts the front end again on the same open handle. Nothing reached the disk, so the choice
  // can only come from what the handle holds in memory.
  frontend_init(&store, {});
  frontend_load_machine_settings();
  EXPECT_TRUE(frontend()->c64c);
  glib_settings_free(gs);
}

TEST_F(GlibSettingsFile, AGameNameCannotAddALineToTheFile) {
  GlibSettings* gs = glib_settings_open(path.string());
  SettingsStore store = glib_settings_store(gs);
  frontend_init(&store, {});
  frontend()->single_game = true;
  // Written as it stands, this title would end its own line and start a [machine] section that
  // turns ntsc on.
  frontend()->game_title = "evil\n[machine]\nntsc=1\n#";
  frontend_save_fullscreen(true);
  glib_settings_free(gs);

  gs = glib_settings_open(path.string());
  store = glib_settings_store(gs);
  frontend_init(&store, {});
  frontend_load_machine_settings();
  EXPECT_FALSE(frontend()->ntsc);
  // Set again after frontend_init so that the full screen setting is looked up under the same
  // title it was saved with.
  frontend()->single_game = true;
  frontend()->game_title = "evil\n[machine]\nntsc=1\n#";
  EXPECT_TRUE(frontend_fullscreen_setting());
  const std::string text = slurp(path);
  EXPECT_EQ(text.find("[machine]"), std::string::npos) << text;
  glib_settings_free(gs);
}

}  // namespace

namespace {

TEST(GlibSettingsPath, FileLivesInTheConfigFolderJoinedWithVyn) {
  // GLib reads XDG_CONFIG_HOME once, on first use; nothing before this test
  // asks for it.
  const fs::path home = fs::temp_directory_path() / ("vyn_xdg_" + std::to_string(getpid()));
  fs::remove_all(home);
  // Neither "deep" nor "config" exists yet, so asking for the path has to create the whole chain
  // of folders.
  setenv("XDG_CONFIG_HOME", (home / "deep" / "config").c_str(), 1);
  const std::string p = glib_settings_default_path();
  EXPECT_EQ(p, (home / "deep" / "config" / "VYN" / "vyn.ini").string());
  const fs::path folder = home / "deep" / "config" / "VYN";
  ASSERT_TRUE(fs::is_directory(folder));
  // The mask can only be read by setting one, so it is put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  // The folder gets 0755 less the mask: 0755 with a mask of 022, 0700 with 077.
  EXPECT_EQ(unsigned(fs::status(folder).permissions() & fs::perms::all), 0755u & ~unsigned(mask));
  fs::remove_all(home);
}

}  // namespace
