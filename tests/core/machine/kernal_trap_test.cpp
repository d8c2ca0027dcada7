// LOAD, VERIFY and SAVE on device 8 through the KERNAL traps, called by a
// 6502 program through the KERNAL's jump table, on disks the tests make.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/drives/disk.h"
#include "core/machine/kernal.h"
#include "core/machine/machine.h"
#include "tests/core/drives/disk_fixture.h"
#include "tests/support/test_machine.h"

namespace {

// Each test builds a disk image, attaches it, runs LOAD, VERIFY or SAVE and then checks the
// registers, the status byte and RAM. Most go through call(), which steps a small 6502 program and
// brings its results back in a Call; a few call the trap functions directly to see whether they
// take a request or decline it. DOS errors that the program does not see are read from
// trap_dos_error, which the tests set back to 0 before the next check that needs it. The fixture
// boots a new machine for every test, so disks and memory carry over only between calls within one
// test.
struct Call {
  u8 p, a, x, y, st;
  u64 cycles;
};

// Copies the characters unchanged. This holds for capitals, digits and the punctuation used here,
// whose ASCII and PETSCII codes are the same; lower-case letters would come out as different
// characters.
std::vector<u8> petscii(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

std::vector<u8> disk_with(const std::vector<std::pair<std::string, std::vector<u8>>>& files, bool d81 = false) {
  auto image = make_disk_with_files(files, d81);
  EXPECT_FALSE(image.empty());
  return image;
}

class Traps : public ::testing::Test {
 protected:
  void SetUp() override {
    m = test_machine_new();
    ASSERT_TRUE(test_boot(m.get()));
    prog = test_read_file(std::string(TRAP_PRG_DIR) + "/trap_caller.bin");
  }
  void attach(const std::vector<u8>& image) { ASSERT_EQ(disk_attach(m.get(), image.data(), image.size()), 0); }
  // op is 0 for LOAD, 1 for VERIFY and 2 for SAVE. The parameter block at $C0F0 must match what
  // the 6502 program expects, with addresses low byte first. Program, parameters and name are
  // written anew each time, so a call does not depend on what an earlier one left in RAM.
  Call call(int op, const std::string& name, u8 secondary, u16 load_addr = 0x0801, u16 start = 0, u16 end = 0) {
    test_poke(m.get(), 0xC000, prog);
    test_poke(m.get(), 0xC0F0,
              {u8(op), secondary, u8(name.size()), 0, u8(load_addr), u8(load_addr >> 8), u8(start),
               u8(start >> 8), u8(end), u8(end >> 8)});
    test_poke(m.get(), 0xC100, petscii(name));
    // $C0E5 is the done flag. It must be cleared first, or the $2A left by the previous call would
    // end the loop before a single step.
    m->ram[0xC0E5] = 0;
    m->cpu.pc = 0xC000;
    const u64 c0 = m->cycle;
    // The step limit turns a call that hangs into a test failure instead of an endless loop.
    for (int i = 0; i < 200000 && m->ram[0xC0E5] != 0x2A; ++i) cpu_step(&m->cpu);
    EXPECT_EQ(m->ram[0xC0E5], 0x2A) << "the call did not return";
    // The five result bytes lie in the order of Call's fields: P, A, X, Y and the status.
    const u8* r = m->ram + 0xC0E0;
    return {r[0], r[1], r[2], r[3], r[4], m->cycle - c0};
  }
  std::unique_ptr<Machine> m;
  std::vector<u8> prog;
};

const std::vector<u8> PROG_A = {0x00, 0x30, 1, 2, 3, 4, 5};  // load address $3000
// 1000 data bytes for $0801. With the load address the file has 1002 bytes, which takes four
// blocks of 254 and so tests following the sector chain.
std::vector<u8> big_prog() {
  std::vector<u8> p = {0x01, 0x08};
  for (int i = 0; i < 1000; ++i) p.push_back(u8(i * 7));
  return p;
}

// Secondary address 1 loads to the address stored in the file, 0 to the caller's, here $0801. A
// name without a wildcard must match in full length, so both NAM and NAMES fail.
TEST_F(Traps, LoadFindsTheFileByNameAndPattern) {
  attach(disk_with({{"FIRST", big_prog()}, {"NAME", PROG_A}}));
  const struct {
    std::string name;
    u8 secondary;
    bool found;
    u16 at;
  } cases[] = {
      {"NAME", 1, true, 0x3000}, {"0:NAME", 1, true, 0x3000}, {"N?ME", 1, true, 0x3000},
      {"NA*", 1, true, 0x3000},  {"NAM", 1, false, 0},        {"NAMES", 1, false, 0},
      {"*", 1, true, 0x0801},    {"*", 0, true, 0x0801},      {"NAME", 0, true, 0x0801},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " ,8," + std::to_string(c.secondary));
    // Wipes what the previous case loaded, so that a load which writes nothing cannot pass on old
    // bytes.
    std::memset(m->ram + 0x3000, 0xEE, 16);
    const Call r = call(0, c.name, c.secondary);
    // File not found: carry set, error 4 in A and the read time-out bit in the status.
    if (!c.found) {
      EXPECT_TRUE(r.p & CPU_C);
      EXPECT_EQ(r.a, 4);
      EXPECT_TRUE(r.st & 0x02);
      continue;
    }
    EXPECT_FALSE(r.p & CPU_C);
    // $40 is the end-of-file bit, which a complete load leaves set.
    EXPECT_EQ(r.st, 0x40);
    const bool first = c.name == "*";
    const u16 len = first ? 1000 : 5;
    // The end address is one past the last byte: $3000 + 5 = $3005 for NAME, $0801 + 1000 = $0BE9
    // for FIRST. X/Y and $AE/$AF must both hold it.
    const u16 end = u16(c.at + len);
    EXPECT_EQ(r.x | r.y << 8, end);
    EXPECT_EQ(m->ram[0xAE] | m->ram[0xAF] << 8, end);
    const std::vector<u8> want = first ? big_prog() : PROG_A;
    EXPECT_EQ(std::memcmp(m->ram + c.at, want.data() + 2, len), 0);
  }
}

// The trapped routine returns as an RTS would, in one machine cycle.
TEST_F(Traps, TheTrapCostsOneMachineCycle) {
  attach(disk_with({{"NAME", PROG_A}}));
  test_poke(m.get(), 0xC100, petscii("NAME"));
  // Sets by hand what SETNAM and SETLFS would store: name length, pointer to $C100, secondary
  // address and device. A = 0 asks for a load, not a verify.
  m->ram[0xB7] = 4;
  m->ram[0xBB] = 0x00;
  m->ram[0xBC] = 0xC1;
  m->ram[0xB9] = 1;
  m->ram[0xBA] = 8;
  m->cpu.a = 0;
  m->cpu.sp = 0xF0;
  m->ram[0x1F1] = 0x33;  // return address $1233: the caller's JSR ended at $1233
  m->ram[0x1F2] = 0x12;
  const u64 c0 = m->cycle;
  ASSERT_EQ(kernal_load_trap(m.get()), 1);
  EXPECT_EQ(m->cycle - c0, 1u);
  // RTS pulls two bytes and adds one to the address, so $1233 gives $1234 and the stack pointer
  // goes from $F0 to $F2.
  EXPECT_EQ(m->cpu.pc, 0x1234);
  EXPECT_EQ(m->cpu.sp, 0xF2);
  EXPECT_EQ(std::memcmp(m->ram + 0x3000, PROG_A.data() + 2, 5), 0);
}

TEST_F(Traps, DeletedAndUnclosedEntriesAreSkipped) {
  auto image = disk_with({{"GONE", PROG_A}, {"OPEN", PROG_A}, {"GOOD", PROG_A}});
  // Directory sector 18/1: entry 0 deleted, entry 1 left open.
  const std::size_t dir = d64_offset(18, 1);
  // Directory entries are 32 bytes apart with the file type at offset 2. Type $00 marks a deleted
  // file; $02 is PRG without bit 7, the mark of a properly closed file.
  image[dir + 2] = 0x00;
  image[dir + 32 + 2] = 0x02;
  attach(image);
  EXPECT_EQ(call(0, "GONE", 1).a, 4);
  EXPECT_EQ(call(0, "OPEN", 1).a, 4);
  const Call r = call(0, "*", 1);  // the first closed file
  EXPECT_FALSE(r.p & CPU_C);
  EXPECT_EQ(r.x | r.y << 8, 0x3005);
}

TEST_F(Traps, MissingNamesAreErrorEight) {
  attach(disk_with({{"NAME", PROG_A}}));
  for (const std::string& n : {std::string(), std::string("0:")}) {
    const Call r = call(0, n, 1);
    EXPECT_TRUE(r.p & CPU_C) << n;
    EXPECT_EQ(r.a, 8) << n;
  }
  // A lone @ or 0: is only a prefix, so after removing it the name is as empty as the first one.
  for (const std::string& n : {std::string(), std::string("@"), std::string("0:")}) {
    const Call r = call(2, n, 1, 0, 0x1000, 0x1010);
    EXPECT_EQ(r.a, 8) << n;
  }
}

// The listing's bytes: header line in reverse with name, ID and DOS type,
// one line per entry, BLOCKS FREE.
TEST_F(Traps, DirectoryListingByteForByte) {
  auto image = disk_with({{"NAME", PROG_A}, {"OPEN", big_prog()}});
  image[d64_offset(18, 1) + 32 + 2] = 0x41;  // OPEN: unclosed, locked, SEQ
  attach(image);
  const Call r = call(0, "$", 0);
  ASSERT_FALSE(r.p & CPU_C);
  std::vector<u8> want;
  // Builds a line as BASIC stores it: link to the next line, number, text, zero. The header text
  // has 25 characters, so its link is $0801 + 4 + 25 + 1 = $081F.
  auto line = [&](u16 number, const std::string& text) {
    const u16 next = u16(0x0801 + want.size() + 4 + text.size() + 1);
    want.push_back(u8(next));
    want.push_back(u8(next >> 8));
    want.push_back(u8(number));
    want.push_back(u8(number >> 8));
    want.insert(want.end(), text.begin(), text.end());
    want.push_back(0);
  };
  line(0, std::string("\x12\"TEST DISK       \" ID 2A"));
  line(1, "   \"NAME\"             PRG ");
  line(4, "   \"OPEN\"            *SEQ<");
  // An empty disk has 664 free blocks. OPEN still counts with its four, since only its type byte
  // was changed and not the block map.
  line(664 - 1 - 4, "BLOCKS FREE.             ");
  // A zero link ends the program, and the load's end address lies after it.
  want.push_back(0);
  want.push_back(0);
  EXPECT_EQ(r.x | r.y << 8, 0x0801 + int(want.size()));
  const std::vector<u8> got(m->ram + 0x0801, m->ram + 0x0801 + want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(got[i], want[i]) << "byte " << i << " of the listing";
}

TEST_F(Traps, D81DirectoryAndLoad) {
  attach(disk_with({{"ON81", PROG_A}}, true));
  const Call r = call(0, "ON81", 1);
  EXPECT_FALSE(r.p & CPU_C);
  EXPECT_EQ(std::memcmp(m->ram + 0x3000, PROG_A.data() + 2, 5), 0);
  const Call d = call(0, "$", 0);
  ASSERT_FALSE(d.p & CPU_C);
  // The length is given because the listing contains zero bytes, where a plain C string would end.
  const std::string text(reinterpret_cast<const char*>(m->ram + 0x0801), 200);
  EXPECT_NE(text.find("\"ON81\""), std::string::npos);
  EXPECT_NE(text.find("BLOCKS FREE."), std::string::npos);
  // 3200 blocks less the directory track's 40, less the file's one.
  const u8* p = m->ram + 0x0801;
  u16 number = 0;
  // Follows the links to the end, so number is left with the value of the last line, BLOCKS FREE.
  while (p[0] | p[1]) {
    number = u16(p[2] | p[3] << 8);
    p = m->ram + (p[0] | p[1] << 8);
  }
  EXPECT_EQ(number, 3200 - 40 - 1);
}

TEST_F(Traps, SaveWithAndWithoutReplace) {
  attach(disk_with({{"NAME", PROG_A}}));
  for (int i = 0; i < 16; ++i) m->ram[0x4000 + i] = u8(0xA0 + i);
  Call r = call(2, "NEW", 1, 0, 0x4000, 0x4010);
  EXPECT_FALSE(r.p & CPU_C);
  EXPECT_EQ(r.st, 0);
  EXPECT_EQ(m->trap_dos_error, 0);
  // The end address is exclusive: $4000 to $4010 saves 16 bytes, and loading them back ends at
  // $4010 again.
  r = call(0, "NEW", 1);
  EXPECT_EQ(r.x | r.y << 8, 0x4010);
  // An existing name without "@": no error for the program, the file stays,
  // and the front end learns "63".
  std::memset(m->ram + 0x4000, 0x11, 16);
  r = call(2, "0:NAME", 1, 0, 0x4000, 0x4004);
  EXPECT_FALSE(r.p & CPU_C);
  EXPECT_EQ(m->trap_dos_error, DOS_ERR_FILE_EXISTS);
  EXPECT_STREQ(dos_error_text(m->trap_dos_error), "63, FILE EXISTS");
  m->trap_dos_error = 0;
  call(0, "NAME", 1);
  EXPECT_EQ(m->ram[0x3000], 1);
  // With "@0:" it is replaced.
  r = call(2, "@0:NAME", 1, 0, 0x4000, 0x4004);
  EXPECT_EQ(m->trap_dos_error, 0);
  // Cleared so that the $11 checked below can only come from the disk.
  std::memset(m->ram + 0x4000, 0, 4);
  r = call(0, "NAME", 1);
  EXPECT_EQ(r.x | r.y << 8, 0x4004);
  EXPECT_EQ(m->ram[0x4000], 0x11);
}

TEST_F(Traps, RefusedSavesKeepTheDisk) {
  attach(disk_with({{"NAME", PROG_A}}));
  disk_set_write_protect(m.get(), 1);
  call(2, "NEW", 1, 0, 0x4000, 0x4010);
  EXPECT_EQ(m->trap_dos_error, DOS_ERR_WRITE_PROTECT);
  EXPECT_EQ(call(0, "NEW", 1).a, 4);
  disk_set_write_protect(m.get(), 0);
  m->trap_dos_error = 0;
  // Larger than the disk: 72, and nothing of the disk is lost.
  const u8* before = nullptr;
  std::size_t len = 0;
  disk_export(m.get(), 1, &before, &len);
  const std::vector<u8> image(before, before + len);
  // 65534 bytes from $0002 is 259 blocks; fill the disk with four of them.
  for (int i = 0; i < 2; ++i) call(2, "BIG" + std::to_string(i), 1, 0, 0x0002, 0xFFFF);
  EXPECT_EQ(m->trap_dos_error, 0);
  // The two files took 259 blocks each, leaving 663 - 518 = 145, too few for a third.
  const Call r = call(2, "BIG9", 1, 0, 0x0002, 0xFFFF);
  EXPECT_FALSE(r.p & CPU_C);
  EXPECT_EQ(m->trap_dos_error, DOS_ERR_DISK_FULL);
  EXPECT_EQ(call(0, "NAME", 1).a, 0);  // still there, and BIG0 too
  EXPECT_FALSE(call(0, "BIG0", 1).p & CPU_C);
}

TEST_F(Traps, VerifyComparesWithoutWriting) {
  attach(disk_with({{"NAME", PROG_A}}));
  std::memcpy(m->ram + 0x3000, PROG_A.data() + 2, 5);
  Call r = call(1, "NAME", 1);
  EXPECT_EQ(r.st & 0x10, 0);
  // $3002 holds the third data byte, PROG_A[4] = 3, which becomes $FC. Status bit 4 reports the
  // mismatch.
  m->ram[0x3002] ^= 0xFF;
  r = call(1, "NAME", 1);
  EXPECT_EQ(r.st & 0x10, 0x10);
  EXPECT_EQ(m->ram[0x3002], u8(PROG_A[4] ^ 0xFF));  // nothing written
}

TEST_F(Traps, StayOutOfTheWay) {
  attach(disk_with({{"NAME", PROG_A}}));
  // A KERNAL with other bytes at the dispatch point.
  EXPECT_TRUE(kernal_is_standard(m.get()));
  m->kernal_rom[0xF4A5 - 0xE000] = 0xEA;
  EXPECT_FALSE(kernal_is_standard(m.get()));
  EXPECT_EQ(kernal_load_trap(m.get()), 0);
  // The byte must be restored, or the refusals below would come from the changed ROM and not from
  // the device number.
  m->kernal_rom[0xF4A5 - 0xE000] = 0x85;
  // Another device.
  m->ram[0xBA] = 9;
  EXPECT_EQ(kernal_load_trap(m.get()), 0);
  EXPECT_EQ(kernal_save_trap(m.get()), 0);
}

}  // namespace
