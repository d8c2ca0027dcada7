// The expansion port: CRT files, the cartridge's lines, reset and freeze, and
// the dispatch of the memory map's hooks to the type families.
#include "core/expansion/cartridge.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/expansion/cart_internal.h"
#include "core/machine/memory.h"

namespace {

constexpr char CRT_SIGNATURE[] = "C64 CARTRIDGE   ";
constexpr u32 CRT_HEADER_MIN = 0x40;
constexpr u32 CHIP_HEADER = 0x10;

struct TypeInfo {
  u32 type;
  const char* name;
  u8 power_on;  // CART_MODE_*; type 0 follows the header
};

constexpr TypeInfo TYPES[] = {
    {CART_NORMAL, "Normal", CART_MODE_OFF},
    {CART_ACTION_REPLAY, "Action Replay", CART_MODE_8K},
    {CART_FINAL_III, "Final Cartridge III", CART_MODE_16K},
    {CART_SIMONS_BASIC, "Simons' BASIC", CART_MODE_16K},
    {CART_OCEAN, "Ocean", CART_MODE_16K},
    {CART_FUN_PLAY, "Fun Play", CART_MODE_8K},
    {CART_SUPER_GAMES, "Super Games", CART_MODE_16K},
    {CART_ATOMIC_POWER, "Atomic Power", CART_MODE_8K},
    {CART_EPYX_FASTLOAD, "Epyx FastLoad", CART_MODE_8K},
    {CART_WESTERMANN, "Westermann", CART_MODE_16K},
    {CART_FINAL_I, "Final Cartridge", CART_MODE_8K},
    {CART_C64GS, "C64 Game System", CART_MODE_8K},
    {CART_WARP_SPEED, "Warp Speed", CART_MODE_16K},
    {CART_DINAMIC, "Dinamic", CART_MODE_8K},
    {CART_ZAXXON, "Zaxxon", CART_MODE_16K},
    {CART_MAGIC_DESK, "Magic Desk", CART_MODE_8K},
    {CART_COMAL80, "Comal 80", CART_MODE_16K},
    {CART_ROSS, "Ross", CART_MODE_16K},
    {CART_EASYFLASH, "EasyFlash", CART_MODE_ULTIMAX},
    {CART_RETRO_REPLAY, "Retro Replay", CART_MODE_8K},
    {CART_MACH5, "Mach 5", CART_MODE_8K},
    {CART_PAGEFOX, "Pagefox", CART_MODE_16K},
    {CART_DQBB, "Double Quick Brown Box", CART_MODE_8K},
    {CART_ISEPIC, "Isepic", CART_MODE_OFF},
    {CART_RAMCART, "RamCart", CART_MODE_OFF},
};

const TypeInfo* type_info(u32 type) {
  for (const TypeInfo& t : TYPES)
    if (t.type == type) return &t;
  return nullptr;
}

// Types whose CHIP packets and banks are counted in 8 KB slots; the others
// in 16 KB banks of two slots.
bool bank_is_slot(u32 type) {
  switch (type) {
  case CART_OCEAN: case CART_FUN_PLAY: case CART_C64GS: case CART_DINAMIC:
  case CART_MAGIC_DESK: case CART_RETRO_REPLAY:
    return true;
  default:
    return false;
  }
}

u32 be16(const u8* p) { return u32(p[0]) << 8 | p[1]; }
u32 be32(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }

// One CHIP image into consecutive slots. Slots from 256 on do not exist. A
// last piece shorter than 8 KB lands at $1000 when it loads there, is never
// copied past its slot, and is mirrored into the other half only when it
// fits in it (a 4 KB chip answers in both halves).
void load_chip(Cartridge* c, u32 slot, u32 load, const u8* src, u32 size) {
  for (u32 done = 0; done < size && slot < CART_SLOTS; ++slot) {
    const u32 n = size - done < CART_SLOT_SIZE ? size - done : CART_SLOT_SIZE;
    u8* dst = c->rom + slot * CART_SLOT_SIZE;
    if (n == CART_SLOT_SIZE) {
      std::memcpy(dst, src + done, n);
    } else {
      const u32 at = (load & 0x1FFF) == 0x1000 ? 0x1000 : 0;
      std::memcpy(dst + at, src + done, n < CART_SLOT_SIZE - at ? n : CART_SLOT_SIZE - at);
      if (n <= 0x1000) std::memcpy(dst + (at ^ 0x1000), src + done, n);
    }
    if (slot + 1 > c->slot_count) c->slot_count = slot + 1;
    done += n;
  }
}

// Parses the file into the staging record. -1 on any broken length: a
// header or packet length that runs past the file or cannot advance, an
// image that runs past its packet's file.
int parse_crt(Cartridge* c, const u8* data, std::size_t size) {
  c->type = be16(data + 0x16);
  c->subtype = data[0x1A];
  c->hdr_exrom = data[0x18] == 0;
  c->hdr_game = data[0x19] == 0;
  std::memcpy(c->name, data + 0x20, 32);
  c->name[32] = 0;
  std::memset(c->rom, 0xFF, sizeof c->rom);
  c->slot_count = 0;
  u64 pos = be32(data + 0x10);
  if (pos < CRT_HEADER_MIN) pos = CRT_HEADER_MIN;
  if (pos > size) return -1;
  const bool by_slot = bank_is_slot(c->type);
  while (size - pos >= CHIP_HEADER && std::memcmp(data + pos, "CHIP", 4) == 0) {
    const u8* p = data + pos;
    const u64 length = be32(p + 4);
    const u32 bank = be16(p + 0x0A);
    const u32 load = be16(p + 0x0C);
    const u32 image = be16(p + 0x0E);
    if (length < CHIP_HEADER || length > size - pos) return -1;
    if (image > size - pos - CHIP_HEADER) return -1;
    const u32 slot = by_slot ? bank : bank * 2 + (load >= 0xA000 ? 1 : 0);
    if (image != 0) load_chip(c, slot, load, p + CHIP_HEADER, image);
    pos += length;
  }
  return c->slot_count != 0 ? 0 : -1;
}

// Cartridge RAM at power-on: $FF $00 $00 $FF repeating, inverted in every
// other 256-byte page.
void fill_ram_power_on(Cartridge* c) {
  static constexpr u8 PATTERN[4] = {0xFF, 0x00, 0x00, 0xFF};
  for (u32 i = 0; i < CART_RAM_SIZE; ++i) c->ram[i] = PATTERN[i & 3] ^ ((i & 0x100) ? 0xFF : 0x00);
}

}  // namespace

bool cart_type_supported(u32 type) { return type_info(type) != nullptr; }

int cart_crt_type(const u8* data, std::size_t size) {
  if (data == nullptr || size < CRT_HEADER_MIN || std::memcmp(data, CRT_SIGNATURE, 16) != 0)
    return -1;
  return int(be16(data + 0x16));
}

int cart_attach_crt(Machine* m, const u8* data, std::size_t size) {
  const int type = cart_crt_type(data, size);
  if (type < 0) return -1;
  if (!cart_type_supported(u32(type))) return -2;
  // Parsed aside and taken over only when the whole file is good, so that a
  // refused file leaves the cartridge in the port as it was.
  std::unique_ptr<Cartridge> staged(new (std::nothrow) Cartridge());
  if (!staged) return -1;
  Cartridge* c = staged.get();
  if (parse_crt(c, data, size) != 0) return -1;
  if (c->type == CART_EASYFLASH) easyflash_install_eapi(c);
  fill_ram_power_on(c);
  c->ctrl = c->ctrl2 = c->ctrl2_locked = 0;
  c->present = 1;
  std::memcpy(&m->cart, c, sizeof *c);
  if (c->type == CART_RAMCART) {
    // The RamCart keeps its 128 KB in the RAM expansions' buffer: an REU or
    // a GeoRAM using it is switched off rather than sharing the bytes.
    reu_set_size(m, 0);
    georam_set_size(m, 0);
  }
  machine_reset(m);
  return 0;
}

void cart_detach(Machine* m) {
  std::memset(&m->cart, 0, sizeof m->cart);
  machine_reset(m);
}

void cart_remove_ramcart(Machine* m) {
  if (m->cart.present && m->cart.type == CART_RAMCART) cart_detach(m);
}

const char* cart_name(const Machine* m) {
  const Cartridge& c = m->cart;
  if (!c.present) return nullptr;
  if (c.name[0] != 0) return c.name;
  const TypeInfo* t = type_info(c.type);
  return t != nullptr ? t->name : "";
}

void cart_set_bank(Cartridge* c, u32 n) {
  c->bank = u8(n);
  switch (c->type) {
  case CART_OCEAN: case CART_FUN_PLAY: case CART_C64GS: case CART_DINAMIC:
  case CART_MAGIC_DESK: case CART_RETRO_REPLAY:
    c->roml_slot = c->romh_slot = n;
    break;
  case CART_ACTION_REPLAY: case CART_ATOMIC_POWER:
    c->roml_slot = c->romh_slot = n * 2;
    break;
  default:
    c->roml_slot = n * 2;
    c->romh_slot = n * 2 + 1;
    break;
  }
}

void cart_set_mode(Machine* m, u8 mode, u8 vic_ultimax) {
  Cartridge& c = m->cart;
  if (c.vic_ultimax != vic_ultimax) {
    vic_sync(m);
    c.vic_ultimax = vic_ultimax;
  }
  c.mode = mode & 3;
  c.exrom = c.mode == CART_MODE_8K || c.mode == CART_MODE_16K;
  c.game = c.mode == CART_MODE_16K || c.mode == CART_MODE_ULTIMAX;
  pla_update(m);
  // Epyx FastLoad's capacitor only runs down while the cartridge is on.
  if (cart_ticking(c)) cart_timer_started(m);
}

void cart_set_nmi(Machine* m, u8 level) {
  if (m->cart.nmi == level) return;
  m->cart.nmi = level;
  // The cycle step looks at the NMI line only outside quiet stretches.
  machine_quiet_end(m);
}

void cart_timer_started(Machine* m) { machine_quiet_end(m); }

void cart_reset(Machine* m) {
  Cartridge& c = m->cart;
  if (!c.present) {
    c.vic_ultimax = c.exrom = c.game = c.nmi = 0;
    c.mode = CART_MODE_OFF;
    pla_update(m);
    return;
  }
  c.ctrl = c.ram_on = c.ram_hi = c.freeze_mode = c.nmi = 0;
  c.active = 1;
  cart_set_bank(&c, 0);
  if (c.type != CART_RETRO_REPLAY) c.ctrl2 = c.ctrl2_locked = 0;
  switch (c.type) {
  case CART_NORMAL: {
    const u8 mode = cart_mode_of_lines(c.hdr_exrom, c.hdr_game);
    cart_set_mode(m, mode, mode == CART_MODE_ULTIMAX ? 3 : 0);
    return;
  }
  case CART_OCEAN:
    cart_set_mode(m, c.slot_count <= 32 ? CART_MODE_16K : CART_MODE_8K);
    return;
  case CART_EPYX_FASTLOAD:
    c.deadline = m->cycle + 512;
    cart_set_mode(m, CART_MODE_8K);
    return;
  case CART_EASYFLASH:
    easyflash_reset(&c);
    cart_set_mode(m, CART_MODE_ULTIMAX, 3);
    return;
  default: {
    // A restored record may name any type: one not known here stays off.
    const TypeInfo* t = type_info(c.type);
    cart_set_mode(m, t != nullptr ? t->power_on : u8(CART_MODE_OFF));
    return;
  }
  }
}

void cart_freeze(Machine* m) {
  if (!m->cart.present) return;
  switch (m->cart.type) {
  case CART_ACTION_REPLAY: case CART_ATOMIC_POWER: case CART_FINAL_III: case CART_RETRO_REPLAY:
    freezer_freeze(m);
    return;
  default:
    return;
  }
}

void cart_tick(Machine* m) {
  switch (m->cart.type) {
  case CART_EPYX_FASTLOAD: banked_tick(m); return;
  case CART_EASYFLASH: easyflash_tick(m); return;
  default: return;
  }
}

// The families by type. Without a cartridge the lines are high and nothing
// answers, whatever a test or a restored record set them to.
namespace {

enum Family { FAMILY_BANKED, FAMILY_FREEZER, FAMILY_RAM, FAMILY_EASYFLASH };

Family family(u32 type) {
  switch (type) {
  case CART_ACTION_REPLAY: case CART_ATOMIC_POWER: case CART_FINAL_III: case CART_RETRO_REPLAY:
    return FAMILY_FREEZER;
  case CART_DQBB: case CART_ISEPIC: case CART_RAMCART:
    return FAMILY_RAM;
  case CART_EASYFLASH:
    return FAMILY_EASYFLASH;
  default:
    return FAMILY_BANKED;
  }
}

}  // namespace

int cart_read_roml(Machine* m, u16 addr) {
  if (!m->cart.present) return -1;
  switch (family(m->cart.type)) {
  case FAMILY_FREEZER: return freezer_read_roml(m, addr);
  case FAMILY_RAM: return ramcart_read_roml(m, addr);
  case FAMILY_EASYFLASH: return easyflash_read(m, 0, addr);
  default: return banked_read_roml(m, addr);
  }
}

int cart_read_romh(Machine* m, u16 addr) {
  if (!m->cart.present) return -1;
  switch (family(m->cart.type)) {
  case FAMILY_FREEZER: return freezer_read_romh(m, addr);
  case FAMILY_RAM: return ramcart_read_romh(m, addr);
  case FAMILY_EASYFLASH: return easyflash_read(m, 1, addr);
  default: return banked_read_romh(m, addr);
  }
}

int cart_read_ultimax_a000(Machine* m, u16 addr) {
  if (!m->cart.present) return -1;
  if (family(m->cart.type) == FAMILY_FREEZER) return freezer_read_ultimax_a000(m, addr);
  return -1;
}

void cart_write_ultimax_8000(Machine* m, u16 addr, u8 value) {
  if (!m->cart.present) return;
  switch (family(m->cart.type)) {
  case FAMILY_FREEZER: freezer_write_ultimax_8000(m, addr, value); return;
  case FAMILY_EASYFLASH: easyflash_write(m, 0, addr, value); return;
  case FAMILY_RAM: ramcart_write_8000(m, addr, value, 1); return;
  default: banked_write_8000(m, addr, value); return;
  }
}

void cart_write_ultimax_a000(Machine* m, u16 addr, u8 value) {
  if (!m->cart.present) return;
  if (family(m->cart.type) == FAMILY_FREEZER) freezer_write_ultimax_a000(m, addr, value);
}

void cart_write_ultimax_e000(Machine* m, u16 addr, u8 value) {
  if (!m->cart.present) return;
  if (family(m->cart.type) == FAMILY_EASYFLASH) easyflash_write(m, 1, addr, value);
}

int cart_write_8000(Machine* m, u16 addr, u8 value, int roml_visible) {
  switch (family(m->cart.type)) {
  case FAMILY_FREEZER: return freezer_write_8000(m, addr, value, roml_visible);
  case FAMILY_RAM: return ramcart_write_8000(m, addr, value, roml_visible);
  case FAMILY_EASYFLASH: return 0;
  default: return banked_write_8000(m, addr, value);
  }
}

int cart_write_a000(Machine* m, u16 addr, u8 value, int romh_visible) {
  switch (family(m->cart.type)) {
  case FAMILY_FREEZER: return freezer_write_a000(m, addr, value, romh_visible);
  case FAMILY_RAM: return ramcart_write_a000(m, addr, value, romh_visible);
  case FAMILY_EASYFLASH: return 0;
  default: return banked_write_a000(m, addr, value, romh_visible);
  }
}

int cart_io_read(Machine* m, u16 addr) {
  if (!m->cart.present) return -1;
  switch (family(m->cart.type)) {
  case FAMILY_FREEZER: return freezer_io_read(m, addr);
  case FAMILY_RAM: return ramcart_io_read(m, addr);
  case FAMILY_EASYFLASH: return easyflash_io_read(m, addr);
  default: return banked_io_read(m, addr);
  }
}

void cart_io_write(Machine* m, u16 addr, u8 value) {
  if (!m->cart.present) return;
  switch (family(m->cart.type)) {
  case FAMILY_FREEZER: freezer_io_write(m, addr, value); return;
  case FAMILY_RAM: ramcart_io_write(m, addr, value); return;
  case FAMILY_EASYFLASH: easyflash_io_write(m, addr, value); return;
  default: banked_io_write(m, addr, value); return;
  }
}

int cart_vic_read(Machine* m, u16 addr14) {
  if (!m->cart.present) return -1;
  const Cartridge& c = m->cart;
  return cart_rom_byte(c, c.romh_slot, 0x1000 + (addr14 & 0x0FFF));
}

// The CRT image of the cartridge as it is: every slot up to the highest
// loaded one as an 8 KB CHIP packet (a slot reloads into the same place),
// for the EasyFlash only the banks that hold anything but erased flash.
int cart_save_crt(const Machine* m, std::vector<u8>* out) {
  const Cartridge& c = m->cart;
  if (!c.present || out == nullptr) return 0;
  std::vector<u8>& f = *out;
  f.assign(CRT_HEADER_MIN, 0);
  std::memcpy(f.data(), CRT_SIGNATURE, 16);
  f[0x13] = CRT_HEADER_MIN;
  f[0x14] = 1;  // version 1.0
  f[0x16] = u8(c.type >> 8);
  f[0x17] = u8(c.type);
  f[0x18] = c.hdr_exrom ? 0 : 1;
  f[0x19] = c.hdr_game ? 0 : 1;
  f[0x1A] = c.subtype;
  std::memcpy(f.data() + 0x20, c.name, 32);
  const bool by_slot = bank_is_slot(c.type);
  const bool easyflash = c.type == CART_EASYFLASH;
  const u32 slots = easyflash ? 128 : c.slot_count;
  for (u32 s = 0; s < slots && s < CART_SLOTS; ++s) {
    const u8* rom = c.rom + s * CART_SLOT_SIZE;
    if (easyflash && s > 1) {
      bool erased = true;
      for (u32 i = 0; i < CART_SLOT_SIZE && erased; ++i) erased = rom[i] == 0xFF;
      if (erased) continue;
    }
    const u32 bank = by_slot ? s : s / 2;
    const u32 load = by_slot || !(s & 1) ? 0x8000 : 0xA000;
    const u8 chip[16] = {'C', 'H', 'I', 'P', 0, 0, 0x20, 0x10, 0, u8(easyflash ? 2 : 0),
                         u8(bank >> 8), u8(bank), u8(load >> 8), u8(load), 0x20, 0x00};
    f.insert(f.end(), chip, chip + 16);
    f.insert(f.end(), rom, rom + CART_SLOT_SIZE);
  }
  return 1;
}
