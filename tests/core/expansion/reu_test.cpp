// The REU's registers, its four transfer types and what they cost, and the
// GeoRAM's paging.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/expansion/reu.h"
#include "core/machine/machine.h"
#include "core/machine/memory.h"
#include "tests/support/test_machine.h"

namespace {

std::unique_ptr<Machine> machine_with_reu(u32 kb) {
  auto m = test_machine_new();
  EXPECT_EQ(reu_set_size(m.get(), kb), 0);
  machine_reset(m.get());
  return m;
}

void reg(Machine* m, int r, u8 v) { reu_write(m, u16(0xDF00 + r), v); }
u8 rd(Machine* m, int r) { return u8(reu_read(m, u16(0xDF00 + r))); }

// Sets up and runs one transfer as a program would with $FF00 decoding off.
void transfer(Machine* m, int type, u16 c64, u32 reu, u32 len, u8 ctrl = 0, u8 cmd_extra = 0) {
  reg(m, 2, c64 & 0xFF);
  reg(m, 3, c64 >> 8);
  reg(m, 4, reu & 0xFF);
  reg(m, 5, (reu >> 8) & 0xFF);
  reg(m, 6, u8(reu >> 16));
  reg(m, 7, len & 0xFF);
  reg(m, 8, (len >> 8) & 0xFF);
  reg(m, 10, ctrl);
  reg(m, 1, u8(0x90 | cmd_extra | type));
  ASSERT_TRUE(m->reu.dma_active);
  reu_dma_run(m);
}

u16 c64_reg(Machine* m) { return u16(rd(m, 2) | rd(m, 3) << 8); }
u32 reu_reg(Machine* m) { return u32(rd(m, 4) | rd(m, 5) << 8 | (rd(m, 6) & 7) << 16); }
u32 len_reg(Machine* m) { return u32(rd(m, 7) | rd(m, 8) << 8); }

void fill_c64(Machine* m, u16 at, u32 n, u8 seed) {
  for (u32 i = 0; i < n; ++i) m->ram[u16(at + i)] = u8(seed + i * 7);
}

}  // namespace

TEST(Reu, RegistersAfterResetAndTheirReadBack) {
  auto m = machine_with_reu(512);
  EXPECT_EQ(rd(m.get(), 0), 0x10);  // 256 KB chips
  EXPECT_EQ(rd(m.get(), 1), 0x10);
  EXPECT_EQ(rd(m.get(), 6), 0xF8);
  EXPECT_EQ(len_reg(m.get()), 0xFFFFu);
  EXPECT_EQ(rd(m.get(), 9), 0x1F);
  EXPECT_EQ(rd(m.get(), 10), 0x3F);
  for (int r = 11; r < 32; ++r) EXPECT_EQ(rd(m.get(), r), 0xFF) << r;
  // The bank keeps bits 0-2 on a 512 KB unit and reads back with 3-7 set;
  // $DF20-$DFFF repeat the registers.
  reg(m.get(), 6, 0x2D);
  EXPECT_EQ(m->reu.bank, 0x05);
  EXPECT_EQ(u8(reu_read(m.get(), 0xDFE6)), 0xFD);
  // A high-byte write brings back the low byte last written.
  reg(m.get(), 2, 0x34);
  reg(m.get(), 3, 0x12);
  EXPECT_EQ(c64_reg(m.get()), 0x1234);
  auto small = machine_with_reu(128);
  EXPECT_EQ(rd(small.get(), 0), 0x00);
  auto big = machine_with_reu(16384);
  reg(big.get(), 6, 0x2D);
  EXPECT_EQ(big->reu.bank, 0x2D);
}

TEST(Reu, SizesOutsideTheListAreRefused) {
  auto m = machine_with_reu(512);
  for (u32 kb : {1u, 64u, 100u, 768u, 32768u}) EXPECT_EQ(reu_set_size(m.get(), kb), -1) << kb;
  EXPECT_EQ(m->reu.size, 512u * 1024);
  EXPECT_EQ(reu_set_size(m.get(), 0), 0);
  EXPECT_EQ(m->reu.size, 0u);
}

// Each type with stepping or fixed addresses and lengths 1, 2 and 0 (65536):
// both memories, the end registers and the status afterwards.
TEST(Reu, TransferTable) {
  struct Case {
    int type;
    u8 ctrl;
    u32 len;
  };
  const Case cases[] = {
      {0, 0x00, 1}, {0, 0x00, 2}, {0, 0x00, 0}, {0, 0x80, 2}, {0, 0x40, 2}, {0, 0xC0, 0},
      {1, 0x00, 1}, {1, 0x00, 2}, {1, 0x00, 0}, {1, 0x80, 2}, {1, 0x40, 2},
      {2, 0x00, 1}, {2, 0x00, 2}, {2, 0x00, 0}, {2, 0x80, 2},
      {3, 0x00, 1}, {3, 0x00, 2}, {3, 0x00, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("type " + std::to_string(k.type) + " ctrl " + std::to_string(k.ctrl) + " len " +
                 std::to_string(k.len));
    auto m = machine_with_reu(512);
    const u16 c = 0x2000;
    const u32 a = 0x30000;
    const u32 n = k.len ? k.len : 65536;
    // C64 side: the RAM under the ROMs everywhere (port all RAM).
    m->port_ddr = 0x07;
    m->port_data = 0x00;
    m->port_pins = 0x00;
    pla_update(m.get());
    fill_c64(m.get(), 0, 65536, 0x11);
    for (u32 i = 0; i < 65536; ++i) m->reu.mem[a + i] = u8(0x80 ^ (i * 3));
    if (k.type == 3)  // equal blocks
      for (u32 i = 0; i < 65536; ++i) m->reu.mem[a + i] = m->ram[u16(c + i)];
    const auto saved = std::make_unique<Machine>(*m);
    const Machine& before = *saved;
    transfer(m.get(), k.type, c, a, k.len, k.ctrl);
    const bool fix_c = k.ctrl & 0x80, fix_a = k.ctrl & 0x40;
    for (u32 i = 0; i < n; ++i) {
      const u16 ci = u16(c + (fix_c ? 0 : i));
      const u32 ai = a + (fix_a ? 0 : i);
      switch (k.type) {
        case 0:
          if (!fix_a) {
            ASSERT_EQ(m->reu.mem[ai], before.ram[ci]) << i;
          }
          break;
        case 1:
          if (!fix_c) {
            ASSERT_EQ(m->ram[ci], before.reu.mem[ai]) << i;
          }
          break;
        case 2:
          if (!fix_c && !fix_a) {
            ASSERT_EQ(m->reu.mem[ai], before.ram[ci]) << i;
            ASSERT_EQ(m->ram[ci], before.reu.mem[ai]) << i;
          }
          break;
        default:
          ASSERT_EQ(m->ram[ci], before.ram[ci]);
      }
    }
    if (k.type == 0 && fix_a) {
      EXPECT_EQ(m->reu.mem[a], before.ram[u16(c + (fix_c ? 0 : n - 1))]);
    }
    if (k.type == 1 && fix_c) {
      EXPECT_EQ(m->ram[c], before.reu.mem[a + (fix_a ? 0 : n - 1)]);
    }
    // The bytes just past the block are untouched.
    if (n < 65536 && !fix_a) {
      EXPECT_EQ(m->reu.mem[a + n], before.reu.mem[a + n]);
    }
    if (n < 65536 && !fix_c && k.type != 0) {
      EXPECT_EQ(m->ram[c + n], before.ram[c + n]);
    }
    EXPECT_EQ(c64_reg(m.get()), fix_c ? c : u16(c + n));
    EXPECT_EQ(reu_reg(m.get()), fix_a ? a : ((a + n) & 0x7FFFF));
    EXPECT_EQ(len_reg(m.get()), 1u);
    EXPECT_EQ(rd(m.get(), 0), 0x50);  // end of block, 256 KB chips
    EXPECT_EQ(rd(m.get(), 0), 0x10);  // read clears
    EXPECT_EQ(rd(m.get(), 1) & 0x90, 0x10);
  }
}

TEST(Reu, VerifyStopsAtTheFirstDifference) {
  struct Case {
    u32 len, differ;  // index of the differing byte
    u8 status;
    u32 length_after, steps;
  };
  const Case cases[] = {
      {10, 4, 0x20, 5, 5},   // bytes remain after the difference
      {10, 9, 0x60, 1, 10},  // the last byte differs
      {10, 8, 0x60, 1, 9},   // one byte remains and it matches
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.differ);
    auto m = machine_with_reu(512);
    for (u32 i = 0; i < k.len; ++i) m->reu.mem[0x100 + i] = m->ram[0x3000 + i] = u8(i);
    m->reu.mem[0x100 + k.differ] ^= 0xFF;
    transfer(m.get(), 3, 0x3000, 0x100, k.len);
    EXPECT_EQ(rd(m.get(), 0) & 0x7F, k.status | 0x10);
    EXPECT_EQ(len_reg(m.get()), k.length_after);
    EXPECT_EQ(c64_reg(m.get()), 0x3000 + k.steps);
    EXPECT_EQ(reu_reg(m.get()), 0x100 + k.steps);
  }
}

TEST(Reu, InterruptOnEndOfBlockAndOnVerifyError) {
  auto m = machine_with_reu(512);
  reg(m.get(), 9, 0xC0);
  transfer(m.get(), 0, 0x1000, 0, 4);
  EXPECT_TRUE(m->reu.irq);
  EXPECT_EQ(rd(m.get(), 0), 0xD0);
  EXPECT_FALSE(m->reu.irq);
  // Masked off: no interrupt; unmasking afterwards raises it at once.
  reg(m.get(), 9, 0x00);
  transfer(m.get(), 0, 0x1000, 0, 4);
  EXPECT_FALSE(m->reu.irq);
  reg(m.get(), 9, 0xC0);
  EXPECT_TRUE(m->reu.irq);
  rd(m.get(), 0);
  m->ram[0x1000] ^= 1;
  reg(m.get(), 9, 0xA0);
  transfer(m.get(), 3, 0x1000, 0, 4);
  EXPECT_TRUE(m->reu.irq);
  EXPECT_EQ(rd(m.get(), 0) & 0xA0, 0xA0);
}

TEST(Reu, AutoloadRestoresTheRegisters) {
  auto m = machine_with_reu(512);
  transfer(m.get(), 0, 0x1234, 0x20010, 0x40, 0, 0x20);
  EXPECT_EQ(c64_reg(m.get()), 0x1234);
  EXPECT_EQ(reu_reg(m.get()), 0x20010u);
  EXPECT_EQ(len_reg(m.get()), 0x40u);
}

TEST(Reu, AddressWrapsInsideItsWindowForEachSize) {
  struct Case {
    u32 kb, start, second;
  };
  const Case cases[] = {
      {128, 0x1FFFF, 0x00000},     {256, 0x3FFFF, 0x40000},   {512, 0x7FFFF, 0x00000},
      {1024, 0xFFFFF, 0x80000},    {16384, 0x0FFFFF, 0x080000}, {16384, 0xFFFFFF, 0xF80000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kb);
    auto m = machine_with_reu(k.kb);
    m->ram[0x1000] = 0xA1;
    m->ram[0x1001] = 0xB2;
    transfer(m.get(), 0, 0x1000, k.start, 2);
    const u32 space = m->reu.space;
    if ((k.start & (space - 1)) < m->reu.size) {
      EXPECT_EQ(m->reu.mem[k.start & (space - 1)], 0xA1);
    }
    if ((k.second & (space - 1)) < m->reu.size) {
      EXPECT_EQ(m->reu.mem[k.second & (space - 1)], 0xB2);
    }
    // Fetching two bytes from the start gives them back, across the wrap.
    transfer(m.get(), 1, 0x2000, k.start, 2);
    if (k.kb != 256) {
      EXPECT_EQ(m->ram[0x2000], 0xA1);
      EXPECT_EQ(m->ram[0x2001], 0xB2);
    }
  }
}

TEST(Reu, AddressesBeyondTheChipsFloat) {
  auto m = machine_with_reu(256);
  m->ram[0x1000] = 0x5A;
  m->ram[0x1001] = 0x77;
  transfer(m.get(), 0, 0x1000, 0x40000, 2);  // lost
  m->ram[0x1100] = 0x33;
  transfer(m.get(), 0, 0x1100, 0x00010, 1);  // the last byte on the bus: $33
  transfer(m.get(), 1, 0x2000, 0x40000, 3);
  EXPECT_EQ(m->ram[0x2000], 0x33);
  EXPECT_EQ(m->ram[0x2001], 0x33);
  EXPECT_EQ(m->ram[0x2002], 0x33);
}

TEST(Reu, PowerOnPattern) {
  auto m = machine_with_reu(512);
  const u8* mem = m->reu.mem;
  // Byte i is $FF where bit 1 of i-1 and bit 8 of i differ.
  const u32 plain[][2] = {{0x00, 0xFF}, {0x01, 0x00}, {0x03, 0xFF}, {0x100, 0x00}, {0x102, 0xFF}};
  for (const auto& p : plain) EXPECT_EQ(mem[p[0]], p[1]) << int(p[0]);
  // Inverted once: $2A00-$53FF from base 0, $12A00-$153FF from base $10000.
  EXPECT_EQ(mem[0x2A01], 0xFF);
  EXPECT_EQ(mem[0x12A01], 0xFF);
  // $D600-$FFFF from base 0: plain $00 at $FFFF, inverted.
  EXPECT_EQ(mem[0xFFFF], 0xFF);
  // Outside every range: the plain pattern.
  EXPECT_EQ(mem[0x7FFFF], 0x00);
}

TEST(Reu, FF00TriggerAndTheDroppedSecondWrite) {
  auto m = machine_with_reu(512);
  ASSERT_TRUE(test_boot(m.get()));
  // INC $FF00 with the transfer armed: the first write starts it, the
  // second write is dropped; RAM at $FF00 keeps the first write's value.
  const std::vector<u8> prog = {
      0xA9, 0x00, 0x8D, 0x02, 0xDF,  // c64 $1000
      0xA9, 0x10, 0x8D, 0x03, 0xDF,
      0xA9, 0x04, 0x8D, 0x07, 0xDF,  // 4 bytes
      0xA9, 0x00, 0x8D, 0x08, 0xDF,
      0xA9, 0x80, 0x8D, 0x01, 0xDF,  // execute, $FF00 decoding on
      0xEE, 0x00, 0xFF,              // INC $FF00
      0x4C, 0x1C, 0xC0,
  };
  test_poke(m.get(), 0xC000, prog);
  for (int i = 0; i < 4; ++i) m->ram[0x1000 + i] = u8(0xE0 + i);
  m->cpu.pc = 0xC000;
  test_run_cycles(m.get(), 200);
  EXPECT_EQ(m->reu.mem[0], 0xE0);
  EXPECT_EQ(m->reu.mem[3], 0xE3);
  // The first write (the old value, read from the KERNAL above) reached the
  // RAM underneath; the incremented one was dropped.
  EXPECT_EQ(m->ram[0xFF00], m->kernal_rom[0x1F00]);
  EXPECT_EQ(m->reu.command & 0x90, 0x10);
}

namespace {

struct Timing {
  u8 d011, sprites, type;
  u32 len;
  u8 line;
};

// Cycles the REU's transfer adds to the program (the same run without the
// execute bit is the baseline).
long measure(const Timing& t, bool execute) {
  auto m = machine_with_reu(512);
  if (!test_boot(m.get())) return -1;
  const auto prog = test_read_file(std::string(REU_PRG_DIR) + "/reu_timing.bin");
  test_poke(m.get(), 0xC000, prog);
  const std::vector<u8> params = {t.d011, t.sprites, u8((execute ? 0x90 : 0x10) | t.type),
                                  t.line, u8(t.len), u8(t.len >> 8), 0x00, 0x00, 0x20, 0x00,
                                  0x00};
  test_poke(m.get(), 0xC7F0, params);
  // A verify compares equal blocks.
  if (t.type == 3) std::memcpy(m->reu.mem, &m->ram[0x2000], t.len);
  m->cpu.pc = 0xC000;
  const u16 done = u16(0xC000 + prog.size() - 3);
  for (int i = 0; i < 400000 && m->cpu.pc != done; ++i) cpu_step(&m->cpu);
  if (m->cpu.pc != done) return -1;
  if (t.type == 3 && execute) {
    EXPECT_EQ(m->reu.status & 0x60, 0x40) << "verify found a difference";
  }
  return 0xFFFF - (m->ram[0xC7FC] | m->ram[0xC7FD] << 8);
}

}  // namespace

// Screen off: no bad line, no sprite; a stash, a fetch and a verify of equal
// bytes cost one cycle a byte, a swap two. Screen on across the bad line $3B
// (BA low in its cycles 12-54, 43 cycles): reads wait all of them; the
// fetch writes once more in the first BA-low cycle (writes go on until AEC
// falls) and so waits 42.
TEST(Reu, TransferCostsInMachineCycles) {
  struct Case {
    Timing t;
    long cost;
  };
  const Case cases[] = {
      {{0x0B, 0, 0, 300, 0x38}, 300},
      {{0x0B, 0, 1, 300, 0x38}, 300},
      {{0x0B, 0, 2, 300, 0x38}, 600},
      {{0x0B, 0, 3, 300, 0x38}, 300},
      {{0x0B, 0, 0, 1, 0x38}, 1},
      {{0x1B, 0, 0, 300, 0x38}, 343},
      {{0x1B, 0, 1, 300, 0x38}, 342},
      {{0x1B, 0, 3, 300, 0x38}, 343},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("d011 " + std::to_string(k.t.d011) + " type " + std::to_string(k.t.type) + " len " +
                 std::to_string(k.t.len));
    const long with = measure(k.t, true), without = measure(k.t, false);
    ASSERT_GE(with, 0);
    ASSERT_GE(without, 0);
    EXPECT_EQ(with - without, k.cost);
  }
}

TEST(GeoRam, PagingForEachSize) {
  for (u32 kb : {64u, 128u, 256u, 512u, 1024u, 2048u, 4096u}) {
    SCOPED_TRACE(kb);
    auto m = test_machine_new();
    ASSERT_EQ(georam_set_size(m.get(), kb), 0);
    const u32 blocks = kb / 16;
    georam_write(m.get(), 0xDFFF, u8(blocks + 1));  // wraps to block 1
    georam_write(m.get(), 0xDFFE, 0x7F);            // page 63
    EXPECT_EQ(m->georam.georam_block, 1);
    EXPECT_EQ(m->georam.georam_page, 63);
    georam_write(m.get(), 0xDE05, 0xA5);
    EXPECT_EQ(m->reu.mem[1 * 16384 + 63 * 256 + 5], 0xA5);
    EXPECT_EQ(georam_read(m.get(), 0xDE05), 0xA5);
    // $DF80-$DFFF mirror the two registers; below $DF80 nothing.
    georam_write(m.get(), 0xDF81, 0);
    EXPECT_EQ(m->georam.georam_block, 0);
    georam_write(m.get(), 0xDFB3, 2);
    EXPECT_EQ(m->georam.georam_block, 2 % blocks);
    georam_write(m.get(), 0xDF01, 3);
    EXPECT_EQ(m->georam.georam_block, 2 % blocks);
    EXPECT_EQ(georam_read(m.get(), 0xDF80), -1);
  }
}

TEST(GeoRam, ExpansionsShareTheBufferOneAtATime) {
  auto m = test_machine_new();
  for (u32 kb : {1u, 16u, 32u, 8192u}) EXPECT_EQ(georam_set_size(m.get(), kb), -1) << kb;
  ASSERT_EQ(reu_set_size(m.get(), 512), 0);
  ASSERT_EQ(georam_set_size(m.get(), 512), 0);
  EXPECT_EQ(m->reu.size, 0u);
  ASSERT_EQ(reu_set_size(m.get(), 512), 0);
  EXPECT_EQ(m->georam.georam_size, 0u);
  // Through the memory map: GeoRAM's window at $DE00 answers a CPU read.
  ASSERT_EQ(georam_set_size(m.get(), 512), 0);
  m->reu.mem[0] = 0x9C;
  EXPECT_EQ(georam_read(m.get(), 0xDE00), 0x9C);
}

namespace {

// Runs the machine (without the CPU) to cycle `cycle` of raster line
// `line`, then one transfer started there; returns the machine cycles it
// took.
u64 cost_from(Machine* m, int type, u32 len, int line, int cycle) {
  for (int i = 0; i < 400000; ++i) {
    vic_sync(m);
    if (m->vic.raster == line && m->vic.cycle == cycle) break;
    machine_cycle(m);
  }
  EXPECT_EQ(m->vic.cycle, cycle);
  reg(m, 2, 0x00);
  reg(m, 3, 0x20);
  reg(m, 4, 0);
  reg(m, 5, 0);
  reg(m, 6, 0);
  reg(m, 7, len & 0xFF);
  reg(m, 8, len >> 8);
  reg(m, 1, u8(0x90 | type));
  const u64 c0 = m->cycle;
  reu_dma_run(m);
  return m->cycle - c0;
}

}  // namespace

// A swap needs the bus for two cycles in a row. Started in cycle 10 of a bad
// line (BA low in 12-54), its first byte reads in 10 and writes in 11; the
// second finds BA low in 12, reads in 14, sees AEC taken from 15 and given
// back in 55, so it reads again in 55 and writes in 56. Started in 11, the
// first byte sees BA coming for 12 and waits for 55 before it reads. Four
// bytes then end in cycles 61 and 63 (the closing counted cycle included).
// A verify that meets a difference with bytes left costs one more cycle.
TEST(Reu, SwapAndVerifyAroundTheBus) {
  struct Case {
    int type;
    u32 len;
    int line, cycle;
    u64 cost;
    int differ;  // -1: equal blocks
  };
  const Case cases[] = {
      {2, 4, 0x3B, 10, 51, -1}, {2, 4, 0x3B, 11, 52, -1}, {2, 4, 0x3C, 10, 8, -1},
      {3, 10, 0x3C, 10, 6, 4},  {3, 10, 0x3C, 10, 10, 9}, {3, 10, 0x3C, 10, 10, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("type " + std::to_string(k.type) + " line " + std::to_string(k.line) + " cycle " +
                 std::to_string(k.cycle));
    auto m = machine_with_reu(512);
    ASSERT_TRUE(test_boot(m.get()));
    for (u32 i = 0; i < k.len; ++i) m->reu.mem[i] = m->ram[0x2000 + i] = u8(i + 1);
    if (k.differ >= 0) m->reu.mem[k.differ] ^= 0x80;
    EXPECT_EQ(cost_from(m.get(), k.type, k.len, k.line, k.cycle), k.cost);
  }
}
