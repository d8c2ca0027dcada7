/*
 * Checks how program images reach a fresh bare machine: loaded straight into RAM, attached as a
 * PRG with or without autostart, or taken out of a T64 archive. Images are built in memory, handed
 * to the loader, and then RAM, the zero-page pointers and the autostart fields are inspected.
 * Without autostart the bytes must be in RAM when the call returns; with it they are held in the
 * machine record instead. For refusals, the machine's bytes are captured before the call and
 * compared afterwards, so a partial change also fails.
 */
#include <gtest/gtest.h>

#include "core/files/autostart.h"
#include "core/files/program.h"
#include "tests/core/files/files_fixture.h"

namespace {

// Reads a pointer low byte first: $65 at zp and $08 at zp + 1 give $0865.
u16 word_at(const Machine* m, u16 zp) { return static_cast<u16>(m->ram[zp] | (m->ram[zp + 1] << 8)); }

// Since 7 is odd, the values repeat only after 256 bytes, so a copy shifted by a few bytes cannot
// match by accident.
std::vector<u8> counting_body(std::size_t n) {
  std::vector<u8> b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(i * 7 + 1);
  return b;
}

TEST(PrgLoad, CopiesAndSetsEndPointers) {
  struct Case {
    u16 addr;
    std::size_t body;
    // Smaller than the body when the load runs into the top of RAM: from $FFF0 only 16 of 32 bytes
    // fit.
    std::size_t copied;
    u16 end_pointer; // $AE/$AF
  };
  const Case cases[] = {
      {0x0801, 100, 100, 0x0865},
      {0xC000, 9, 9, 0xC009},
      {0xFFF0, 32, 16, 0x0000}, // cut at $FFFF; the pointer wraps
      {0x0000, 65536, 65536, 0x0000}, // all of RAM
      {0x1000, 0, 0, 0x1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.addr);
    auto m = bare_machine();
    // A known fill makes a byte written outside the expected range visible.
    std::memset(m->ram, 0x55, sizeof m->ram);
    const auto body = counting_body(c.body);
    const auto prg = make_prg(c.addr, body);
    ASSERT_EQ(prg_load(m.get(), prg.data(), prg.size()), 0);
    for (std::size_t i = 0; i < c.copied; ++i) {
      const u16 a = static_cast<u16>(c.addr + i);
      if (a == 0xAE || a == 0xAF) continue; // the end pointer is written last
      ASSERT_EQ(m->ram[a], body[i]) << "at " << a;
    }
    // A full 65536-byte load leaves no untouched byte to look at. In the $FFF0 case the cast wraps
    // to $0000, so this also proves that the cut-off bytes did not continue at the bottom of RAM.
    if (c.copied < 65536) {
      EXPECT_EQ(m->ram[static_cast<u16>(c.addr + c.copied)], 0x55) << "one byte too many";
    }
    EXPECT_EQ(word_at(m.get(), 0xAE), c.end_pointer);
  }
}

TEST(PrgLoad, BasicProgramSetsVariablePointers) {
  auto m = bare_machine();
  const auto prg = make_prg(0x0801, counting_body(300));
  ASSERT_EQ(prg_load(m.get(), prg.data(), prg.size()), 0);
  // The three BASIC pointers for the start of variables, start of arrays and end of arrays all get
  // the address just past the program, 0x0801 + 300 = 0x092D.
  for (u16 zp : {0x2D, 0x2F, 0x31}) EXPECT_EQ(word_at(m.get(), zp), 0x0801 + 300) << zp;

  // Elsewhere BASIC's pointers stay as they were.
  auto m2 = bare_machine();
  std::memset(m2->ram, 0x55, 0x100);
  // One byte below $0801, the nearest address that must not count as a BASIC program.
  const auto prg2 = make_prg(0x0800, counting_body(300));
  ASSERT_EQ(prg_load(m2.get(), prg2.data(), prg2.size()), 0);
  EXPECT_EQ(word_at(m2.get(), 0x2D), 0x5555);
}

// The loader is also fed from a restored machine record, so it must refuse
// lengths that would wrap or run past the image by itself.
TEST(PrgLoad, RefusesImpossibleLengths) {
  auto m = bare_machine();
  std::vector<u8> big(PRG_MAX_LEN + 1, 0);
  const auto before = machine_bytes(m.get());
  // Lengths 0 and 1 cannot hold the two-byte load address. The last length is far larger than the
  // buffer, so it has to be refused before any data is read.
  for (std::size_t len : {std::size_t{0}, std::size_t{1}, PRG_MAX_LEN + 1, std::size_t{0xFFFFFFFF}}) {
    EXPECT_EQ(prg_load(m.get(), big.data(), len), -1) << len;
  }
  EXPECT_EQ(prg_load(m.get(), nullptr, 10), -1);
  EXPECT_TRUE(machine_equals(m.get(), before));
}

TEST(PrgAttach, RefusedSizesLeaveTheMachineAlone) {
  auto m = bare_machine();
  std::vector<u8> data(PRG_MAX_LEN + 1, 0x01);
  const auto before = machine_bytes(m.get());
  // Length 2 is an address with no body: prg_load accepts that, as the empty case above shows, but
  // attaching it is refused.
  for (std::size_t len : {std::size_t{0}, std::size_t{2}, PRG_MAX_LEN + 1}) {
    for (bool autostart : {false, true}) {
      EXPECT_EQ(prg_attach(m.get(), data.data(), len, autostart), -1) << len;
    }
  }
  EXPECT_TRUE(machine_equals(m.get(), before));
}

TEST(PrgAttach, WithoutAutostartLoadsAtOnce) {
  auto m = bare_machine();
  m->autostart_kind = AUTOSTART_NONE;
  const auto prg = make_prg(0xC000, {0xA9, 0x2A, 0x60});
  ASSERT_EQ(prg_attach(m.get(), prg.data(), prg.size(), false), 0);
  EXPECT_EQ(ram_text(m.get(), 0xC000, 3), "\xA9\x2A\x60");
  EXPECT_EQ(m->autostart_kind, AUTOSTART_NONE);
  EXPECT_EQ(m->autostart_prg_len, 0u);
}

TEST(PrgAttach, WithAutostartKeepsTheImageAndResets) {
  auto m = bare_machine();
  m->cycle = 123456; // a reset stamps the cycle counter
  // The largest image: two address bytes plus 65536 bytes of body, which is exactly PRG_MAX_LEN.
  std::vector<u8> prg = make_prg(0x0801, counting_body(65536));
  ASSERT_EQ(prg.size(), PRG_MAX_LEN);
  ASSERT_EQ(prg_attach(m.get(), prg.data(), prg.size(), true), 0);
  EXPECT_EQ(m->autostart_kind, AUTOSTART_PRG);
  EXPECT_EQ(m->autostart_prg_len, PRG_MAX_LEN);
  EXPECT_EQ(std::memcmp(m->autostart_prg, prg.data(), prg.size()), 0);
  EXPECT_EQ(m->reset_cycle, 123456u);
  // Nothing is loaded before BASIC waits for input.
  EXPECT_NE(m->ram[0x0802], prg[3]);
}

// One archive and its expected outcome; addr and length matter only when result is 0.
struct T64Case {
  const char* what;
  std::vector<u8> file;
  int result;
  u16 addr;           // where the program must land
  std::size_t length; // its length in bytes
};

std::vector<T64Case> t64_cases() {
  const auto body = counting_body(40);
  std::vector<T64Case> c;
  // Each entry gives type, start address, end address and data offset; then come the slot count,
  // the offset where the body is placed, and the body. Data for one entry starts at 64 + 32 = 96,
  // for two at 128, for three at 160.
  c.push_back({"one entry", make_t64({{1, 0xC000, 0xC000 + 40, 96}}, 1, 96, body), 0, 0xC000, 40});
  c.push_back({"end address 0: the rest of the file",
               make_t64({{1, 0x0801, 0x0000, 96}}, 1, 96, body), 0, 0x0801, 40});
  c.push_back({"end past the file: the rest of the file",
               make_t64({{1, 0x1000, 0x2000, 96}}, 1, 96, body), 0, 0x1000, 40});
  c.push_back({"end below start: the rest of the file",
               make_t64({{1, 0x1000, 0x0FFF, 96}}, 1, 96, body), 0, 0x1000, 40});
  // 0x1010 - 0x1000 = 16, so only the first 16 of the 40 bytes in the file are loaded.
  c.push_back({"shorter end address wins", make_t64({{1, 0x1000, 0x1010, 96}}, 1, 96, body), 0,
               0x1000, 16});
  c.push_back({"slot count 0 counts as 1", make_t64({{1, 0x2000, 0x2028, 96}}, 0, 96, body), 0,
               0x2000, 40});
  c.push_back({"free and non-program slots are skipped",
               make_t64({{0, 0, 0, 0}, {3, 0x3000, 0x3028, 160}, {1, 0x4000, 0x4028, 160}}, 3, 160,
                        body),
               0, 0x4000, 40});
  // The file is 128 + 40 = 168 bytes long, so offset 5000 points past it and the search moves on
  // to the second entry.
  c.push_back({"entry whose data lies outside the file is skipped",
               make_t64({{1, 0x3000, 0x3028, 5000}, {1, 0x4000, 0x4028, 128}}, 2, 128, body), 0,
               0x4000, 40});
  // The end address 0 selects all 40 remaining bytes, and the top of RAM then cuts them to 16.
  c.push_back({"cut at $FFFF", make_t64({{1, 0xFFF0, 0x0000, 96}}, 1, 96, body), 0, 0xFFF0, 16});
  c.push_back({"entries beyond the slot count are not read",
               make_t64({{0, 0, 0, 0}, {1, 0x4000, 0x4028, 128}}, 1, 128, body), -1, 0, 0});
  c.push_back({"only free slots", make_t64({{0, 0, 0, 0}, {0, 0, 0, 0}}, 2, 128, body), -1, 0, 0});
  c.push_back({"a directory entry cut by the end of the file is not read",
               [] {
                 auto f = make_t64({{0, 0, 0, 0}, {1, 0xC000, 0xC001, 96}}, 2, 128, {});
                 // The second entry occupies bytes 96 to 127, so 127 bytes leave it one short. The
                 // file still exceeds the 96-byte minimum, which means the refusal comes from the
                 // directory search.
                 f.resize(127);
                 return f;
               }(),
               -1, 0, 0});
  auto short_file = make_t64({{1, 0xC000, 0xC001, 64}}, 1, 96, {});
  short_file.resize(95);
  c.push_back({"shorter than 96 bytes", short_file, -1, 0, 0});
  auto bad_magic = make_t64({{1, 0xC000, 0xC000 + 40, 96}}, 1, 96, body);
  bad_magic[2] = '5';
  c.push_back({"not C64 at the start", bad_magic, -1, 0, 0});
  return c;
}

TEST(T64Attach, PicksTheFirstUsableProgram) {
  for (const T64Case& c : t64_cases()) {
    SCOPED_TRACE(c.what);
    auto m = bare_machine();
    std::memset(m->ram, 0xEE, sizeof m->ram);
    // Taken after the fill, because the comparison for refused files covers RAM too.
    const auto before = machine_bytes(m.get());
    ASSERT_EQ(t64_attach(m.get(), c.file.data(), c.file.size(), false), c.result);
    if (c.result < 0) {
      EXPECT_TRUE(machine_equals(m.get(), before));
      continue;
    }
    // The body is the last thing in the file, so counting back from the end finds it whatever the
    // number of directory slots.
    const u8* data = c.file.data() + (c.file.size() - 40); // every payload is the 40-byte body
    EXPECT_EQ(std::memcmp(&m->ram[c.addr], data, c.length), 0);
    // The $FFF0 case ends at 0x10000, outside the RAM array, so there is no following byte to
    // check.
    if (c.addr + c.length < 0x10000) {
      EXPECT_EQ(m->ram[c.addr + c.length], 0xEE);
    }
  }
}

// 64 bytes of header, one directory entry and 16 bytes of program: the
// archive ends right after the data, with no slot behind the entry.
TEST(T64Attach, OneEntryAndAShortProgramIn112Bytes) {
  const std::vector<u8> body = {0xA9, 0x2A, 0x8D, 0xFF, 0xD7, 0x60, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const auto file = make_t64({{1, 0xC000, 0xC010, 96}}, 1, 96, body);
  ASSERT_EQ(file.size(), 112u);
  auto m = bare_machine();
  std::memset(m->ram, 0xEE, sizeof m->ram);
  ASSERT_EQ(t64_attach(m.get(), file.data(), file.size(), false), 0);
  EXPECT_EQ(std::vector<u8>(m->ram + 0xC000, m->ram + 0xC010), body);
  EXPECT_EQ(m->ram[0xC010], 0xEE);
  // The same archive one byte short of its entry is refused.
  auto m2 = bare_machine();
  const auto before = machine_bytes(m2.get());
  EXPECT_EQ(t64_attach(m2.get(), file.data(), 95, false), -1);
  EXPECT_TRUE(machine_equals(m2.get(), before));
}

TEST(T64Attach, AutostartKeepsTheConvertedImage) {
  auto m = bare_machine();
  const auto body = counting_body(40);
  // With end address 0 the length comes from the file: 40 bytes of data, kept as a 42-byte PRG
  // image once the load address, low byte first, is put in front.
  const auto file = make_t64({{1, 0xC000, 0x0000, 96}}, 1, 96, body);
  ASSERT_EQ(t64_attach(m.get(), file.data(), file.size(), true), 0);
  EXPECT_EQ(m->autostart_kind, AUTOSTART_PRG);
  ASSERT_EQ(m->autostart_prg_len, 42u);
  EXPECT_EQ(m->autostart_prg[0], 0x00);
  EXPECT_EQ(m->autostart_prg[1], 0xC0);
  EXPECT_EQ(std::memcmp(m->autostart_prg + 2, body.data(), 40), 0);
}

} // namespace
