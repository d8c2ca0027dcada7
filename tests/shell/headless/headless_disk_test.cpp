// vyn-headless and disk images: mounted, started as FILE and saved at exit.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/drives/disk_fixture.h"

namespace fs = std::filesystem;

namespace {

const std::string BINARY = VYN_BINARY_DIR "/shell/headless/vyn-headless";
const std::string ROMS = VYN_TEST_ROM_DIR;

class HeadlessDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name and the process id keep tests that run side by side apart; a folder left by
    // an earlier process with the same id is removed first.
    dir = fs::temp_directory_path() /
          (std::string("vyn-disk-") + info->name() + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    d64 = make_d64();
    fill_pattern(&d64, 35);
    write("game.d64", d64);
  }
  void TearDown() override { fs::remove_all(dir); }

  void write(const std::string& name, const std::vector<u8>& bytes) {
    std::ofstream f(dir / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::vector<u8> read(const std::string& name) {
    // A file that cannot be opened gives an empty vector, so a missing output shows up as a failed
    // comparison.
    std::ifstream f(dir / name, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }

  // The exit status; standard output goes to out, standard error to err.
  int run(std::vector<std::string> args) {
    // These go before the test's own words, so a later --limit-frames takes the place of the 5
    // here. The tests that wait for typed text rely on that with their 300.
    args.insert(args.begin(), {"--roms", ROMS, "--limit-frames", "5"});
    std::string cmd = "'" + BINARY + "'";
    // Each word is put in single quotes for the shell, so no argument may contain a single quote
    // itself.
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " >'" + path("stdout") + "' 2>'" + path("stderr") + "'";
    const int raw = std::system(cmd.c_str());
    const auto o = read("stdout"), e = read("stderr");
    out.assign(o.begin(), o.end());
    err.assign(e.begin(), e.end());
    // std::system returns a wait status, not an exit code, so it is taken apart first. -1 stands
    // for an end that was no normal exit.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  fs::path dir;
  std::vector<u8> d64;
  std::string out, err;
};

TEST_F(HeadlessDisk, MountedDisksAreSavedInTheFormTheNameAsksFor) {
  // The ending of the name given to --save-disk picks the format, in either case of letters, as
  // tracks.G64 shows. The patterned sectors must come back byte for byte.
  ASSERT_EQ(run({"--mount-d64", path("game.d64"), "--save-disk", path("copy.d64")}), 0) << err;
  EXPECT_EQ(read("copy.d64"), d64);
  ASSERT_EQ(run({"--mount-d64", path("game.d64"), "--save-disk", path("tracks.G64")}), 0) << err;
  const auto g64 = read("tracks.G64");
  EXPECT_EQ(g64.size(), 278234u);
  // The G64 back in, saved as sectors: the same D64.
  ASSERT_EQ(run({"--mount-g64", path("tracks.G64"), "--save-disk", path("back.d64")}), 0) << err;
  EXPECT_EQ(read("back.d64"), d64);
  write("disk.d81", make_d81());
  ASSERT_EQ(run({"--mount-d81", path("disk.d81"), "--save-disk", path("copy.d81")}), 0) << err;
  EXPECT_EQ(read("copy.d81"), make_d81());
}

TEST_F(HeadlessDisk, ADiskAsFileIsStartedAMountedOneIsNot) {
  // 300 frames leave time for BASIC to start and for the command to be typed and shown. The same
  // image given by --mount-d64 must leave the screen without any LOAD.
  ASSERT_EQ(run({"--limit-frames", "300", "--screen-text", path("game.d64")}), 0) << err;
  EXPECT_NE(out.find("LOAD\"*\",8,1"), std::string::npos) << out;
  ASSERT_EQ(run({"--limit-frames", "300", "--screen-text", "--mount-d64", path("game.d64")}), 0)
      << err;
  EXPECT_EQ(out.find("LOAD"), std::string::npos) << out;
}

TEST_F(HeadlessDisk, FailuresEndWithTheReason) {
  // Nothing in the drive to save.
  EXPECT_EQ(run({"--save-disk", path("none.d64")}), 3);
  EXPECT_NE(err.find("no disk in the drive"), std::string::npos) << err;
  // A refused save must not leave an empty file behind.
  EXPECT_FALSE(fs::exists(dir / "none.d64"));
  // A 1581 disk is neither a D64 nor a set of GCR tracks.
  write("disk.d81", make_d81());
  EXPECT_EQ(run({"--mount-d81", path("disk.d81"), "--save-disk", path("x.d64")}), 3);
  EXPECT_NE(err.find("1581"), std::string::npos) << err;
  EXPECT_EQ(run({"--mount-d81", path("disk.d81"), "--save-disk", path("x.g64")}), 3);
  // The refusal works in the other direction too: a D64 cannot be saved as a D81.
  EXPECT_EQ(run({"--mount-d64", path("game.d64"), "--save-disk", path("x.d81")}), 3);
  // A folder that is not there.
  EXPECT_EQ(run({"--mount-d64", path("game.d64"), "--save-disk", path("no/such/x.d64")}), 3);
  EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
  // A file that is no disk image, or none at all.
  write("junk.d64", std::vector<u8>(1000, 1));
  // The name ends in .d64 but the 1000 bytes are no disk image, so the name alone is not enough.
  // Status 3 stands for files that cannot be used, 2 for a wrong command line.
  EXPECT_EQ(run({"--mount-d64", path("junk.d64")}), 3);
  EXPECT_EQ(run({"--mount-g64", path("missing.g64")}), 3);
  // Wrong usage.
  EXPECT_EQ(run({"--save-disk", path("x.txt")}), 2);
  // The second file is no G64 either, yet the status is 2: the pair of options is refused as wrong
  // usage, not as an unusable file.
  EXPECT_EQ(run({"--mount-d64", path("game.d64"), "--mount-g64", path("game.d64")}), 2);
  EXPECT_NE(err.find("only one disk"), std::string::npos) << err;
}

} // namespace
