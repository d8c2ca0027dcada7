/*
 * Checks how machine_open_file picks a loader from a file's name, size and leading bytes, and what
 * it leaves behind in the machine. One table of programs and refused files feeds two tests: the
 * first opens them without autostart, the second repeats the refusals with it. Refusals are proved
 * by comparing the whole machine record with a copy taken just before the call. Disks, autostart
 * requests and null arguments have tests of their own.
 */
#include <gtest/gtest.h>

#include "core/files/autostart.h"
#include "core/files/open_file.h"
#include "tests/core/files/files_fixture.h"

namespace {

// The $11 filler keeps the bytes after the signature from being zero by accident. A signature
// longer than len is cut to fit.
std::vector<u8> with_magic(const std::string& magic, std::size_t len) {
  std::vector<u8> d(len, 0x11);
  std::memcpy(d.data(), magic.data(), magic.size() < len ? magic.size() : len);
  return d;
}

// Load address $C000, then LDA #$2A and RTS; the first loaded byte is therefore $A9.
const std::vector<u8> SMALL_PRG = {0x00, 0xC0, 0xA9, 0x2A, 0x60};

// One file and its expected outcome. A result of -2 is expected for files that carry the cartridge
// signature, -1 for the other refusals; addr and first are not looked at for either.
struct OpenCase {
  const char* what;
  const char* name;
  std::vector<u8> data;
  int result;
  u16 addr; // with result 0: a program must be loaded here...
  u8 first; // ...starting with this byte
};

std::vector<OpenCase> open_cases() {
  const std::string cart = "C64 CARTRIDGE   ";
  // The explicit length of 16 keeps the three zeros at the end, which a plain C string conversion
  // would drop.
  const std::string snap = std::string("VYN SNAPSHOT\x1A\0\0\0", 16);
  std::vector<OpenCase> c;
  // Programs.
  c.push_back({"plain PRG", "game.prg", SMALL_PRG, 0, 0xC000, 0xA9});
  c.push_back({"any name is a PRG", "GAME", SMALL_PRG, 0, 0xC000, 0xA9});
  c.push_back({"two bytes", "game.prg", {0x01, 0x08}, -1, 0, 0});
  c.push_back({"empty", "game.prg", {}, -1, 0, 0});
  // 65539 bytes are a load address and 65537 bytes of body, one more than the address space holds.
  c.push_back({"longer than 64 KB", "game.prg", std::vector<u8>(65539, 0), -1, 0, 0});
  auto p00 = make_p00(SMALL_PRG);
  c.push_back({"P00", "GAME.P00", p00, 0, 0xC000, 0xA9});
  c.push_back({"P00 found by content under any name", "x", p00, 0, 0xC000, 0xA9});
  // The header's 26 bytes and a bare load address make 28. Read as a PRG, the leading "C6" is $43
  // $36, which gives the address $3643, and the '4' after it is the first byte loaded.
  auto p00_28 = make_p00({0x00, 0xC0});
  // Below 29 bytes the header is not looked at: the whole file is the PRG.
  c.push_back({"P00 below 29 bytes", "GAME.P00", p00_28, 0, 0x3643, '4'});
  // 26 + 65538 = 65564 bytes, with a body of exactly 64 KB. The address bytes are $42 too, hence
  // $4242.
  auto p00_max = make_p00(std::vector<u8>(65538, 0x42));
  c.push_back({"largest P00", "GAME.P00", p00_max, 0, 0x4242, 0x42});
  auto p00_big = make_p00(std::vector<u8>(65539, 0x42));
  c.push_back({"P00 over 65564 bytes", "GAME.P00", p00_big, -1, 0, 0});
  // T64: by name at any size, by content from 64 bytes on.
  const std::vector<u8> body = {0xA9, 0x2A, 0x60};
  // The entry's offset must equal data_offset, both 128 here, or the entry would not point at the
  // body. The end address is exclusive: $C003 - $C000 is the body's three bytes.
  auto t64 = make_t64({{1, 0xC000, 0xC003, 128}}, 1, 128, body);
  c.push_back({"T64", "GAME.T64", t64, 0, 0xC000, 0xA9});
  c.push_back({"T64 found by content", "game", t64, 0, 0xC000, 0xA9});
  auto t64_space = t64;
  t64_space[3] = ' ';
  c.push_back({"T64 with a space after C64", "game.prg", t64_space, 0, 0xC000, 0xA9});
  c.push_back({"short .t64 is not a PRG", "game.t64", SMALL_PRG, -1, 0, 0});
  c.push_back({"T64 of 11 bytes", "game.t64", with_magic("C64S", 11), -1, 0, 0});
  c.push_back({"T64 of 50 bytes", "game.t64", with_magic("C64S", 50), -1, 0, 0});
  c.push_back({"T64 without a program", "game.t64", make_t64({{0, 0, 0, 0}}, 1, 128, body), -1, 0, 0});
  // Kinds this build cannot open yet go to their own loaders, never to the
  // program loader.
  c.push_back({"snapshot", "x.prg", with_magic(snap, 64), -1, 0, 0});
  c.push_back({"disk by name, any size", "GAME.D64", SMALL_PRG, -1, 0, 0});
  for (const char* n : {"a.d81", "a.G64", "a.p64"}) c.push_back({"disk by name", n, SMALL_PRG, -1, 0, 0});
  // 17 half-track entries whose tables do not fit in the file.
  c.push_back({"G64 by content, malformed", "x.prg", with_magic("GCR-1541", 100), -1, 0, 0});
  c.push_back({"P64 by content, malformed", "x", with_magic("P64-1541", 8), -1, 0, 0});
  c.push_back({"disk size plus one", "x.prg", std::vector<u8>(174849, 0x08), -1, 0, 0});
  c.push_back({"tape by name, 10 bytes", "game.tap", SMALL_PRG, -1, 0, 0});
  c.push_back({"tape by name, 14 bytes", "game.TAP", with_magic("C64-TAPE-RAW", 14), -1, 0, 0});
  // A tape header too short to hold the length still goes to the tape loader.
  c.push_back({"tape by content, 19 bytes", "game.prg", with_magic("C64-TAPE-RAW", 19), -1, 0, 0});
  c.push_back({"cartridge by name", "game.crt", with_magic(cart, 80), -2, 0, 0});
  c.push_back({"cartridge by content", "game.prg", with_magic(cart, 80), -2, 0, 0});
  c.push_back({".crt that is no cartridge", "game.crt", SMALL_PRG, -1, 0, 0});
  // The full signature has 16 characters, three of them trailing spaces, so 15 bytes cannot match
  // it and the result is -1, not -2.
  c.push_back({"15 bytes named .crt", "game.crt", with_magic("C64 CARTRIDGE", 15), -1, 0, 0});
  return c;
}

TEST(MachineOpenFile, DispatchesByContentAndName) {
  for (const OpenCase& c : open_cases()) {
    SCOPED_TRACE(c.what);
    auto m = bare_machine();
    // $EE is the first byte of none of the programs, so finding the expected byte proves that the
    // load wrote it. The fill has to come before the snapshot, or the comparison would see it as a
    // change.
    std::memset(m->ram, 0xEE, sizeof m->ram);
    const auto before = machine_bytes(m.get());
    const int r = machine_open_file(m.get(), c.name, c.data.data(), c.data.size(), false);
    ASSERT_EQ(r, c.result);
    if (r < 0) {
      EXPECT_TRUE(machine_equals(m.get(), before)) << "a refused file changed the machine";
    } else {
      EXPECT_EQ(m->ram[c.addr], c.first);
    }
  }
}

TEST(MachineOpenFile, RefusalsWithAutostartDoNotReset) {
  for (const OpenCase& c : open_cases()) {
    if (c.result == 0) continue;
    SCOPED_TRACE(c.what);
    auto m = bare_machine();
    // A reset stores the current cycle in reset_cycle, so a nonzero cycle makes an unwanted reset
    // visible in the comparison.
    m->cycle = 5000;
    m->autostart_kind = AUTOSTART_DISK; // a pending request survives a refused file
    const auto before = machine_bytes(m.get());
    EXPECT_EQ(machine_open_file(m.get(), c.name, c.data.data(), c.data.size(), true), c.result);
    EXPECT_TRUE(machine_equals(m.get(), before));
  }
}

TEST(MachineOpenFile, AcceptedProgramWithAutostartReplacesThePendingRequest) {
  auto m = bare_machine();
  m->autostart_kind = AUTOSTART_TAPE;
  m->cycle = 777;
  const auto p00 = make_p00(SMALL_PRG);
  ASSERT_EQ(machine_open_file(m.get(), "Game.P00", p00.data(), p00.size(), true), 0);
  EXPECT_EQ(m->autostart_kind, AUTOSTART_PRG);
  // The kept program is the inner PRG of five bytes, load address included, without the P00
  // header.
  EXPECT_EQ(m->autostart_prg_len, SMALL_PRG.size());
  EXPECT_EQ(std::memcmp(m->autostart_prg, SMALL_PRG.data(), SMALL_PRG.size()), 0);
  EXPECT_EQ(m->reset_cycle, 777u);
}

TEST(MachineOpenFile, DisksGoToTheDriveByNameSizeAndSignature) {
  struct DiskCase {
    const char* name;
    std::vector<u8> data;
    int kind;
  };
  std::vector<DiskCase> cases;
  // The sizes come in pairs, the second larger by one byte for each 256-byte sector: 174848 / 256
  // = 683, and 174848 + 683 = 175531. The D81 pair below follows the same rule with 3200 sectors.
  for (std::size_t len : {174848u, 175531u, 196608u, 197376u, 205312u, 206114u})
    cases.push_back({"x.prg", std::vector<u8>(len, 0x08), DISK_KIND_D64});
  for (std::size_t len : {819200u, 822400u})
    cases.push_back({"x", std::vector<u8>(len, 0x08), DISK_KIND_D81});
  auto g64 = with_magic("GCR-1541", 12);
  g64[9] = 0; // no half-track entries: an empty disk
  cases.push_back({"game.G64", g64, DISK_KIND_TRACKS});
  auto p64 = with_magic("P64-1541", 24);
  // Clears the $11 filler behind the signature, so the header fields there read as zero.
  std::memset(p64.data() + 8, 0, 16);
  cases.push_back({"game", p64, DISK_KIND_TRACKS});
  cases.push_back({"GAME.D81", std::vector<u8>(174848, 0), DISK_KIND_D64}); // the size decides
  for (const DiskCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.data.size()));
    auto m = bare_machine();
    m->cycle = 4321;
    ASSERT_EQ(machine_open_file(m.get(), c.name, c.data.data(), c.data.size(), false), 0);
    EXPECT_EQ(m->disk.attached, 1);
    EXPECT_EQ(m->disk.kind, c.kind);
    EXPECT_EQ(m->autostart_kind, AUTOSTART_NONE);
    EXPECT_EQ(m->reset_cycle, 0u); // no reset without autostart
    // The same machine opens the file again, so this also covers replacing an attached disk. The
    // checks on the untouched request and reset cycle have to come before it.
    ASSERT_EQ(machine_open_file(m.get(), c.name, c.data.data(), c.data.size(), true), 0);
    EXPECT_EQ(m->autostart_kind, AUTOSTART_DISK);
    EXPECT_EQ(m->reset_cycle, 4321u);
  }
}

TEST(MachineOpenFile, NullNameAndData) {
  auto m = bare_machine();
  const auto before = machine_bytes(m.get());
  EXPECT_EQ(machine_open_file(m.get(), nullptr, nullptr, 0, true), -1);
  EXPECT_EQ(machine_open_file(m.get(), "a.prg", nullptr, 10, true), -1);
  EXPECT_TRUE(machine_equals(m.get(), before));
  // Without a name the content alone decides, and data with no known signature is loaded as a PRG.
  EXPECT_EQ(machine_open_file(m.get(), nullptr, SMALL_PRG.data(), SMALL_PRG.size(), false), 0);
  EXPECT_EQ(m->ram[0xC000], 0xA9);
}

} // namespace
