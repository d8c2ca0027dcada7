// Freezer cartridges: Action Replay, Atomic Power, Final Cartridge III and
// Retro Replay. The freeze button pulls NMI and switches the cartridge into
// Ultimax mode, so that the CPU takes the NMI vector from the cartridge ROM.
#include "core/expansion/cart_internal.h"

namespace {

// The freeze: Ultimax with the VIC-II seeing the cartridge too, NMI low.
void freeze_lines(Machine* m) {
  Cartridge& c = m->cart;
  c.active = 1;
  cart_set_mode(m, CART_MODE_ULTIMAX, 3);
  cart_set_nmi(m, 1);
}

// --- Action Replay and Atomic Power ---

// The control register at $DE00: bits 0-1 the mode (GAME, /EXROM), bit 2 off,
// bits 3-4 the bank, bit 5 RAM at ROML, bit 6 ends the freeze.
void ar_control(Machine* m, u8 value) {
  Cartridge& c = m->cart;
  const bool ar = c.type == CART_ACTION_REPLAY;
  const u32 bank = (value >> 3) & 3;
  c.ctrl = value;
  c.ram_hi = 0;
  if (ar && (value & 0x23) == 0x22) {
    // RAM with the mode off: the RAM shows at ROML in 8K mode.
    c.ram_on = 1;
    cart_set_bank(&c, bank);
    cart_set_mode(m, CART_MODE_8K);
    if (value & 0x40) cart_set_nmi(m, 0);
  } else if (!ar && (value & 0xE7) == 0x22) {
    // Atomic Power's RAM in the ROMH area, with ROM at ROML (16K).
    c.ram_on = 0;
    c.ram_hi = 1;
    cart_set_bank(&c, bank);
    cart_set_mode(m, CART_MODE_16K);
  } else {
    c.ram_on = (value >> 5) & 1;
    cart_set_bank(&c, bank);
    const u8 mode = value & 3;
    cart_set_mode(m, mode, ar && mode == CART_MODE_ULTIMAX ? 3 : 0);
    if (value & 0x40) cart_set_nmi(m, 0);
  }
  if (value & 0x04) c.active = 0;
}

// --- Final Cartridge III ---

// $DFFF: bits 0-1 bank, bit 4 /EXROM, bit 5 /GAME, bit 6 /NMI, bit 7 hides
// the register until the next reset.
void fc3_control(Machine* m, u8 value) {
  Cartridge& c = m->cart;
  cart_set_bank(&c, value & 3);
  const u8 mode = cart_mode_of_lines(!(value & 0x10), !(value & 0x20));
  cart_set_mode(m, mode, mode == CART_MODE_ULTIMAX ? 3 : 0);
  cart_set_nmi(m, (value & 0x40) ? 0 : 1);
  c.active = (value & 0x80) ? 0 : 1;
}

// --- Retro Replay ---

u32 rr_bank_of(u8 value) { return ((value >> 3) & 3) | ((value >> 5) & 4); }
// The 8 KB RAM bank of the I/O windows and ROMH while RAM banking is on.
u32 rr_ram_bank(const Cartridge& c) { return (c.bank & 3) * 0x2000u; }
u32 rr_io_bank(const Cartridge& c) { return (c.ctrl2 & 0x02) ? rr_ram_bank(c) : 0; }

void rr_control(Machine* m, u8 value) {
  Cartridge& c = m->cart;
  c.ram_hi = 0;
  const bool special = (value & 0x67) == 0x22;
  if (c.subtype != 0) {
    if (special) {
      c.ram_on = 0;
      c.ram_hi = 1;
    } else {
      c.ram_on = (value >> 5) & 1;
      if (value & 0x40) {
        cart_set_nmi(m, 0);
        c.freeze_mode = 0;
      }
    }
  } else {
    c.ram_on = (value >> 5) & 1;
    if (value & 0x40) {
      cart_set_nmi(m, 0);
      c.freeze_mode = 0;
    }
    if (special) c.ram_hi = 1;
  }
  cart_set_bank(&c, rr_bank_of(value));
  u8 mode;
  if (c.freeze_mode) mode = CART_MODE_ULTIMAX;
  else if (special) mode = c.subtype != 0 ? CART_MODE_16K : CART_MODE_OFF;
  else mode = value & 3;
  // Outside the freeze only the VIC-II's c-accesses see the Ultimax view.
  cart_set_mode(m, mode, mode == CART_MODE_ULTIMAX ? 2 : 0);
  if (value & 0x04) c.active = 0;
}

// The write-once bits of $DE01 (RAM banking, freeze disabled, I/O RAM in
// IO1) take their first value after a power-on; the clock port bit follows
// every write.
void rr_extended(Cartridge* c, u8 value) {
  if (!c->ctrl2_locked) {
    c->ctrl2 = u8((c->ctrl2 & ~0x46) | (value & 0x46));
    c->ctrl2_locked = 1;
  }
  c->ctrl2 = u8((c->ctrl2 & ~0x01) | (value & 0x01));
  cart_set_bank(c, rr_bank_of(value));
}

int rr_window(const Cartridge& c, u32 base, u8 reg) {
  if (c.ram_on || c.ram_hi) return c.ram[base + reg + rr_io_bank(c)];
  if (c.mode == CART_MODE_16K || c.mode == CART_MODE_ULTIMAX) return -1;
  return cart_rom_byte(c, c.roml_slot, base + reg);
}

int rr_io_read(Machine* m, u16 addr) {
  const Cartridge& c = m->cart;
  const u8 reg = addr & 0xFF;
  if (!cart_is_io1(addr)) return !(c.ctrl2 & 0x40) && !c.freeze_mode ? rr_window(c, 0x1F00, reg) : -1;
  if (reg <= 1 && c.active)
    return ((c.bank & 3) << 3) | ((c.bank & 4) << 5) | (c.ctrl2 & 0x42);
  if (reg <= 0x0F && (c.ctrl2 & 0x01)) return -1;  // the clock port
  if ((c.ctrl2 & 0x40) && !c.freeze_mode) return rr_window(c, 0x1E00, reg);
  return -1;
}

void rr_io_write(Machine* m, u16 addr, u8 value) {
  Cartridge& c = m->cart;
  const u8 reg = addr & 0xFF;
  const bool io1 = cart_is_io1(addr);
  if (io1 && reg <= 1) {
    if (!c.active) return;
    if (reg == 0) rr_control(m, value);
    else rr_extended(&c, value);
    return;
  }
  if (io1 && reg <= 0x0F && (c.ctrl2 & 0x01)) return;
  const bool in_io1 = (c.ctrl2 & 0x40) != 0;
  if (io1 != in_io1 || c.freeze_mode) return;
  if (c.ram_on || (c.subtype != 0 && c.ram_hi))
    c.ram[(io1 ? 0x1E00 : 0x1F00) + reg + rr_io_bank(c)] = value;
}

}  // namespace

int freezer_io_read(Machine* m, u16 addr) {
  Cartridge& c = m->cart;
  const u8 reg = addr & 0xFF;
  switch (c.type) {
  case CART_FINAL_III:
    return cart_rom_byte(c, c.roml_slot, 0x1E00 + (addr & 0x1FF));
  case CART_RETRO_REPLAY:
    return rr_io_read(m, addr);
  default:
    if (!c.active) return -1;
    if (cart_is_io1(addr)) {
      // The register latches whatever is on the bus during a read.
      ar_control(m, m->vic.last_bus);
      return -1;
    }
    if (c.ram_on || c.ram_hi) return c.ram[0x1F00 + reg];
    return cart_rom_byte(c, c.roml_slot, 0x1F00 + reg);
  }
}

void freezer_io_write(Machine* m, u16 addr, u8 value) {
  Cartridge& c = m->cart;
  switch (c.type) {
  case CART_FINAL_III:
    if (addr == 0xDFFF && c.active) fc3_control(m, value);
    return;
  case CART_RETRO_REPLAY:
    rr_io_write(m, addr, value);
    return;
  default:
    if (!c.active) return;
    if (cart_is_io1(addr)) ar_control(m, value);
    else if (c.ram_on || c.ram_hi) c.ram[0x1F00 + (addr & 0xFF)] = value;
    return;
  }
}

int freezer_read_roml(Machine* m, u16 addr) {
  const Cartridge& c = m->cart;
  const u32 off = addr & 0x1FFF;
  switch (c.type) {
  case CART_RETRO_REPLAY:
    if (c.freeze_mode) return -1;
    if (c.ram_on) return c.ram[off + rr_ram_bank(c)];
    if (c.mode == CART_MODE_16K && !(c.subtype != 0 && c.ram_hi)) return -1;
    return cart_roml_byte(c, addr);
  case CART_ACTION_REPLAY:
    // The RAM selected with the mode off drives the bus against the C64's RAM.
    if (c.ram_on && c.mode == CART_MODE_8K && (c.ctrl & 0x23) == 0x22) return c.ram[off] | m->ram[addr];
    [[fallthrough]];
  default:
    if (c.ram_on) return c.ram[off];
    return cart_roml_byte(c, addr);
  }
}

int freezer_read_romh(Machine* m, u16 addr) {
  const Cartridge& c = m->cart;
  const u32 off = addr & 0x1FFF;
  if (c.type == CART_RETRO_REPLAY) {
    if (c.subtype != 0 && c.ram_hi) {
      if (c.freeze_mode) return cart_rom_byte(c, (c.ctrl2 & 0x02) ? c.bank : (c.bank & 0xFC), off);
      return c.ram[off + rr_io_bank(c)];
    }
    if (!(c.ctrl2 & 0x02) && c.ram_on) return cart_rom_byte(c, c.bank & 0xFC, off);
    return cart_romh_byte(c, addr);
  }
  if (c.type == CART_ATOMIC_POWER && c.ram_hi) return c.ram[off];
  return cart_romh_byte(c, addr);
}

int freezer_read_ultimax_a000(Machine* m, u16 addr) {
  const Cartridge& c = m->cart;
  if (c.type == CART_RETRO_REPLAY && c.subtype != 0 && c.ram_hi && c.freeze_mode)
    return c.ram[(addr & 0x1FFF) + rr_io_bank(c)];
  return -1;
}

void freezer_write_ultimax_8000(Machine* m, u16 addr, u8 value) {
  Cartridge& c = m->cart;
  const u32 off = addr & 0x1FFF;
  switch (c.type) {
  case CART_RETRO_REPLAY:
    if (c.ram_on) c.ram[off + rr_ram_bank(c)] = value;
    return;
  case CART_ACTION_REPLAY: case CART_ATOMIC_POWER:
    if (c.ram_on) c.ram[off] = value;
    return;
  default:
    return;
  }
}

void freezer_write_ultimax_a000(Machine* m, u16 addr, u8 value) {
  Cartridge& c = m->cart;
  if (c.type == CART_RETRO_REPLAY && c.subtype != 0 && c.ram_hi && c.freeze_mode)
    c.ram[(addr & 0x1FFF) + rr_io_bank(c)] = value;
}

int freezer_write_8000(Machine* m, u16 addr, u8 value, int) {
  Cartridge& c = m->cart;
  const u32 off = addr & 0x1FFF;
  switch (c.type) {
  case CART_RETRO_REPLAY:
    if (c.subtype != 0 && c.ram_on) c.ram[off + rr_ram_bank(c)] = value;
    return 0;
  case CART_ACTION_REPLAY: case CART_ATOMIC_POWER:
    if (c.ram_on) c.ram[off] = value;
    return 0;
  default:
    return 0;
  }
}

int freezer_write_a000(Machine* m, u16 addr, u8 value, int romh_visible) {
  Cartridge& c = m->cart;
  if (!romh_visible) return 0;
  const u32 off = addr & 0x1FFF;
  if (c.type == CART_RETRO_REPLAY && c.subtype != 0 && c.ram_hi && !c.freeze_mode) {
    c.ram[off + rr_io_bank(c)] = value;
    return 1;
  }
  if (c.type == CART_ATOMIC_POWER && c.ram_hi) {
    c.ram[off] = value;
    return 1;
  }
  return 0;
}

void freezer_freeze(Machine* m) {
  Cartridge& c = m->cart;
  switch (c.type) {
  case CART_FINAL_III:
    freeze_lines(m);
    return;
  case CART_RETRO_REPLAY:
    if (c.ctrl2 & 0x04) return;  // freezing disabled through $DE01
    c.freeze_mode = 1;
    cart_set_bank(&c, 0);
    c.ram_on = 0;
    freeze_lines(m);
    return;
  default:
    c.ram_hi = 0;
    cart_set_bank(&c, 0);
    c.ram_on = 1;
    freeze_lines(m);
    return;
  }
}
