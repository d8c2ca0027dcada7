#pragma once
// The NMOS 6502 core as a template over its owner's bus: every bus cycle of
// every opcode, the undocumented ones included. cpu_step instantiates it with
// the function-pointer callbacks of the Cpu65xx record; an owner that knows
// its bus at compile time instantiates it with direct calls, which the
// compiler can inline into the opcode handlers.
//
// A bus is a type with these static members:
//   u8 read(Cpu65xx*, u16 addr)              one read cycle
//   void write(Cpu65xx*, u16 addr, u8 value) one write cycle
//   int hook(Cpu65xx*)                       before each opcode fetch; nonzero:
//                                            the hook did the instruction
//   u64 now(const Cpu65xx*)                  the owner's cycle count
#include "core/cpu/cpu.h"

template <class Bus>
struct CpuCore {
  static constexpr u16 VEC_NMI = 0xFFFA;
  static constexpr u16 VEC_IRQ = 0xFFFE;

  // ---- bus -------------------------------------------------------------

  static u8 rd(Cpu65xx* c, u16 addr) { return Bus::read(c, addr); }
  static void wr(Cpu65xx* c, u16 addr, u8 v) { Bus::write(c, addr, v); }

  static u8 fetch(Cpu65xx* c) {
    const u16 at = c->pc;
    const u8 v = rd(c, at);
    c->pc = u16(at + 1);
    return v;
  }

  // The chip always puts an address on the bus; implied instructions read
  // the byte after the opcode and throw it away.
  static void idle(Cpu65xx* c) { rd(c, c->pc); }

  static void push(Cpu65xx* c, u8 v) {
    wr(c, u16(0x100 | c->sp), v);
    c->sp = u8(c->sp - 1);
  }

  // PLA, PLP, RTS, RTI: the stack pointer is read once before it moves.
  static u8 pull_first(Cpu65xx* c) {
    rd(c, u16(0x100 | c->sp));
    c->sp = u8(c->sp + 1);
    return rd(c, u16(0x100 | c->sp));
  }

  static u8 pull_next(Cpu65xx* c) {
    c->sp = u8(c->sp + 1);
    return rd(c, u16(0x100 | c->sp));
  }

  // ---- addressing ------------------------------------------------------

  static u16 zp(Cpu65xx* c) { return fetch(c); }

  static u16 zp_indexed(Cpu65xx* c, u8 index) {
    const u8 base = fetch(c);
    rd(c, base);
    return u8(base + index);
  }

  static u16 zpx(Cpu65xx* c) { return zp_indexed(c, c->x); }
  static u16 zpy(Cpu65xx* c) { return zp_indexed(c, c->y); }

  static u16 ab(Cpu65xx* c) {
    const u16 lo = fetch(c);
    const u16 hi = fetch(c);
    return u16(lo | hi << 8);
  }

  // The address unit adds the index to the low byte first; the bus sees that
  // half-finished address for one cycle when the page is wrong (reads) or
  // always (stores and read-modify-write).
  static u16 unfixed(u16 base, u16 ea) { return u16((base & 0xFF00) | (ea & 0xFF)); }

  static u16 index_read(Cpu65xx* c, u16 base, u8 index) {
    const u16 ea = u16(base + index);
    if ((base ^ ea) & 0xFF00) rd(c, unfixed(base, ea));
    return ea;
  }

  static u16 index_write(Cpu65xx* c, u16 base, u8 index) {
    const u16 ea = u16(base + index);
    rd(c, unfixed(base, ea));
    return ea;
  }

  static u16 abx_r(Cpu65xx* c) { return index_read(c, ab(c), c->x); }
  static u16 aby_r(Cpu65xx* c) { return index_read(c, ab(c), c->y); }
  static u16 abx_w(Cpu65xx* c) { return index_write(c, ab(c), c->x); }
  static u16 aby_w(Cpu65xx* c) { return index_write(c, ab(c), c->y); }

  static u16 izx(Cpu65xx* c) {
    u8 ptr = fetch(c);
    rd(c, ptr);
    ptr = u8(ptr + c->x);
    const u16 lo = rd(c, ptr);
    const u16 hi = rd(c, u8(ptr + 1));
    return u16(lo | hi << 8);
  }

  static u16 iz_pointer(Cpu65xx* c) {
    const u8 ptr = fetch(c);
    const u16 lo = rd(c, ptr);
    const u16 hi = rd(c, u8(ptr + 1));
    return u16(lo | hi << 8);
  }

  static u16 izy_r(Cpu65xx* c) { return index_read(c, iz_pointer(c), c->y); }
  static u16 izy_w(Cpu65xx* c) { return index_write(c, iz_pointer(c), c->y); }

  // ---- operations ------------------------------------------------------

  static void set_nz(Cpu65xx* c, u8 v) {
    c->p = u8((c->p & ~(CPU_N | CPU_Z)) | (v & CPU_N) | (v ? 0 : CPU_Z));
  }

  static void set_flag(Cpu65xx* c, u8 flag, bool on) {
    c->p = on ? u8(c->p | flag) : u8(c->p & ~flag);
  }

  static void op_lda(Cpu65xx* c, u8 v) { set_nz(c, c->a = v); }
  static void op_ldx(Cpu65xx* c, u8 v) { set_nz(c, c->x = v); }
  static void op_ldy(Cpu65xx* c, u8 v) { set_nz(c, c->y = v); }
  static void op_lax(Cpu65xx* c, u8 v) { set_nz(c, c->a = c->x = v); }
  static void op_ora(Cpu65xx* c, u8 v) { set_nz(c, c->a = u8(c->a | v)); }
  static void op_and(Cpu65xx* c, u8 v) { set_nz(c, c->a = u8(c->a & v)); }
  static void op_eor(Cpu65xx* c, u8 v) { set_nz(c, c->a = u8(c->a ^ v)); }

  static void op_cmp(Cpu65xx* c, u8 reg, u8 v) {
    set_flag(c, CPU_C, reg >= v);
    set_nz(c, u8(reg - v));
  }

  static void op_bit(Cpu65xx* c, u8 v) {
    c->p = u8((c->p & ~(CPU_N | CPU_V | CPU_Z)) | (v & (CPU_N | CPU_V)) |
              ((c->a & v) ? 0 : CPU_Z));
  }

  // Decimal mode of the NMOS chip: Z follows the binary sum, N and V the
  // intermediate result after the low-nibble fix, C the final one.
  static void op_adc(Cpu65xx* c, u8 v) {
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
  static void op_sbc(Cpu65xx* c, u8 v) {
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

  static u8 op_asl(Cpu65xx* c, u8 v) {
    set_flag(c, CPU_C, v & 0x80);
    v = u8(v << 1);
    set_nz(c, v);
    return v;
  }

  static u8 op_lsr(Cpu65xx* c, u8 v) {
    set_flag(c, CPU_C, v & 0x01);
    v = u8(v >> 1);
    set_nz(c, v);
    return v;
  }

  static u8 op_rol(Cpu65xx* c, u8 v) {
    const u8 r = u8(v << 1 | (c->p & CPU_C));
    set_flag(c, CPU_C, v & 0x80);
    set_nz(c, r);
    return r;
  }

  static u8 op_ror(Cpu65xx* c, u8 v) {
    const u8 r = u8(v >> 1 | (c->p & CPU_C) << 7);
    set_flag(c, CPU_C, v & 0x01);
    set_nz(c, r);
    return r;
  }

  static u8 op_inc(Cpu65xx* c, u8 v) {
    set_nz(c, ++v);
    return v;
  }

  static u8 op_dec(Cpu65xx* c, u8 v) {
    set_nz(c, --v);
    return v;
  }

  static void op_cmp_a(Cpu65xx* c, u8 v) { op_cmp(c, c->a, v); }
  static void op_cpx(Cpu65xx* c, u8 v) { op_cmp(c, c->x, v); }
  static void op_cpy(Cpu65xx* c, u8 v) { op_cmp(c, c->y, v); }

  // SLO, RLA, SRE, RRA, DCP, ISC: the modified byte goes on into an
  // operation on A (whose flags replace those of the first step).
  template <u8 (*Modify)(Cpu65xx*, u8), void (*Then)(Cpu65xx*, u8)>
  static u8 modify_then(Cpu65xx* c, u8 v) {
    v = Modify(c, v);
    Then(c, v);
    return v;
  }

  static constexpr auto op_slo = modify_then<op_asl, op_ora>;
  static constexpr auto op_rla = modify_then<op_rol, op_and>;
  static constexpr auto op_sre = modify_then<op_lsr, op_eor>;
  static constexpr auto op_rra = modify_then<op_ror, op_adc>;
  static constexpr auto op_dcp = modify_then<op_dec, op_cmp_a>;
  static constexpr auto op_isc = modify_then<op_inc, op_sbc>;

  static void op_anc(Cpu65xx* c, u8 v) {
    op_and(c, v);
    set_flag(c, CPU_C, c->a & 0x80);
  }

  static void op_alr(Cpu65xx* c, u8 v) {
    const u8 t = u8(c->a & v);
    set_flag(c, CPU_C, t & 0x01);
    op_lda(c, u8(t >> 1));
  }

  static void op_arr(Cpu65xx* c, u8 v) {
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

  static void op_lxa(Cpu65xx* c, u8 v) { op_lax(c, u8((c->a | 0xEE) & v)); }

  static void op_sbx(Cpu65xx* c, u8 v) {
    const u8 t = u8(c->a & c->x);
    set_flag(c, CPU_C, t >= v);
    op_ldx(c, u8(t - v));
  }

  static void op_las(Cpu65xx* c, u8 v) {
    c->sp = u8(v & c->sp);
    op_lax(c, c->sp);
  }

  // SHA, SHX, SHY, TAS: the stored value is ANDed with the address high byte
  // plus one; on a page crossing that same byte also becomes the high byte of
  // the address written. A RDY stall after the dummy read drops the AND.
  static void op_sh(Cpu65xx* c, u16 base, u8 index, u8 value) {
    const u16 ea = u16(base + index);
    rd(c, unfixed(base, ea));
    const u8 h = u8(((base >> 8) + 1) & value);
    const u8 out = c->rdy_stalled ? value : h;
    const u16 addr = ((base ^ ea) & 0xFF00) ? u16(h << 8 | (ea & 0xFF)) : ea;
    wr(c, addr, out);
  }

  static void op_nop(Cpu65xx*, u8) {}

  static u8 reg_a(Cpu65xx* c) { return c->a; }
  static u8 reg_x(Cpu65xx* c) { return c->x; }
  static u8 reg_y(Cpu65xx* c) { return c->y; }
  static u8 reg_ax(Cpu65xx* c) { return u8(c->a & c->x); }

  // ---- interrupts ------------------------------------------------------

  // Pushes, then the vector. An NMI edge that came before the vector fetch
  // takes the IRQ/BRK sequence over and is thereby served.
  [[gnu::noinline]] static void interrupt(Cpu65xx* c, u16 vector, u8 brk) {
    push(c, u8(c->pc >> 8));
    push(c, u8(c->pc));
    push(c, u8(c->p | CPU_U | brk));
    c->p |= CPU_I;
    if (vector == VEC_IRQ && c->nmi_pending && c->nmi_edge_cycle < Bus::now(c)) {
      c->nmi_pending = 0;
      vector = VEC_NMI;
    }
    const u16 lo = rd(c, vector);
    const u16 hi = rd(c, u16(vector + 1));
    c->pc = u16(lo | hi << 8);
  }

  static void hardware_interrupt(Cpu65xx* c, u16 vector) {
    idle(c);
    idle(c);
    interrupt(c, vector, 0);
  }

  // ---- one function per opcode -----------------------------------------

  // What the poll after an opcode has to do.
  enum : int { POLL = 0, POLL_EARLY = 1, NO_POLL = 2 };
  using OpFn = int (*)(Cpu65xx*);
  using ModeFn = u16 (*)(Cpu65xx*);
  using ReadOp = void (*)(Cpu65xx*, u8);
  using ModifyOp = u8 (*)(Cpu65xx*, u8);
  using ValueFn = u8 (*)(Cpu65xx*);

  template <ModeFn Mode, ReadOp Op>
  static int R(Cpu65xx* c) {
    Op(c, rd(c, Mode(c)));
    return POLL;
  }

  template <ReadOp Op>
  static int I(Cpu65xx* c) {
    Op(c, fetch(c));
    return POLL;
  }

  template <ModeFn Mode, ValueFn Value>
  static int W(Cpu65xx* c) {
    const u16 ea = Mode(c);
    wr(c, ea, Value(c));
    return POLL;
  }

  // Read-modify-write: the unmodified byte is written back first.
  template <ModeFn Mode, ModifyOp Op>
  static int M(Cpu65xx* c) {
    const u16 ea = Mode(c);
    const u8 v = rd(c, ea);
    wr(c, ea, v);
    wr(c, ea, Op(c, v));
    return POLL;
  }

  template <ModifyOp Op>
  static int A(Cpu65xx* c) {
    idle(c);
    c->a = Op(c, c->a);
    return POLL;
  }

  // Branch on `flag` being `set`. A taken branch that stays in its page
  // polls the interrupt lines one cycle early.
  template <u8 Flag, bool Set>
  static int B(Cpu65xx* c) {
    const u8 off = fetch(c);
    if (bool(c->p & Flag) != Set) return POLL;
    idle(c);
    const u16 target = u16(c->pc + i8(off));
    if ((target ^ c->pc) & 0xFF00) {
      rd(c, unfixed(c->pc, target));
      c->pc = target;
      return POLL;
    }
    c->pc = target;
    return POLL_EARLY;
  }

  template <u8 Flag, bool Set>
  static int F(Cpu65xx* c) {
    idle(c);
    set_flag(c, Flag, Set);
    return POLL;
  }

  template <u8 Cpu65xx::*Dst, u8 Cpu65xx::*Src, int Add>
  static int T(Cpu65xx* c) {
    idle(c);
    set_nz(c, c->*Dst = u8(c->*Src + Add));
    return POLL;
  }

  static int nop(Cpu65xx* c) {
    idle(c);
    return POLL;
  }

  static int brk(Cpu65xx* c) {
    fetch(c);
    interrupt(c, VEC_IRQ, CPU_B);
    return NO_POLL;
  }

  // JAM locks the sequencer after the fetch: from then on the chip only
  // repeats a read of the JAM byte, and only reset frees it.
  static int jam(Cpu65xx* c) {
    c->pc = u16(c->pc - 1);
    c->jammed = 1;
    return POLL;
  }

  static int php(Cpu65xx* c) {
    idle(c);
    push(c, u8(c->p | CPU_B | CPU_U));
    return POLL;
  }

  static int pha(Cpu65xx* c) {
    idle(c);
    push(c, c->a);
    return POLL;
  }

  static int plp(Cpu65xx* c) {
    idle(c);
    c->p = u8((pull_first(c) & 0xCF) | CPU_U);
    return POLL;
  }

  static int pla(Cpu65xx* c) {
    idle(c);
    op_lda(c, pull_first(c));
    return POLL;
  }

  static int txs(Cpu65xx* c) {
    idle(c);
    c->sp = c->x;
    return POLL;
  }

  static int jsr(Cpu65xx* c) {
    const u16 lo = fetch(c);
    rd(c, u16(0x100 | c->sp));
    push(c, u8(c->pc >> 8));
    push(c, u8(c->pc));
    c->pc = u16(lo | rd(c, c->pc) << 8);
    return POLL;
  }

  static int rts(Cpu65xx* c) {
    idle(c);
    const u16 lo = pull_first(c);
    const u16 to = u16(lo | pull_next(c) << 8);
    rd(c, to);
    c->pc = u16(to + 1);
    return POLL;
  }

  static int rti(Cpu65xx* c) {
    idle(c);
    c->p = u8((pull_first(c) & 0xCF) | CPU_U);
    const u16 lo = pull_next(c);
    c->pc = u16(lo | pull_next(c) << 8);
    return POLL;
  }

  static int jmp(Cpu65xx* c) {
    c->pc = ab(c);
    return POLL;
  }

  // The pointer's high byte comes from the same page: JMP ($10FF) reads
  // $10FF and $1000.
  static int jmp_ind(Cpu65xx* c) {
    const u16 ptr = ab(c);
    const u16 lo = rd(c, ptr);
    c->pc = u16(lo | rd(c, u16((ptr & 0xFF00) | ((ptr + 1) & 0xFF))) << 8);
    return POLL;
  }

  // ANE: the chip mixes A into the bus with an unstable constant; it reads
  // as $EF normally and as $EE when the operand read had to wait for RDY.
  static int ane(Cpu65xx* c) {
    const u8 imm = fetch(c);
    const u8 magic = c->rdy_stalled ? 0xEE : 0xEF;
    op_lda(c, u8((c->a | magic) & c->x & imm));
    return POLL;
  }

  static int sha_izy(Cpu65xx* c) {
    op_sh(c, iz_pointer(c), c->y, u8(c->a & c->x));
    return POLL;
  }

  static int sha_aby(Cpu65xx* c) {
    op_sh(c, ab(c), c->y, u8(c->a & c->x));
    return POLL;
  }

  static int shx(Cpu65xx* c) {
    op_sh(c, ab(c), c->y, c->x);
    return POLL;
  }

  static int shy(Cpu65xx* c) {
    op_sh(c, ab(c), c->x, c->y);
    return POLL;
  }

  static int tas(Cpu65xx* c) {
    const u16 base = ab(c);
    c->sp = u8(c->a & c->x);
    op_sh(c, base, c->y, c->sp);
    return POLL;
  }

  static constexpr u8 N_ = CPU_N, V_ = CPU_V, D_ = CPU_D, I_ = CPU_I, Z_ = CPU_Z, C_ = CPU_C;
  using C = Cpu65xx;

  // Row = high nibble, column = low nibble. R read, W store, M read-modify-
  // write, I immediate, A accumulator, B branch, F flag, T register transfer.
  static constexpr OpFn OPS[256] = {
    // 0x
    brk, R<izx, op_ora>, jam, M<izx, op_slo>, R<zp, op_nop>, R<zp, op_ora>, M<zp, op_asl>, M<zp, op_slo>,
    php, I<op_ora>, A<op_asl>, I<op_anc>, R<ab, op_nop>, R<ab, op_ora>, M<ab, op_asl>, M<ab, op_slo>,
    // 1x
    B<N_, false>, R<izy_r, op_ora>, jam, M<izy_w, op_slo>, R<zpx, op_nop>, R<zpx, op_ora>, M<zpx, op_asl>, M<zpx, op_slo>,
    F<C_, false>, R<aby_r, op_ora>, nop, M<aby_w, op_slo>, R<abx_r, op_nop>, R<abx_r, op_ora>, M<abx_w, op_asl>, M<abx_w, op_slo>,
    // 2x
    jsr, R<izx, op_and>, jam, M<izx, op_rla>, R<zp, op_bit>, R<zp, op_and>, M<zp, op_rol>, M<zp, op_rla>,
    plp, I<op_and>, A<op_rol>, I<op_anc>, R<ab, op_bit>, R<ab, op_and>, M<ab, op_rol>, M<ab, op_rla>,
    // 3x
    B<N_, true>, R<izy_r, op_and>, jam, M<izy_w, op_rla>, R<zpx, op_nop>, R<zpx, op_and>, M<zpx, op_rol>, M<zpx, op_rla>,
    F<C_, true>, R<aby_r, op_and>, nop, M<aby_w, op_rla>, R<abx_r, op_nop>, R<abx_r, op_and>, M<abx_w, op_rol>, M<abx_w, op_rla>,
    // 4x
    rti, R<izx, op_eor>, jam, M<izx, op_sre>, R<zp, op_nop>, R<zp, op_eor>, M<zp, op_lsr>, M<zp, op_sre>,
    pha, I<op_eor>, A<op_lsr>, I<op_alr>, jmp, R<ab, op_eor>, M<ab, op_lsr>, M<ab, op_sre>,
    // 5x
    B<V_, false>, R<izy_r, op_eor>, jam, M<izy_w, op_sre>, R<zpx, op_nop>, R<zpx, op_eor>, M<zpx, op_lsr>, M<zpx, op_sre>,
    F<I_, false>, R<aby_r, op_eor>, nop, M<aby_w, op_sre>, R<abx_r, op_nop>, R<abx_r, op_eor>, M<abx_w, op_lsr>, M<abx_w, op_sre>,
    // 6x
    rts, R<izx, op_adc>, jam, M<izx, op_rra>, R<zp, op_nop>, R<zp, op_adc>, M<zp, op_ror>, M<zp, op_rra>,
    pla, I<op_adc>, A<op_ror>, I<op_arr>, jmp_ind, R<ab, op_adc>, M<ab, op_ror>, M<ab, op_rra>,
    // 7x
    B<V_, true>, R<izy_r, op_adc>, jam, M<izy_w, op_rra>, R<zpx, op_nop>, R<zpx, op_adc>, M<zpx, op_ror>, M<zpx, op_rra>,
    F<I_, true>, R<aby_r, op_adc>, nop, M<aby_w, op_rra>, R<abx_r, op_nop>, R<abx_r, op_adc>, M<abx_w, op_ror>, M<abx_w, op_rra>,
    // 8x
    I<op_nop>, W<izx, reg_a>, I<op_nop>, W<izx, reg_ax>, W<zp, reg_y>, W<zp, reg_a>, W<zp, reg_x>, W<zp, reg_ax>,
    T<&C::y, &C::y, -1>, I<op_nop>, T<&C::a, &C::x, 0>, ane, W<ab, reg_y>, W<ab, reg_a>, W<ab, reg_x>, W<ab, reg_ax>,
    // 9x
    B<C_, false>, W<izy_w, reg_a>, jam, sha_izy, W<zpx, reg_y>, W<zpx, reg_a>, W<zpy, reg_x>, W<zpy, reg_ax>,
    T<&C::a, &C::y, 0>, W<aby_w, reg_a>, txs, tas, shy, W<abx_w, reg_a>, shx, sha_aby,
    // Ax
    I<op_ldy>, R<izx, op_lda>, I<op_ldx>, R<izx, op_lax>, R<zp, op_ldy>, R<zp, op_lda>, R<zp, op_ldx>, R<zp, op_lax>,
    T<&C::y, &C::a, 0>, I<op_lda>, T<&C::x, &C::a, 0>, I<op_lxa>, R<ab, op_ldy>, R<ab, op_lda>, R<ab, op_ldx>, R<ab, op_lax>,
    // Bx
    B<C_, true>, R<izy_r, op_lda>, jam, R<izy_r, op_lax>, R<zpx, op_ldy>, R<zpx, op_lda>, R<zpy, op_ldx>, R<zpy, op_lax>,
    F<V_, false>, R<aby_r, op_lda>, T<&C::x, &C::sp, 0>, R<aby_r, op_las>, R<abx_r, op_ldy>, R<abx_r, op_lda>, R<aby_r, op_ldx>, R<aby_r, op_lax>,
    // Cx
    I<op_cpy>, R<izx, op_cmp_a>, I<op_nop>, M<izx, op_dcp>, R<zp, op_cpy>, R<zp, op_cmp_a>, M<zp, op_dec>, M<zp, op_dcp>,
    T<&C::y, &C::y, 1>, I<op_cmp_a>, T<&C::x, &C::x, -1>, I<op_sbx>, R<ab, op_cpy>, R<ab, op_cmp_a>, M<ab, op_dec>, M<ab, op_dcp>,
    // Dx
    B<Z_, false>, R<izy_r, op_cmp_a>, jam, M<izy_w, op_dcp>, R<zpx, op_nop>, R<zpx, op_cmp_a>, M<zpx, op_dec>, M<zpx, op_dcp>,
    F<D_, false>, R<aby_r, op_cmp_a>, nop, M<aby_w, op_dcp>, R<abx_r, op_nop>, R<abx_r, op_cmp_a>, M<abx_w, op_dec>, M<abx_w, op_dcp>,
    // Ex
    I<op_cpx>, R<izx, op_sbc>, I<op_nop>, M<izx, op_isc>, R<zp, op_cpx>, R<zp, op_sbc>, M<zp, op_inc>, M<zp, op_isc>,
    T<&C::x, &C::x, 1>, I<op_sbc>, nop, I<op_sbc>, R<ab, op_cpx>, R<ab, op_sbc>, M<ab, op_inc>, M<ab, op_isc>,
    // Fx
    B<Z_, true>, R<izy_r, op_sbc>, jam, M<izy_w, op_isc>, R<zpx, op_nop>, R<zpx, op_sbc>, M<zpx, op_inc>, M<zpx, op_isc>,
    F<D_, true>, R<aby_r, op_sbc>, nop, M<aby_w, op_isc>, R<abx_r, op_nop>, R<abx_r, op_sbc>, M<abx_w, op_inc>, M<abx_w, op_isc>,
  };

  // ---- interrupt poll --------------------------------------------------

  [[gnu::noinline]] static void poll_lines(Cpu65xx* c, u8 p_before, int early) {
    const u64 now = Bus::now(c);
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

  // A jammed chip is rare: its repeat read stays out of the step.
  [[gnu::noinline]] static void jammed_read(Cpu65xx* c) { rd(c, c->pc); }

  // One instruction (or the interrupt sequence the poll after it starts).
  static void step(Cpu65xx* c) {
    if (c->jammed) [[unlikely]] {
      jammed_read(c);
      return;
    }
    if (Bus::hook(c)) return;
    const u8 p_before = c->p;
    c->opcode = fetch(c);
    c->stalled_in_instr = 0;
    const int after = OPS[c->opcode](c);
    // Nearly every instruction ends with both lines quiet.
    if (!(c->irq_line | c->nmi_pending) && !c->irq_release_cycle) return;
    if (after != NO_POLL) poll_lines(c, p_before, after);
  }
};
