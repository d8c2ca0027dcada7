// Freezer cartridges: their control registers, RAM and locks, and the freeze
// button's NMI taken by the CPU from the cartridge's ROM.
#include <gtest/gtest.h>

#include "core/machine/memory.h"
#include "tests/core/expansion/cart_fixture.h"

namespace {

// Bank 0 of a freezer ROM: at $1FFA the NMI vector to $E010 (ROMH in Ultimax
// mode), which jumps to a stub in low RAM (seen in every mode) that writes
// `release` to `reg` and jumps to a loop at $8020 (ROML once the cartridge is
// back in a game mode).
struct Freezer {
  u16 reg;
  u8 release;
};

std::vector<u8> freezer_bank0(u32 slot) {
  auto rom = tagged(slot, 8192);
  const u8 handler[] = {0x4C, 0x10, 0x08};
  std::memcpy(rom.data() + 0x0010, handler, sizeof handler);
  const u8 loop[] = {0x4C, 0x20, 0x80};
  std::memcpy(rom.data() + 0x0020, loop, sizeof loop);
  rom[0x1FFA] = 0x10;
  rom[0x1FFB] = 0xE0;
  return rom;
}

// The machine runs in RAM at $C000 (a loop) until the freeze button.
void run_until_frozen(Machine* m, Freezer f) {
  const u8 stub[] = {0xA9, f.release, 0x8D, u8(f.reg), u8(f.reg >> 8), 0x4C, 0x20, 0x80};
  std::memcpy(m->ram + 0x0810, stub, sizeof stub);
  m->ram[0xC000] = 0x4C;
  m->ram[0xC001] = 0x00;
  m->ram[0xC002] = 0xC0;
  m->cpu.pc = 0xC000;
  for (int i = 0; i < 10; ++i) cpu_step(&m->cpu);
  cart_freeze(m);
  EXPECT_TRUE(m->cart.nmi);
  EXPECT_EQ(m->cart.mode, CART_MODE_ULTIMAX);
  for (int i = 0; i < 30; ++i) cpu_step(&m->cpu);
}

TEST(CartFreezer, ActionReplayFreezesIntoItsRomAndReleases) {
  auto m = cart_machine();
  CrtHeader h;
  h.type = CART_ACTION_REPLAY;
  auto crt = make_crt(h, {{0, 0x8000, freezer_bank0(0)},
                          {1, 0x8000, tagged(2, 8192)}, {2, 0x8000, tagged(4, 8192)},
                          {3, 0x8000, tagged(6, 8192)}});
  ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  EXPECT_EQ(m->cart.mode, CART_MODE_8K);
  mem_write(m.get(), 0xDE00, 0x10);  // bank 2
  EXPECT_EQ(roml_slot_seen(m.get()), 4);
  EXPECT_EQ(mem_read(m.get(), 0xDF20), slot_tag(4, 0x1F20));
  mem_write(m.get(), 0xDE00, 0x09);  // 16K, bank 1: ROMH is the same slot
  EXPECT_EQ(romh_slot_seen(m.get(), 0xA000), 2);
  // RAM at ROML; writes reach it in any configuration.
  mem_write(m.get(), 0xDE00, 0x20);
  mem_write(m.get(), 0x8100, 0x3C);
  EXPECT_EQ(m->cart.ram[0x100], 0x3C);
  EXPECT_EQ(mem_read(m.get(), 0x8100), 0x3C);
  mem_write(m.get(), 0xDF05, 0x4D);
  EXPECT_EQ(m->cart.ram[0x1F05], 0x4D);
  // RAM with the mode off: 8K, the RAM answering together with the C64's.
  mem_write(m.get(), 0xDE00, 0x22);
  EXPECT_EQ(m->cart.mode, CART_MODE_8K);
  m->ram[0x8100] = 0x81;
  EXPECT_EQ(mem_read(m.get(), 0x8100), 0x3C | 0x81);

  run_until_frozen(m.get(), {0xDE00, 0x40});
  // The handler ran from ROMH and released the freeze with $40: 8K, bank 0.
  EXPECT_FALSE(m->cart.nmi);
  EXPECT_EQ(m->cart.mode, CART_MODE_8K);
  EXPECT_EQ(m->cart.vic_ultimax, 0);
  EXPECT_GE(m->cpu.pc, 0x8020);
  EXPECT_LE(m->cpu.pc, 0x8022);

  // Reading the register latches the bus byte: bit 2 switches it off.
  vic_sync(m.get());
  m->vic.last_bus = 0x04;
  mem_read(m.get(), 0xDE00);
  EXPECT_FALSE(m->cart.active);
  mem_write(m.get(), 0xDE00, 0x02);
  EXPECT_EQ(m->cart.mode, CART_MODE_8K);
  m->vic.last_bus = 0x5E;
  EXPECT_EQ(mem_read(m.get(), 0xDF00), 0x5E);  // open bus while off
  machine_reset(m.get());
  EXPECT_TRUE(m->cart.active);
}

TEST(CartFreezer, AtomicPowerPutsItsRamAtRomh) {
  auto m = cart_machine();
  auto crt = make_banked_crt(CART_ATOMIC_POWER, 4, false);
  ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  mem_write(m.get(), 0xDE00, 0x22 | 0x08);  // the RAM-at-ROMH value, bank 1
  EXPECT_EQ(m->cart.mode, CART_MODE_16K);
  EXPECT_EQ(roml_slot_seen(m.get()), 2);
  const u8 under = m->ram[0xA010];
  mem_write(m.get(), 0xA010, 0x66);
  EXPECT_EQ(m->cart.ram[0x0010], 0x66);
  EXPECT_EQ(m->ram[0xA010], under);  // taken by the cartridge
  EXPECT_EQ(mem_read(m.get(), 0xA010), 0x66);
  mem_write(m.get(), 0xDE00, 0x03);  // Ultimax: the VIC-II is never told
  EXPECT_EQ(m->cart.mode, CART_MODE_ULTIMAX);
  EXPECT_EQ(m->cart.vic_ultimax, 0);
  cart_freeze(m.get());
  EXPECT_EQ(m->cart.vic_ultimax, 3);
  EXPECT_TRUE(m->cart.nmi);
}

TEST(CartFreezer, FinalCartridgeIIIRegisterAndFreeze) {
  auto m = cart_machine();
  CrtHeader h;
  h.type = CART_FINAL_III;
  std::vector<CrtChip> chips;
  for (u16 b = 0; b < 4; ++b) {
    chips.push_back({b, 0x8000, b == 0 ? freezer_bank0(0) : tagged(b * 2, 8192)});
    chips.push_back({b, 0xA000, b == 0 ? freezer_bank0(1) : tagged(b * 2 + 1, 8192)});
  }
  auto crt = make_crt(h, chips);
  ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  EXPECT_EQ(m->cart.mode, CART_MODE_16K);
  EXPECT_EQ(mem_read(m.get(), 0xDE10), slot_tag(0, 0x1E10));
  EXPECT_EQ(mem_read(m.get(), 0xDF10), slot_tag(0, 0x1F10));
  mem_write(m.get(), 0xDFFF, 0x42);  // bank 2, 16K, NMI high
  EXPECT_EQ(roml_slot_seen(m.get()), 4);
  EXPECT_EQ(romh_slot_seen(m.get(), 0xA000), 5);
  EXPECT_FALSE(m->cart.nmi);
  mem_write(m.get(), 0xDFFF, 0x61);  // bank 1, 8K (GAME high)
  EXPECT_EQ(m->cart.mode, CART_MODE_8K);
  EXPECT_EQ(roml_slot_seen(m.get()), 2);
  mem_write(m.get(), 0xDFFF, 0x13);  // Ultimax, bit 6 clear raises NMI
  EXPECT_EQ(m->cart.mode, CART_MODE_ULTIMAX);
  EXPECT_EQ(m->cart.vic_ultimax, 3);
  EXPECT_TRUE(m->cart.nmi);
  mem_write(m.get(), 0xDFFF, 0xF0);  // off, and the register hides
  EXPECT_EQ(m->cart.mode, CART_MODE_OFF);
  mem_write(m.get(), 0xDFFF, 0x40);
  EXPECT_EQ(m->cart.mode, CART_MODE_OFF);
  // The freeze brings the register back; the handler in bank 0's ROMH
  // writes $40 (16K, bank 0) and jumps into ROML.
  run_until_frozen(m.get(), {0xDFFF, 0x40});
  EXPECT_FALSE(m->cart.nmi);
  EXPECT_EQ(m->cart.mode, CART_MODE_16K);
  EXPECT_GE(m->cpu.pc, 0x8020);
  EXPECT_LE(m->cpu.pc, 0x8022);
}

TEST(CartFreezer, RetroReplayBanksLocksAndFreezes) {
  auto m = cart_machine();
  CrtHeader h;
  h.type = CART_RETRO_REPLAY;
  std::vector<CrtChip> chips;
  for (u16 b = 0; b < 8; ++b) chips.push_back({b, 0x8000, b == 0 ? freezer_bank0(0) : tagged(b, 8192)});
  auto crt = make_crt(h, chips);
  ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  EXPECT_EQ(m->cart.mode, CART_MODE_8K);
  EXPECT_EQ(roml_slot_seen(m.get()), 0);
  mem_write(m.get(), 0xDE00, 0x88);  // bank bits 3-4 and 7: bank 5
  EXPECT_EQ(roml_slot_seen(m.get()), 5);
  EXPECT_EQ(mem_read(m.get(), 0xDE00), 0x88);
  // $DE01's first write after power-on fixes bits 1, 2 and 6; later ones only
  // move bit 0.
  mem_write(m.get(), 0xDE01, 0x42);
  EXPECT_EQ(m->cart.ctrl2, 0x42);
  mem_write(m.get(), 0xDE01, 0x05);
  EXPECT_EQ(m->cart.ctrl2, 0x43);
  EXPECT_EQ(mem_read(m.get(), 0xDE01), 0x42);  // bank 0 now, bits 1 and 6
  // I/O RAM moved to IO1: RAM at ROML, the window at $1E00 of the RAM bank.
  mem_write(m.get(), 0xDE01, 0x00);  // clock port off
  mem_write(m.get(), 0xDE00, 0x28);  // RAM on, bank 1
  mem_write(m.get(), 0xDE80, 0x9A);
  EXPECT_EQ(m->cart.ram[0x2000 + 0x1E80], 0x9A);
  EXPECT_EQ(mem_read(m.get(), 0xDE80), 0x9A);
  EXPECT_EQ(mem_read(m.get(), 0x9E80), 0x9A);
  m->vic.last_bus = 0x11;
  EXPECT_EQ(mem_read(m.get(), 0xDF80), 0x11);  // IO2 is open bus now
  // Outside Ultimax, ROML writes reach the RAM only on the subtype with
  // the second RAM mapping.
  mem_write(m.get(), 0x8001, 0x12);
  EXPECT_NE(m->cart.ram[0x2001], 0x12);

  // A reset keeps $DE01's bits.
  machine_reset(m.get());
  EXPECT_EQ(m->cart.ctrl2, 0x42);
  run_until_frozen(m.get(), {0xDE00, 0x40});
  // Released with $40: 8K, bank 0, the freeze over.
  EXPECT_FALSE(m->cart.nmi);
  EXPECT_FALSE(m->cart.freeze_mode);
  EXPECT_EQ(m->cart.mode, CART_MODE_8K);
  EXPECT_GE(m->cpu.pc, 0x8020);
  EXPECT_LE(m->cpu.pc, 0x8022);
}

TEST(CartFreezer, RetroReplayFreezeStatesAndTheDisableBit) {
  auto m = cart_machine();
  auto crt = make_banked_crt(CART_RETRO_REPLAY, 8, false);
  ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  cart_freeze(m.get());
  EXPECT_TRUE(m->cart.freeze_mode);
  EXPECT_EQ(m->cart.vic_ultimax, 3);
  m->vic.last_bus = 0x21;
  EXPECT_EQ(mem_read(m.get(), 0x8000), 0x21);  // ROML floats during the freeze
  EXPECT_EQ(romh_slot_seen(m.get(), 0xE000), 0);
  // A write without bit 6 keeps the freeze: still Ultimax, and the VIC-II
  // keeps only the c-accesses' view.
  mem_write(m.get(), 0xDE00, 0x08);
  EXPECT_EQ(m->cart.mode, CART_MODE_ULTIMAX);
  EXPECT_EQ(m->cart.vic_ultimax, 2);
  EXPECT_EQ(romh_slot_seen(m.get(), 0xE000), 1);
  mem_write(m.get(), 0xDE00, 0x40);
  EXPECT_EQ(m->cart.mode, CART_MODE_8K);
  EXPECT_FALSE(m->cart.nmi);
  // Freezing switched off through $DE01 bit 2.
  mem_write(m.get(), 0xDE01, 0x04);
  cart_freeze(m.get());
  EXPECT_FALSE(m->cart.freeze_mode);
  EXPECT_FALSE(m->cart.nmi);
}

TEST(CartFreezer, RetroReplaySecondRamMapping) {
  auto m = cart_machine();
  auto crt = make_banked_crt(CART_RETRO_REPLAY, 8, false, 1);
  ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  mem_write(m.get(), 0xDE00, 0x22);  // RAM at ROMH, 16K
  EXPECT_EQ(m->cart.mode, CART_MODE_16K);
  EXPECT_TRUE(m->cart.ram_hi);
  const u8 under = m->ram[0xA040];
  mem_write(m.get(), 0xA040, 0x5F);
  EXPECT_EQ(m->cart.ram[0x0040], 0x5F);
  EXPECT_EQ(m->ram[0xA040], under);
  EXPECT_EQ(mem_read(m.get(), 0xA040), 0x5F);
  EXPECT_EQ(roml_slot_seen(m.get()), 0);
}

}  // namespace
