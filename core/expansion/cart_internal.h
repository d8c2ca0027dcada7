#pragma once
// What the cartridge types share: the ROM and RAM views, the line changes and
// each type family's hooks, called by the dispatch in cartridge.cpp.
#include "core/expansion/cartridge.h"
#include "core/machine/machine.h"

// Address bit 8 tells IO1 ($DE00-$DEFF) from IO2 ($DF00-$DFFF).
inline bool cart_is_io1(u16 addr) { return !(addr & 0x100); }

inline u8 cart_rom_byte(const Cartridge& c, u32 slot, u32 offset) {
  return slot < CART_SLOTS ? c.rom[slot * CART_SLOT_SIZE + (offset & 0x1FFF)] : 0xFF;
}
inline u8 cart_roml_byte(const Cartridge& c, u16 addr) { return cart_rom_byte(c, c.roml_slot, addr); }
inline u8 cart_romh_byte(const Cartridge& c, u16 addr) { return cart_rom_byte(c, c.romh_slot, addr); }

// The lines for a mode, then the PLA follows. vic_ultimax is set with them,
// the VIC-II brought up to date first, since its late cycles must fetch
// through the view they were due in.
void cart_set_mode(Machine* m, u8 mode, u8 vic_ultimax = 0);
// The mode GAME and EXROM give.
inline u8 cart_mode_of_lines(bool exrom, bool game) {
  if (game) return exrom ? CART_MODE_16K : CART_MODE_ULTIMAX;
  return exrom ? CART_MODE_8K : CART_MODE_OFF;
}
void cart_set_nmi(Machine* m, u8 level);
// The cartridge started something timed: the cycle step must tick it.
void cart_timer_started(Machine* m);

// Simple banked and switching types (cart_banked.cpp).
int banked_io_read(Machine* m, u16 addr);
void banked_io_write(Machine* m, u16 addr, u8 value);
int banked_read_roml(Machine* m, u16 addr);
int banked_read_romh(Machine* m, u16 addr);
int banked_write_8000(Machine* m, u16 addr, u8 value);
int banked_write_a000(Machine* m, u16 addr, u8 value, int romh_visible);
void banked_tick(Machine* m);

// Freezers: Action Replay, Atomic Power, Final Cartridge III, Retro Replay
// (cart_freezers.cpp).
int freezer_io_read(Machine* m, u16 addr);
void freezer_io_write(Machine* m, u16 addr, u8 value);
int freezer_read_roml(Machine* m, u16 addr);
int freezer_read_romh(Machine* m, u16 addr);
int freezer_read_ultimax_a000(Machine* m, u16 addr);
void freezer_write_ultimax_8000(Machine* m, u16 addr, u8 value);
void freezer_write_ultimax_a000(Machine* m, u16 addr, u8 value);
int freezer_write_8000(Machine* m, u16 addr, u8 value, int roml_visible);
int freezer_write_a000(Machine* m, u16 addr, u8 value, int romh_visible);
void freezer_freeze(Machine* m);

// RAM cartridges: Double Quick Brown Box, Isepic, RamCart (cart_ram.cpp).
int ramcart_io_read(Machine* m, u16 addr);
void ramcart_io_write(Machine* m, u16 addr, u8 value);
int ramcart_read_roml(Machine* m, u16 addr);
int ramcart_read_romh(Machine* m, u16 addr);
int ramcart_write_8000(Machine* m, u16 addr, u8 value, int roml_visible);
int ramcart_write_a000(Machine* m, u16 addr, u8 value, int romh_visible);

// EasyFlash (cart_easyflash.cpp).
int easyflash_io_read(Machine* m, u16 addr);
void easyflash_io_write(Machine* m, u16 addr, u8 value);
int easyflash_read(Machine* m, int chip, u16 addr);
void easyflash_write(Machine* m, int chip, u16 addr, u8 value);
void easyflash_tick(Machine* m);
void easyflash_reset(Cartridge* c);
// The built-in EAPI driver block put over the one the file carries.
void easyflash_install_eapi(Cartridge* c);
