// vyn-headless and the datasette: a tape mounted, recorded on by a program
// and written at exit.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_machine.h"

namespace fs = std::filesystem;

namespace {

const std::string BINARY = VYN_BINARY_DIR "/shell/headless/vyn-headless";
const std::string ROMS = VYN_TEST_ROM_DIR;

std::vector<u8> tap_of(u8 version, const std::vector<u8>& data) {
  // A TAP header has 20 bytes: the signature in 0 to 11, the version in 12, and the data length in
  // 16 to 19, low byte first. Three data bytes give a file of 23 bytes with 3 in byte 16.
  std::vector<u8> f(20 + data.size(), 0);
  std::memcpy(f.data(), "C64-TAPE-RAW", 12);
  f[12] = version;
  for (int i = 0; i < 4; ++i) f[16 + i] = u8(data.size() >> (8 * i));
  std::copy(data.begin(), data.end(), f.begin() + 20);
  return f;
}

class HeadlessTape : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Test name and process id make the folder's name, so that tests can run at the same time
    // without sharing files.
    dir = fs::temp_directory_path() /
          (std::string("vyn-tape-") + info->name() + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  void write(const std::string& name, const std::vector<u8>& bytes) {
    std::ofstream f(dir / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }

  // The exit status; standard error goes to err.
  int run(const std::vector<std::string>& args) {
    std::string cmd = "'" + BINARY + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    // Both streams go to files in the test's folder; the autostart test reads the screen text from
    // "stdout" itself.
    cmd += " >'" + path("stdout") + "' 2>'" + path("stderr") + "'";
    const int raw = std::system(cmd.c_str());
    std::ifstream e(dir / "stderr");
    err.assign(std::istreambuf_iterator<char>(e), {});
    // Only a normal exit has a status to give; any other end counts as -1.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  fs::path dir;
  std::string err;
};

// The tape test's recording program as a PRG for $1000 (autostart types
// SYS4096): three rises of the write line 800 cycles apart with the motor on.
TEST_F(HeadlessTape, ProgramRecordsAndTheTapeIsSavedAtExit) {
  // A PRG starts with its load address, low byte first: 00 10 is $1000, which is 4096 in decimal.
  std::vector<u8> prg = {0x00, 0x10};
  const auto code = test_read_file(TAPE_PROGRAM_DIR "/rec_probe.bin");
  // Without the code the PRG would be a bare address and the failure would show up only later, as
  // a missing recording.
  ASSERT_FALSE(code.empty());
  prg.insert(prg.end(), code.begin(), code.end());
  write("rec.prg", prg);
  for (bool blank : {true, false}) {
    SCOPED_TRACE(blank ? "blank tape" : "mounted version 0 tape");
    std::vector<std::string> args = {"--roms", ROMS, "--limit-frames", "300", "--tape-record",
                                     "--save-tape", path("out.tap"), path("rec.prg")};
    // The first round mounts nothing, so --tape-record has to supply a blank tape. The second
    // starts from an empty version 0 tape, which must come out as version 1 once it has been
    // recorded on.
    if (!blank) {
      write("in.tap", tap_of(0, {}));
      args.insert(args.begin(), {"--mount-tap", path("in.tap")});
    }
    ASSERT_EQ(run(args), 0) << err;
    const auto out = test_read_file(path("out.tap"));
    // 20 header bytes and at least three bytes of data; the reads below depend on this size.
    ASSERT_GE(out.size(), 23u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 12), "C64-TAPE-RAW");
    EXPECT_EQ(out[12], 1) << "recorded: version 1";
    // The last byte is widened before the shift, because a value of 128 or more shifted by 24
    // would not fit a signed int.
    const u32 length = out[16] | out[17] << 8 | out[18] << 16 | u32(out[19]) << 24;
    EXPECT_EQ(length, out.size() - 20);
    // A data byte counts units of 8 cycles, so 800 cycles between two rises give 100. The first
    // pulse depends on when the program started, so only the last two are compared.
    EXPECT_EQ(std::vector<u8>(out.end() - 2, out.end()), (std::vector<u8>{100, 100}));
  }
}

// A mounted tape that nothing records on is written back as it came.
TEST_F(HeadlessTape, MountedTapeIsNotStartedAndComesBackUnchanged) {
  // The 0 in the data matters: in version 1 it would open a three-byte length, so the version has
  // to be kept along with the bytes.
  const auto tap = tap_of(0, {0x30, 0x00, 0x40});
  write("in.tap", tap);
  ASSERT_EQ(run({"--roms", ROMS, "--limit-frames", "100", "--mount-tap", path("in.tap"),
                 "--save-tape", path("out.tap")}),
            0)
      << err;
  EXPECT_EQ(test_read_file(path("out.tap")), tap);
}

// A tape given as FILE starts: the machine resets and LOAD and RUN are
// typed once BASIC waits (the test ROMs' BASIC has no tape LOAD and says so).
TEST_F(HeadlessTape, TapeGivenAsFileAutostarts) {
  write("game.tap", tap_of(1, {10, 20}));
  ASSERT_EQ(run({"--roms", ROMS, "--limit-frames", "300", "--screen-text", path("game.tap")}), 0)
      << err;
  std::ifstream f(dir / "stdout");
  const std::string screen(std::istreambuf_iterator<char>(f), {});
  // The line breaks on both sides ask for a row that holds LOAD and nothing else. RUN is then
  // looked for from that place on, which also checks the order.
  const auto load = screen.find("\nLOAD\n");
  ASSERT_NE(load, std::string::npos) << screen;
  EXPECT_NE(screen.find("\nRUN\n", load), std::string::npos) << screen;
}

TEST_F(HeadlessTape, FailuresEndWithStatusThree) {
  write("in.tap", tap_of(1, {10}));
  // 30 bytes are enough for a header, so it is the missing signature that has to be noticed, not
  // the size.
  write("bad.tap", std::vector<u8>(30, 'x'));
  const struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"unwritable output", {"--mount-tap", path("in.tap"), "--save-tape", path("none/out.tap")}},
      {"no tape to save", {"--save-tape", path("out.tap")}},
      {"not a tape", {"--mount-tap", path("bad.tap")}},
      {"missing tape", {"--mount-tap", path("missing.tap")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--roms", ROMS, "--limit-frames", "5"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run(args), 3);
    // A status alone does not tell the user what went wrong, so each failure must also say
    // something on standard error.
    EXPECT_FALSE(err.empty());
  }
  // Without a tape there is nothing to write, and no empty out.tap may appear.
  EXPECT_FALSE(fs::exists(dir / "out.tap"));
}

}  // namespace
