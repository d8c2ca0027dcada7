// Cartridges that only bank ROM and switch their lines: the plain 8K, 16K and
// Ultimax modules and the bank-switching game and utility cartridges.
#include "core/expansion/cart_internal.h"

namespace {

// Pagefox: its 32 KB RAM replaces both ROM areas while the control register
// selects it, in two 16 KB halves.
bool pagefox_ram(const Cartridge& c) { return (c.ctrl & 0x0C) == 0x08; }
u32 pagefox_base(const Cartridge& c) { return (c.ctrl & 0x02) ? 0x4000 : 0; }

}  // namespace

int banked_read_roml(Machine* m, u16 addr) {
  Cartridge& c = m->cart;
  switch (c.type) {
  case CART_EPYX_FASTLOAD:
    // Every access to the ROM recharges the capacitor that keeps it on.
    c.deadline = m->cycle + 512;
    break;
  case CART_ZAXXON:
    // The 4 KB ROML chip's two mirrors select the ROMH bank.
    c.romh_slot = (addr & 0x1000) ? 3 : 1;
    break;
  case CART_PAGEFOX:
    if (pagefox_ram(c)) return c.ram[pagefox_base(c) + (addr & 0x1FFF)];
    break;
  default:
    break;
  }
  if (c.ram_on) return c.ram[addr & 0x1FFF];
  return cart_roml_byte(c, addr);
}

int banked_read_romh(Machine* m, u16 addr) {
  const Cartridge& c = m->cart;
  if (c.type == CART_PAGEFOX && pagefox_ram(c)) return c.ram[pagefox_base(c) + 0x2000 + (addr & 0x1FFF)];
  return cart_romh_byte(c, addr);
}

int banked_write_8000(Machine* m, u16 addr, u8 value) {
  Cartridge& c = m->cart;
  if (c.type == CART_PAGEFOX && pagefox_ram(c)) c.ram[pagefox_base(c) + (addr & 0x1FFF)] = value;
  return 0;
}

int banked_write_a000(Machine* m, u16 addr, u8 value, int romh_visible) {
  Cartridge& c = m->cart;
  if (c.type != CART_PAGEFOX || !pagefox_ram(c)) return 0;
  c.ram[pagefox_base(c) + 0x2000 + (addr & 0x1FFF)] = value;
  return romh_visible;
}

int banked_io_read(Machine* m, u16 addr) {
  Cartridge& c = m->cart;
  const u8 reg = addr & 0xFF;
  switch (c.type) {
  case CART_SIMONS_BASIC:
    if (cart_is_io1(addr)) cart_set_mode(m, CART_MODE_8K);
    return -1;
  case CART_EPYX_FASTLOAD:
    if (!cart_is_io1(addr)) return cart_rom_byte(c, c.roml_slot, 0x1F00 + reg);
    c.deadline = m->cycle + 512;
    if (c.mode == CART_MODE_OFF) cart_set_mode(m, CART_MODE_8K);
    return -1;
  case CART_WESTERMANN:
    if (!cart_is_io1(addr)) cart_set_mode(m, CART_MODE_8K);
    return -1;
  case CART_FINAL_I:
    if (cart_is_io1(addr)) {
      cart_set_mode(m, CART_MODE_OFF);
      return cart_rom_byte(c, c.roml_slot, 0x1E00 + reg);
    }
    cart_set_mode(m, CART_MODE_16K);
    return cart_rom_byte(c, c.roml_slot, 0x1F00 + reg);
  case CART_C64GS:
    if (cart_is_io1(addr)) {
      cart_set_bank(&c, 0);
      cart_set_mode(m, CART_MODE_8K);
    }
    return -1;
  case CART_WARP_SPEED:
  case CART_MACH5:
    return cart_rom_byte(c, c.roml_slot, 0x1E00 + (addr & 0x1FF));
  case CART_DINAMIC:
    if (cart_is_io1(addr) && reg <= 15) cart_set_bank(&c, reg);
    return -1;
  case CART_ROSS:
    if (cart_is_io1(addr)) {
      if (c.slot_count > 2) cart_set_bank(&c, 1);
    } else {
      cart_set_mode(m, CART_MODE_OFF);
    }
    return -1;
  default:
    return -1;
  }
}

void banked_io_write(Machine* m, u16 addr, u8 value) {
  Cartridge& c = m->cart;
  const bool io1 = cart_is_io1(addr);
  switch (c.type) {
  case CART_SIMONS_BASIC:
    if (io1) cart_set_mode(m, CART_MODE_16K);
    return;
  case CART_OCEAN:
    if (io1) cart_set_bank(&c, value & 0x3F);
    return;
  case CART_FUN_PLAY:
    if (!io1) return;
    cart_set_bank(&c, ((value >> 3) & 7) | ((value & 1) << 3));
    if ((value & 0xC6) == 0x00) cart_set_mode(m, CART_MODE_8K);
    else if ((value & 0xC6) == 0x86) cart_set_mode(m, CART_MODE_OFF);
    return;
  case CART_SUPER_GAMES:
    // Bit 3 locks the register until the next reset.
    if (io1 || c.ctrl2 != 0) return;
    cart_set_bank(&c, value & 3);
    cart_set_mode(m, (value & 4) ? CART_MODE_OFF : CART_MODE_16K);
    c.ctrl2 = (value >> 3) & 1;
    return;
  case CART_FINAL_I:
    cart_set_mode(m, io1 ? CART_MODE_OFF : CART_MODE_16K);
    return;
  case CART_C64GS:
    // The bank number comes from the address lines, not the data.
    if (!io1) return;
    cart_set_bank(&c, addr & 0x3F);
    cart_set_mode(m, CART_MODE_8K);
    return;
  case CART_WARP_SPEED:
    cart_set_mode(m, io1 ? CART_MODE_16K : CART_MODE_OFF);
    return;
  case CART_MAGIC_DESK:
    if (!io1) return;
    cart_set_bank(&c, value & (c.slot_count >= 65 ? 0x7F : 0x3F));
    cart_set_mode(m, (value & 0x80) ? CART_MODE_OFF : CART_MODE_8K);
    return;
  case CART_COMAL80:
    if (!io1) return;
    cart_set_bank(&c, value & 3);
    if ((value & 0xE0) == 0xE0) cart_set_mode(m, CART_MODE_OFF);
    else cart_set_mode(m, (value & 0xE0) == 0x40 ? CART_MODE_8K : CART_MODE_16K);
    return;
  case CART_MACH5:
    cart_set_mode(m, io1 ? CART_MODE_8K : CART_MODE_OFF);
    return;
  case CART_PAGEFOX:
    if (!io1 || (addr & 0xFF) < 0x80) return;
    c.ctrl = value;
    cart_set_bank(&c, (value >> 1) & 3);
    cart_set_mode(m, (value & 0x10) ? CART_MODE_OFF : CART_MODE_16K);
    return;
  default:
    return;
  }
}

// Epyx FastLoad: without an access for 512 cycles the capacitor has run down
// and the cartridge lets go of EXROM.
void banked_tick(Machine* m) {
  const Cartridge& c = m->cart;
  if (c.exrom && m->cycle > c.deadline) cart_set_mode(m, CART_MODE_OFF);
}
