// The REU 17xx DMA controller and the GeoRAM.
#include "core/expansion/reu.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "core/machine/machine.h"
#include "core/machine/memory.h"

namespace {

// The REU's view of its own memory: an address beyond the installed chips
// (inside the space the unit decodes) floats.
bool reu_real(const Reu& r, u32 a, u32* index) {
  // The mask works because space is a power of two. A 256 KB unit decodes 512 KB, so $50000 stays
  // $50000 and lies beyond its $40000 bytes; a 128 KB unit folds every address back onto real
  // memory.
  const u32 i = a & (r.space - 1);
  *index = i;
  return i < r.size;
}

// Where no chip answers, the byte last left in the latch is returned, so the transfer loops must
// keep r.latch current.
u8 reu_fetch(Reu& r, u32 a) {
  u32 i;
  return reu_real(r, a, &i) ? r.mem[i] : r.latch;
}

void reu_store(Reu& r, u32 a, u8 v) {
  u32 i;
  if (reu_real(r, a, &i)) r.mem[i] = v;
}

// The 19-bit counter wraps inside its 512 KB (128 KB) window; the upper
// bank bits hold still.
u32 reu_step(const Reu& r, u32 a) {
  // Example with a wrap of $80000: $0FFFFF counts up to $80000, becomes 0 and returns as $080000,
  // the start of the same 512 KB window.
  u32 n = (a & 0x7FFFF) + 1;
  if (n == r.wrap) n = 0;
  return n | (a & 0xF80000);
}

// Addresses 0 and 1 are the processor's own port, which DMA from outside cannot reach; the RAM
// beneath them is written instead.
void c64_store(Machine* m, u16 addr, u8 v) {
  if (addr < 2) m->ram[addr] = v;
  else mem_write(m, addr, v);
}

void wait_ba_high(Machine* m) {
  vic_sync(m);
  while (m->vic.ba_low) machine_cycle(m);
}

void reu_raise_if_masked(Machine* m, u8 bits) {
  Reu& r = m->reu;
  // Bit 7 enables interrupts as a whole, bit 6 the end of block and bit 5 the verify error, so two
  // mask bits must be set together.
  if (((bits & 0x40) && (r.irq_mask & 0xC0) == 0xC0) ||
      ((bits & 0x20) && (r.irq_mask & 0xA0) == 0xA0)) {
    r.irq = 1;
    r.status |= 0x80;
    m->next_event = m->cycle;
  }
}

}  // namespace

void reu_fill_power_on(u8* mem, u32 bytes, bool inverted) {
  for (u32 i = 0; i < bytes; ++i) {
    // At i = 0 the unsigned subtraction wraps and still gives 1, so a page starts $FF $00 $00 $FF;
    // bit 8 of the address inverts every other page.
    const u32 b1 = ((i - 1) >> 1) & 1;
    const u32 b8 = (i >> 8) & 1;
    mem[i] = b1 != b8 ? 0xFF : 0x00;
  }
  if (!inverted) return;
  static constexpr u32 ranges[6][2] = {{0x2A00, 0x2A00},  {0x8000, 0x2C00},  {0xD600, 0x2A00},
                                       {0x20000, 0x2A00}, {0x25400, 0x2C00}, {0x2AC00, 0x2A00}};
  // The ranges repeat every 256 KB for two bases 64 KB apart and never overlap, so no byte is
  // flipped twice. Smaller units drop whatever lies past their end.
  for (u32 d = 0; d < bytes; d += 0x40000)
    for (u32 base : {d, d + 0x10000})
      for (const auto& rg : ranges)
        for (u32 i = base + rg[0], e = base + rg[0] + rg[1]; i < e && i < bytes; ++i)
          mem[i] = u8(~mem[i]);
}

int reu_set_size(Machine* m, u32 kb) {
  switch (kb) {
    case 0: case 128: case 256: case 512: case 1024: case 2048: case 4096: case 8192: case 16384:
      break;
    default:
      return -1;
  }
  Reu& r = m->reu;
  // Only the fields ahead of the buffer are cleared: its bytes may belong to a GeoRAM or RamCart.
  std::memset(&r, 0, offsetof(Reu, mem));
  machine_quiet_end(m);
  if (kb == 0) return 0;
  cart_remove_ramcart(m);
  // This and the matching call in georam_set_size cannot recurse endlessly, since a size of 0
  // returns before the other unit is touched.
  georam_set_size(m, 0);
  r.size = kb * 1024;
  r.wrap = kb == 128 ? 0x20000 : 0x80000;
  r.space = kb == 128 ? 0x20000 : kb <= 512 ? 0x80000 : r.size;
  r.addr_mask = kb <= 512 ? 0x7FFFF : r.size - 1;
  r.bank_mask = kb <= 512 ? 0xF8 : 0x00;
  r.status_base = kb >= 256 ? 0x10 : 0x00;
  reu_fill_power_on(r.mem, r.size, true);
  // Has to come after the size fields are set, because the reset copies status_base and bank_mask
  // into the registers.
  reu_reset(m);
  return 0;
}

void reu_reset(Machine* m) {
  Reu& r = m->reu;
  r.status = r.status_base;
  r.command = 0x10;
  r.c64_addr = r.reu_addr = r.shadow_c64 = r.shadow_reu = 0;
  r.bank = r.shadow_bank = r.bank_mask;
  r.length = r.shadow_length = 0xFFFF;
  r.irq_mask = 0x1F;
  r.addr_ctrl = 0x3F;
  r.armed = r.dma_active = r.busy = 0;
  r.latch = 0xFF;
  r.irq = 0;
}

int reu_read(Machine* m, u16 addr) {
  Reu& r = m->reu;
  if (r.busy) return -1;
  switch (addr & 0x1F) {
    case 0: {
      const u8 v = r.status;
      // Reading acknowledges: the three flag bits and the interrupt line are cleared, so the old
      // value is saved first.
      r.status &= 0x1F;
      if (r.irq) {
        r.irq = 0;
        m->next_event = m->cycle;
      }
      return v;
    }
    case 1: return r.command;
    case 2: return r.c64_addr & 0xFF;
    case 3: return r.c64_addr >> 8;
    case 4: return r.reu_addr & 0xFF;
    case 5: return r.reu_addr >> 8;
    case 6: return r.bank | 0xF8;
    case 7: return r.length & 0xFF;
    case 8: return r.length >> 8;
    case 9: return r.irq_mask;
    case 10: return r.addr_ctrl;
    default: return 0xFF;
  }
}

namespace {

// A high-byte write also brings back the low byte last written.
void write_pair(u16* reg, u16* shadow, bool high, u8 value) {
  *shadow = high ? u16((*shadow & 0x00FF) | (value << 8)) : u16((*shadow & 0xFF00) | value);
  *reg = *shadow;
}

}  // namespace

void reu_write(Machine* m, u16 addr, u8 value) {
  Reu& r = m->reu;
  if (r.busy) return;
  const int reg = addr & 0x1F;
  switch (reg) {
    case 1:
      r.command = value;
      if (value & 0x80) {
        // With bit 4 set the transfer is due at once; otherwise it waits until reu_ff00_written
        // sees a write.
        if (value & 0x10) r.dma_active = 1;
        else r.armed = 1;
      }
      return;
    case 2: case 3: write_pair(&r.c64_addr, &r.shadow_c64, reg == 3, value); return;
    case 4: case 5: write_pair(&r.reu_addr, &r.shadow_reu, reg == 5, value); return;
    case 6: r.bank = r.shadow_bank = value & u8(~r.bank_mask); return;
    case 7: case 8: write_pair(&r.length, &r.shadow_length, reg == 8, value); return;
    case 9:
      r.irq_mask = value | 0x1F;
      // An event already recorded in the status raises the interrupt as soon as its mask bits are
      // enabled.
      if (((value & 0xC0) == 0xC0 && (r.status & 0x40)) || ((value & 0xA0) == 0xA0 && (r.status & 0x20))) {
        r.irq = 1;
        r.status |= 0x80;
        m->next_event = m->cycle;
      }
      return;
    case 10: r.addr_ctrl = value | 0x3F; return;
    default: return;
  }
}

int reu_ff00_written(Machine* m) {
  Reu& r = m->reu;
  // The second write of a read-modify-write instruction whose first write
  // started the transfer never reaches memory.
  if (r.dma_active && m->cycle == r.trigger_cycle + 1) return 1;
  if (!r.armed) return 0;
  // Arming is good for one trigger. The cycle is kept so that a write exactly one cycle later is
  // recognised above.
  r.armed = 0;
  r.dma_active = 1;
  r.trigger_cycle = m->cycle;
  return 0;
}

void reu_dma_run(Machine* m) {
  Reu& r = m->reu;
  r.dma_active = 0;
  // While busy is set, reu_read and reu_write ignore accesses, so a transfer running over the
  // unit's own registers cannot alter them.
  r.busy = 1;
  // A length of 0 means the full 64 KB.
  const u32 n = r.length ? r.length : 65536;
  const u16 c_start = r.c64_addr;
  u16 c = c_start;
  const u16 c_step = (r.addr_ctrl & 0x80) ? 0 : 1;
  u32 a = u32(r.bank) << 16 | r.reu_addr;
  const bool a_fixed = (r.addr_ctrl & 0x40) != 0;
  auto step_a = [&] {
    if (!a_fixed) a = reu_step(r, a);
  };
  const int type = r.command & 3;
  u8 bits = 0x40;
  u32 remaining = 1;
  vic_sync(m);
  switch (type) {
    case 0:  // C64 to REU
      for (u32 i = 0; i < n; ++i) {
        const u8 v = dma_read(m, c);
        dma_wait_cycle(m);
        reu_store(r, a, v);
        r.latch = v;
        c = u16(c + c_step);
        step_a();
      }
      break;
    case 1: {  // REU to C64
      int counter = 0, waited = 0;
      for (u32 i = 0; i < n; ++i) {
        const u8 v = reu_fetch(r, a);
        r.latch = v;
        c64_store(m, c, v);
        dma_wait_cycle_counted(m, &counter, &waited);
        c = u16(c + c_step);
        step_a();
      }
      if (waited) dma_wait_cycle(m);
      // The unit has fetched one byte beyond the block by now, and that byte stays in the latch.
      r.latch = reu_fetch(r, a);
      break;
    }
    case 2: {  // swap
      bool wait_at_end = false;
      for (u32 i = 0; i < n; ++i) {
        // Both bytes are read before either is written, or the second store would copy a byte just
        // overwritten.
        const u8 rv = reu_fetch(r, a);
        const bool last = i + 1 == n;
        u8 cv;
        vic_sync(m);
        if (!m->vic.ba_low) {
          // Read and write need two cycles on the bus in a row.
          while (vic_ba_next_cycle(m)) machine_cycle(m);
          wait_ba_high(m);
          cv = dma_read(m, c);
          dma_wait_cycle(m);
        } else if (last) {
          cv = dma_read(m, c);
          machine_cycle(m);
          wait_at_end = true;
        } else {
          machine_cycle(m);
          machine_cycle(m);
          cv = dma_read(m, c);
          machine_cycle(m);
          vic_sync(m);
          bool took = false, released = false;
          while (m->vic.ba_low) {
            machine_cycle(m);
            vic_sync(m);
            if (m->vic.aec_low) took = true;
            else if (took) released = true;
          }
          // The VIC-II took the bus and gave it back while BA was still low, so the C64 byte is
          // read afresh.
          if (released) {
            cv = dma_read(m, c);
            machine_cycle(m);
          }
        }
        reu_store(r, a, cv);
        r.latch = rv;
        c64_store(m, c, rv);
        step_a();
        if (!last) {
          machine_cycle(m);
          c = u16(c + c_step);
        }
      }
      int counter = 0, waited = 0;
      dma_wait_cycle_counted(m, &counter, &waited);
      if (waited) dma_wait_cycle(m);
      if (wait_at_end) wait_ba_high(m);
      break;
    }
    default: {  // verify
      for (u32 i = 0; i < n; ++i) {
        const u8 rv = reu_fetch(r, a);
        r.latch = rv;
        const u8 cv = dma_read(m, c);
        dma_wait_cycle(m);
        c = u16(c + c_step);
        step_a();
        if (rv == cv) continue;
        // Both addresses have already passed the differing byte. With n = 10 and a mismatch at i =
        // 3, six bytes remain and the length register ends at 6.
        const u32 after = n - i - 1;
        if (after) dma_wait_cycle(m);
        bits = 0x20;
        if (after == 0) {
          bits = 0x60;
          remaining = 1;
        } else {
          remaining = after;
          // The unit has already compared the last byte on the bus.
          if (after == 1 && reu_fetch(r, a) == dma_read(m, c)) bits = 0x60;
        }
        break;
      }
      break;
    }
  }
  r.status |= bits;
  // Autoload restores the values last written, so the same transfer can be repeated by writing the
  // command alone.
  if (r.command & 0x20) {
    r.c64_addr = r.shadow_c64;
    r.reu_addr = r.shadow_reu;
    r.bank = r.shadow_bank;
    r.length = r.shadow_length;
  } else {
    // A verify may stop early and so uses the running address; the other types cover all n bytes,
    // and swap leaves c one step short.
    if (!(r.addr_ctrl & 0x80)) r.c64_addr = type == 3 ? c : u16(c_start + n);
    if (!a_fixed) {
      const u32 e = a & r.addr_mask;
      r.reu_addr = u16(e & 0xFFFF);
      r.bank = u8(e >> 16);
    }
    r.length = u16(remaining);
  }
  reu_raise_if_masked(m, bits);
  r.busy = 0;
  // Clears the start bit and sets bit 4, keeping type and autoload: $A1 becomes $31.
  r.command = u8((r.command & 0x6F) | 0x10);
  m->next_event = m->cycle;
}

int georam_set_size(Machine* m, u32 kb) {
  switch (kb) {
    case 0: case 64: case 128: case 256: case 512: case 1024: case 2048: case 4096: break;
    default: return -1;
  }
  GeoRam& g = m->georam;
  g.georam_size = 0;
  g.georam_page = 0;
  g.georam_block = 0;
  if (kb == 0) return 0;
  cart_remove_ramcart(m);
  reu_set_size(m, 0);
  g.georam_size = kb * 1024;
  reu_fill_power_on(m->reu.mem, g.georam_size, false);
  return 0;
}

int georam_read(Machine* m, u16 addr) {
  const GeoRam& g = m->georam;
  if ((addr & 0xFF00) != 0xDE00) return -1;
  // Block 2, page 3 and $DE10 give $8000 + $300 + $10 = $8310 in the buffer shared with the REU.
  return m->reu.mem[g.georam_block * 16384u + g.georam_page * 256u + (addr & 0xFF)];
}

void georam_write(Machine* m, u16 addr, u8 value) {
  GeoRam& g = m->georam;
  if ((addr & 0xFF00) == 0xDE00) {
    m->reu.mem[g.georam_block * 16384u + g.georam_page * 256u + (addr & 0xFF)] = value;
    return;
  }
  if (!(addr & 0x80)) return;
  const u32 blocks = g.georam_size / 16384;
  // Block numbers wrap at the installed size: 512 KB has 32 blocks, so 33 selects block 1. The
  // test for zero avoids a division by zero when no GeoRAM is fitted.
  if (addr & 1) g.georam_block = blocks ? u8(value % blocks) : 0;
  else g.georam_page = value & 0x3F;
}
