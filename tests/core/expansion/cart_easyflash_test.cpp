// EasyFlash: its registers and IO2 RAM, and the two AM29F040 chips' command
// sequences, status bits and erase timing.
#include <gtest/gtest.h>

#include "core/machine/memory.h"
#include "tests/core/expansion/cart_fixture.h"
#include "tests/support/test_machine.h"

namespace {

// 64 banks, each chip's 8 KB tagged with its slot (bank * 2 + chip).
std::vector<u8> easyflash_crt(u32 banks = 64) {
  CrtHeader h;
  h.type = CART_EASYFLASH;
  h.exrom = false;
  h.game = true;
  std::vector<CrtChip> chips;
  for (u16 b = 0; b < banks; ++b) {
    chips.push_back({b, 0x8000, tagged(b * 2u, 8192)});
    chips.push_back({b, 0xA000, tagged(b * 2u + 1, 8192)});
  }
  return make_crt(h, chips);
}

struct EasyFlash : ::testing::Test {
  void SetUp() override {
    m = cart_machine();
    auto crt = easyflash_crt();
    ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  }
  // A command cycle on chip 0 ($8xxx) or chip 1 ($Exxx), in Ultimax mode.
  void cmd(int chip, u16 chip_addr, u8 value) {
    mem_write(m.get(), u16((chip ? 0xE000 : 0x8000) | (chip_addr & 0x1FFF)), value);
  }
  void unlock(int chip) {
    cmd(chip, 0x555, 0xAA);
    cmd(chip, 0x2AA, 0x55);
  }
  void program(int chip, u16 offset, u8 value) {
    unlock(chip);
    cmd(chip, 0x555, 0xA0);
    cmd(chip, offset, value);
  }
  u8 read(int chip, u16 offset) { return mem_read(m.get(), u16((chip ? 0xE000 : 0x8000) | offset)); }
  void run_cycles(u64 n) {
    const u64 end = m->cycle + n;
    while (m->cycle < end) machine_cycle(m.get());
  }
  std::unique_ptr<Machine> m;
};

TEST_F(EasyFlash, RegistersSelectBankAndMode) {
  EXPECT_EQ(m->cart.mode, CART_MODE_ULTIMAX);
  EXPECT_EQ(m->cart.vic_ultimax, 3);
  EXPECT_EQ(roml_slot_seen(m.get()), 0);
  EXPECT_EQ(romh_slot_seen(m.get(), 0xE000), 1);
  mem_write(m.get(), 0xDE00, 0x45);  // 6 bank bits
  EXPECT_EQ(m->cart.bank, 5);
  EXPECT_EQ(roml_slot_seen(m.get()), 10);
  EXPECT_EQ(romh_slot_seen(m.get(), 0xE000), 11);
  struct Case {
    u8 value;
    u8 mode;
  } cases[] = {
      {0x00, CART_MODE_ULTIMAX}, {0x01, CART_MODE_ULTIMAX}, {0x02, CART_MODE_16K}, {0x03, CART_MODE_16K},
      {0x04, CART_MODE_OFF},     {0x05, CART_MODE_ULTIMAX}, {0x06, CART_MODE_8K},  {0x87, CART_MODE_16K},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.value));
    mem_write(m.get(), 0xDE02, c.value);
    EXPECT_EQ(m->cart.mode, c.mode);
    EXPECT_EQ(m->cart.vic_ultimax, c.mode == CART_MODE_ULTIMAX ? 3 : 0);
  }
  EXPECT_EQ(m->cart.ctrl2, 0x87);
  EXPECT_EQ(romh_slot_seen(m.get(), 0xA000), 11);
  // The 256 bytes of RAM at IO2; IO1 reads float.
  for (u32 i = 0; i < 256; ++i) mem_write(m.get(), u16(0xDF00 + i), u8(i ^ 0x5A));
  for (u32 i = 0; i < 256; ++i) ASSERT_EQ(mem_read(m.get(), u16(0xDF00 + i)), u8(i ^ 0x5A));
  m->vic.last_bus = 0x3D;
  EXPECT_EQ(mem_read(m.get(), 0xDE00), 0x3D);
  // A bank number from a restored record reaches only the chips' 64 banks.
  m->cart.bank = 200;
  EXPECT_EQ(cart_read_roml(m.get(), 0x8000), slot_tag((200 % 64) * 2, 0));
}

TEST_F(EasyFlash, ProgrammingOnlyClearsBits) {
  const u8 old = read(0, 0x0123);
  program(0, 0x0123, 0x00);
  EXPECT_EQ(read(0, 0x0123), 0x00);
  EXPECT_TRUE(m->cart.flash_changed);
  EXPECT_EQ(m->cart.flash[0].state, 0);
  // Chip 1 and the other bytes are untouched.
  EXPECT_EQ(read(1, 0x0123), slot_tag(1, 0x123));
  EXPECT_EQ(read(0, 0x0124), slot_tag(0, 0x124));
  EXPECT_NE(old, 0x00);
  // $FF over $00 cannot work: the chip shows its error status (DQ5, DQ7 the
  // complement of $FF, DQ6 toggling) until it is reset with $F0.
  program(0, 0x0123, 0xFF);
  EXPECT_EQ(m->cart.flash[0].state, 5);
  u8 seen_or = 0, seen_and = 0xFF;
  for (int i = 0; i < 8; ++i) {
    machine_cycle(m.get());
    const u8 v = read(0, 0x0123);
    seen_or |= v;
    seen_and &= v;
  }
  EXPECT_EQ(seen_and, 0x20);
  EXPECT_EQ(seen_or, 0x60);
  cmd(0, 0x0000, 0xF0);
  EXPECT_EQ(read(0, 0x0123), 0x00);
  // Outside Ultimax mode the chips never see a write.
  mem_write(m.get(), 0xDE02, 0x07);
  mem_write(m.get(), 0x8555, 0xAA);
  EXPECT_EQ(m->cart.flash[0].state, 0);
}

TEST_F(EasyFlash, AutoselectShowsTheChipIdsUntilReset) {
  unlock(1);
  cmd(1, 0x555, 0x90);
  mem_write(m.get(), 0xDE00, 0x03);  // in any bank
  EXPECT_EQ(read(1, 0x0000), 0x01);
  EXPECT_EQ(read(1, 0x0001), 0xA4);
  EXPECT_EQ(read(1, 0x0002), 0x00);
  EXPECT_EQ(read(1, 0x0003), slot_tag(7, 3));
  EXPECT_EQ(read(0, 0x0000), slot_tag(6, 0));  // chip 0 is still reading
  // A broken command sequence falls back into autoselect, $F0 ends it.
  cmd(1, 0x555, 0xAA);
  cmd(1, 0x123, 0x55);
  EXPECT_EQ(read(1, 0x0001), 0xA4);
  cmd(1, 0x000, 0xF0);
  EXPECT_EQ(read(1, 0x0001), slot_tag(7, 1));
}

TEST_F(EasyFlash, SectorEraseTogglesItsStatusThenClearsTheSector) {
  mem_write(m.get(), 0xDE00, 16);  // sector 2 of chip 0: banks 16-23
  unlock(0);
  cmd(0, 0x555, 0x80);
  unlock(0);
  cmd(0, 0x0000, 0x30);
  EXPECT_TRUE(cart_ticking(m->cart));
  // During the set-up window DQ3 is low, then high while erasing; DQ6
  // toggles with every read, DQ7 reads 0.
  const u8 a = read(0, 0), b = read(0, 0);
  EXPECT_EQ(a ^ b, 0x40);
  EXPECT_EQ((a | b) & 0x88, 0x00);
  run_cycles(60);
  EXPECT_EQ(m->cart.flash[0].state, 10);
  EXPECT_EQ(read(0, 0) & 0x88, 0x08);
  run_cycles(999900);
  EXPECT_EQ(m->cart.flash[0].state, 10);
  run_cycles(200);
  EXPECT_EQ(m->cart.flash[0].state, 0);
  EXPECT_FALSE(cart_ticking(m->cart));
  for (u8 bank : {16, 19, 23}) {
    mem_write(m.get(), 0xDE00, bank);
    EXPECT_EQ(read(0, 0x0000), 0xFF);
    EXPECT_EQ(read(0, 0x1FFF), 0xFF);
    EXPECT_EQ(read(1, 0x0000), slot_tag(bank * 2 + 1, 0));  // chip 1 kept
  }
  for (u8 bank : {15, 24}) {
    mem_write(m.get(), 0xDE00, bank);
    EXPECT_EQ(read(0, 0x0000), slot_tag(bank * 2, 0));
  }
}

TEST_F(EasyFlash, SectorEraseTakesMoreSectorsInItsWindowAndCanBeSuspended) {
  unlock(1);
  cmd(1, 0x555, 0x80);
  unlock(1);
  mem_write(m.get(), 0xDE00, 0);
  cmd(1, 0x0000, 0x30);
  mem_write(m.get(), 0xDE00, 56);  // sector 7
  cmd(1, 0x0000, 0x30);
  EXPECT_EQ(m->cart.flash[1].erase_sectors, 0x81);
  run_cycles(100);
  cmd(1, 0x0000, 0xB0);  // suspend: nothing is erased meanwhile
  run_cycles(2000000);
  EXPECT_EQ(m->cart.flash[1].state, 12);
  EXPECT_EQ(m->cart.flash[1].erase_sectors, 0x81);
  EXPECT_EQ(m->cart.rom[(56 * 2 + 1) * 8192 + 0x10], slot_tag(56 * 2 + 1, 0x10));
  cmd(1, 0x0000, 0x30);  // resume
  run_cycles(1000100);
  EXPECT_EQ(m->cart.flash[1].erase_sectors, 0x80);  // sector 0 done first
  run_cycles(1000100);
  EXPECT_EQ(m->cart.flash[1].state, 0);
  EXPECT_EQ(read(1, 0x10), 0xFF);
  mem_write(m.get(), 0xDE00, 0);
  EXPECT_EQ(read(1, 0x10), 0xFF);
}

TEST_F(EasyFlash, ChipEraseClearsTheWholeChip) {
  unlock(0);
  cmd(0, 0x555, 0x80);
  unlock(0);
  cmd(0, 0x555, 0x10);
  EXPECT_EQ(m->cart.flash[0].state, 9);
  EXPECT_EQ(read(0, 0) & 0x08, 0x08);
  cmd(0, 0x555, 0xF0);  // ignored while erasing
  run_cycles(8000010);
  EXPECT_EQ(m->cart.flash[0].state, 0);
  for (u8 bank : {0, 31, 63}) {
    mem_write(m.get(), 0xDE00, bank);
    EXPECT_EQ(read(0, 0x0ABC), 0xFF);
    EXPECT_EQ(read(1, 0x0ABC), slot_tag(bank * 2 + 1, 0xABC));
  }
}

TEST_F(EasyFlash, ChangedFlashIsSavedAsACrtThatLoadsBack) {
  mem_write(m.get(), 0xDE00, 9);
  program(1, 0x0777, 0x00);
  std::vector<u8> saved;
  ASSERT_EQ(cart_save_crt(m.get(), &saved), 1);
  auto n = cart_machine();
  ASSERT_EQ(cart_attach_crt(n.get(), saved.data(), saved.size()), 0);
  EXPECT_EQ(n->cart.type, u32(CART_EASYFLASH));
  EXPECT_EQ(std::memcmp(n->cart.rom, m->cart.rom, 128 * 8192), 0);
  EXPECT_FALSE(n->cart.flash_changed);
}

}  // namespace

namespace {

// An EasyFlash image as the usual tools write it: bank 0 with the boot code
// and an EAPI block at $1800 of ROMH (here only its "eapi" mark), data in
// bank 9 of chip 0; everything else erased.
std::vector<u8> easyflash_with_eapi() {
  CrtHeader h;
  h.type = CART_EASYFLASH;
  h.exrom = false;
  h.game = true;
  std::vector<u8> romh(8192, 0xEA);
  std::memcpy(romh.data() + 0x1800, "eapi", 4);
  return make_crt(h, {{0, 0x8000, tagged(0, 8192)}, {0, 0xA000, romh}, {9, 0x8000, tagged(18, 8192)}});
}

TEST(EasyFlashEapi, TheBuiltInDriverReplacesTheImagesBlock) {
  auto m = cart_machine();
  auto crt = easyflash_with_eapi();
  ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  const u8* block = m->cart.rom + 8192 + 0x1800;
  EXPECT_EQ(std::memcmp(block, "eapiVYN AM29F040", 16), 0);
  const u8 tail[4] = {0xAD, 0xFF, 0xFF, 0x60};
  EXPECT_EQ(std::memcmp(block + 0x2F1, tail, 4), 0);
  for (u32 i = 0x2F5; i < 0x300; ++i) EXPECT_EQ(block[i], 0xFF) << i;
  // Without the mark the image keeps its own bytes.
  crt[64 + 16 + 8192 + 16 + 0x1800] = 'X';
  ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  EXPECT_EQ(m->cart.rom[8192 + 0x1800], 'X');
  EXPECT_EQ(m->cart.rom[8192 + 0x1804], 0xEA);
}

TEST(EasyFlashEapi, AProgramCallsEveryFunction) {
  auto m = cart_machine();
  auto crt = easyflash_with_eapi();
  ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  const auto prg = test_read_file(std::string(CART_PROGRAM_DIR) + "/eapi_calls.bin");
  ASSERT_FALSE(prg.empty());
  test_poke(m.get(), 0x0800, prg);
  // The program's own bytes at the top of IO2 RAM survive the driver's use.
  for (u32 i = 0xF0; i < 0x100; ++i) m->cart.ram[i] = u8(i);
  m->cpu.pc = 0x0800;
  m->debug_cart = 1;
  const u64 end = m->cycle + 20000000;
  while (!m->debug_cart_hit && m->cycle < end) cpu_step(&m->cpu);
  ASSERT_TRUE(m->debug_cart_hit) << "pc " << std::hex << m->cpu.pc;
  // The copy at $5000 points into itself: its page byte and its jumps.
  EXPECT_EQ(m->ram[0x5013], 0x50);
  EXPECT_EQ(m->ram[0x5017], 0x4C);
  EXPECT_TRUE(m->ram[0x5019] >= 0x50 && m->ram[0x5019] <= 0x52);
  const u8* r = m->ram + 0x0340;
  EXPECT_EQ(r[0], 0xA4);       // device
  EXPECT_EQ(r[1], 0x01);       // manufacturer
  EXPECT_EQ(r[2], 64);         // banks
  EXPECT_EQ(r[3] & 1, 0);      // found
  EXPECT_EQ(r[4], 5);          // the bank set
  EXPECT_EQ(r[5] & 1, 0);      // programmed
  EXPECT_EQ(r[6] & 1, 0);
  EXPECT_EQ(r[7] & 1, 1);      // a 1 over a 0 fails
  EXPECT_EQ(r[16], 0x23);      // X and Y kept
  EXPECT_EQ(r[17], 0x81);
  EXPECT_EQ(r[8] & 1, 0);      // erased
  EXPECT_EQ(r[9], 0xFF);       // read back through the pointer
  EXPECT_EQ(r[10], 0x5A);
  EXPECT_EQ(r[11], 0xFF);
  EXPECT_EQ(r[12] & 1, 1);     // the length ran out
  EXPECT_EQ(r[13] & 1, 0);
  EXPECT_EQ(r[14] & 1, 0);
  EXPECT_EQ(r[15], 0);         // one slot
  const Cartridge& c = m->cart;
  EXPECT_EQ(c.rom[10 * 8192 + 0x0123], 0x00);
  EXPECT_EQ(c.rom[11 * 8192 + 0x0456], 0x5A);
  for (u32 slot : {16u, 18u, 30u})
    for (u32 off : {0u, 0x1234u, 0x1FFFu}) EXPECT_EQ(c.rom[slot * 8192 + off], 0xFF) << slot;
  EXPECT_EQ(c.rom[0 * 8192 + 5], slot_tag(0, 5));  // other sectors kept
  EXPECT_EQ(c.rom[40 * 8192 + 0x1FFF], 0x11);      // bank 20's last ROML byte
  EXPECT_EQ(c.rom[42 * 8192 + 0x0000], 0x22);      // then bank 21's first
  for (u32 i = 0xF0; i < 0x100; ++i) EXPECT_EQ(c.ram[i], u8(i)) << i;
  EXPECT_EQ(c.flash[0].state, 0);
  EXPECT_EQ(c.flash[1].state, 0);
  EXPECT_EQ(c.mode, CART_MODE_16K);
}

}  // namespace
