/*
 * Checks what the front end does with the files it is given: which it refuses, with what message
 * and detail, and what a successful open changes. Each test works in its own folder with settings
 * kept in memory, and a fake shell records the titles, questions and message boxes. Refusals
 * mostly go through expect_refused, which compares the Machine before and after the call. The
 * front end and its Machine are shared by the tests, so SetUp initialises both anew and TearDown
 * detaches the store before freeing it. The start-up test instead calls the start-up steps in the
 * order they need.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/expansion/reu.h"
#include "core/files/snapshot.h"
#include "core/machine/machine.h"
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/shell.h"
#include "tests/frontend/support/fake_shell.h"

namespace fs = std::filesystem;

namespace {

// Returning closes the stream, so the bytes are in the file before the test opens it.
void write_file(const fs::path& p, const std::vector<u8>& bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A raw copy with padding included, fit only for comparing the same object at two moments.
// Anything the struct merely pointed to would not be covered.
std::vector<u8> machine_bytes() {
  std::vector<u8> b(sizeof(Machine));
  std::memcpy(b.data(), frontend_machine(), sizeof(Machine));
  return b;
}

class OpenFile : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_shell_reset();
    dir = fs::temp_directory_path() /
          ("vyn_open_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier, broken-off run with the same process id may have left behind.
    fs::remove_all(dir);
    fs::create_directories(dir);
    ms = memory_settings_new();
    store = memory_settings_store(ms);
    frontend_init(&store, {});
    machine_init(frontend_machine(), 44100);
    ASSERT_TRUE(frontend_load_rom_folder(VYN_TEST_ROM_DIR));
    // Without ROMs nothing is opened, so the other tests would fail with message 70 instead of the
    // result they look for.
    ASSERT_TRUE(frontend_machine()->roms_loaded);
  }
  void TearDown() override {
    frontend_init(nullptr, {});
    memory_settings_free(ms);
    fs::remove_all(dir);
  }
  // Opens the file and expects exactly one message box and no change at all.
  // The box holds the message and, after a blank line, the detail.
  void expect_refused(const fs::path& p, int kind, int message, const std::string& detail = "") {
    fake_shell_reset();
    const std::vector<u8> before = machine_bytes();
    frontend_open_path(p.string(), true);
    ASSERT_EQ(fake_shell().messages.size(), 1u) << p;
    EXPECT_EQ(fake_shell().messages[0].kind, kind) << p;
    const std::string text = message_text(message);
    EXPECT_EQ(fake_shell().messages[0].text, detail.empty() ? text : text + "\n\n" + detail) << p;
    EXPECT_TRUE(fake_shell().titles.empty()) << p;
    // Compared inside EXPECT_TRUE so that a failure prints the short text instead of the contents
    // of two vectors.
    EXPECT_TRUE(machine_bytes() == before) << p << ": the Machine changed";
  }
  fs::path dir;
  MemorySettings* ms = nullptr;
  SettingsStore store{};
};

TEST_F(OpenFile, FilesThatCannotBeReadWholeGiveMessage69) {
  write_file(dir / "empty.prg", {});
  {
    // The inner block closes the stream before the file is resized by its path.
    std::ofstream f(dir / "huge.d64");
  }
  fs::resize_file(dir / "huge.d64", FILE_MAX_BYTES + 1);  // sparse: costs no space
  fs::create_directories(dir / "folder.prg");
  // A plain open of a pipe for reading waits for a writer, and none comes here. Code that opened
  // the file before looking at its type would hang the test.
  ASSERT_EQ(mkfifo((dir / "pipe.prg").c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string reason;
  } cases[] = {
      {"empty.prg", "empty"},
      {"huge.d64", "larger than the limit of 8388608 bytes (8388609 bytes)"},
      {"folder.prg", "not a regular file (a folder)"},
      {"pipe.prg", "not a regular file"},
      {"missing.prg", "not found"},
  };
  for (const auto& c : cases) {
    const fs::path p = dir / c.name;
    // The detail begins with the full path; the reason tells apart cases that share message 69.
    expect_refused(p, SHELL_ERROR, 69, p.string() + ": " + c.reason);
  }
}

TEST_F(OpenFile, AnUnreadableFileGivesTheSystemsReason) {
  write_file(dir / "locked.prg", {0x01, 0x08, 0x60});
  fs::permissions(dir / "locked.prg", fs::perms::none);
  // A user such as root can read the file in spite of its permissions. Trying it is more exact
  // than asking for the user id, and the test is skipped where it could not show anything.
  if (std::FILE* f = std::fopen((dir / "locked.prg").c_str(), "rb")) {
    std::fclose(f);
    GTEST_SKIP() << "permissions do not keep this user (root?) from reading";
  }
  std::string problem;
  EXPECT_FALSE(frontend_read_file((dir / "locked.prg").string(), &problem));
  EXPECT_EQ(problem, (dir / "locked.prg").string() + ": unreadable: " + std::strerror(EACCES));
}

TEST_F(OpenFile, ReaderTakesUpToTheLimitExactly) {
  {
    std::ofstream f(dir / "limit.bin");
  }
  // With the huge.d64 case above this fixes the boundary: 8388608 bytes are read, 8388609 are
  // refused.
  fs::resize_file(dir / "limit.bin", FILE_MAX_BYTES);
  auto data = frontend_read_file((dir / "limit.bin").string());
  ASSERT_TRUE(data);
  EXPECT_EQ(data->size(), FILE_MAX_BYTES);
  // One byte is the shortest file the reader takes, since an empty one is refused.
  write_file(dir / "one", {7});
  // An optional without a value is not equal to a vector, so a failed read fails here too.
  EXPECT_EQ(frontend_read_file((dir / "one").string()), std::vector<u8>{7});
}

TEST_F(OpenFile, WithoutRomsNothingIsOpened) {
  write_file(dir / "game.prg", {0x01, 0x08, 0x00, 0x00, 0x00});
  // Initialising the machine again drops the ROMs that SetUp loaded.
  machine_init(frontend_machine(), 44100);
  ASSERT_FALSE(frontend_machine()->roms_loaded);
  expect_refused(dir / "game.prg", SHELL_INFO, 70);
}

TEST_F(OpenFile, UnsupportedAndUnusableFilesLeaveTheMachineAlone) {
  // A cartridge image of a hardware type that does not exist.
  std::vector<u8> crt(64 + 16 + 8192, 0);
  // The image is a 64-byte file header, a 16-byte CHIP header and 8192 bytes of data. Numbers in
  // it are stored high byte first, so 0x40 at 0x13 is the low end of a four-byte length that
  // starts at 0x10.
  std::memcpy(crt.data(), "C64 CARTRIDGE   ", 16);
  crt[0x13] = 0x40;  // header length $40
  crt[0x14] = 1;     // version 1.0
  crt[0x16] = 0xFF;  // hardware type $FFFF
  crt[0x17] = 0xFF;
  std::memcpy(crt.data() + 64, "CHIP", 4);
  // The packet length counts its own header: 16 + 8192 = 8208, which is $2010.
  crt[64 + 6] = 0x20;  // packet length $2010
  crt[64 + 7] = 0x10;
  crt[64 + 12] = 0x80;  // load address $8000
  crt[64 + 14] = 0x20;  // $2000 bytes
  write_file(dir / "odd.crt", crt);
  expect_refused(dir / "odd.crt", SHELL_WARNING, 71, (dir / "odd.crt").string() + " (CRT type 65535)");

  // Too long for a program and of no disk image's size.
  write_file(dir / "notes.txt", std::vector<u8>(70000, 'x'));
  expect_refused(dir / "notes.txt", SHELL_WARNING, 72, (dir / "notes.txt").string());
  // One byte cannot even hold the two-byte load address of a program.
  write_file(dir / "short.prg", {0x01});
  expect_refused(dir / "short.prg", SHELL_WARNING, 72, (dir / "short.prg").string());

  fake_shell_reset();
  // The bytes come from memory here, so the name serves only as a name; no such file exists.
  const u8 junk[2] = {1, 2};
  EXPECT_FALSE(frontend_open_data("junk.xyz", junk, 2, false));
  EXPECT_EQ(fake_shell().messages.size(), 1u);
}

TEST_F(OpenFile, ARamCartTakesTheRamExpansionsBufferAndSaysSo) {
  Machine* m = frontend_machine();
  // The size is in KB. The machine's REU and the front end's choice are kept apart, so the test
  // sets both to look as if the user had switched it on.
  ASSERT_EQ(reu_set_size(m, 512), 0);
  frontend()->expansion = EXPANSION_REU512;
  std::vector<u8> crt(64 + 16 + 256, 0);
  std::memcpy(crt.data(), "C64 CARTRIDGE   ", 16);
  crt[0x13] = 0x40;
  crt[0x14] = 1;
  // $03EA = 3 * 256 + 234 = 1002.
  crt[0x16] = 0x03;  // hardware type 1002
  crt[0x17] = 0xEA;
  std::memcpy(crt.data() + 64, "CHIP", 4);
  crt[64 + 6] = 0x01;  // packet length $0110
  crt[64 + 7] = 0x10;
  crt[64 + 12] = 0x80;
  crt[64 + 14] = 0x01;  // $100 bytes
  write_file(dir / "ram.crt", crt);
  frontend_open_path((dir / "ram.crt").string(), true);
  EXPECT_TRUE(fake_shell().messages.empty());
  EXPECT_TRUE(m->cart.present);
  EXPECT_EQ(m->reu.size, 0u);
  EXPECT_EQ(frontend()->expansion, EXPANSION_NONE);
  EXPECT_NE(frontend()->status_text.find("RamCart"), std::string::npos);
  // Without an expansion switched off nothing is said.
  frontend()->status_text.clear();
  // The expansion is already off by now, so the same file must leave the cleared status text
  // empty.
  frontend_open_path((dir / "ram.crt").string(), true);
  EXPECT_TRUE(frontend()->status_text.empty());
}

TEST_F(OpenFile, SuccessSetsTheTitleToTheFileNameAsText) {
  // A "%" in a name is text, never a format.
  const fs::path p = dir / "100%d%s %ls.prg";
  write_file(p, {0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x99, 0x22, 0x48, 0x22, 0x00, 0x00, 0x00});
  frontend_open_path(p.string(), false);
  EXPECT_TRUE(fake_shell().messages.empty());
  ASSERT_EQ(fake_shell().titles.size(), 1u);
  EXPECT_EQ(fake_shell().titles[0], "VYN - Commodore 64 - 100%d%s %ls.prg");
}

TEST_F(OpenFile, StartUpAppliesTheSettingsFindsTheRomsAndOpensTheArgument) {
  // The settings must be in the store before the start-up begins, because that first step already
  // applies them.
  store.set_string(store.impl, "roms", "dir", VYN_TEST_ROM_DIR);
  store.set_string(store.impl, "machine", "ntsc", "1");
  store.set_string(store.impl, "machine", "model", "c64c");
  store.set_string(store.impl, "window", "fullscreen", "1");
  store.set_string(store.impl, "keys", "fire", "64");
  const fs::path p = dir / "hello.prg";
  // Load address $C000 and a single RTS.
  write_file(p, {0x00, 0xC0, 0x60});

  // SetUp has loaded the ROMs; a fresh machine makes roms_loaded show what the start-up itself
  // does.
  machine_init(frontend_machine(), 44100);
  fake_shell_reset();
  // The first step applies the settings but leaves the ROMs alone; they are loaded in the last
  // step, after the window is shown.
  ASSERT_TRUE(frontend_startup_begin(&store, {}));
  const Machine* m = frontend_machine();
  EXPECT_EQ(m->model, u32(MODEL_NTSC));
  EXPECT_TRUE(m->c64c);
  EXPECT_EQ(frontend()->keys[KEY_FIRE], 64);
  EXPECT_FALSE(m->roms_loaded);
  EXPECT_TRUE(fake_shell().titles.empty());  // no window yet

  frontend_startup_window_shown();
  // Comparing the whole list asks for exactly one call, so an earlier or repeated switch would
  // fail.
  EXPECT_EQ(fake_shell().fullscreen_calls, std::vector<bool>{true});
  // The ROMs have to be in place before the argument is opened, otherwise the program would be
  // refused with message 70.
  frontend_startup_finish(p.string());
  EXPECT_TRUE(m->roms_loaded);
  EXPECT_TRUE(fake_shell().asks.empty());
  ASSERT_FALSE(fake_shell().titles.empty());
  // Only the last title counts; the start-up may have set others before it.
  EXPECT_EQ(fake_shell().titles.back(), "VYN - Commodore 64 - hello.prg");
  EXPECT_TRUE(fake_shell().messages.empty());
}

}  // namespace

// A snapshot of a machine with a 16 MB REU full of data is larger than the
// limit for other files; every snapshot this build writes opens again.
TEST_F(OpenFile, LargeSnapshotsHaveALimitOfTheirOwn) {
  Machine* m = frontend_machine();
  ASSERT_EQ(reu_set_size(m, 16384), 0);
  u32 v = 7;
  // Generated bytes without long runs keep the snapshot large even if its writer packs repeated
  // values. Bits 16 to 23 are taken because the low bits of such a generator repeat after a few
  // steps.
  for (u32 i = 0; i < REU_MEM_SIZE; ++i) {
    v = v * 1103515245u + 12345u;
    m->reu.mem[i] = u8(v >> 16);
  }
  // The first call, without a buffer, returns the size needed; the second fills a buffer of that
  // size.
  std::vector<u8> snap(snapshot_save(m, nullptr, 0));
  snapshot_save(m, snap.data(), snap.size());
  // If the snapshot ever came out smaller than the general limit, the rest would prove nothing, so
  // the test stops here.
  ASSERT_GT(snap.size(), FILE_MAX_BYTES);
  write_file(dir / "big.vyn", snap);
  fake_shell_reset();
  frontend_open_path((dir / "big.vyn").string(), true);
  EXPECT_TRUE(fake_shell().messages.empty());
  // The same size that is no snapshot stays refused.
  std::vector<u8> other(snap.size(), 0x55);
  write_file(dir / "big.prg", other);
  EXPECT_FALSE(frontend_read_file((dir / "big.prg").string()));
}
