#pragma once
// The VIC-II's view of memory and its graphics address, inline for the
// chip's own cycle code.
#include "core/machine/machine.h"
#include "core/expansion/cartridge.h"

// Bank base from CIA 2 port A: the VIC-II sees the complement of the port
// lines, and an input pin reads as 1.
inline u32 vic_bank(const Machine* m) {
  return static_cast<u32>((m->cia2.ddra & ~m->cia2.pra) & 3) << 14;
}

inline u8 fetch_view(Machine* m, u16 a, u8 ultimax) {
  const u32 bank = vic_bank(m);
  if (ultimax) {
    if ((a & 0x3000) == 0x3000) {
      const int r = cart_vic_read(m, a);
      return r >= 0 ? static_cast<u8>(r) : m->vic.last_bus;
    }
  } else if ((a & 0x3000) == 0x1000 && !(bank & 0x4000)) {
    return m->char_rom[a & 0x0FFF];
  }
  return m->ram[bank + a];
}

// vic_fetch for the chip's own cycle code: the byte is left on the bus.
inline u8 vic_phase1_fetch(Machine* m, u16 addr14) {
  const u8 b = fetch_view(m, addr14 & 0x3FFF, m->cart.vic_ultimax & 1);
  m->vic.last_bus = b;
  return b;
}

inline u16 vic_gfx_address(Machine* m, u8 d011) {
  const VicII& v = m->vic;
  u16 a;
  if (d011 & 0x20)
    a = static_cast<u16>((v.vc << 3) | v.rc | ((v.regs[0x18] << 10) & 0x2000));
  else
    a = static_cast<u16>(((v.regs[0x18] << 10) & 0x3800) | (v.vm_line[v.vmli < 40 ? v.vmli : v.vmli % 40] << 3) |
                         v.rc);
  if (d011 & 0x40) a &= 0x39FF;
  return a;
}

