// I/O dispatch, processor port writes and the bus operations for DMA.
#include "core/machine/memory.h"

#include <cstddef>
#include <initializer_list>

namespace {

// POTX/POTY carry the second and third joystick buttons. CIA 1 port A bits 6
// and 7 select which control port the SID's paddle inputs see.
u8 pot_read(Machine* m, u8 reg) {
  sid_read(&m->sid, reg);
  machine_sid_touched(m);
  const u8 mask = reg == 0x19 ? 0x20 : 0x40;
  const u8 sel = u8(~m->cia1.ddra) | m->cia1.pra;
  u8 value = 0xFF;
  if (((sel & 0x40) && (m->joystick[1] & mask)) || ((sel & 0x80) && (m->joystick[2] & mask)))
    value = 0x00;
  m->pot_read_seen = 1;
  m->sid.bus_value = value;
  return value;
}

u8 expansion_read(Machine* m, u16 addr) {
  if (m->reu.size && addr >= 0xDF00) {
    const int v = reu_read(m, addr);
    if (v >= 0) return u8(v);
  } else if (m->georam.georam_size) {
    const int v = georam_read(m, addr);
    if (v >= 0) return u8(v);
  }
  return cart_or_open(m, cart_io_read(m, addr));
}

}  // namespace

// Everything decoded here (the port, I/O, cartridge and open bus) may look
// at the VIC-II or its bus byte.
u8 mem_read_decode(Machine* m, u16 addr) {
  vic_sync(m);
  return mem_read_switch(m, addr);
}

void pla_map_update(Machine* m) {
  const u8 c = m->pla_config;
  const u32 ram = offsetof(Machine, ram);
  u32* t = m->read_offset;
  const bool ultimax = pla_ultimax(c);
  t[0] = ram;
  for (int b : {1, 2, 3, 4, 5, 6, 7, 0xC}) t[b] = ultimax ? 0 : ram;
  t[8] = t[9] = pla_roml_visible(c) ? 0 : ram;
  u32 a = ram;
  if (ultimax || ((c & PLA_CART_MASK) == PLA_MODE_16K && (c & PLA_HIRAM))) a = 0;
  else if ((c & PLA_CART_MASK) != PLA_MODE_16K && (c & 3) == 3) a = offsetof(Machine, basic_rom) - 0xA000;
  t[0xA] = t[0xB] = a;
  const u8 view = io_view(c);
  t[0xD] = view == IO_VIEW_IO ? 0 : view == IO_VIEW_CHAR ? offsetof(Machine, char_rom) - 0xD000 : ram;
  const u32 e = ultimax ? 0 : (c & PLA_HIRAM) ? offsetof(Machine, kernal_rom) - 0xE000 : ram;
  t[0xE] = t[0xF] = e;
}

u8 io_read(Machine* m, u16 addr) {
  switch ((addr >> 8) & 0x0F) {
    case 0x0: case 0x1: case 0x2: case 0x3:
      return vic_read(m, addr & 0x3F);
    case 0x4: case 0x5: case 0x6: case 0x7: {
      const u8 r = addr & 0x1F;
      machine_sid_settle(m);
      if (r == 0x19 || r == 0x1A) return pot_read(m, r);
      const u8 value = sid_read(&m->sid, r);
      machine_sid_touched(m);
      return value;
    }
    case 0x8: case 0x9: case 0xA: case 0xB:
      return (m->vic.last_bus & 0xF0) | (m->color_ram[addr & 0x3FF] & 0x0F);
    case 0xC:
      return cia_read(m, &m->cia1, 1, addr & 0x0F);
    case 0xD:
      return cia_read(m, &m->cia2, 2, addr & 0x0F);
    default:
      return expansion_read(m, addr);
  }
}

void io_write(Machine* m, u16 addr, u8 value) {
  switch ((addr >> 8) & 0x0F) {
    case 0x0: case 0x1: case 0x2: case 0x3:
      vic_write(m, addr & 0x3F, value);
      return;
    case 0x4: case 0x5: case 0x6: case 0x7:
      machine_sid_settle(m);
      sid_write(&m->sid, addr & 0x1F, value);
      machine_sid_touched(m);
      if (addr == 0xD7FF && m->debug_cart) {
        m->debug_cart_hit = 1;
        m->debug_cart_value = value;
      }
      return;
    case 0x8: case 0x9: case 0xA: case 0xB:
      m->color_ram[addr & 0x3FF] = value & 0x0F;
      return;
    case 0xC:
      cia_write(m, &m->cia1, 1, addr & 0x0F, value);
      return;
    case 0xD:
      cia_write(m, &m->cia2, 2, addr & 0x0F, value);
      return;
    default:
      // Expansion registers may start a cartridge's or a RAM expansion's own
      // work.
      machine_quiet_end(m);
      if (m->reu.size && addr >= 0xDF00) reu_write(m, addr, value);
      else if (m->georam.georam_size) georam_write(m, addr, value);
      cart_io_write(m, addr, value);
      return;
  }
}

// A write to $00 or $01 changes the port; the RAM cell underneath receives
// whatever the VIC-II left on the bus, as on the real board.
void port_write(Machine* m, u16 addr, u8 value) {
  vic_sync(m);
  machine_quiet_end(m);  // the datasette motor may start
  if (addr == 0) m->port_ddr = value;
  else m->port_data = value;
  m->port_pins = (m->port_ddr & m->port_data) | (m->port_pins & u8(~m->port_ddr));
  pla_update(m);
  tape_write_line(m);
  m->ram[addr] = m->vic.last_bus;
}

u8 cpu_bus_peek(Machine* m) {
  if (m->bus_is_write) return m->bus_data;
  const u16 a = m->bus_addr;
  if ((a >> 12) == 0xD && io_view(m->pla_config) == IO_VIEW_IO) {
    if (a >= 0xD800 && a < 0xDC00)
      return (m->vic.last_bus & 0xF0) | (m->color_ram[a & 0x3FF] & 0x0F);
    return m->vic.last_bus;
  }
  // Only RAM and ROM decode here, so reading has no side effect.
  return mem_read(m, a);
}

u8 dma_read(Machine* m, u16 addr) {
  if (addr < 2) return m->ram[addr];
  // The C64C's PLA lets a DMA that runs while the VIC-II holds BA read the
  // RAM under the I/O area.
  if (m->vic.ba_low && m->c64c && (addr >> 12) == 0xD && io_view(m->pla_config) == IO_VIEW_IO)
    return m->ram[addr];
  return mem_read(m, addr);
}

namespace {

// The cycle in which sprite 0's DMA is about to start: the DMA does not wait
// for BA there.
bool sprite0_dma_starting(const Machine* m) {
  const VicII& v = m->vic;
  return v.cycle == 55 && !(v.dma_on & 1) && (v.regs[0x15] & 1) &&
         v.regs[0x01] == u8(v.raster & 0xFF);
}

void wait_ba_high(Machine* m) {
  while (m->vic.ba_low) machine_cycle(m);
}

}  // namespace

void dma_wait_cycle(Machine* m) {
  machine_cycle(m);
  vic_sync(m);
  if (sprite0_dma_starting(m)) return;
  wait_ba_high(m);
}

void dma_wait_cycle_counted(Machine* m, int* counter, int* out_waited) {
  machine_cycle(m);
  vic_sync(m);
  *out_waited = 0;
  if (sprite0_dma_starting(m)) {
    *counter = 0;
    return;
  }
  if (m->vic.ba_low) ++*counter;
  if (*counter > 1) {
    wait_ba_high(m);
    *counter = 0;
    *out_waited = 1;
  }
}
