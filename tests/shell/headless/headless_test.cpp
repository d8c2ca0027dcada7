// vyn-headless end to end: the built program on the project's test ROMs.
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/drives/disk_fixture.h"
#include "tests/support/test_machine.h"

namespace fs = std::filesystem;

namespace {

const std::string BINARY = VYN_BINARY_DIR "/shell/headless/vyn-headless";
const std::string ROMS = VYN_TEST_ROM_DIR;
const std::string PROGRAMS = HEADLESS_PROGRAM_DIR;

struct Result {
  // -1 is no exit status a program can return, so it marks a run that did not end normally.
  int status = -1;
  std::string out, err;
};

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    // A single quote cannot stand inside single quotes in the shell: the quotes are closed, an
    // escaped one is added and they are opened again. The word it's becomes 'it'\''s'.
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  q += '\'';
  return q;
}

std::string slurp(const fs::path& p) {
  // A file that does not exist gives an empty string, not an error, so callers see missing output
  // as empty output.
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void write_file(const fs::path& p, const std::vector<u8>& bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A scratch folder per test, so that tests can run side by side.
class Headless : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          (std::string("vyn-headless-") + info->name() + "-" + std::to_string(::getpid()));
    // Clears what an interrupted process with the same id may have left, so that no old output
    // passes for a new one.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // env: NAME=VALUE words put before the program; cwd: where it runs.
  Result run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
             const std::string& cwd = "") {
    std::string cmd;
    // With && the program does not start at all when the folder cannot be entered.
    if (!cwd.empty()) cmd = "cd " + quote(cwd) + " && ";
    // These words go in as they are, because quoting the whole of NAME=VALUE would stop the shell
    // from seeing an assignment. A caller has to quote the value itself.
    for (const auto& e : env) cmd += e + ' ';
    cmd += quote(BINARY);
    for (const auto& a : args) {
      cmd += ' ';
      cmd += quote(a);
    }
    cmd += " >";
    // The paths are complete, so the two files land in the test's folder even when the command has
    // changed to another one.
    cmd += quote((dir / "stdout").string());
    cmd += " 2>";
    cmd += quote((dir / "stderr").string());
    Result r;
    const int raw = std::system(cmd.c_str());
    // The raw value packs the exit code with the way the process ended, so it is taken apart
    // before it is compared.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir / "stdout");
    r.err = slurp(dir / "stderr");
    return r;
  }

  std::string program(const char* name) { return PROGRAMS + "/" + name; }

  fs::path dir;
};

std::vector<u8> read_bytes(const std::string& p) { return test_read_file(p); }

std::vector<u8> p00_of(const std::vector<u8>& prg) {
  // The header has 26 bytes: the signature with its closing 0, then a name and a record size left
  // at 0. The PRG follows whole, with its own load address.
  std::vector<u8> f = {'C', '6', '4', 'F', 'i', 'l', 'e', 0};
  f.resize(26, 0);
  f.insert(f.end(), prg.begin(), prg.end());
  return f;
}

// A T64 archive with a free slot and then the program, whose end address is
// left at 0 as many tools write it. It ends with the program's last byte.
std::vector<u8> t64_of(const std::vector<u8>& prg) {
  // A header of 64 bytes and two directory entries of 32 make 128 bytes, so the program's data
  // starts at offset 128. Byte 34 holds the number of entries there is room for, byte 36 the
  // number in use.
  std::vector<u8> f(64 + 2 * 32, 0);
  std::memcpy(f.data(), "C64S tape image file", 20);
  f[34] = 2;
  f[36] = 1;
  // The second entry starts at 64 + 32 = 96; the one before it stays zero and is the free slot a
  // reader has to step over.
  u8* e = &f[96];
  e[0] = 1;
  e[1] = 0x82;
  e[2] = prg[0];
  e[3] = prg[1];
  // Taken before the data is added, so this is where the data will begin: 128, stored low byte
  // first as 80 00 00 00.
  const u32 off = static_cast<u32>(f.size());
  for (int i = 0; i < 4; ++i) e[8 + i] = static_cast<u8>(off >> (8 * i));
  // The load address is already in the entry, so the first two bytes of the PRG are left out here.
  f.insert(f.end(), prg.begin() + 2, prg.end());
  return f;
}

u64 cycles_from_bench(const std::string& out) {
  // Looks for the word first and then back to the bracket before it, so that "(1000003 cycles"
  // gives 1000003 whatever figures stand earlier in the text. Without the word the result is 0.
  const auto p = out.find(" cycles");
  if (p == std::string::npos) return 0;
  auto s = out.rfind('(', p);
  return std::strtoull(out.c_str() + s + 1, nullptr, 10);
}

// A CRT image with 8 KB CHIP packets: (bank, load address, 8192 bytes).
struct Chip8K {
  u16 bank, load;
  std::vector<u8> rom;
};
// CRT files store their numbers with the high byte first, unlike the PRG and T64 data above: type
// 32 becomes 00 20. The header is 64 bytes, $40, and each chip adds a packet of 16 + 8192 bytes.
std::vector<u8> crt_of(u16 type, bool exrom, bool game, const std::vector<Chip8K>& chips) {
  std::vector<u8> f(64, 0);
  std::memcpy(f.data(), "C64 CARTRIDGE   ", 16);
  f[0x13] = 0x40;
  f[0x14] = 1;
  f[0x16] = u8(type >> 8);
  f[0x17] = u8(type);
  // The two bytes give the level of the cartridge lines, which are active when low: true, for a
  // line that is pulled, is stored as 0. EXROM false with GAME true is Ultimax mode.
  f[0x18] = exrom ? 0 : 1;
  f[0x19] = game ? 0 : 1;
  for (const Chip8K& c : chips) {
    // The packet length $2010 counts these 16 bytes as well as the ROM, while the last two bytes,
    // $2000, give the ROM alone.
    const u8 head[16] = {'C', 'H', 'I', 'P', 0, 0, 0x20, 0x10, 0, 0,
                         u8(c.bank >> 8), u8(c.bank), u8(c.load >> 8), u8(c.load), 0x20, 0x00};
    f.insert(f.end(), head, head + 16);
    f.insert(f.end(), c.rom.begin(), c.rom.end());
  }
  return f;
}

// 8 KB of NOPs with `code` at `offset` and the 6502 vectors at its end.
std::vector<u8> rom_with(u16 offset, const std::vector<u8>& code, u16 nmi, u16 reset) {
  std::vector<u8> r(8192, 0xEA);
  // The code must end before $1FFA, or the vectors written next would overwrite it. Empty code is
  // skipped, since an empty vector may have no address to copy from.
  if (!code.empty()) std::memcpy(r.data() + offset, code.data(), code.size());
  // Seen at $E000, offset $1FFA is $FFFA, where the 6502 finds its NMI vector, and $1FFC is $FFFC
  // for reset. Addresses are stored low byte first.
  r[0x1FFA] = u8(nmi);
  r[0x1FFB] = u8(nmi >> 8);
  r[0x1FFC] = u8(reset);
  r[0x1FFD] = u8(reset >> 8);
  return r;
}

TEST_F(Headless, MountedCartridgeStartsAndItsFreezeButtonWorks) {
  // An Ultimax module whose reset vector reports $2B.
  const std::vector<u8> report2b = {0xA9, 0x2B, 0x8D, 0xFF, 0xD7, 0x4C, 0x05, 0xE0};
  // The code loads $2B, stores it at $D7FF and then jumps to itself at $E005. Both vectors point
  // to $E000, so the report comes only if the cartridge supplies the reset vector.
  write_file(dir / "ultimax.bin", crt_of(0, false, true, {{0, 0xE000, rom_with(0, report2b, 0xE000, 0xE000)}}));
  Result r = run({"--roms", ROMS, "--debug-cart", "--limit-frames", "100", "--mount-crt",
                  (dir / "ultimax.bin").string()});
  EXPECT_EQ(r.status, 0x2B) << r.err;
  // An Action Replay: BASIC starts as usual; the freeze button's NMI comes
  // from the cartridge's ROM, which reports $2C.
  const std::vector<u8> report2c = {0xA9, 0x2C, 0x8D, 0xFF, 0xD7, 0x4C, 0x15, 0xE0};
  // The packet names $8000 as its load address, but the vectors and the closing jump use $E010 and
  // $E015. The report therefore depends on freezing showing this ROM at $E000 as well.
  write_file(dir / "ar.crt", crt_of(1, true, false, {{0, 0x8000, rom_with(0x10, report2c, 0xE010, 0xE010)}}));
  r = run({"--roms", ROMS, "--debug-cart", "--limit-frames", "300", "--freeze-at-frame", "120",
           "--mount-crt", (dir / "ar.crt").string()});
  EXPECT_EQ(r.status, 0x2C) << r.err;
  // The same cartridge without the button runs to the frame limit with status 0, so the $2C above
  // really came from the freeze.
  r = run({"--roms", ROMS, "--debug-cart", "--limit-frames", "100", "--mount-crt",
           (dir / "ar.crt").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // Not a cartridge, or a type that is not supported.
  write_file(dir / "odd.crt", crt_of(2, true, false, {{0, 0x8000, rom_with(0, {}, 0, 0)}}));
  r = run({"--roms", ROMS, "--mount-crt", (dir / "odd.crt").string()});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("(CRT type 2)"), std::string::npos) << r.err;
  // A PRG has no cartridge signature, so it is refused as a file that cannot be used.
  r = run({"--roms", ROMS, "--mount-crt", program("debug42.prg")});
  EXPECT_EQ(r.status, 3);
}

TEST_F(Headless, SaveCrtWritesBackTheProgrammedFlash) {
  // An EasyFlash starting in Ultimax mode: the code at $E000 copies a stub
  // to $0800 that programs $00 into chip 0 at $0123 of bank 0 and reports
  // $2D.
  const std::vector<u8> boot = {0xA2, 27, 0xBD, 0x10, 0xE0, 0x9D, 0x00, 0x08, 0xCA, 0x10, 0xF7,
                                0x4C, 0x00, 0x08};
  // Writes $AA to $8555, $55 to $82AA and $A0 to $8555, the command that lets a flash chip program
  // one byte, and then $00 to $8123. The last instruction, at $0819, jumps to itself.
  std::vector<u8> stub = {0xA9, 0xAA, 0x8D, 0x55, 0x85, 0xA9, 0x55, 0x8D, 0xAA, 0x82,
                          0xA9, 0xA0, 0x8D, 0x55, 0x85, 0xA9, 0x00, 0x8D, 0x23, 0x81,
                          0xA9, 0x2D, 0x8D, 0xFF, 0xD7, 0x4C, 0x19, 0x08};
  // The loop above counts X from 27 down to 0 and copies 28 bytes from $E010, so the stub must lie
  // at offset $10 and have 28 bytes. If its length changes, the 27 has to change with it.
  std::vector<u8> code(0x10 + stub.size(), 0xEA);
  std::memcpy(code.data(), boot.data(), boot.size());
  std::memcpy(code.data() + 0x10, stub.data(), stub.size());
  // Programming flash can only clear bits, so the chip starts from a value other than 0. $77 also
  // lets the untouched neighbour be told from the programmed byte.
  std::vector<u8> roml(8192, 0x77);
  // The second packet, at $A000, is the other chip. Ultimax mode shows it at $E000, which is why
  // its code and vectors use addresses from there.
  write_file(dir / "ef.crt", crt_of(32, false, true, {{0, 0x8000, roml}, {0, 0xA000, rom_with(0, code, 0xE000, 0xE000)}}));
  const fs::path out = dir / "saved.crt";
  const Result r = run({"--roms", ROMS, "--debug-cart", "--limit-frames", "100", "--mount-crt",
                        (dir / "ef.crt").string(), "--save-crt", out.string()});
  EXPECT_EQ(r.status, 0x2D) << r.err;
  const auto saved = read_bytes(out.string());
  // More than one packet must have been written, and the comparisons below need the first one
  // complete.
  ASSERT_GT(saved.size(), 64u + 16 + 8192);
  EXPECT_EQ(std::memcmp(saved.data(), "C64 CARTRIDGE   ", 16), 0);
  // The first packet is bank 0 of chip 0, programmed at $0123.
  EXPECT_EQ(saved[64 + 16 + 0x122], 0x77);
  // File header, packet header and offset: 64 + 16 + $123 is byte 371. The byte before it must
  // still be $77, so exactly the addressed byte has changed.
  EXPECT_EQ(saved[64 + 16 + 0x123], 0x00);
  // Without a cartridge there is nothing to save.
  const Result none = run({"--roms", ROMS, "--limit-frames", "2", "--save-crt", out.string()});
  // out still holds the file of the first run; it is the status that shows the save was refused.
  EXPECT_EQ(none.status, 3);
}

TEST_F(Headless, DebugCartEndsTheRunWithTheWrittenValue) {
  // The same $C000 program as PRG (autostart types SYS49152), P00 and T64.
  const auto prg = read_bytes(program("debug42.prg"));
  // t64_of reads the first two bytes without checking, so a shorter file must stop the test here.
  ASSERT_GE(prg.size(), 3u);
  write_file(dir / "game.p00", p00_of(prg));
  write_file(dir / "GAME.T64", t64_of(prg));
  for (const std::string& f : {program("debug42.prg"), (dir / "game.p00").string(),
                              (dir / "GAME.T64").string()}) {
    SCOPED_TRACE(f);
    // The limit only ends a run in which the program never writes; a normal one stops at the
    // write. GAME.T64 also shows that the ending counts in capitals.
    const Result r = run({"--roms", ROMS, "--debug-cart", "--limit-frames", "600", f});
    EXPECT_EQ(r.status, 42) << r.err;
  }
}

TEST_F(Headless, WithoutDebugCartTheWriteIsJustASidRegister) {
  // Nothing listens at $D7FF without the option, so the same write does not end the run, and the
  // frame limit gives status 0 instead of 42.
  const Result r = run({"--roms", ROMS, "--limit-frames", "60", program("debug42.prg")});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Headless, TypedTextRunsAProgramAttachedWithoutAutostart) {
  const Result r = run({"--roms", ROMS, "--debug-cart", "--limit-frames", "600", "--no-autostart",
                        "--type", "SYS49152\\n", program("debug42.prg")});
  EXPECT_EQ(r.status, 42) << r.err;
  // Without the typed line nothing starts it.
  const Result idle = run({"--roms", ROMS, "--debug-cart", "--limit-frames", "60",
                           "--no-autostart", program("debug42.prg")});
  EXPECT_EQ(idle.status, 0) << idle.err;
}

TEST_F(Headless, CycleLimitIsMetToTheInstruction) {
  const Result r = run({"--roms", ROMS, "--limit-cycles", "1000003", "--bench"});
  // Running into the cycle limit gives 1, whereas the runs here that reach --limit-frames give 0.
  EXPECT_EQ(r.status, 1) << r.err;
  const u64 cycles = cycles_from_bench(r.out);
  EXPECT_GE(cycles, 1000003u) << r.out;
  // The run stops after a whole instruction, so it may pass the limit by a few cycles: 1000003 to
  // 1000010 are accepted.
  EXPECT_LT(cycles, 1000003u + 8) << r.out;
  EXPECT_NE(r.out.find("real time"), std::string::npos) << r.out;
}

TEST_F(Headless, ScreenshotTextAndSoundOfABasicProgram) {
  const std::string png_path = (dir / "shot.png").string();
  const std::string wav_path = (dir / "run.wav").string();
  const Result r = run({"--roms", ROMS, "--limit-frames", "60", "--exit-screenshot", png_path,
                        "--audio", wav_path, "--screen-text", "--bench", program("screen.prg")});
  ASSERT_EQ(r.status, 0) << r.err;

  // The text screen: 25 lines, the program's line on row 10.
  std::vector<std::string> lines;
  std::size_t start = 0, nl;
  // The first 25 lines are the screen. The loop stops there because the figures of --bench follow
  // in the same output.
  while ((nl = r.out.find('\n', start)) != std::string::npos && lines.size() < 25) {
    lines.push_back(r.out.substr(start, nl - start));
    start = nl + 1;
  }
  ASSERT_EQ(lines.size(), 25u) << r.out;
  EXPECT_EQ(lines[10], "VYN HEADLESS OK");
  // An empty row is an empty line: blanks at the end of a row are not printed, so row 10 can be
  // compared exactly as well.
  EXPECT_EQ(lines[0], "");

  // The picture: red border, green background, white text in the middle.
  FILE* f = std::fopen(png_path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  png_image img{};
  // libpng checks this field and refuses to read an image in which it is not set.
  img.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_stdio(&img, f), 0);
  EXPECT_EQ(img.width, 384u);
  EXPECT_EQ(img.height, 272u);
  // Set between the two calls: the first one reads the header and names the file's own format, and
  // the second converts to the one asked for here. The buffer size below depends on it too.
  img.format = PNG_FORMAT_RGB;
  std::vector<u8> px(PNG_IMAGE_SIZE(img));
  ASSERT_NE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr), 0);
  std::fclose(f);
  auto rgb = [&](int x, int y) {
    // Three bytes a pixel and 384 pixels a row, without padding: pixel (2, 2) starts at (2 * 384 +
    // 2) * 3 = 2310.
    const u8* p = &px[(y * 384 + x) * 3];
    return (u32(p[0]) << 16) | (u32(p[1]) << 8) | p[2];
  };
  EXPECT_EQ(rgb(2, 2), 0x68372Bu) << "border";
  EXPECT_EQ(rgb(381, 269), 0x68372Bu) << "border";
  // Counts the colours in a block of 220 by 120 pixels, 26400 in all. Counting leaves the test
  // independent of the exact place of the letters.
  std::map<u32, int> centre;
  for (int y = 80; y < 200; ++y)
    for (int x = 80; x < 300; ++x) centre[rgb(x, y)]++;
  EXPECT_GT(centre[0x588D43u], 20000) << "background";
  EXPECT_GT(centre[0xFFFFFFu], 100) << "text";

  // The sound: a 44100 Hz mono 16-bit WAV holding one sample per
  // 985248 / 44100 cycles of the run.
  const std::string wav = slurp(wav_path);
  ASSERT_GE(wav.size(), 44u);
  auto le = [&](int off, int n) {
    // Puts n bytes together, low byte first: 44 AC 00 00 at offset 24 gives 44100. The step
    // through u8 keeps bytes of 128 and more from becoming negative.
    u32 v = 0;
    for (int i = 0; i < n; ++i) v |= u32(u8(wav[off + i])) << (8 * i);
    return v;
  };
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le(20, 2), 1u);
  EXPECT_EQ(le(22, 2), 1u);
  EXPECT_EQ(le(24, 4), 44100u);
  EXPECT_EQ(le(34, 2), 16u);
  EXPECT_EQ(wav.substr(36, 4), "data");
  const u32 data = le(40, 4);
  // Two lengths have to agree with the file: the sound data is all but the 44 header bytes, and
  // the RIFF length leaves out the first 8.
  EXPECT_EQ(data + 44, wav.size());
  EXPECT_EQ(le(4, 4), wav.size() - 8);
  const u64 cycles = cycles_from_bench(r.out);
  // Rules out a figure that was not found and read as 0, which would make the expected length
  // meaningless. 60 full PAL frames are 60 * 19656 = 1179360 cycles, and the first may be shorter.
  ASSERT_GT(cycles, 60u * 19000);
  const double expected = double(cycles) * 44100.0 / 985248.0;
  // Two bytes make a sample. A run of 985248 cycles, one PAL second, must give 44100 samples; 2
  // more or fewer are allowed for rounding at the ends.
  EXPECT_NEAR(double(data / 2), expected, 2.0);
}

TEST_F(Headless, SettingsFileGivesRomFolderAndModelAndStaysUntouched) {
  const fs::path ini = dir / "vyn.ini";
  const std::string text = "[machine]\nntsc=1\n\n[roms]\ndir=" + ROMS + "\n";
  write_file(ini, std::vector<u8>(text.begin(), text.end()));
  // Frames after the first (which ends wherever the reset left the raster)
  // take 263 x 65 cycles on NTSC and 312 x 63 on PAL.
  auto frame_cycles = [&](std::vector<std::string> args) {
    // --limit-frames must come last here, because the number is added after it and then replaced
    // through args.back() for the second run.
    args.insert(args.end(), {"--settings", ini.string(), "--bench", "--limit-frames"});
    args.push_back("2");
    const Result two = run(args);
    args.back() = "5";
    const Result five = run(args);
    EXPECT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(five.status, 0) << five.err;
    // The difference leaves frames 3 to 5, so start-up and the uneven first frame cancel out, and
    // a third of it is the length of one frame.
    return (double(cycles_from_bench(five.out)) - double(cycles_from_bench(two.out))) / 3;
  };
  // 263 * 65 is 17095 cycles and 312 * 63 is 19656, far enough apart for the 10 cycles allowed for
  // stopping at the end of an instruction.
  EXPECT_NEAR(frame_cycles({}), 263 * 65, 10);
  EXPECT_NEAR(frame_cycles({"--pal"}), 312 * 63, 10) << "the command line wins over the file";
  // Even a run in which --pal overrides the file must not write the choice back.
  EXPECT_EQ(slurp(ini), text);
}

TEST_F(Headless, RomFolderFollowsTheNameAndSizeRules) {
  // Any case of the prefixes; a chargen of the wrong size is passed over for "char".
  const fs::path roms = dir / "roms";
  fs::create_directories(roms);
  fs::copy_file(ROMS + "/basic.bin", roms / "BASIC.ROM");
  fs::copy_file(ROMS + "/kernal.bin", roms / "Kernal-test");
  // One byte short of the 4096 a character ROM has. Its name fits, so only the size rule keeps it
  // from being chosen.
  write_file(roms / "chargen", std::vector<u8>(4095, 0));
  fs::copy_file(ROMS + "/chargen.bin", roms / "char.bin");
  EXPECT_EQ(run({"--roms", roms.string(), "--limit-frames", "2"}).status, 0);

  // Now only the short file is left. The message must name the folder, the size wanted and the
  // file that was passed over.
  fs::remove(roms / "char.bin");
  const Result r = run({"--roms", roms.string(), "--limit-frames", "2"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find(roms.string() + ": no chargen image of 4096 bytes (chargen: 4095 bytes)"),
            std::string::npos)
      << r.err;
}

TEST_F(Headless, UnusableFilesEndWithStatusThree) {
  // Only a load address and no byte to load, which is something other than the empty file below
  // it.
  write_file(dir / "short.prg", {0x01, 0x08});
  write_file(dir / "empty.prg", {});
  write_file(dir / "x.d64", std::vector<u8>(100, 0));
  const struct {
    fs::path file;
    const char* reason; // after the path
  } cases[] = {
      {dir / "short.prg", ""},
      {dir / "empty.prg", ": empty"},
      {dir / "missing.prg", ": not found"},
      {dir, ": not a regular file (a folder)"},
      {dir / "x.d64", ""},
  };
  for (const auto& c : cases) {
    const fs::path& f = c.file;
    SCOPED_TRACE(f.string());
    const Result r = run({"--roms", ROMS, "--limit-frames", "2", f.string()});
    EXPECT_EQ(r.status, 3);
    // The line break is part of the text looked for, so a reason must end its line. Where the
    // reason is "", the line has to end with the path itself.
    EXPECT_NE(r.err.find(f.string() + c.reason + "\n"), std::string::npos) << r.err;
    // A refusal ends the run, so it is an error, not a warning.
    EXPECT_NE(r.err.find("error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
  }
}

TEST_F(Headless, OutputThatCannotBeWrittenEndsWithStatusThree) {
  // A folder that is not there, and a device that takes no byte (the
  // failure comes while writing).
  const std::string nowhere = (dir / "missing-folder" / "x").string();
  // ENOENT is met when the file is opened. /dev/full opens without trouble and fails with ENOSPC
  // on writing, so the two rows test different moments.
  const struct {
    std::string path;
    int error;
  } targets[] = {{nowhere, ENOENT}, {"/dev/full", ENOSPC}};
  for (const auto& t : targets) {
    for (const char* opt : {"--exit-screenshot", "--audio"}) {
      SCOPED_TRACE(std::string(opt) + " " + t.path);
      const Result r = run({"--roms", ROMS, "--limit-frames", "2", opt, t.path});
      EXPECT_EQ(r.status, 3);
      // The message must carry the system's own words for the error, not just say that writing
      // failed.
      EXPECT_NE(r.err.find("cannot write " + t.path + ": " + std::strerror(t.error)),
                std::string::npos)
          << r.err;
    }
  }
}

TEST_F(Headless, WrongUsageEndsWithStatusTwo) {
  // Groups of mistakes: an unknown option, a missing or unreadable value, a value given to a
  // switch, two files, empty names, sizes the unit does not come in, and two expansions at once.
  const std::vector<std::vector<std::string>> cases = {
      {"--frobnicate"},
      {"--limit-frames"},
      {"--limit-frames", "ten"},
      {"--limit-cycles", "-5"},
      {"--vic", "middle"},
      {"--sid", "6582"},
      {"--pal=1"},
      {"a.prg", "b.prg"},
      {"a.prg", "--", "b.prg"},
      {"--exit-screenshot", ""},
      {"--exit-screenshot="},
      {"--audio", ""},
      {"--roms", ""},
      {"--settings", ""},
      {""},
      {"--reu", "100k"},
      {"--reu", "32m"},
      {"--reu", "64k"},
      {"--georam", "8m"},
      {"--georam", "16"},
      {"--reu", "512k", "--georam", "512k"},
  };
  for (const auto& args : cases) {
    // Each row has at least one word, even if it is an empty one, so args[0] can be read without a
    // check.
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    std::vector<std::string> full = {"--roms", ROMS};
    // The row goes last, so in {"--limit-frames"} the option really is the final word and has no
    // value to take.
    full.insert(full.end(), args.begin(), args.end());
    const Result r = run(full);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("vyn-headless"), std::string::npos) << r.err;
  }
}

TEST_F(Headless, RamExpansionOptionsFitTheUnit) {
  // The probe program reports what it finds: 0 for nothing, 1 for a REU, 2 for a GeoRAM. Sizes may
  // end in k or m in either case; a bare number such as 128 counts kilobytes.
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{}, 0},
      {{"--reu", "512k"}, 1},
      {{"--reu", "16m"}, 1},
      {{"--reu", "128"}, 1},
      {{"--reu=2M"}, 1},
      {{"--georam", "512k"}, 2},
      {{"--georam", "64"}, 2},
      {{"--georam", "4m"}, 2},
  };
  for (const auto& c : cases) {
    // The options under test go between these words and the program, and the debug cart turns the
    // probe's answer into the exit status.
    std::vector<std::string> full = {"--roms", ROMS, "--debug-cart", "--limit-frames", "600"};
    full.insert(full.end(), c.args.begin(), c.args.end());
    full.push_back(program("expansion_probe.prg"));
    const Result r = run(full);
    EXPECT_EQ(r.status, c.status) << (c.args.empty() ? "none" : c.args[0]) << r.err;
  }
}

// A snapshot written at exit and opened again runs on exactly where the
// first run stopped: its pictures and sound after 40 more frames are those of
// a run that never stopped.
TEST_F(Headless, SnapshotAtExitRunsOnWhenOpened) {
  const std::string snap = (dir / "mid.vyn").string();
  const std::string whole = (dir / "whole.png").string(), resumed = (dir / "resumed.png").string();
  const std::string whole_text = (dir / "whole.txt").string();
  // 50 frames here and 40 after the snapshot is opened make the 90 of the run without a break.
  Result r = run({"--roms", ROMS, "--limit-frames", "50", "--snapshot", snap, program("screen.prg")});
  ASSERT_EQ(r.status, 0) << r.err;
  const Result a = run({"--roms", ROMS, "--limit-frames", "90", "--exit-screenshot", whole, "--screen-text",
                        program("screen.prg")});
  ASSERT_EQ(a.status, 0) << a.err;
  // The snapshot is passed in the place of the program file; screen.prg is not given again, so all
  // it does from here on comes from the snapshot.
  const Result b = run({"--roms", ROMS, "--limit-frames", "40", "--exit-screenshot", resumed, "--screen-text", snap});
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.out, b.out);
  // Two empty screens would also be equal, so the program's own line has to be there.
  EXPECT_NE(a.out.find("VYN HEADLESS OK"), std::string::npos);
  EXPECT_EQ(read_bytes(whole), read_bytes(resumed));
  // A damaged snapshot is an unusable file.
  auto bytes = read_bytes(snap);
  // Half the file is kept, so its beginning is intact and the damage shows only when the rest is
  // missing.
  bytes.resize(bytes.size() / 2);
  const std::string broken = (dir / "broken.vyn").string();
  std::FILE* f = std::fopen(broken.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  EXPECT_EQ(run({"--roms", ROMS, "--limit-frames", "2", broken}).status, 3);
}

TEST_F(Headless, HelpListsEveryOption) {
  // No ROM folder is given: the help text must not depend on a machine that can start.
  const Result r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* opt : {"--roms", "--pal", "--ntsc", "--ntsc-old", "--vic", "--cia", "--c64c",
                          "--sid", "--reu", "--georam", "--snapshot", "--no-true-drive", "--no-autostart", "--limit-cycles",
                          "--limit-frames", "--debug-cart", "--exit-screenshot", "--audio",
                          "--screen-text", "--type", "--bench", "--settings", "--version",
                          "--help", "--mount-crt", "--freeze-at-frame", "--save-crt"})
    EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}

TEST_F(Headless, VersionIsPrintedWithoutRunning) {
  const Result r = run({"--version"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Searching backwards from position 0 can only match at the very start, so this tests the
  // beginning of the output.
  EXPECT_EQ(r.out.rfind("vyn-headless (VYN) ", 0), 0u) << r.out;
  // The first line break is also the last character, so there is exactly one line, and it is
  // complete.
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
  EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST_F(Headless, DoubleDashMakesTheNextWordAFile) {
  fs::copy_file(program("debug42.prg"), dir / "-game.prg");
  // The bare name is needed to test this, since a full path would begin with "/" and never look
  // like an option. That is why the run starts in the test's folder.
  const Result r = run({"--roms", ROMS, "--debug-cart", "--limit-frames", "600", "--", "-game.prg"},
                       {}, dir.string());
  EXPECT_EQ(r.status, 42) << r.err;
  // After "--" even "--help" is a file name, here one that does not exist.
  const Result h = run({"--roms", ROMS, "--limit-frames", "2", "--", "--help"}, {}, dir.string());
  EXPECT_EQ(h.status, 3) << h.out;
  // The status might be right for another reason; the absent usage text shows that the word was
  // not taken as the option.
  EXPECT_EQ(h.out.find("Usage"), std::string::npos);
}

TEST_F(Headless, WithoutRomsTheBuiltInOnesRunAndOneLineSaysWhatIsMissing) {
  for (const char* fixed : {"/usr/share/vice/C64", "/usr/local/share/vice/C64",
                            "/usr/lib/vice/C64", "/usr/lib64/vice/C64"})
    if (fs::exists(fixed)) GTEST_SKIP() << fixed << " may hold ROMs on this host";
  const std::string home = (dir / "home").string();
  // The user's ROM folder holds a KERNAL image of the wrong size.
  fs::create_directories(home + "/config/VYN/roms");
  // A fitting name with 100 bytes instead of 8192, so the message has something to explain about
  // the user's folder.
  write_file(home + "/config/VYN/roms/kernal.rom", std::vector<u8>(100, 0));
  // HOME and the two XDG folders point into the test's folder, so the ROMs and settings of whoever
  // runs the tests play no part.
  const Result r = run({"--limit-frames", "2"},
                       {"HOME=" + quote(home), "XDG_CONFIG_HOME=" + quote(home + "/config"),
                        "XDG_DATA_HOME=" + quote(home + "/data")});
  // Missing ROMs are no failure: the built-in ones take over and the run ends as usual.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.find("question"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  for (const char* word : {"basic", "kernal", "chargen", "--roms", "built-in free ROMs"})
    EXPECT_NE(r.err.find(word), std::string::npos) << word << " in " << r.err;
  // Where it looked, and why the user's folder did not do.
  EXPECT_NE(r.err.find("no kernal image of 8192 bytes (kernal.rom: 100 bytes)"), std::string::npos)
      << r.err;
  // The message lists the places in the order they were tried, the user's data folder before the
  // system's.
  EXPECT_NE(r.err.find(home + "/data/vice/C64, /usr/share/vice/C64"), std::string::npos) << r.err;
}

TEST_F(Headless, TheBuiltInRomsBootToReadyOnEveryStandardAndRunBasic) {
  for (const char* standard : {"--pal", "--ntsc", "--ntsc-old"}) {
    // The word "builtin" takes the place of a folder and asks for the built-in ROMs, so the result
    // does not depend on what the host has installed.
    const Result r = run({"--roms", "builtin", standard, "--limit-frames", "150", "--screen-text",
                          "--type", "PRINT 6*7\\n"});
    EXPECT_EQ(r.status, 0) << standard << ": " << r.err;
    // ROMs that were asked for by name call for no message, unlike the fallback in the test above.
    EXPECT_EQ(r.err, "") << standard;
    EXPECT_NE(r.out.find("BYTES FREE"), std::string::npos) << standard << ":\n" << r.out;
    // BASIC prints a positive number with a blank in front, where a minus sign would stand, hence
    // the space before 42.
    EXPECT_NE(r.out.find("PRINT 6*7\n 42\n"), std::string::npos) << standard << ":\n" << r.out;
  }
}

// Starts vyn-headless with its standard output and error in files.
pid_t spawn_headless(const std::vector<std::string>& args, const fs::path& out,
                     const fs::path& err) {
  // The program is started directly and not through a shell, so the process id is its own and a
  // signal sent to it does not stop at a shell in between.
  std::vector<std::string> words = {BINARY};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so words must not change from here until
  // posix_spawn has returned.
  for (auto& w : words) argv.push_back(w.data());
  // The argument list has to end with a null pointer, as it carries no count.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // posix_spawn returns the error number itself, and after a failure pid holds nothing to rely on,
  // so it is set back to -1 for the caller to check.
  if (posix_spawn(&pid, BINARY.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// The exit status of pid, or -1 when it has not ended by the deadline (it is
// killed then).
int wait_for_exit(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int raw = 0;
  // WNOHANG makes waitpid return 0 while the process still runs, so the loop can watch the clock
  // and look again every 20 ms.
  while (waitpid(pid, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Waits once more after the kill, so that the ended process does not stay in the process
      // table.
      waitpid(pid, &raw, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // -2 means that a signal ended the process. That keeps it apart from the -1 of a timeout and
  // shows that the signal was not turned into a normal exit.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -2;
}

TEST_F(Headless, StopSignalsEndTheRunWithItsOutputsWritten) {
  // The statuses follow the shell's custom of 128 plus the signal: SIGINT is 2 and gives 130,
  // SIGTERM is 15 and gives 143.
  const struct {
    int sig;
    int status;
  } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sig);
    const fs::path png = dir / "shot.png", wav = dir / "run.wav", out = dir / "out", err = dir / "err";
    // The files of the first round must go, or the second would take the old sound file for the
    // sign that its own run has started.
    fs::remove(png);
    fs::remove(wav);
    // No limit: only the signal ends this run.
    const pid_t pid = spawn_headless({"--roms", ROMS, "--exit-screenshot", png.string(), "--audio",
                                      wav.string(), "--screen-text", "--bench"},
                                     out, err);
    // A failed start gives -1, and kill(-1, ...) would signal every process the user may signal,
    // so the test must stop here.
    ASSERT_GT(pid, 0);
    // The sound file is opened once start-up is over and the signals are caught.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(wav) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop ends for two reasons, the file or the deadline. In the second case the process is
    // killed and collected before the test fails, so that it does not run on.
    if (!fs::exists(wav)) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      FAIL() << "the run did not start within 30 s: " << slurp(err);
    }
    // Lets the run go on for a moment, so that the signal meets it while frames are being made.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, c.sig);
    EXPECT_EQ(wait_for_exit(pid, std::chrono::seconds(30)), c.status) << slurp(err);
    EXPECT_GT(fs::file_size(png), 100u);
    const std::string w = slurp(wav);
    ASSERT_GE(w.size(), 44u);
    const u32 data = u32(u8(w[40])) | u32(u8(w[41])) << 8 | u32(u8(w[42])) << 16 |
                     u32(u8(w[43])) << 24;
    // The data length is only known when the run ends, so a match shows that the file was closed
    // properly and not just cut off.
    EXPECT_EQ(data + 44, w.size()) << "the WAV header was completed";
    const std::string text = slurp(out);
    // 25 screen rows and at least one line of figures make 26 line breaks.
    EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 26) << "25 screen lines and the figures: "
                                                               << text;
    EXPECT_NE(text.find("real time"), std::string::npos) << text;
  }
}

TEST_F(Headless, ModelOptionsRun) {
  // Every model runs a program to its debug-cart write.
  const std::vector<std::vector<std::string>> models = {
      {"--pal"}, {"--ntsc"}, {"--ntsc-old"}, {"--c64c"}, {"--vic", "new", "--cia", "old"},
      {"--sid", "8580"}};
  for (const auto& opts : models) {
    SCOPED_TRACE(opts[0]);
    std::vector<std::string> args = {"--roms", ROMS, "--debug-cart", "--limit-frames", "600"};
    args.insert(args.end(), opts.begin(), opts.end());
    args.push_back(program("debug42.prg"));
    // Only the debug cart gives 42, so a model that hangs or fails to start cannot pass by
    // reaching the frame limit.
    EXPECT_EQ(run(args).status, 42);
  }
}

// models.prg shows on rows 20 to 23 what tells the models apart: the last
// raster line, the light pen latch, the CIA's IR timing, the SID's combined
// wave.
TEST_F(Headless, ModelOptionsTakeEffect) {
  auto rows = [&](const std::vector<std::string>& opts) {
    std::vector<std::string> args = {"--roms", ROMS, "--limit-frames", "300", "--screen-text"};
    args.insert(args.end(), opts.begin(), opts.end());
    args.push_back(program("models.prg"));
    const Result r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::size_t start = 0, nl;
    while ((nl = r.out.find('\n', start)) != std::string::npos) {
      lines.push_back(r.out.substr(start, nl - start));
      start = nl + 1;
    }
    // Fills up with empty lines when the output is short, so that the slice of rows 20 to 23
    // always exists; longer output is cut.
    lines.resize(25);
    return std::vector<std::string>(lines.begin() + 20, lines.begin() + 24);
  };
  // Indexes into the four rows that come back: LINES is 0 and stands for screen row 20, SID is 3
  // and stands for row 23.
  enum { LINES, PEN, CIA, SID };
  // Names the older variant of every chip, so the comparison does not depend on the defaults.
  const std::vector<std::string> base = {"--pal", "--vic", "old", "--cia", "old", "--sid", "6581"};
  const auto old_board = rows(base);
  // The row shows the low byte of the last raster line in hex. Counting from 0, 312 lines end at
  // 311, $137, so "37"; 263 lines end at $106 and 262 at $105.
  ASSERT_EQ(old_board[LINES], "37") << "312 lines a frame";
  EXPECT_EQ(rows({"--ntsc"})[LINES], "06") << "263 lines a frame";
  EXPECT_EQ(rows({"--ntsc-old"})[LINES], "05") << "262 lines a frame";
  // The 6526 shows the flag without IR where the read falls between them.
  EXPECT_NE(old_board[CIA].find("01"), std::string::npos) << old_board[CIA];

  auto with = [&](std::vector<std::string> opts) {
    std::vector<std::string> args = base;
    // Added after the base options, because the later of two settings for the same chip wins.
    args.insert(args.end(), opts.begin(), opts.end());
    return rows(args);
  };
  // Each option changes its own row and no other.
  const struct {
    std::vector<std::string> opts;
    std::vector<int> changed;
  } cases[] = {
      {{"--vic", "new"}, {PEN}},
      {{"--cia", "new"}, {CIA}},
      {{"--sid", "8580"}, {SID}},
      {{"--c64c"}, {PEN, CIA}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opts[0] + (c.opts.size() > 1 ? " " + c.opts[1] : ""));
    const auto got = with(c.opts);
    // Goes through all four rows, so an option that changes a chip it should leave alone fails
    // just like one without effect.
    for (int row = LINES; row <= SID; ++row) {
      const bool changed = std::find(c.changed.begin(), c.changed.end(), row) != c.changed.end();
      if (changed) EXPECT_NE(got[row], old_board[row]) << "row " << 20 + row;
      else EXPECT_EQ(got[row], old_board[row]) << "row " << 20 + row;
    }
  }
  const auto new_cia = with({"--cia", "new"});
  EXPECT_EQ(new_cia[CIA].find("01"), std::string::npos) << "the 6526A sets IR with the flag";
  const auto c64c = with({"--c64c"});
  // Beyond differing from the old board, --c64c must give the very rows that the new VIC and the
  // new CIA give on their own.
  EXPECT_EQ(c64c[PEN], with({"--vic", "new"})[PEN]);
  EXPECT_EQ(c64c[CIA], new_cia[CIA]);
}

} // namespace

// With no drive emulated, a disk given as FILE is served by the KERNAL
// traps: the autostart's LOAD"*",8,1 and RUN start its first program, and a
// SAVE the disk refuses is reported on standard error.
TEST_F(Headless, DiskWithoutDriveAutostartsThroughTheTraps) {
  // 10 SYS 2061, then LDA #$2A / STA $D7FF.
  const std::vector<u8> stub = {0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x9E, '2', '0', '6', '1', 0x00, 0x00,
                                0x00, 0xA9, 0x2A, 0x8D, 0xFF, 0xD7, 0x4C, 0x13, 0x08};
  // STUB comes first because the name "*" loads the first program of the disk. OTHER never writes
  // to $D7FF, so picking it would not give 42. SYS 2061 is $080D, the address right after the
  // BASIC line, where the machine code starts.
  const auto image = make_disk_with_files({{"STUB", stub}, {"OTHER", {0x00, 0x30, 0x60}}});
  ASSERT_FALSE(image.empty());
  const std::string d64 = (dir / "game.d64").string();
  // The stream is a temporary object and closes at the end of this statement, so the image is
  // complete on disk before the first run opens it.
  std::ofstream(d64, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), long(image.size()));
  // The second round passes --pal in the place of the switch, so the drive setting is left at its
  // default there and the disk must start all the same.
  for (const char* drive : {"--no-true-drive", "--pal"}) {
    // The frames have to cover the start of BASIC, the typing of LOAD and RUN and the loading
    // itself; the debug-cart write ends the run as soon as the program gets there.
    const Result r = run({"--roms", ROMS, drive, "--debug-cart", "--limit-frames", "900", d64});
    EXPECT_EQ(r.status, 42) << drive << r.err;
  }
}
