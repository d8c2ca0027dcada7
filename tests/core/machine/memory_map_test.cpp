// The CPU's memory map: processor port, PLA modes with the cartridge lines,
// write-through under ROM, the I/O dispatch and the bus views for the VIC-II
// and DMA.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/machine/machine.h"
#include "core/machine/memory.h"

namespace {

// Recognisable contents: each ROM holds its own byte, RAM under the probe
// addresses another, the open bus a third; the border colour makes I/O at
// $D020 read $F5.
constexpr u8 B_BASIC = 0xBA, B_KERNAL = 0xE7, B_CHAR = 0xC4, B_RAM = 0x11, B_OPEN = 0x55,
             B_IO = 0xF5;

struct MapFixture : ::testing::Test {
  std::unique_ptr<Machine> m = std::make_unique<Machine>();
  void SetUp() override {
    machine_init(m.get(), 44100);
    std::vector<u8> basic(8192, B_BASIC), kernal(8192, B_KERNAL), chargen(4096, B_CHAR);
    ASSERT_EQ(machine_install_roms(m.get(), basic.data(), kernal.data(), chargen.data()), 0);
    for (u16 a : {0x1000, 0x8000, 0xA000, 0xD020, 0xE000}) m->ram[a] = B_RAM;
    vic_write(m.get(), 0x20, 0x05);
    m->vic.last_bus = B_OPEN;
  }
  void set_lines(u8 ddr, u8 data, bool exrom_low, bool game_low) {
    m->cart.exrom = exrom_low;
    m->cart.game = game_low;
    mem_write(m.get(), 0x0000, ddr);
    mem_write(m.get(), 0x0001, data);
    m->vic.last_bus = B_OPEN;
  }
};

struct MapCase {
  const char* name;
  u8 ddr, data;
  bool exrom_low, game_low;
  u8 at_1000, at_8000, at_a000, at_d020, at_e000;
};

// Cartridge ROM reads come from the cartridge port; with nothing plugged in
// they read the open bus, which tells them apart from RAM here.
const MapCase MAP_CASES[] = {
    {"standard $37", 0x2F, 0x37, false, false, B_RAM, B_RAM, B_BASIC, B_IO, B_KERNAL},
    {"no BASIC $36", 0x2F, 0x36, false, false, B_RAM, B_RAM, B_RAM, B_IO, B_KERNAL},
    {"I/O only $35", 0x2F, 0x35, false, false, B_RAM, B_RAM, B_RAM, B_IO, B_RAM},
    {"all RAM $34", 0x2F, 0x34, false, false, B_RAM, B_RAM, B_RAM, B_RAM, B_RAM},
    {"char ROM $33", 0x2F, 0x33, false, false, B_RAM, B_RAM, B_BASIC, B_CHAR, B_KERNAL},
    {"char ROM $32", 0x2F, 0x32, false, false, B_RAM, B_RAM, B_RAM, B_CHAR, B_KERNAL},
    {"char ROM $31", 0x2F, 0x31, false, false, B_RAM, B_RAM, B_RAM, B_CHAR, B_RAM},
    {"all RAM $30", 0x2F, 0x30, false, false, B_RAM, B_RAM, B_RAM, B_RAM, B_RAM},
    {"port all inputs, data $30", 0x00, 0x30, false, false, B_RAM, B_RAM, B_BASIC, B_IO, B_KERNAL},
    {"8K $37", 0x2F, 0x37, true, false, B_RAM, B_OPEN, B_BASIC, B_IO, B_KERNAL},
    {"8K $36: no ROML without LORAM", 0x2F, 0x36, true, false, B_RAM, B_RAM, B_RAM, B_IO, B_KERNAL},
    {"8K $35", 0x2F, 0x35, true, false, B_RAM, B_RAM, B_RAM, B_IO, B_RAM},
    {"16K $37", 0x2F, 0x37, true, true, B_RAM, B_OPEN, B_OPEN, B_IO, B_KERNAL},
    {"16K $36: ROMH stays", 0x2F, 0x36, true, true, B_RAM, B_RAM, B_OPEN, B_IO, B_KERNAL},
    {"16K $35: I/O without HIRAM", 0x2F, 0x35, true, true, B_RAM, B_RAM, B_RAM, B_IO, B_RAM},
    {"16K $34", 0x2F, 0x34, true, true, B_RAM, B_RAM, B_RAM, B_RAM, B_RAM},
    {"16K $31: RAM, not char ROM", 0x2F, 0x31, true, true, B_RAM, B_RAM, B_RAM, B_RAM, B_RAM},
    {"16K $33", 0x2F, 0x33, true, true, B_RAM, B_OPEN, B_OPEN, B_CHAR, B_KERNAL},
    {"Ultimax $37", 0x2F, 0x37, false, true, B_OPEN, B_OPEN, B_OPEN, B_IO, B_OPEN},
    {"Ultimax $30: still I/O", 0x2F, 0x30, false, true, B_OPEN, B_OPEN, B_OPEN, B_IO, B_OPEN},
};

TEST_F(MapFixture, WhatEachAreaReadsInEveryMode) {
  for (const MapCase& c : MAP_CASES) {
    SCOPED_TRACE(c.name);
    set_lines(c.ddr, c.data, c.exrom_low, c.game_low);
    EXPECT_EQ(mem_read(m.get(), 0x0001), u8((c.data & c.ddr) | (0x17 & ~c.ddr)));
    EXPECT_EQ(mem_read(m.get(), 0x1000), c.at_1000);
    EXPECT_EQ(mem_read(m.get(), 0x8000), c.at_8000);
    EXPECT_EQ(mem_read(m.get(), 0xA000), c.at_a000);
    EXPECT_EQ(mem_read(m.get(), 0xD020), c.at_d020);
    EXPECT_EQ(mem_read(m.get(), 0xE000), c.at_e000);
    // Page 0-15 is RAM in every mode.
    EXPECT_EQ(mem_read(m.get(), 0x0400), m->ram[0x0400]);
  }
}

TEST_F(MapFixture, ProcessorPortReadsTheDatasetteButtonAndKeepsFloatingBits) {
  set_lines(0x2F, 0x37, false, false);
  EXPECT_EQ(mem_read(m.get(), 0x0000), 0x2F);
  EXPECT_EQ(mem_read(m.get(), 0x0001), 0x37);
  m->tape.playing = 1;
  EXPECT_EQ(mem_read(m.get(), 0x0001), 0x27);
  m->tape.playing = 0;
  // Bits 6 and 7 driven high as outputs, then turned into inputs: they keep
  // reading what was last driven on them.
  set_lines(0xEF, 0xF7, false, false);
  set_lines(0x2F, 0x37, false, false);
  EXPECT_EQ(mem_read(m.get(), 0x0001), 0xF7);
}

TEST_F(MapFixture, PortWritesStoreTheLastVicByteInRam) {
  m->vic.last_bus = 0x9C;
  mem_write(m.get(), 0x0001, 0x35);
  EXPECT_EQ(m->ram[0x0001], 0x9C);
  m->vic.last_bus = 0x3A;
  mem_write(m.get(), 0x0000, 0x2F);
  EXPECT_EQ(m->ram[0x0000], 0x3A);
  EXPECT_EQ(m->port_data, 0x35);
  EXPECT_EQ(m->port_ddr, 0x2F);
}

TEST_F(MapFixture, RomAreasWriteThroughAndIoNeverDoes) {
  set_lines(0x2F, 0x37, false, false);
  mem_write(m.get(), 0xA123, 0x42);
  mem_write(m.get(), 0xE456, 0x43);
  mem_write(m.get(), 0xD020, 0x07);  // border register, not the RAM below
  EXPECT_EQ(mem_read(m.get(), 0xA123), B_BASIC);
  EXPECT_EQ(mem_read(m.get(), 0xD020), 0xF7);
  set_lines(0x2F, 0x33, false, false);
  mem_write(m.get(), 0xD123, 0x44);  // under the character ROM
  set_lines(0x2F, 0x34, false, false);
  EXPECT_EQ(mem_read(m.get(), 0xA123), 0x42);
  EXPECT_EQ(mem_read(m.get(), 0xE456), 0x43);
  EXPECT_EQ(mem_read(m.get(), 0xD123), 0x44);
  EXPECT_EQ(mem_read(m.get(), 0xD020), B_RAM);
}

TEST_F(MapFixture, UltimaxDropsWritesToTheUnmappedAreas) {
  set_lines(0x2F, 0x37, false, true);
  for (u16 a : {0x1000, 0x7FFF, 0xC000}) {
    const u8 before = m->ram[a];
    mem_write(m.get(), a, u8(before ^ 0xFF));
    EXPECT_EQ(m->ram[a], before) << std::hex << a;
  }
  mem_write(m.get(), 0x0FFF, 0x5A);  // the low 4 KB stay RAM
  EXPECT_EQ(m->ram[0x0FFF], 0x5A);
}

TEST_F(MapFixture, ColourRamReadsItsUpperNibbleFromTheBus) {
  set_lines(0x2F, 0x37, false, false);
  mem_write(m.get(), 0xD805, 0xAB);
  EXPECT_EQ(m->color_ram[5], 0x0B);
  m->vic.last_bus = 0x70;
  EXPECT_EQ(mem_read(m.get(), 0xD805), 0x7B);
  EXPECT_EQ(mem_read(m.get(), 0xDBFF), 0x70 | m->color_ram[0x3FF]);
}

TEST_F(MapFixture, PaddleLinesCarryTheExtraJoystickButtons) {
  struct Case {
    const char* name;
    u8 ddra, pra;
    u8 joy1, joy2;
    u16 addr;
    u8 expected;
  };
  const Case cases[] = {
      {"port 2 selected, its second button", 0xC0, 0x80, 0x00, 0x20, 0xD419, 0x00},
      {"port 2 selected, its third button", 0xC0, 0x80, 0x00, 0x40, 0xD41A, 0x00},
      {"port 2 selected, port 1's button", 0xC0, 0x80, 0x20, 0x00, 0xD419, 0xFF},
      {"port 1 selected, its second button", 0xC0, 0x40, 0x20, 0x00, 0xD419, 0x00},
      {"second button read on POTY", 0xC0, 0x40, 0x20, 0x00, 0xD41A, 0xFF},
      {"inputs select both ports", 0x00, 0x00, 0x00, 0x40, 0xD41A, 0x00},
      {"a SID mirror", 0xC0, 0x80, 0x00, 0x20, 0xD7F9, 0x00},
  };
  set_lines(0x2F, 0x37, false, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m->pot_read_seen = 0;
    m->cia1.ddra = c.ddra;
    m->cia1.pra = c.pra;
    m->joystick[1] = c.joy1;
    m->joystick[2] = c.joy2;
    EXPECT_EQ(mem_read(m.get(), c.addr), c.expected);
    EXPECT_TRUE(machine_pot_read_seen(m.get()));
    EXPECT_EQ(m->sid.bus_value, c.expected);
  }
}

TEST_F(MapFixture, BusPeekForTheVic) {
  set_lines(0x2F, 0x37, false, false);
  m->bus_is_write = 1;
  m->bus_addr = 0x1000;
  m->bus_data = 0x66;
  EXPECT_EQ(cpu_bus_peek(m.get()), 0x66);
  m->bus_is_write = 0;
  EXPECT_EQ(cpu_bus_peek(m.get()), B_RAM);
  m->bus_addr = 0xE000;
  EXPECT_EQ(cpu_bus_peek(m.get()), B_KERNAL);
  m->bus_addr = 0xD020;  // a register: the bus shows the VIC-II's byte
  EXPECT_EQ(cpu_bus_peek(m.get()), B_OPEN);
  m->color_ram[0x10] = 0x0C;
  m->bus_addr = 0xD810;
  EXPECT_EQ(cpu_bus_peek(m.get()), (B_OPEN & 0xF0) | 0x0C);
  // A peek at CIA 1's interrupt register must not acknowledge it.
  m->bus_addr = 0xDC0D;
  const Cia6526 before = m->cia1;
  cpu_bus_peek(m.get());
  EXPECT_EQ(m->cia1.icr, before.icr);
}

TEST_F(MapFixture, DmaReadsTheRamUnderIoOnlyOnTheC64cWhileBaIsLow) {
  set_lines(0x2F, 0x37, false, false);
  m->ram[0x0001] = 0x99;
  EXPECT_EQ(dma_read(m.get(), 0x0001), 0x99);  // RAM, not the port
  EXPECT_EQ(dma_read(m.get(), 0xD020), B_IO);
  m->vic.ba_low = 1;
  EXPECT_EQ(dma_read(m.get(), 0xD020), B_IO);
  m->c64c = 1;
  EXPECT_EQ(dma_read(m.get(), 0xD020), B_RAM);
  EXPECT_EQ(dma_read(m.get(), 0xE000), B_KERNAL);
}

TEST_F(MapFixture, DebugCartridgeCatchesWritesToTheLastSidMirror) {
  set_lines(0x2F, 0x37, false, false);
  mem_write(m.get(), 0xD7FF, 0x21);
  EXPECT_EQ(m->debug_cart_hit, 0);  // off by default
  m->debug_cart = 1;
  mem_write(m.get(), 0xD41F, 0x22);  // same SID register, other mirror
  EXPECT_EQ(m->debug_cart_hit, 0);
  mem_write(m.get(), 0xD7FF, 0x23);
  EXPECT_EQ(m->debug_cart_hit, 1);
  EXPECT_EQ(m->debug_cart_value, 0x23);
  EXPECT_EQ(m->sid.bus_value, 0x23);  // the SID saw the write too
  // Under RAM the address is only memory.
  m->debug_cart_hit = 0;
  set_lines(0x2F, 0x34, false, false);
  mem_write(m.get(), 0xD7FF, 0x24);
  EXPECT_EQ(m->debug_cart_hit, 0);
  EXPECT_EQ(m->ram[0xD7FF], 0x24);
}

}  // namespace

namespace {

// The plain-read offsets kept with pla_config must read what the full decode
// reads, for every combination of the five PLA lines and at every offset
// within a block (the memories hold position-dependent patterns, so a block
// mapped to the wrong memory or place shows).
TEST(MemoryReadMap, PlainReadsMatchTheFullDecode) {
  auto m = std::make_unique<Machine>();
  machine_init(m.get(), 44100);
  std::vector<u8> basic(8192), kernal(8192), chargen(4096);
  for (size_t i = 0; i < 8192; i++) {
    basic[i] = u8(i * 3 + 1);
    kernal[i] = u8(i * 5 + 2);
  }
  for (size_t i = 0; i < 4096; i++) chargen[i] = u8(i * 11 + 3);
  ASSERT_EQ(machine_install_roms(m.get(), basic.data(), kernal.data(), chargen.data()), 0);
  for (u32 a = 0; a < 65536; a++) m->ram[a] = u8(a ^ (a >> 8) ^ 0x5A);
  int plain_blocks = 0;
  for (u8 lines = 0; lines < 32; lines++) {
    m->port_ddr = 0x07;
    m->port_data = lines & 7;
    m->cart.exrom = (lines >> 3) & 1;
    m->cart.game = (lines >> 4) & 1;
    pla_update(m.get());
    ASSERT_EQ(m->pla_config, lines);
    for (int block = 0; block < 16; block++) {
      if (m->read_offset[block] == 0) continue;
      ++plain_blocks;
      for (u32 a = block * 0x1000u + (block == 0 ? 2 : 0); a < (block + 1) * 0x1000u; a++) {
        ASSERT_EQ(mem_read(m.get(), u16(a)), mem_read_switch(m.get(), u16(a)))
            << "lines " << int(lines) << " address " << a;
      }
    }
  }
  // RAM, BASIC, KERNAL and the character ROM are all read the plain way
  // somewhere: every configuration but Ultimax has plain blocks.
  EXPECT_GT(plain_blocks, 24 * 8);
}

}  // namespace
