#pragma once
// MOS 6522 versatile interface adapter, as the 1541 has two of: ports with
// data direction and input latching, two timers, the shift register (stored
// only), the four control lines CA1, CA2, CB1, CB2 with their edge and
// handshake modes, and the interrupt flags with the IRQ output. The owner
// ticks it once per clock cycle and sets the port input pins before every
// register read.
#include "core/types.h"

enum : u8 {
  VIA_IFR_CA2 = 0x01,
  VIA_IFR_CA1 = 0x02,
  VIA_IFR_SR = 0x04,
  VIA_IFR_CB2 = 0x08,
  VIA_IFR_CB1 = 0x10,
  VIA_IFR_T2 = 0x20,
  VIA_IFR_T1 = 0x40,
};

struct Via6522 {
  u8 ora;
  u8 orb;
  u8 ddra;
  u8 ddrb;
  u8 pins_a;
  u8 pins_b;
  u16 t1_counter;
  u16 t1_latch;
  u16 t2_counter;
  u8 t2_latch_lo;
  u8 t1_reload;
  u8 t1_armed;
  u8 t2_armed;
  u8 sr;
  u8 acr;
  u8 pcr;
  u8 ifr;
  u8 ier;
  u8 irq;
  u8 ca1_level;
  u8 acr_prev;
  u8 t2_written;
  u8 pb7_out;
  // Input latches of ports A and B, taken at the active CA1 / CB1 edge while
  // ACR bit 0 / bit 1 enables latching.
  u8 ira_latch;
  u8 irb_latch;
  // Last levels seen on the other control inputs and on PB6 (the pulse
  // input of timer 2).
  u8 ca2_level;
  u8 cb1_level;
  u8 cb2_level;
  u8 pb6_level;
  // CA2 and CB2 as outputs in handshake and pulse modes (1 = high); a pulse
  // ends after one tick.
  u8 ca2_out;
  u8 cb2_out;
  u8 ca2_pulse;
  u8 cb2_pulse;
};

void via_reset(Via6522* via);
u8 via_read(Via6522* via, u8 reg);
// The register's value without the side effects of a read.
u8 via_peek(const Via6522* via, u8 reg);
void via_write(Via6522* via, u8 reg, u8 value);
// Control inputs and the timer 2 pulse input: an edge in the direction the
// PCR selects raises the line's flag (and latches the port, ends a
// handshake); any level equal to the last one does nothing.
void via_set_ca1(Via6522* via, int level);
void via_set_ca2(Via6522* via, int level);
void via_set_cb1(Via6522* via, int level);
void via_set_cb2(Via6522* via, int level);
void via_set_pb6(Via6522* via, int level);
// CA2 / CB2 as the chip drives them: manual low or high, the handshake or
// pulse level, or 1 (released) in the input modes.
u8 via_ca2_out(const Via6522* via);
u8 via_cb2_out(const Via6522* via);

inline void via_update_irq(Via6522* v) { v->irq = (v->ifr & v->ier & 0x7F) != 0; }

inline void via_set_flags(Via6522* v, u8 flags) {
  v->ifr |= flags;
  via_update_irq(v);
}

// CA2 is not held low by manual output: the 1541 lets its byte-ready pulses
// reach the CPU's SO input only while this holds.
inline bool via_so_enabled(const Via6522* v) { return (v->pcr & 0x0E) != 0x0C; }
// CB2 is not held low by manual output: the 1541's head reads while this
// holds and writes while CB2 is held low.
inline bool via_read_mode(const Via6522* v) { return ((v->pcr >> 5) & 7) != 6; }

// Timer 2 in the shift register's modes clocked by it counts its low byte
// only, reloading it from the low latch.
inline bool via_t2_8bit(u8 acr) { return (acr & 0x0C) == 0x04 || (acr & 0x1C) == 0x10; }

[[gnu::cold]] void via_t2_tick_8bit(Via6522* v);

// One clock cycle of the chip.
inline void via_tick(Via6522* v) {
  if (v->t1_reload) {
    v->t1_reload = 0;
    v->t1_counter = v->t1_latch;
  } else if (v->t1_counter != 0) {
    --v->t1_counter;
  } else {
    // The counter passed 0: the flag rises, the counter shows $FFFF for
    // this one tick and takes the latch at the next; so a latch of N gives
    // a period of N + 2 ticks.
    if (v->t1_armed) {
      via_set_flags(v, VIA_IFR_T1);
      v->pb7_out ^= 0x80;
      if (!(v->acr & 0x40)) v->t1_armed = 0;
    }
    v->t1_reload = 1;
    v->t1_counter = 0xFFFF;
  }
  // Timer 2 holds still in the tick after its high byte was written and
  // while it counts PB6 pulses (the tick that ends pulse counting too).
  const u8 prev = v->acr_prev;
  v->acr_prev = v->acr;
  if ((prev & 0x20) | v->t2_written) {
    v->t2_written = 0;
  } else if (via_t2_8bit(v->acr)) [[unlikely]] {
    via_t2_tick_8bit(v);
  } else {
    if (v->t2_counter == 0 && v->t2_armed) {
      v->t2_armed = 0;
      via_set_flags(v, VIA_IFR_T2);
    }
    --v->t2_counter;
  }
  if (v->ca2_pulse | v->cb2_pulse) [[unlikely]] {
    if (v->ca2_pulse) v->ca2_out = 1;
    if (v->cb2_pulse) v->cb2_out = 1;
    v->ca2_pulse = v->cb2_pulse = 0;
  }
}
