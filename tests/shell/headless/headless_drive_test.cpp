// vyn-headless and the true drive: on when the ROM folder holds a 1541
// ROM, off with --no-true-drive.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const std::string BINARY = VYN_BINARY_DIR "/shell/headless/vyn-headless";
const std::string ROMS = VYN_TEST_ROM_DIR;
const std::string PROBE = HEADLESS_PROGRAM_DIR "/drive_probe.prg";

class HeadlessDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vyn-headless-drive-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // Both folders get the same three machine ROMs. They differ only in dos1541.bin, so a
    // different answer from the probe can only come from the drive ROM.
    fs::create_directories(dir / "plain");
    fs::create_directories(dir / "drive");
    for (const char* f : {"basic.bin", "kernal.bin", "chargen.bin"}) {
      fs::copy_file(fs::path(ROMS) / f, dir / "plain" / f);
      fs::copy_file(fs::path(ROMS) / f, dir / "drive" / f);
    }
    fs::copy_file(fs::path(ROMS) / "testdrive1541.bin", dir / "drive" / "dos1541.bin");
  }
  void TearDown() override { fs::remove_all(dir); }

  // The probe's answer: 1 a drive on the bus, 2 none.
  int probe(const std::string& roms, const std::string& extra) {
    // With --debug-cart the value the probe writes becomes the exit status; the frame limit ends a
    // run that never writes one. The extra text goes in without quotes, so that an empty string
    // adds no word to the command.
    std::string cmd = "'" + BINARY + "' --roms '" + (dir / roms).string() +
                      "' --debug-cart --limit-frames 600 " + extra + " '" + PROBE + "' >/dev/null 2>&1";
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  fs::path dir;
};

TEST_F(HeadlessDrive, TrueDriveFollowsTheRomFolderAndTheOption) {
  EXPECT_EQ(probe("drive", ""), 1) << "a 1541 ROM in the folder: the drive is on the bus";
  // The ROM is there, but the option has the last word.
  EXPECT_EQ(probe("drive", "--no-true-drive"), 2);
  EXPECT_EQ(probe("plain", ""), 2) << "no drive ROM, no drive";
}

}  // namespace
