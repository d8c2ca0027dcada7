// EasyFlash: 64 banks of two AM29F040 flash chips (chip 0 behind ROML, chip
// 1 behind ROMH), a bank register and a mode register in IO1, 256 bytes of
// RAM in IO2. The chips are written in Ultimax mode through their command
// sequences and answer with their status bits while they work.
#include <cstring>

#include "core/expansion/cart_internal.h"

namespace {

constexpr u32 EF_BANKS = 64;
constexpr u64 CHIP_ERASE_CYCLES = 8000000;
constexpr u64 ERASE_WINDOW_CYCLES = 50;  // more sectors may be added this long
constexpr u64 SECTOR_ERASE_CYCLES = 1000000;
constexpr unsigned long EAPI_BLOCK_SIZE = 768;

enum : u8 {
  FLASH_READ = 0,
  FLASH_UNLOCK1 = 1,
  FLASH_UNLOCK2 = 2,
  FLASH_AUTOSELECT = 3,
  FLASH_PROGRAM = 4,
  FLASH_PROGRAM_ERROR = 5,
  FLASH_ERASE_UNLOCK0 = 6,
  FLASH_ERASE_UNLOCK1 = 7,
  FLASH_ERASE_UNLOCK2 = 8,
  FLASH_CHIP_ERASE = 9,
  FLASH_SECTOR_ERASE = 10,
  FLASH_ERASE_WINDOW = 11,
  FLASH_ERASE_SUSPEND = 12,
};

// A bank number from anywhere (the register, a restored record) addresses
// only the chip's 64 banks.
u32 chip_address(const Cartridge& c, u16 addr) { return (c.bank % EF_BANKS) << 13 | (addr & 0x1FFF); }

u8* chip_byte(Cartridge* c, int chip, u32 a) {
  return c->rom + ((a >> 13) * 2 + u32(chip)) * CART_SLOT_SIZE + (a & 0x1FFF);
}

// The VIC-II may be showing chip 1 in its Ultimax view: it catches up before
// the flash changes under it.
void erase_banks(Machine* m, int chip, u32 first, u32 count) {
  vic_sync(m);
  Cartridge& c = m->cart;
  for (u32 b = first; b < first + count; ++b)
    std::memset(c.rom + (b * 2 + u32(chip)) * CART_SLOT_SIZE, 0xFF, CART_SLOT_SIZE);
  c.flash_changed = 1;
}

void flash_write(Machine* m, int chip, u16 addr, u8 value) {
  Cartridge& c = m->cart;
  FlashChip& f = c.flash[chip];
  const u32 a = chip_address(c, addr);
  const u32 cmd = a & 0x7FF;
  const u8 sector = u8(1u << ((a >> 16) & 7));
  switch (f.state) {
  case FLASH_READ:
    if (value == 0xAA && cmd == 0x555) f.state = FLASH_UNLOCK1;
    return;
  case FLASH_UNLOCK1:
    f.state = value == 0x55 && cmd == 0x2AA ? u8(FLASH_UNLOCK2) : f.return_state;
    return;
  case FLASH_UNLOCK2:
    if (cmd != 0x555) {
      f.state = f.return_state;
      return;
    }
    switch (value) {
    case 0x90: f.state = f.return_state = FLASH_AUTOSELECT; return;
    case 0xF0: f.state = f.return_state = FLASH_READ; return;
    case 0xA0: f.state = FLASH_PROGRAM; return;
    case 0x80: f.state = FLASH_ERASE_UNLOCK0; return;
    default: f.state = f.return_state; return;
    }
  case FLASH_PROGRAM: {
    // Programming can only clear bits; a bit that should become 1 stays 0
    // and the chip reports the failure until it is reset.
    u8* p = chip_byte(&c, chip, a);
    const u8 result = *p & value;
    if (result != *p) {
      if (chip == 1) vic_sync(m);
      *p = result;
      c.flash_changed = 1;
    }
    f.status = value;
    f.state = result == value ? f.return_state : u8(FLASH_PROGRAM_ERROR);
    return;
  }
  case FLASH_ERASE_UNLOCK0:
    f.state = value == 0xAA && cmd == 0x555 ? u8(FLASH_ERASE_UNLOCK1) : f.return_state;
    return;
  case FLASH_ERASE_UNLOCK1:
    f.state = value == 0x55 && cmd == 0x2AA ? u8(FLASH_ERASE_UNLOCK2) : f.return_state;
    return;
  case FLASH_ERASE_UNLOCK2:
    if (value == 0x10 && cmd == 0x555) {
      f.state = FLASH_CHIP_ERASE;
      f.status = 0;
      f.deadline = m->cycle + CHIP_ERASE_CYCLES;
      cart_timer_started(m);
    } else if (value == 0x30) {
      f.status = 0;
      f.erase_sectors |= sector;
      f.state = FLASH_ERASE_WINDOW;
      f.deadline = m->cycle + ERASE_WINDOW_CYCLES;
      cart_timer_started(m);
    } else {
      f.state = f.return_state;
    }
    return;
  case FLASH_ERASE_WINDOW:
    if (value == 0x30) {
      f.erase_sectors |= sector;
    } else {
      f.erase_sectors = 0;
      f.state = f.return_state;
    }
    return;
  case FLASH_SECTOR_ERASE:
    if (value == 0xB0) f.state = FLASH_ERASE_SUSPEND;
    return;
  case FLASH_ERASE_SUSPEND:
    if (value == 0x30) {
      f.state = FLASH_SECTOR_ERASE;
      f.deadline = m->cycle + SECTOR_ERASE_CYCLES;
      cart_timer_started(m);
    }
    return;
  case FLASH_AUTOSELECT:
  case FLASH_PROGRAM_ERROR:
    if (value == 0xAA && cmd == 0x555) f.state = FLASH_UNLOCK1;
    else if (value == 0xF0) f.state = f.return_state = FLASH_READ;
    return;
  default:  // a chip erase takes no commands
    return;
  }
}

}  // namespace

void easyflash_reset(Cartridge* c) {
  for (FlashChip& f : c->flash) f = FlashChip{};
}

int easyflash_read(Machine* m, int chip, u16 addr) {
  Cartridge& c = m->cart;
  FlashChip& f = c.flash[chip];
  const u32 a = chip_address(c, addr);
  switch (f.state) {
  case FLASH_AUTOSELECT:
    // Manufacturer (AMD), device (AM29F040), sector protection (none).
    switch (a & 0xFF) {
    case 0: return 0x01;
    case 1: return 0xA4;
    case 2: return 0x00;
    default: return *chip_byte(&c, chip, a);
    }
  case FLASH_PROGRAM_ERROR:
    // DQ7 the complement of the data, DQ6 toggling, DQ5 the time-out.
    return int(((m->cycle >> 1) & 1) << 6) | (~f.status & 0x80) | 0x20;
  case FLASH_CHIP_ERASE: case FLASH_SECTOR_ERASE: case FLASH_ERASE_WINDOW: case FLASH_ERASE_SUSPEND: {
    // DQ6 toggles with every read; DQ3 tells the erase has begun.
    const u8 v = f.status | (f.state != FLASH_ERASE_WINDOW ? 0x08 : 0);
    f.status ^= 0x40;
    return v;
  }
  default:
    return *chip_byte(&c, chip, a);
  }
}

void easyflash_write(Machine* m, int chip, u16 addr, u8 value) { flash_write(m, chip, addr, value); }

void easyflash_tick(Machine* m) {
  Cartridge& c = m->cart;
  for (int chip = 0; chip < 2; ++chip) {
    FlashChip& f = c.flash[chip];
    if (f.state < FLASH_CHIP_ERASE || f.state > FLASH_ERASE_WINDOW || m->cycle < f.deadline) continue;
    switch (f.state) {
    case FLASH_CHIP_ERASE:
      erase_banks(m, chip, 0, EF_BANKS);
      f.state = f.return_state;
      break;
    case FLASH_ERASE_WINDOW:
      f.state = FLASH_SECTOR_ERASE;
      f.deadline = m->cycle + SECTOR_ERASE_CYCLES;
      break;
    default: {
      u32 s = 0;
      while (s < 8 && !(f.erase_sectors & (1u << s))) ++s;
      if (s < 8) {
        erase_banks(m, chip, s * 8, 8);
        f.erase_sectors = u8(f.erase_sectors & ~(1u << s));
      }
      if (f.erase_sectors == 0) f.state = f.return_state;
      else f.deadline = m->cycle + SECTOR_ERASE_CYCLES;
      break;
    }
    }
  }
}

int easyflash_io_read(Machine* m, u16 addr) {
  if (!(addr & 0x100)) return -1;
  return m->cart.ram[addr & 0xFF];
}

// $DE00 the bank, $DE02 the mode: bit 2 (M) lets bit 0 drive GAME instead of
// the boot jumper, bit 1 drives EXROM, bit 7 the LED.
void easyflash_io_write(Machine* m, u16 addr, u8 value) {
  Cartridge& c = m->cart;
  if (addr & 0x100) {
    c.ram[addr & 0xFF] = value;
    return;
  }
  if (!(addr & 2)) {
    cart_set_bank(&c, value & 0x3F);
    return;
  }
  c.ctrl2 = value & 0x87;
  const bool mbit = value & 4, xbit = value & 2, gbit = value & 1;
  if (!xbit && (!mbit || gbit)) cart_set_mode(m, CART_MODE_ULTIMAX, 3);
  else if (xbit) cart_set_mode(m, !mbit || gbit ? CART_MODE_16K : CART_MODE_8K);
  else cart_set_mode(m, CART_MODE_OFF);
}

// Built from eapi/eapi.s: the 768-byte driver block.
extern const unsigned char vyn_eapi_block[];
extern const unsigned long vyn_eapi_block_SIZE;

// A file whose bank 0 carries an EAPI block ("eapi" at $1800 of ROMH) gets
// this emulator's own driver, which matches the chips as emulated here.
void easyflash_install_eapi(Cartridge* c) {
  u8* block = c->rom + 1 * CART_SLOT_SIZE + 0x1800;
  if (std::memcmp(block, "eapi", 4) != 0 || vyn_eapi_block_SIZE != EAPI_BLOCK_SIZE) return;
  std::memcpy(block, vyn_eapi_block, EAPI_BLOCK_SIZE);
}
