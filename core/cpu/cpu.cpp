// NMOS 6502: every bus cycle of every opcode, the undocumented ones included.
#include "core/cpu/cpu.h"

namespace {

constexpr u16 VEC_NMI = 0xFFFA;
constexpr u16 VEC_IRQ = 0xFFFE;

// ---- bus ---------------------------------------------------------------

inline u8 rd(Cpu65xx* c, u16 addr) { return c->read(c->user, addr); }
inline void wr(Cpu65xx* c, u16 addr, u8 v) { c->write(c->user, addr, v); }

inline u8 fetch(Cpu65xx* c) {
  const u16 at = c->pc;
  const u8 v = rd(c, at);
  c->pc = u16(at + 1);
  return v;
}

// The chip always puts an address on the bus; implied instructions read the
// byte after the opcode and throw it away.
inline void idle(Cpu65xx* c) { rd(c, c->pc); }

inline void push(Cpu65xx* c, u8 v) {
  wr(c, u16(0x100 | c->sp), v);
  c->sp = u8(c->sp - 1);
}

// PLA, PLP, RTS, RTI: the stack pointer is read once before it moves.
inline u8 pull_first(Cpu65xx* c) {
  rd(c, u16(0x100 | c->sp));
  c->sp = u8(c->sp + 1);
  return rd(c, u16(0x100 | c->sp));
}

inline u8 pull_next(Cpu65xx* c) {
  c->sp = u8(c->sp + 1);
  return rd(c, u16(0x100 | c->sp));
}

// ---- addressing --------------------------------------------------------

inline u16 zp(Cpu65xx* c) { return fetch(c); }

inline u16 zp_indexed(Cpu65xx* c, u8 index) {
  const u8 base = fetch(c);
  rd(c, base);
  return u8(base + index);
}

inline u16 zpx(Cpu65xx* c) { return zp_indexed(c, c->x); }
inline u16 zpy(Cpu65xx* c) { return zp_indexed(c, c->y); }

inline u16 ab(Cpu65xx* c) {
  const u16 lo = fetch(c);
  const u16 hi = fetch(c);
  return u16(lo | hi << 8);
}

// The address unit adds the index to the low byte first; the bus sees that
// half-finished address for one cycle when the page is wrong (reads) or
// always (stores and read-modify-write).
inline u16 unfixed(u16 base, u16 ea) { return u16((base & 0xFF00) | (ea & 0xFF)); }

inline u16 index_read(Cpu65xx* c, u16 base, u8 index) {
  const u16 ea = u16(base + index);
  if ((base ^ ea) & 0xFF00) rd(c, unfixed(base, ea));
  return ea;
}

inline u16 index_write(Cpu65xx* c, u16 base, u8 index) {
  const u16 ea = u16(base + index);
  rd(c, unfixed(base, ea));
  return ea;
}

inline u16 abx_r(Cpu65xx* c) { return index_read(c, ab(c), c->x); }
inline u16 aby_r(Cpu65xx* c) { return index_read(c, ab(c), c->y); }
inline u16 abx_w(Cpu65xx* c) { return index_write(c, ab(c), c->x); }
inline u16 aby_w(Cpu65xx* c) { return index_write(c, ab(c), c->y); }

inline u16 izx(Cpu65xx* c) {
  u8 ptr = fetch(c);
  rd(c, ptr);
  ptr = u8(ptr + c->x);
  const u16 lo = rd(c, ptr);
  const u16 hi = rd(c, u8(ptr + 1));
  return u16(lo | hi << 8);
}

inline u16 iz_pointer(Cpu65xx* c) {
  const u8 ptr = fetch(c);
  const u16 lo = rd(c, ptr);
  const u16 hi = rd(c, u8(ptr + 1));
  return u16(lo | hi << 8);
}

inline u16 izy_r(Cpu65xx* c) { return index_read(c, iz_pointer(c), c->y); }
inline u16 izy_w(Cpu65xx* c) { return index_write(c, iz_pointer(c), c->y); }

// ---- operations --------------------------------------------------------

inline void set_nz(Cpu65xx* c, u8 v) {
  c->p = u8((c->p & ~(CPU_N | CPU_Z)) | (v & CPU_N) | (v ? 0 : CPU_Z));
}

inline void set_flag(Cpu65xx* c, u8 flag, bool on) {
  c->p = on ? u8(c->p | flag) : u8(c->p & ~flag);
}

inline void op_lda(Cpu65xx* c, u8 v) { set_nz(c, c->a = v); }
inline void op_ldx(Cpu65xx* c, u8 v) { set_nz(c, c->x = v); }
inline void op_ldy(Cpu65xx* c, u8 v) { set_nz(c, c->y = v); }
inline void op_lax(Cpu65xx* c, u8 v) { set_nz(c, c->a = c->x = v); }
inline void op_ora(Cpu65xx* c, u8 v) { set_nz(c, c->a = u8(c->a | v)); }
inline void op_and(Cpu65xx* c, u8 v) { set_nz(c, c->a = u8(c->a & v)); }
inline void op_eor(Cpu65xx* c, u8 v) { set_nz(c, c->a = u8(c->a ^ v)); }

inline void op_cmp(Cpu65xx* c, u8 reg, u8 v) {
  set_flag(c, CPU_C, reg >= v);
  set_nz(c, u8(reg - v));
}

inline void op_bit(Cpu65xx* c, u8 v) {
  c->p = u8((c->p & ~(CPU_N | CPU_V | CPU_Z)) | (v & (CPU_N | CPU_V)) |
            ((c->a & v) ? 0 : CPU_Z));
}

// Decimal mode of the NMOS chip: Z follows the binary sum, N and V the
// intermediate result after the low-nibble fix, C the final one.
inline void op_adc(Cpu65xx* c, u8 v) {
  const unsigned a = c->a;
  const unsigned carry = c->p & CPU_C;
  const unsigned sum = a + v + carry;
  u8 p = u8(c->p & ~(CPU_N | CPU_V | CPU_Z | CPU_C));
  if (!(c->p & CPU_D)) {
    if (sum > 0xFF) p |= CPU_C;
    if (~(a ^ v) & (a ^ sum) & 0x80) p |= CPU_V;
    if (!(sum & 0xFF)) p |= CPU_Z;
    p |= u8(sum & CPU_N);
    c->a = u8(sum);
  } else {
    const unsigned lo = (a & 0x0F) + (v & 0x0F) + carry;
    unsigned t = (a & 0xF0) + (v & 0xF0) + (lo > 9 ? ((lo + 6) & 0x0F) + 0x10 : lo);
    if (!(sum & 0xFF)) p |= CPU_Z;
    p |= u8(t & CPU_N);
    if (~(a ^ v) & (a ^ t) & 0x80) p |= CPU_V;
    if ((t & 0x1F0) > 0x90) {
      t += 0x60;
      p |= CPU_C;
    }
    c->a = u8(t);
  }
  c->p = p;
}

// All flags come from the binary difference, in decimal mode as well.
inline void op_sbc(Cpu65xx* c, u8 v) {
  const int a = c->a;
  const int borrow = (c->p & CPU_C) ? 0 : 1;
  const int diff = a - v - borrow;
  u8 p = u8(c->p & ~(CPU_N | CPU_V | CPU_Z | CPU_C));
  if (diff >= 0) p |= CPU_C;
  if ((a ^ v) & (a ^ diff) & 0x80) p |= CPU_V;
  if (!(diff & 0xFF)) p |= CPU_Z;
  p |= u8(diff & CPU_N);
  if (!(c->p & CPU_D)) {
    c->a = u8(diff);
  } else {
    const int lo = (a & 0x0F) - (v & 0x0F) - borrow;
    int hi = (a & 0xF0) - (v & 0xF0);
    if (lo & 0x10) {
      hi = (hi - 0x10) | ((lo - 6) & 0x0F);
    } else {
      hi |= lo;
    }
    if (hi & 0x100) hi -= 0x60;
    c->a = u8(hi & 0xFF);
  }
  c->p = p;
}

inline u8 op_asl(Cpu65xx* c, u8 v) {
  set_flag(c, CPU_C, v & 0x80);
  v = u8(v << 1);
  set_nz(c, v);
  return v;
}

inline u8 op_lsr(Cpu65xx* c, u8 v) {
  set_flag(c, CPU_C, v & 0x01);
  v = u8(v >> 1);
  set_nz(c, v);
  return v;
}

inline u8 op_rol(Cpu65xx* c, u8 v) {
  const u8 r = u8(v << 1 | (c->p & CPU_C));
  set_flag(c, CPU_C, v & 0x80);
  set_nz(c, r);
  return r;
}

inline u8 op_ror(Cpu65xx* c, u8 v) {
  const u8 r = u8(v >> 1 | (c->p & CPU_C) << 7);
  set_flag(c, CPU_C, v & 0x01);
  set_nz(c, r);
  return r;
}

inline u8 op_inc(Cpu65xx* c, u8 v) {
  set_nz(c, ++v);
  return v;
}

inline u8 op_dec(Cpu65xx* c, u8 v) {
  set_nz(c, --v);
  return v;
}

inline u8 op_slo(Cpu65xx* c, u8 v) {
  v = op_asl(c, v);
  op_ora(c, v);
  return v;
}

inline u8 op_rla(Cpu65xx* c, u8 v) {
  v = op_rol(c, v);
  op_and(c, v);
  return v;
}

inline u8 op_sre(Cpu65xx* c, u8 v) {
  v = op_lsr(c, v);
  op_eor(c, v);
  return v;
}

inline u8 op_rra(Cpu65xx* c, u8 v) {
  v = op_ror(c, v);
  op_adc(c, v);
  return v;
}

inline u8 op_dcp(Cpu65xx* c, u8 v) {
  v = u8(v - 1);
  op_cmp(c, c->a, v);
  return v;
}

inline u8 op_isc(Cpu65xx* c, u8 v) {
  v = u8(v + 1);
  op_sbc(c, v);
  return v;
}

inline void op_anc(Cpu65xx* c, u8 v) {
  op_and(c, v);
  set_flag(c, CPU_C, c->a & 0x80);
}

inline void op_alr(Cpu65xx* c, u8 v) {
  const u8 t = u8(c->a & v);
  set_flag(c, CPU_C, t & 0x01);
  op_lda(c, u8(t >> 1));
}

inline void op_arr(Cpu65xx* c, u8 v) {
  const unsigned t = c->a & v;
  unsigned r = (c->p & CPU_C) << 7 | t >> 1;
  if (!(c->p & CPU_D)) {
    op_lda(c, u8(r));
    set_flag(c, CPU_C, r & 0x40);
    set_flag(c, CPU_V, ((r >> 6) ^ (r >> 5)) & 1);
    return;
  }
  set_flag(c, CPU_N, c->p & CPU_C);
  set_flag(c, CPU_Z, r == 0);
  set_flag(c, CPU_V, (t ^ r) & 0x40);
  if ((t & 0x0F) + (t & 0x01) > 5) r = (r & 0xF0) | ((r + 6) & 0x0F);
  if ((t & 0xF0) + (t & 0x10) > 0x50) {
    c->a = u8(((r + 0x60) & 0xF0) | (r & 0x0F));
    c->p |= CPU_C;
  } else {
    c->a = u8(r);
    c->p &= u8(~CPU_C);
  }
}

// ANE: the chip mixes A into the bus with an unstable constant; it reads as
// $EF normally and as $EE when the operand read had to wait for RDY.
inline void op_ane(Cpu65xx* c) {
  const u8 imm = fetch(c);
  const u8 magic = c->rdy_stalled ? 0xEE : 0xEF;
  op_lda(c, u8((c->a | magic) & c->x & imm));
}

inline void op_lxa(Cpu65xx* c, u8 v) { op_lax(c, u8((c->a | 0xEE) & v)); }

inline void op_sbx(Cpu65xx* c, u8 v) {
  const u8 t = u8(c->a & c->x);
  set_flag(c, CPU_C, t >= v);
  op_ldx(c, u8(t - v));
}

inline void op_las(Cpu65xx* c, u8 v) {
  c->sp = u8(v & c->sp);
  op_lax(c, c->sp);
}

// SHA, SHX, SHY, TAS: the stored value is ANDed with the address high byte
// plus one; on a page crossing that same byte also becomes the high byte of
// the address written. A RDY stall after the dummy read drops the AND.
inline void op_sh(Cpu65xx* c, u16 base, u8 index, u8 value) {
  const u16 ea = u16(base + index);
  rd(c, unfixed(base, ea));
  const u8 h = u8(((base >> 8) + 1) & value);
  const u8 out = c->rdy_stalled ? value : h;
  const u16 addr = ((base ^ ea) & 0xFF00) ? u16(h << 8 | (ea & 0xFF)) : ea;
  wr(c, addr, out);
}

template <u8 (*Op)(Cpu65xx*, u8)>
inline void rmw(Cpu65xx* c, u16 addr) {
  const u8 v = rd(c, addr);
  wr(c, addr, v);
  wr(c, addr, Op(c, v));
}

template <u8 (*Op)(Cpu65xx*, u8)>
inline void acc(Cpu65xx* c) {
  idle(c);
  c->a = Op(c, c->a);
}

inline void implied_set(Cpu65xx* c, u8 flag, bool on) {
  idle(c);
  set_flag(c, flag, on);
}

inline void transfer(Cpu65xx* c, u8& dst, u8 v) {
  idle(c);
  set_nz(c, dst = v);
}

// Returns 1 for a taken branch that stayed in its page: such a branch polls
// the interrupt lines one cycle early.
inline int branch(Cpu65xx* c, bool cond) {
  const u8 off = fetch(c);
  if (!cond) return 0;
  idle(c);
  const u16 target = u16(c->pc + i8(off));
  if ((target ^ c->pc) & 0xFF00) {
    rd(c, unfixed(c->pc, target));
    c->pc = target;
    return 0;
  }
  c->pc = target;
  return 1;
}

inline void jam(Cpu65xx* c) {
  c->pc = u16(c->pc - 1);
  c->jammed = 1;
}

inline void nop_read(Cpu65xx* c, u16 addr) { rd(c, addr); }

// Pushes, then the vector. An NMI edge that came before the vector fetch
// takes the IRQ/BRK sequence over and is thereby served.
void interrupt(Cpu65xx* c, u16 vector, u8 brk) {
  push(c, u8(c->pc >> 8));
  push(c, u8(c->pc));
  push(c, u8(c->p | CPU_U | brk));
  c->p |= CPU_I;
  if (vector == VEC_IRQ && c->nmi_pending && c->nmi_edge_cycle < *c->cycle_ptr) {
    c->nmi_pending = 0;
    vector = VEC_NMI;
  }
  const u16 lo = rd(c, vector);
  const u16 hi = rd(c, u16(vector + 1));
  c->pc = u16(lo | hi << 8);
}

void hardware_interrupt(Cpu65xx* c, u16 vector) {
  idle(c);
  idle(c);
  interrupt(c, vector, 0);
}

inline void poll(Cpu65xx* c, u8 p_before, int early) {
  const u64 now = *c->cycle_ptr;
  const u64 t = now - u64(early);
  const bool irq_seen = c->irq_line || c->irq_release_cycle >= now;
  c->irq_release_cycle = 0;
  if (c->nmi_pending && c->nmi_edge_cycle < t) {
    c->nmi_pending = 0;
    hardware_interrupt(c, VEC_NMI);
    return;
  }
  if (!irq_seen || c->irq_assert_cycle >= t) return;
  // SEI and PLP change I only after the poll; CLI too, unless RDY held it.
  u8 p_eff = c->p;
  if (c->opcode == 0x78 || c->opcode == 0x28 ||
      (c->opcode == 0x58 && !c->stalled_in_instr)) {
    p_eff = p_before;
  }
  if (!(p_eff & CPU_I)) hardware_interrupt(c, VEC_IRQ);
}

}  // namespace

void cpu_reset(Cpu65xx* c) {
  c->a = c->x = c->y = 0;
  c->sp = 0xFD;
  c->p = 0x24;
  c->jammed = 0;
  c->irq_line = 0;
  c->nmi_line = 0;
  c->nmi_pending = 0;
  c->pc = u16(c->peek(c->user, 0xFFFC) | c->peek(c->user, 0xFFFD) << 8);
}

void cpu_step(Cpu65xx* c) {
  if (c->jammed) {
    rd(c, c->pc);
    return;
  }
  if (c->hook && c->pc >= c->hook_min_pc && c->hook(c->user)) return;

  const u8 p_before = c->p;
  c->opcode = fetch(c);
  c->stalled_in_instr = 0;
  int early = 0;
  u16 t16;
  u8 t8;

  switch (c->opcode) {
    // 0x
    case 0x00: fetch(c); interrupt(c, VEC_IRQ, CPU_B); return;
    case 0x01: op_ora(c, rd(c, izx(c))); break;
    case 0x02: jam(c); break;
    case 0x03: rmw<op_slo>(c, izx(c)); break;
    case 0x04: nop_read(c, zp(c)); break;
    case 0x05: op_ora(c, rd(c, zp(c))); break;
    case 0x06: rmw<op_asl>(c, zp(c)); break;
    case 0x07: rmw<op_slo>(c, zp(c)); break;
    case 0x08: idle(c); push(c, u8(c->p | CPU_B | CPU_U)); break;
    case 0x09: op_ora(c, fetch(c)); break;
    case 0x0A: acc<op_asl>(c); break;
    case 0x0B: op_anc(c, fetch(c)); break;
    case 0x0C: nop_read(c, ab(c)); break;
    case 0x0D: op_ora(c, rd(c, ab(c))); break;
    case 0x0E: rmw<op_asl>(c, ab(c)); break;
    case 0x0F: rmw<op_slo>(c, ab(c)); break;
    // 1x
    case 0x10: early = branch(c, !(c->p & CPU_N)); break;
    case 0x11: op_ora(c, rd(c, izy_r(c))); break;
    case 0x12: jam(c); break;
    case 0x13: rmw<op_slo>(c, izy_w(c)); break;
    case 0x14: nop_read(c, zpx(c)); break;
    case 0x15: op_ora(c, rd(c, zpx(c))); break;
    case 0x16: rmw<op_asl>(c, zpx(c)); break;
    case 0x17: rmw<op_slo>(c, zpx(c)); break;
    case 0x18: implied_set(c, CPU_C, false); break;
    case 0x19: op_ora(c, rd(c, aby_r(c))); break;
    case 0x1A: idle(c); break;
    case 0x1B: rmw<op_slo>(c, aby_w(c)); break;
    case 0x1C: nop_read(c, abx_r(c)); break;
    case 0x1D: op_ora(c, rd(c, abx_r(c))); break;
    case 0x1E: rmw<op_asl>(c, abx_w(c)); break;
    case 0x1F: rmw<op_slo>(c, abx_w(c)); break;
    // 2x
    case 0x20:
      t16 = fetch(c);
      rd(c, u16(0x100 | c->sp));
      push(c, u8(c->pc >> 8));
      push(c, u8(c->pc));
      c->pc = u16(t16 | rd(c, c->pc) << 8);
      break;
    case 0x21: op_and(c, rd(c, izx(c))); break;
    case 0x22: jam(c); break;
    case 0x23: rmw<op_rla>(c, izx(c)); break;
    case 0x24: op_bit(c, rd(c, zp(c))); break;
    case 0x25: op_and(c, rd(c, zp(c))); break;
    case 0x26: rmw<op_rol>(c, zp(c)); break;
    case 0x27: rmw<op_rla>(c, zp(c)); break;
    case 0x28: idle(c); c->p = u8((pull_first(c) & 0xCF) | CPU_U); break;
    case 0x29: op_and(c, fetch(c)); break;
    case 0x2A: acc<op_rol>(c); break;
    case 0x2B: op_anc(c, fetch(c)); break;
    case 0x2C: op_bit(c, rd(c, ab(c))); break;
    case 0x2D: op_and(c, rd(c, ab(c))); break;
    case 0x2E: rmw<op_rol>(c, ab(c)); break;
    case 0x2F: rmw<op_rla>(c, ab(c)); break;
    // 3x
    case 0x30: early = branch(c, c->p & CPU_N); break;
    case 0x31: op_and(c, rd(c, izy_r(c))); break;
    case 0x32: jam(c); break;
    case 0x33: rmw<op_rla>(c, izy_w(c)); break;
    case 0x34: nop_read(c, zpx(c)); break;
    case 0x35: op_and(c, rd(c, zpx(c))); break;
    case 0x36: rmw<op_rol>(c, zpx(c)); break;
    case 0x37: rmw<op_rla>(c, zpx(c)); break;
    case 0x38: implied_set(c, CPU_C, true); break;
    case 0x39: op_and(c, rd(c, aby_r(c))); break;
    case 0x3A: idle(c); break;
    case 0x3B: rmw<op_rla>(c, aby_w(c)); break;
    case 0x3C: nop_read(c, abx_r(c)); break;
    case 0x3D: op_and(c, rd(c, abx_r(c))); break;
    case 0x3E: rmw<op_rol>(c, abx_w(c)); break;
    case 0x3F: rmw<op_rla>(c, abx_w(c)); break;
    // 4x
    case 0x40:
      idle(c);
      c->p = u8((pull_first(c) & 0xCF) | CPU_U);
      t16 = pull_next(c);
      c->pc = u16(t16 | pull_next(c) << 8);
      break;
    case 0x41: op_eor(c, rd(c, izx(c))); break;
    case 0x42: jam(c); break;
    case 0x43: rmw<op_sre>(c, izx(c)); break;
    case 0x44: nop_read(c, zp(c)); break;
    case 0x45: op_eor(c, rd(c, zp(c))); break;
    case 0x46: rmw<op_lsr>(c, zp(c)); break;
    case 0x47: rmw<op_sre>(c, zp(c)); break;
    case 0x48: idle(c); push(c, c->a); break;
    case 0x49: op_eor(c, fetch(c)); break;
    case 0x4A: acc<op_lsr>(c); break;
    case 0x4B: op_alr(c, fetch(c)); break;
    case 0x4C: c->pc = ab(c); break;
    case 0x4D: op_eor(c, rd(c, ab(c))); break;
    case 0x4E: rmw<op_lsr>(c, ab(c)); break;
    case 0x4F: rmw<op_sre>(c, ab(c)); break;
    // 5x
    case 0x50: early = branch(c, !(c->p & CPU_V)); break;
    case 0x51: op_eor(c, rd(c, izy_r(c))); break;
    case 0x52: jam(c); break;
    case 0x53: rmw<op_sre>(c, izy_w(c)); break;
    case 0x54: nop_read(c, zpx(c)); break;
    case 0x55: op_eor(c, rd(c, zpx(c))); break;
    case 0x56: rmw<op_lsr>(c, zpx(c)); break;
    case 0x57: rmw<op_sre>(c, zpx(c)); break;
    case 0x58: implied_set(c, CPU_I, false); break;
    case 0x59: op_eor(c, rd(c, aby_r(c))); break;
    case 0x5A: idle(c); break;
    case 0x5B: rmw<op_sre>(c, aby_w(c)); break;
    case 0x5C: nop_read(c, abx_r(c)); break;
    case 0x5D: op_eor(c, rd(c, abx_r(c))); break;
    case 0x5E: rmw<op_lsr>(c, abx_w(c)); break;
    case 0x5F: rmw<op_sre>(c, abx_w(c)); break;
    // 6x
    case 0x60:
      idle(c);
      t16 = pull_first(c);
      t16 = u16(t16 | pull_next(c) << 8);
      rd(c, t16);
      c->pc = u16(t16 + 1);
      break;
    case 0x61: op_adc(c, rd(c, izx(c))); break;
    case 0x62: jam(c); break;
    case 0x63: rmw<op_rra>(c, izx(c)); break;
    case 0x64: nop_read(c, zp(c)); break;
    case 0x65: op_adc(c, rd(c, zp(c))); break;
    case 0x66: rmw<op_ror>(c, zp(c)); break;
    case 0x67: rmw<op_rra>(c, zp(c)); break;
    case 0x68: idle(c); op_lda(c, pull_first(c)); break;
    case 0x69: op_adc(c, fetch(c)); break;
    case 0x6A: acc<op_ror>(c); break;
    case 0x6B: op_arr(c, fetch(c)); break;
    case 0x6C:
      // The pointer's high byte comes from the same page: JMP ($10FF)
      // reads $10FF and $1000.
      t16 = ab(c);
      t8 = rd(c, t16);
      c->pc = u16(t8 | rd(c, u16((t16 & 0xFF00) | ((t16 + 1) & 0xFF))) << 8);
      break;
    case 0x6D: op_adc(c, rd(c, ab(c))); break;
    case 0x6E: rmw<op_ror>(c, ab(c)); break;
    case 0x6F: rmw<op_rra>(c, ab(c)); break;
    // 7x
    case 0x70: early = branch(c, c->p & CPU_V); break;
    case 0x71: op_adc(c, rd(c, izy_r(c))); break;
    case 0x72: jam(c); break;
    case 0x73: rmw<op_rra>(c, izy_w(c)); break;
    case 0x74: nop_read(c, zpx(c)); break;
    case 0x75: op_adc(c, rd(c, zpx(c))); break;
    case 0x76: rmw<op_ror>(c, zpx(c)); break;
    case 0x77: rmw<op_rra>(c, zpx(c)); break;
    case 0x78: implied_set(c, CPU_I, true); break;
    case 0x79: op_adc(c, rd(c, aby_r(c))); break;
    case 0x7A: idle(c); break;
    case 0x7B: rmw<op_rra>(c, aby_w(c)); break;
    case 0x7C: nop_read(c, abx_r(c)); break;
    case 0x7D: op_adc(c, rd(c, abx_r(c))); break;
    case 0x7E: rmw<op_ror>(c, abx_w(c)); break;
    case 0x7F: rmw<op_rra>(c, abx_w(c)); break;
    // 8x
    case 0x80: fetch(c); break;
    case 0x81: wr(c, izx(c), c->a); break;
    case 0x82: fetch(c); break;
    case 0x83: wr(c, izx(c), u8(c->a & c->x)); break;
    case 0x84: wr(c, zp(c), c->y); break;
    case 0x85: wr(c, zp(c), c->a); break;
    case 0x86: wr(c, zp(c), c->x); break;
    case 0x87: wr(c, zp(c), u8(c->a & c->x)); break;
    case 0x88: transfer(c, c->y, u8(c->y - 1)); break;
    case 0x89: fetch(c); break;
    case 0x8A: transfer(c, c->a, c->x); break;
    case 0x8B: op_ane(c); break;
    case 0x8C: wr(c, ab(c), c->y); break;
    case 0x8D: wr(c, ab(c), c->a); break;
    case 0x8E: wr(c, ab(c), c->x); break;
    case 0x8F: wr(c, ab(c), u8(c->a & c->x)); break;
    // 9x
    case 0x90: early = branch(c, !(c->p & CPU_C)); break;
    case 0x91: wr(c, izy_w(c), c->a); break;
    case 0x92: jam(c); break;
    case 0x93: op_sh(c, iz_pointer(c), c->y, u8(c->a & c->x)); break;
    case 0x94: wr(c, zpx(c), c->y); break;
    case 0x95: wr(c, zpx(c), c->a); break;
    case 0x96: wr(c, zpy(c), c->x); break;
    case 0x97: wr(c, zpy(c), u8(c->a & c->x)); break;
    case 0x98: transfer(c, c->a, c->y); break;
    case 0x99: wr(c, aby_w(c), c->a); break;
    case 0x9A: idle(c); c->sp = c->x; break;
    case 0x9B:
      t16 = ab(c);
      c->sp = u8(c->a & c->x);
      op_sh(c, t16, c->y, c->sp);
      break;
    case 0x9C: op_sh(c, ab(c), c->x, c->y); break;
    case 0x9D: wr(c, abx_w(c), c->a); break;
    case 0x9E: op_sh(c, ab(c), c->y, c->x); break;
    case 0x9F: op_sh(c, ab(c), c->y, u8(c->a & c->x)); break;
    // Ax
    case 0xA0: op_ldy(c, fetch(c)); break;
    case 0xA1: op_lda(c, rd(c, izx(c))); break;
    case 0xA2: op_ldx(c, fetch(c)); break;
    case 0xA3: op_lax(c, rd(c, izx(c))); break;
    case 0xA4: op_ldy(c, rd(c, zp(c))); break;
    case 0xA5: op_lda(c, rd(c, zp(c))); break;
    case 0xA6: op_ldx(c, rd(c, zp(c))); break;
    case 0xA7: op_lax(c, rd(c, zp(c))); break;
    case 0xA8: transfer(c, c->y, c->a); break;
    case 0xA9: op_lda(c, fetch(c)); break;
    case 0xAA: transfer(c, c->x, c->a); break;
    case 0xAB: op_lxa(c, fetch(c)); break;
    case 0xAC: op_ldy(c, rd(c, ab(c))); break;
    case 0xAD: op_lda(c, rd(c, ab(c))); break;
    case 0xAE: op_ldx(c, rd(c, ab(c))); break;
    case 0xAF: op_lax(c, rd(c, ab(c))); break;
    // Bx
    case 0xB0: early = branch(c, c->p & CPU_C); break;
    case 0xB1: op_lda(c, rd(c, izy_r(c))); break;
    case 0xB2: jam(c); break;
    case 0xB3: op_lax(c, rd(c, izy_r(c))); break;
    case 0xB4: op_ldy(c, rd(c, zpx(c))); break;
    case 0xB5: op_lda(c, rd(c, zpx(c))); break;
    case 0xB6: op_ldx(c, rd(c, zpy(c))); break;
    case 0xB7: op_lax(c, rd(c, zpy(c))); break;
    case 0xB8: implied_set(c, CPU_V, false); break;
    case 0xB9: op_lda(c, rd(c, aby_r(c))); break;
    case 0xBA: transfer(c, c->x, c->sp); break;
    case 0xBB: op_las(c, rd(c, aby_r(c))); break;
    case 0xBC: op_ldy(c, rd(c, abx_r(c))); break;
    case 0xBD: op_lda(c, rd(c, abx_r(c))); break;
    case 0xBE: op_ldx(c, rd(c, aby_r(c))); break;
    case 0xBF: op_lax(c, rd(c, aby_r(c))); break;
    // Cx
    case 0xC0: op_cmp(c, c->y, fetch(c)); break;
    case 0xC1: op_cmp(c, c->a, rd(c, izx(c))); break;
    case 0xC2: fetch(c); break;
    case 0xC3: rmw<op_dcp>(c, izx(c)); break;
    case 0xC4: op_cmp(c, c->y, rd(c, zp(c))); break;
    case 0xC5: op_cmp(c, c->a, rd(c, zp(c))); break;
    case 0xC6: rmw<op_dec>(c, zp(c)); break;
    case 0xC7: rmw<op_dcp>(c, zp(c)); break;
    case 0xC8: transfer(c, c->y, u8(c->y + 1)); break;
    case 0xC9: op_cmp(c, c->a, fetch(c)); break;
    case 0xCA: transfer(c, c->x, u8(c->x - 1)); break;
    case 0xCB: op_sbx(c, fetch(c)); break;
    case 0xCC: op_cmp(c, c->y, rd(c, ab(c))); break;
    case 0xCD: op_cmp(c, c->a, rd(c, ab(c))); break;
    case 0xCE: rmw<op_dec>(c, ab(c)); break;
    case 0xCF: rmw<op_dcp>(c, ab(c)); break;
    // Dx
    case 0xD0: early = branch(c, !(c->p & CPU_Z)); break;
    case 0xD1: op_cmp(c, c->a, rd(c, izy_r(c))); break;
    case 0xD2: jam(c); break;
    case 0xD3: rmw<op_dcp>(c, izy_w(c)); break;
    case 0xD4: nop_read(c, zpx(c)); break;
    case 0xD5: op_cmp(c, c->a, rd(c, zpx(c))); break;
    case 0xD6: rmw<op_dec>(c, zpx(c)); break;
    case 0xD7: rmw<op_dcp>(c, zpx(c)); break;
    case 0xD8: implied_set(c, CPU_D, false); break;
    case 0xD9: op_cmp(c, c->a, rd(c, aby_r(c))); break;
    case 0xDA: idle(c); break;
    case 0xDB: rmw<op_dcp>(c, aby_w(c)); break;
    case 0xDC: nop_read(c, abx_r(c)); break;
    case 0xDD: op_cmp(c, c->a, rd(c, abx_r(c))); break;
    case 0xDE: rmw<op_dec>(c, abx_w(c)); break;
    case 0xDF: rmw<op_dcp>(c, abx_w(c)); break;
    // Ex
    case 0xE0: op_cmp(c, c->x, fetch(c)); break;
    case 0xE1: op_sbc(c, rd(c, izx(c))); break;
    case 0xE2: fetch(c); break;
    case 0xE3: rmw<op_isc>(c, izx(c)); break;
    case 0xE4: op_cmp(c, c->x, rd(c, zp(c))); break;
    case 0xE5: op_sbc(c, rd(c, zp(c))); break;
    case 0xE6: rmw<op_inc>(c, zp(c)); break;
    case 0xE7: rmw<op_isc>(c, zp(c)); break;
    case 0xE8: transfer(c, c->x, u8(c->x + 1)); break;
    case 0xE9: op_sbc(c, fetch(c)); break;
    case 0xEA: idle(c); break;
    case 0xEB: op_sbc(c, fetch(c)); break;
    case 0xEC: op_cmp(c, c->x, rd(c, ab(c))); break;
    case 0xED: op_sbc(c, rd(c, ab(c))); break;
    case 0xEE: rmw<op_inc>(c, ab(c)); break;
    case 0xEF: rmw<op_isc>(c, ab(c)); break;
    // Fx
    case 0xF0: early = branch(c, c->p & CPU_Z); break;
    case 0xF1: op_sbc(c, rd(c, izy_r(c))); break;
    case 0xF2: jam(c); break;
    case 0xF3: rmw<op_isc>(c, izy_w(c)); break;
    case 0xF4: nop_read(c, zpx(c)); break;
    case 0xF5: op_sbc(c, rd(c, zpx(c))); break;
    case 0xF6: rmw<op_inc>(c, zpx(c)); break;
    case 0xF7: rmw<op_isc>(c, zpx(c)); break;
    case 0xF8: implied_set(c, CPU_D, true); break;
    case 0xF9: op_sbc(c, rd(c, aby_r(c))); break;
    case 0xFA: idle(c); break;
    case 0xFB: rmw<op_isc>(c, aby_w(c)); break;
    case 0xFC: nop_read(c, abx_r(c)); break;
    case 0xFD: op_sbc(c, rd(c, abx_r(c))); break;
    case 0xFE: rmw<op_inc>(c, abx_w(c)); break;
    case 0xFF: rmw<op_isc>(c, abx_w(c)); break;
  }
  poll(c, p_before, early);
}
