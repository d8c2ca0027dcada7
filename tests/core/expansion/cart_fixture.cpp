/*
 * Builds CRT images in memory whose ROM bytes encode their own slot and offset, and turns bytes
 * read from a machine back into slot numbers. Tagged data is wrapped into CHIP packets, which
 * follow a CRT header. Once a test has attached such an image, the slot readers invert the tag to
 * show which bank the CPU sees.
 */
#include "tests/core/expansion/cart_fixture.h"

#include "core/machine/memory.h"
#include "tests/support/test_machine.h"

int slot_of(u8 byte, u32 offset) {
  // 37 is odd, so the 256 slots give 256 different bytes at one offset and at most one matches:
  // $94 at offset 0 is slot 4 (4 * 37 = 148).
  for (u32 s = 0; s < 256; ++s)
    if (slot_tag(s, offset) == byte) return int(s);
  return -1;
}

std::vector<u8> tagged(u32 slot, u32 size, u32 first_offset) {
  std::vector<u8> d(size);
  for (u32 i = 0; i < size; ++i) {
    const u32 off = first_offset + i;
    d[i] = slot_tag(slot + off / 8192, off % 8192);
  }
  return d;
}

std::vector<u8> make_chip(u16 bank, u16 load, const std::vector<u8>& data) {
  // The packet length counts its own 16-byte header: 8192 data bytes give $2010 here and $2000 in
  // the size field, both high byte first.
  const u32 len = u32(data.size()) + 16;
  std::vector<u8> p(len, 0);
  const u8 head[16] = {'C', 'H', 'I', 'P', u8(len >> 24), u8(len >> 16), u8(len >> 8), u8(len),
                       0, 0, u8(bank >> 8), u8(bank), u8(load >> 8), u8(load),
                       u8(data.size() >> 8), u8(data.size())};
  std::memcpy(p.data(), head, 16);
  if (!data.empty()) std::memcpy(p.data() + 16, data.data(), data.size());
  return p;
}

std::vector<u8> make_crt(const CrtHeader& h, const std::vector<CrtChip>& chips) {
  // At least $40 bytes, so the fixed fields fit even when a shorter length is asked for and
  // stored.
  std::vector<u8> f(h.header_length < 0x40 ? 0x40 : h.header_length, 0);
  std::memcpy(f.data(), "C64 CARTRIDGE   ", 16);
  const u32 hl = h.header_length;
  f[0x10] = u8(hl >> 24);
  f[0x11] = u8(hl >> 16);
  f[0x12] = u8(hl >> 8);
  f[0x13] = u8(hl);
  f[0x14] = 1;
  f[0x16] = u8(h.type >> 8);
  f[0x17] = u8(h.type);
  f[0x18] = h.exrom ? 0 : 1;
  f[0x19] = h.game ? 0 : 1;
  f[0x1A] = h.subtype;
  std::memcpy(f.data() + 0x20, h.name.data(), h.name.size() < 32 ? h.name.size() : 32);
  for (const CrtChip& c : chips) {
    auto p = make_chip(c.bank, c.load, c.data);
    f.insert(f.end(), p.begin(), p.end());
  }
  return f;
}

namespace {
bool slot_is_bank(u32 type) {
  return type == CART_OCEAN || type == CART_FUN_PLAY || type == CART_C64GS || type == CART_DINAMIC ||
         type == CART_MAGIC_DESK || type == CART_RETRO_REPLAY;
}
}  // namespace

std::vector<u8> make_banked_crt(u32 type, u32 banks, bool sixteen_k, u8 subtype) {
  CrtHeader h;
  h.type = type;
  h.game = sixteen_k;
  h.subtype = subtype;
  std::vector<CrtChip> chips;
  for (u32 b = 0; b < banks; ++b) {
    if (slot_is_bank(type)) {
      chips.push_back({u16(b), 0x8000, tagged(b, 8192)});
    } else {
      // Two slots per bank: bank 3 fills 6 and 7; without 16K the odd slot gets no chip.
      chips.push_back({u16(b), 0x8000, tagged(b * 2, 8192)});
      if (sixteen_k) chips.push_back({u16(b), 0xA000, tagged(b * 2 + 1, 8192)});
    }
  }
  return make_crt(h, chips);
}

std::unique_ptr<Machine> cart_machine() { return test_machine_new(); }

std::vector<u8> machine_bytes(const Machine* m) {
  const u8* p = reinterpret_cast<const u8*>(m);
  return std::vector<u8>(p, p + sizeof(Machine));
}

int roml_slot_seen(Machine* m, u16 addr) {
  // A RAM byte would also decode to some slot, so visibility is tested first.
  if (!pla_roml_visible(m->pla_config)) return -1;
  return slot_of(mem_read(m, addr), addr & 0x1FFF);
}

int romh_slot_seen(Machine* m, u16 addr) { return slot_of(mem_read(m, addr), addr & 0x1FFF); }
