#pragma once
// The CPU's view of the address space: the 6510's on-chip port at $00/$01,
// the PLA's choice between RAM, ROMs, cartridge and I/O, and the dispatch of
// the I/O area to the chips. No timing here: the CPU callbacks run the cycle
// first and then call mem_read / mem_write.
#include "core/machine/machine.h"

// pla_config bits: the five PLA input lines.
enum : u8 {
  PLA_LORAM = 0x01,
  PLA_HIRAM = 0x02,
  PLA_CHAREN = 0x04,
  PLA_EXROM_LOW = 0x08,
  PLA_GAME_LOW = 0x10,
  PLA_CART_MASK = 0x18,
};

// Cartridge modes in pla_config bits 4-3.
enum : u8 { PLA_MODE_8K = 0x08, PLA_MODE_ULTIMAX = 0x10, PLA_MODE_16K = 0x18 };

enum : u8 { IO_VIEW_RAM = 0, IO_VIEW_IO = 1, IO_VIEW_CHAR = 2 };

// What the CPU sees at $D000-$DFFF for a PLA configuration.
constexpr u8 io_view(u8 c) {
  const u8 mode = c & PLA_CART_MASK;
  if (mode == PLA_MODE_ULTIMAX) return IO_VIEW_IO;
  const bool loram = c & PLA_LORAM, hiram = c & PLA_HIRAM, charen = c & PLA_CHAREN;
  if (mode == PLA_MODE_16K && !hiram) return loram && charen ? IO_VIEW_IO : IO_VIEW_RAM;
  if (loram || hiram) return charen ? IO_VIEW_IO : IO_VIEW_CHAR;
  return IO_VIEW_RAM;
}

constexpr bool pla_ultimax(u8 c) { return (c & PLA_CART_MASK) == PLA_MODE_ULTIMAX; }
// ROML at $8000: Ultimax, or EXROM low with LORAM and HIRAM set.
constexpr bool pla_roml_visible(u8 c) {
  return pla_ultimax(c) || ((c & PLA_EXROM_LOW) && (c & 3) == 3);
}

// The plain-read offsets of each 4K block for the current pla_config.
void pla_map_update(Machine* m);

// Recomputes pla_config from the port and the cartridge's GAME/EXROM lines.
inline void pla_update(Machine* m) {
  u8 c = (m->port_data | u8(~m->port_ddr)) & 7;
  if (m->cart.exrom) c |= PLA_EXROM_LOW;
  if (m->cart.game) c |= PLA_GAME_LOW;
  m->pla_config = c;
  pla_map_update(m);
}

// $0001 as read: outputs give the data register, inputs the lines: bits 0-2
// pulled up, bit 4 the datasette's button sense, bit 5 low, bits 3, 6, 7
// whatever was last driven on them.
inline u8 port_read(const Machine* m) {
  u8 in = 0x07 | (m->port_pins & 0xC8);
  if (!tape_is_playing(m)) in |= 0x10;
  return (m->port_data & m->port_ddr) | (in & u8(~m->port_ddr));
}

u8 io_read(Machine* m, u16 addr);
void io_write(Machine* m, u16 addr, u8 value);
void port_write(Machine* m, u16 addr, u8 value);

inline u8 open_bus(const Machine* m) { return m->vic.last_bus; }

inline u8 cart_or_open(const Machine* m, int v) { return v < 0 ? open_bus(m) : u8(v); }

// mem_read for the reads that need decoding.
u8 mem_read_decode(Machine* m, u16 addr);

// RAM and ROM reads come straight from the block's offset; the rest is
// decoded by the top four address bits and pla_config.
inline u8 mem_read(Machine* m, u16 addr) {
  const u32 off = m->read_offset[addr >> 12];
  if (off != 0 && addr >= 2) [[likely]] return reinterpret_cast<const u8*>(m)[off + addr];
  return mem_read_decode(m, addr);
}

inline u8 mem_read_switch(Machine* m, u16 addr) {
  const u8 c = m->pla_config;
  switch (addr >> 12) {
    case 0x0:
      if (addr >= 2) return m->ram[addr];
      return addr == 0 ? m->port_ddr : port_read(m);
    case 0x1: case 0x2: case 0x3: case 0x4: case 0x5: case 0x6: case 0x7: case 0xC:
      return pla_ultimax(c) ? open_bus(m) : m->ram[addr];
    case 0x8: case 0x9:
      if (pla_roml_visible(c)) return cart_or_open(m, cart_read_roml(m, addr));
      return m->ram[addr];
    case 0xA: case 0xB:
      switch (c & PLA_CART_MASK) {
        case PLA_MODE_ULTIMAX: return cart_or_open(m, cart_read_ultimax_a000(m, addr));
        case PLA_MODE_16K:
          return (c & PLA_HIRAM) ? cart_or_open(m, cart_read_romh(m, addr)) : m->ram[addr];
        default: return (c & 3) == 3 ? m->basic_rom[addr & 0x1FFF] : m->ram[addr];
      }
    case 0xD:
      switch (io_view(c)) {
        case IO_VIEW_IO: return io_read(m, addr);
        case IO_VIEW_CHAR: return m->char_rom[addr & 0x0FFF];
        default: return m->ram[addr];
      }
    default:
      if (pla_ultimax(c)) return cart_or_open(m, cart_read_romh(m, addr));
      return (c & PLA_HIRAM) ? m->kernal_rom[addr & 0x1FFF] : m->ram[addr];
  }
}

// ROM areas write through to the RAM underneath; the I/O area never does.
inline void mem_write(Machine* m, u16 addr, u8 value) {
  const u8 c = m->pla_config;
  switch (addr >> 12) {
    case 0x0:
      if (addr >= 2) m->ram[addr] = value;
      else port_write(m, addr, value);
      return;
    case 0x1: case 0x2: case 0x3: case 0x4: case 0x5: case 0x6: case 0x7: case 0xC:
      if (!pla_ultimax(c)) m->ram[addr] = value;
      return;
    case 0x8: case 0x9:
      if (pla_ultimax(c)) {
        cart_write_ultimax_8000(m, addr, value);
        return;
      }
      if (m->cart.present && cart_write_8000(m, addr, value, pla_roml_visible(c))) return;
      m->ram[addr] = value;
      return;
    case 0xA: case 0xB:
      if (pla_ultimax(c)) {
        cart_write_ultimax_a000(m, addr, value);
        return;
      }
      if (m->cart.present && (c & PLA_CART_MASK) != PLA_MODE_8K &&
          cart_write_a000(m, addr, value,
                          (c & PLA_CART_MASK) == PLA_MODE_16K && (c & PLA_HIRAM)))
        return;
      m->ram[addr] = value;
      return;
    case 0xD:
      if (io_view(c) == IO_VIEW_IO) io_write(m, addr, value);
      else m->ram[addr] = value;
      return;
    default:
      if (pla_ultimax(c)) cart_write_ultimax_e000(m, addr, value);
      else m->ram[addr] = value;
      return;
  }
}

// The byte on the CPU's data bus in this cycle, without side effects, for the
// VIC-II.
u8 cpu_bus_peek(Machine* m);

// Bus operations of the REU's DMA.
u8 dma_read(Machine* m, u16 addr);
void dma_wait_cycle(Machine* m);
void dma_wait_cycle_counted(Machine* m, int* counter, int* out_waited);
