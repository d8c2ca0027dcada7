// MOS 6522: registers, control lines and the rarer timer paths.
#include "core/drives/via.h"

#include <cstring>

namespace {

// CA2 / CB2 control fields of the PCR (bits 3-1 and 7-5).
enum : u8 {
  C2_IN_NEG = 0,
  C2_INDEPENDENT_NEG = 1,
  C2_IN_POS = 2,
  C2_INDEPENDENT_POS = 3,
  C2_HANDSHAKE = 4,
  C2_PULSE = 5,
  C2_LOW = 6,
  C2_HIGH = 7,
};

u8 ca2_mode(const Via6522* v) { return (v->pcr >> 1) & 7; }
u8 cb2_mode(const Via6522* v) { return (v->pcr >> 5) & 7; }

// In the independent input modes an access of the port leaves the line's
// flag alone.
bool independent(u8 mode) { return mode == C2_INDEPENDENT_NEG || mode == C2_INDEPENDENT_POS; }

// Bit 1 of an input mode picks the edge: modes 0 and 1 act on a fall, 2 and 3 on a rise, so mode 2
// with level 1 is active. In modes 4 to 7 the chip drives the line, and no edge counts.
bool active_edge_c2(u8 mode, int level) {
  if (mode >= C2_HANDSHAKE) return false;
  return (mode & 2) ? level != 0 : level == 0;
}

// Every flag clear goes through here so that the interrupt state is worked out again at once.
void clear_flags(Via6522* v, u8 flags) {
  v->ifr &= u8(~flags);
  via_update_irq(v);
}

// With latching on, a read gives the pins as they stood at the last active CA1 edge, not as they
// are now.
u8 port_a_in(const Via6522* v) { return (v->acr & 0x01) ? v->ira_latch : v->pins_a; }
u8 port_b_in(const Via6522* v) { return (v->acr & 0x02) ? v->irb_latch : v->pins_b; }

// Free of side effects, so via_peek can share it with via_read.
u8 value(const Via6522* v, u8 reg) {
  switch (reg & 15) {
    case 0: {
      u8 b = u8((port_b_in(v) & ~v->ddrb) | (v->orb & v->ddrb));
      // Timer 1's output replaces bit 7 whatever DDRB says; pb7_out holds 0 or 0x80, so it needs
      // no shift.
      if (v->acr & 0x80) b = u8((b & 0x7F) | v->pb7_out);
      return b;
    }
    case 1:
    case 15:
      return u8((port_a_in(v) & ~v->ddra) | (v->ora & v->ddra));
    case 2: return v->ddrb;
    case 3: return v->ddra;
    case 4: return u8(v->t1_counter);
    case 5: return u8(v->t1_counter >> 8);
    case 6: return u8(v->t1_latch);
    case 7: return u8(v->t1_latch >> 8);
    case 8: return u8(v->t2_counter);
    case 9: return u8(v->t2_counter >> 8);
    case 10: return v->sr;
    case 11: return v->acr;
    case 12: return v->pcr;
    case 13: return u8((v->ifr & 0x7F) | (v->irq ? 0x80 : 0));
    default: return u8(v->ier | 0x80);
  }
}

// An access of ORA (register 1): flags fall, and CA2 in handshake or pulse
// mode goes low (the pulse for one tick).
void port_a_access(Via6522* v) {
  const u8 mode = ca2_mode(v);
  clear_flags(v, u8(VIA_IFR_CA1 | (independent(mode) ? 0 : VIA_IFR_CA2)));
  if (mode == C2_HANDSHAKE || mode == C2_PULSE) {
    v->ca2_out = 0;
    v->ca2_pulse = mode == C2_PULSE;
  }
}

// Unlike port A, the CB2 handshake is not started here: only a write of ORB pulls CB2 low, a read
// just drops the flags.
void port_b_flags(Via6522* v) {
  clear_flags(v, u8(VIA_IFR_CB1 | (independent(cb2_mode(v)) ? 0 : VIA_IFR_CB2)));
}

}  // namespace

void via_reset(Via6522* v) {
  std::memset(static_cast<void*>(v), 0, sizeof *v);
  v->t1_counter = v->t1_latch = 0xFFFF;
  v->t2_counter = 0xFFFF;
  v->ca1_level = 1;
  v->pb7_out = 0x80;
  // The lines start high, so a first call reporting level 1 is no edge.
  v->ca2_level = v->cb1_level = v->cb2_level = v->pb6_level = 1;
  v->ca2_out = v->cb2_out = 1;
}

u8 via_peek(const Via6522* v, u8 reg) { return value(v, reg); }

u8 via_read(Via6522* v, u8 reg) {
  reg &= 15;
  // Taken before the flags fall, so the caller gets the state from before its own access.
  const u8 r = value(v, reg);
  switch (reg) {
    case 0: port_b_flags(v); break;
    case 1: port_a_access(v); break;
    case 4: clear_flags(v, VIA_IFR_T1); break;
    case 8: clear_flags(v, VIA_IFR_T2); break;
    default: break;
  }
  return r;
}

void via_write(Via6522* v, u8 reg, u8 value) {
  switch (reg & 15) {
    case 0: {
      v->orb = value;
      port_b_flags(v);
      const u8 mode = cb2_mode(v);
      if (mode == C2_HANDSHAKE || mode == C2_PULSE) {
        v->cb2_out = 0;
        v->cb2_pulse = mode == C2_PULSE;
      }
      break;
    }
    case 1:
      v->ora = value;
      port_a_access(v);
      break;
    case 2: v->ddrb = value; break;
    case 3: v->ddra = value; break;
    case 4:
    // Only the latch changes. Writing 0x34 here and then 0x12 to register 5 leaves 0x1234 in it.
    case 6: v->t1_latch = u16((v->t1_latch & 0xFF00) | value); break;
    case 5:
      v->t1_latch = u16((v->t1_latch & 0x00FF) | value << 8);
      v->pb7_out = 0;
      clear_flags(v, VIA_IFR_T1);
      // The counter is not loaded here, unlike timer 2's in register 9; the start is only
      // recorded.
      v->t1_reload = 1;
      v->t1_armed = 1;
      break;
    case 7:
      v->t1_latch = u16((v->t1_latch & 0x00FF) | value << 8);
      clear_flags(v, VIA_IFR_T1);
      break;
    case 8: v->t2_latch_lo = value; break;
    case 9:
      v->t2_counter = u16(value << 8 | v->t2_latch_lo);
      v->t2_written = 1;
      v->t2_armed = 1;
      clear_flags(v, VIA_IFR_T2);
      break;
    case 10: v->sr = value; break;
    case 11:
      // Only switching the output on raises PB7; rewriting ACR with bit 7 already set keeps the
      // level.
      if ((value & 0x80) && !(v->acr & 0x80)) v->pb7_out = 0x80;
      v->acr = value;
      break;
    case 12: {
      // A control line newly put into an output mode starts high.
      const u8 old = v->pcr;
      v->pcr = value;
      // Writing the same mode again leaves a handshake in progress alone.
      if (((old ^ value) & 0x0E) != 0) v->ca2_out = 1, v->ca2_pulse = 0;
      if (((old ^ value) & 0xE0) != 0) v->cb2_out = 1, v->cb2_pulse = 0;
      break;
    }
    case 13:
      clear_flags(v, u8(value & 0x7F));
      break;
    case 14:
      // Bit 7 chooses between setting and clearing the marked bits: 0xC0 enables timer 1's bit 6,
      // 0x40 disables it.
      if (value & 0x80) v->ier |= u8(value & 0x7F);
      else v->ier &= u8(~value);
      via_update_irq(v);
      break;
    default:
      // Register 15 stores the port without touching flags or CA2.
      v->ora = value;
      break;
  }
}

void via_set_ca1(Via6522* v, int level) {
  const u8 l = level != 0;
  if (l == v->ca1_level) return;
  v->ca1_level = l;
  // The level has just changed, so matching PCR bit 0 means the chosen edge: 1 for a rise, 0 for a
  // fall.
  if (l != (v->pcr & 0x01)) return;
  v->ira_latch = v->pins_a;
  if (ca2_mode(v) == C2_HANDSHAKE) v->ca2_out = 1;
  via_set_flags(v, VIA_IFR_CA1);
}

void via_set_cb1(Via6522* v, int level) {
  const u8 l = level != 0;
  if (l == v->cb1_level) return;
  v->cb1_level = l;
  if (l != ((v->pcr >> 4) & 0x01)) return;
  v->irb_latch = v->pins_b;
  if (cb2_mode(v) == C2_HANDSHAKE) v->cb2_out = 1;
  via_set_flags(v, VIA_IFR_CB1);
}

namespace {

void set_c2(Via6522* v, u8* seen, u8 mode, u8 flag, int level) {
  const u8 l = level != 0;
  if (l == *seen) return;
  *seen = l;
  // The level was stored in every mode, so a later mode change does not meet a stale edge.
  if (active_edge_c2(mode, l)) via_set_flags(v, flag);
}

}  // namespace

void via_set_ca2(Via6522* v, int level) { set_c2(v, &v->ca2_level, ca2_mode(v), VIA_IFR_CA2, level); }
void via_set_cb2(Via6522* v, int level) { set_c2(v, &v->cb2_level, cb2_mode(v), VIA_IFR_CB2, level); }

// Counting PB6 pulses, timer 2 steps down on each falling edge and raises
// its flag (once per start) when it arrives at 0.
void via_set_pb6(Via6522* v, int level) {
  const u8 l = level != 0;
  if (l == v->pb6_level) return;
  v->pb6_level = l;
  if (l || !(v->acr & 0x20)) return;
  --v->t2_counter;
  // Started with 3, the third falling edge raises the flag; further edges wrap past 0 to 0xFFFF
  // silently.
  if (v->t2_counter == 0 && v->t2_armed) {
    v->t2_armed = 0;
    via_set_flags(v, VIA_IFR_T2);
  }
}

namespace {

u8 c2_out(u8 mode, u8 level) {
  if (mode == C2_LOW) return 0;
  if (mode == C2_HIGH) return 1;
  if (mode == C2_HANDSHAKE || mode == C2_PULSE) return level;
  // In the input modes the chip does not drive the line, which reads as high.
  return 1;
}

}  // namespace

u8 via_ca2_out(const Via6522* v) { return c2_out(ca2_mode(v), v->ca2_out); }
u8 via_cb2_out(const Via6522* v) { return c2_out(cb2_mode(v), v->cb2_out); }

// The low byte reloads from its latch after 0, and each reload takes one from the high byte. From
// 0x0002 with latch 2, two ticks reach 0x0000; the third raises the flag and leaves 0xFF02.
void via_t2_tick_8bit(Via6522* v) {
  u8 lo = u8(v->t2_counter);
  u8 hi = u8(v->t2_counter >> 8);
  if (lo != 0) {
    --lo;
  } else {
    if (hi == 0 && v->t2_armed) {
      v->t2_armed = 0;
      via_set_flags(v, VIA_IFR_T2);
    }
    lo = v->t2_latch_lo;
    --hi;
  }
  v->t2_counter = u16(hi << 8 | lo);
}
