// RAM cartridges: the Double Quick Brown Box (16 KB of battery RAM in place
// of a module's ROM), the Isepic (2 KB paged into IO2) and the RamCart
// (128 KB paged into IO2, kept in the RAM expansions' buffer).
#include "core/expansion/cart_internal.h"

namespace {

// Isepic: the page register is wired to the low address lines of any IO1
// access, in a scrambled order.
void isepic_select(Cartridge* c, u16 addr) {
  c->ctrl = u8(((addr >> 1) & 1) << 1 | (addr & 1) << 2 | ((addr >> 2) & 1));
}

u32 ramcart_index(const Cartridge& c, u16 addr) {
  return (c.ctrl2 & 1) * 65536u + c.ctrl * 256u + (addr & 0xFF);
}

}  // namespace

int ramcart_io_read(Machine* m, u16 addr) {
  Cartridge& c = m->cart;
  switch (c.type) {
  case CART_ISEPIC:
    if (cart_is_io1(addr)) {
      isepic_select(&c, addr);
      return -1;
    }
    return c.ram[(c.ctrl & 7) * 256u + (addr & 0xFF)];
  case CART_RAMCART:
    if (!cart_is_io1(addr)) return m->reu.mem[ramcart_index(c, addr)];
    if (!(addr & 1)) return c.ctrl;
    if (c.subtype != 0) return (m->vic.last_bus & 0x7E) | c.ctrl2;
    return c.ctrl2;
  default:
    return -1;
  }
}

void ramcart_io_write(Machine* m, u16 addr, u8 value) {
  Cartridge& c = m->cart;
  switch (c.type) {
  case CART_DQBB:
    if (!cart_is_io1(addr)) return;
    c.ctrl = value;
    if (value & 0x80) cart_set_mode(m, CART_MODE_OFF);
    else cart_set_mode(m, (value & 0x04) ? CART_MODE_16K : CART_MODE_8K);
    return;
  case CART_ISEPIC:
    if (cart_is_io1(addr)) isepic_select(&c, addr);
    else c.ram[(c.ctrl & 7) * 256u + (addr & 0xFF)] = value;
    return;
  case CART_RAMCART:
    if (!cart_is_io1(addr)) m->reu.mem[ramcart_index(c, addr)] = value;
    else if (!(addr & 1)) c.ctrl = value;
    else if (c.subtype != 0) c.ctrl2 = value & 0x81;
    return;
  default:
    return;
  }
}

int ramcart_read_roml(Machine* m, u16 addr) {
  const Cartridge& c = m->cart;
  if (c.type == CART_DQBB) return c.ram[addr & 0x1FFF];
  return cart_roml_byte(c, addr);
}

int ramcart_read_romh(Machine* m, u16 addr) {
  const Cartridge& c = m->cart;
  if (c.type == CART_DQBB) return c.ram[0x2000 + (addr & 0x1FFF)];
  return cart_romh_byte(c, addr);
}

// The Double Quick Brown Box takes writes into its RAM only while its write
// switch (control bit 4) is on; the C64's RAM below is written as well.
int ramcart_write_8000(Machine* m, u16 addr, u8 value, int roml_visible) {
  Cartridge& c = m->cart;
  if (c.type == CART_DQBB && roml_visible && (c.ctrl & 0x10)) c.ram[addr & 0x1FFF] = value;
  return 0;
}

int ramcart_write_a000(Machine* m, u16 addr, u8 value, int romh_visible) {
  Cartridge& c = m->cart;
  if (c.type == CART_DQBB && romh_visible && (c.ctrl & 0x10)) c.ram[0x2000 + (addr & 0x1FFF)] = value;
  return 0;
}
