#pragma once
// MOS 6526 / 6526A complex interface adapter. Used for CIA 1, CIA 2 and the
// 1581's CIA.
#include "core/types.h"

struct Machine;

struct Cia6526 {
  u8 pra, prb, ddra, ddrb;
  u16 ta, tb;
  u16 ta_latch, tb_latch;
  u16 ta_seen, tb_seen;
  u8 cra, crb;
  u8 icr;
  u8 icr_mask;
  u8 irq;
  u8 icr_new;
  u16 irq_pipe;
  u8 sdr;
  u8 ta_load, tb_load;
  u8 ta_count, tb_count;
  u8 ta_under, tb_under;
  u8 ta_oneshot, tb_oneshot;
  u8 ta_recent, tb_recent;
  u8 ta_back2back, tb_back2back;
  u8 pb6_toggle, pb7_toggle;
  u8 pb6_pulse, pb7_pulse;
  u8 icr_read;
  u8 tb_lost;
  u8 new_model;
  u8 icr_clear;
  u32 sp_pipe;
  u16 sr;
  u8 sr_count, sr_reload;
  u8 sp_irq_pending;
  u8 cnt_high;
  u8 tod[4];
  u8 alarm[4];
  u8 tod_latch[4];
  u8 tod_latched;
  u8 tod_stopped;
  u8 tod_div;
};

// Interrupt pipeline stages (irq_pipe is shifted left once per tick).
constexpr u16 CIA_IRQ_PIPE_MASK = 0xBBB7;
constexpr u16 CIA_PIPE_CLEAR = 0x0002;     // ICR read two ticks ago: flags fall
constexpr u16 CIA_PIPE_SET_IR = 0x0020;    // IR goes up in icr
constexpr u16 CIA_PIPE_ASSERT = 0x0200;    // /IRQ goes low
constexpr u16 CIA_PIPE_NOW = 0x0220;       // IR and /IRQ in the coming tick
constexpr u16 CIA_PIPE_LATER = 0x0110;     // IR and /IRQ one tick after that
// Serial port pipeline (sp_pipe, shifted left once per tick).
constexpr u32 CIA_SP_PIPE_MASK = 0xFFEEEEEF;
constexpr u32 CIA_SP_IDLE_CNT_HIGH = 0xF000;  // settled state with CNT high

void cia_reset(Cia6526* cia);
void cia_set_model(Cia6526* cia, int new_model);
// Serial port shift, clock and interrupt stages of one tick; only needed while
// the serial pipeline holds an event.
void cia_serial_tick(Cia6526* cia);
void cia_tod_tick(Cia6526* cia);
void cia_flag_pulse(Cia6526* cia);
// index: 1 = CIA 1 (keyboard, control ports, light pen), 2 = CIA 2 (VIC bank,
// serial bus); any other value is a CIA whose ports carry nothing beyond their
// own registers (the 1581's, whose owner reads the ports itself).
u8 cia_read(Machine* m, Cia6526* cia, int index, u8 reg);
void cia_write(Machine* m, Cia6526* cia, int index, u8 reg, u8 value);
inline bool cia_irq(const Cia6526* cia) { return cia->irq != 0; }

// A chip with both timers stopped and nothing in flight: a tick would change
// nothing, which is the common state of CIA 2 and the 1581's CIA.
inline bool cia_timers_idle(const Cia6526* c) {
  return ((c->cra | c->crb) & 1) == 0 && c->irq_pipe == 0 &&
         (c->ta_load | c->tb_load | c->ta_count | c->tb_count | c->ta_under | c->tb_under |
          c->ta_recent | c->tb_recent | c->pb6_pulse | c->pb7_pulse | c->icr_read |
          c->icr_new) == 0 &&
         c->ta_seen == c->ta && c->tb_seen == c->tb;
}

inline void cia_set_flags(Cia6526* c, u8 f) {
  c->icr |= f;
  c->icr_new |= f;
  c->icr_clear &= static_cast<u8>(~f);
}

// One tick of the chip's clock (phi2), run before the CPU's access of the
// same machine cycle.
inline void cia_cycle(Cia6526* c) {
  if (c->sp_pipe != (c->cnt_high ? CIA_SP_IDLE_CNT_HIGH : 0u)) cia_serial_tick(c);
  if (cia_timers_idle(c)) return;

  // Consequences of the underflows found in the previous tick.
  const u8 a = c->ta_under, b = c->tb_under;
  c->ta_under = c->tb_under = 0;
  c->pb6_pulse = a;
  c->pb7_pulse = b;
  const u8 r = c->icr_read;
  if (a) {
    c->pb6_toggle ^= 1;
    if (c->ta_oneshot || (c->cra & 0x08)) c->cra &= 0xFE;
  }
  if (b) {
    c->pb7_toggle ^= 1;
    if (c->tb_oneshot || (c->crb & 0x08)) c->crb &= 0xFE;
  }
  if (a | b) cia_set_flags(c, static_cast<u8>(a | (b << 1)));
  // The old chip loses timer B's flag when the ICR was read in the cycle
  // of the underflow.
  if (b) c->tb_lost = (r && !c->new_model) ? 1 : 0;
  c->icr_read = 0;
  if (a && (c->cra & 0x40) && (c->sr_count | c->sr_reload)) {
    c->sp_pipe |= (c->sp_pipe & 0x44) == 0 ? 0x02u : 0x20u;
  }

  // Interrupt pipeline.
  const u8 m = c->icr_new & c->icr_mask & 0x1F;
  if (c->irq_pipe & CIA_PIPE_CLEAR) {
    if (c->new_model) {
      c->icr &= static_cast<u8>(~c->icr_clear);
      c->icr_clear = 0;
    } else {
      c->icr &= 0x7F;
    }
  }
  if (m) c->irq_pipe |= (c->new_model && !r) ? CIA_PIPE_NOW : CIA_PIPE_LATER;
  if (c->irq_pipe & CIA_PIPE_SET_IR) c->icr |= 0x80;
  if (c->irq_pipe & CIA_PIPE_ASSERT) c->irq = 1;
  c->icr_new = 0;
  c->irq_pipe = static_cast<u16>((c->irq_pipe << 1) & CIA_IRQ_PIPE_MASK);

  c->ta_seen = c->ta;
  c->tb_seen = c->tb;
  if (c->ta_recent) c->ta_recent--;
  if (c->tb_recent) c->tb_recent--;

  // Timer A. Only the system clock advances it: nothing drives CNT.
  {
    const bool running = (c->cra & 0x21) == 0x01;
    bool under = false;
    if (c->ta_count) {
      c->ta_count = 0;
      if (c->ta != 0) c->ta--;
      else if (running) under = true;
    }
    if (!under) {
      if (running && c->ta == 0) {
        under = true;
      } else if (running && !c->ta_load) {
        c->ta_count = 1;
      } else if (c->ta_load) {
        c->ta_load = 0;
        c->ta = c->ta_latch;
      }
    }
    if (under) {
      c->ta_load = 0;
      c->ta_under = 1;
      c->ta = c->ta_latch;
      c->ta_back2back = c->ta_recent != 0;
      c->ta_recent = 2;
      c->ta_oneshot = (c->cra >> 3) & 1;
    }
  }

  // Timer B: system clock (mode $00) or timer A underflows (modes $40, $60).
  {
    const bool counting = (c->crb & 1) && ((c->crb & 0x60) == 0 || ((c->crb & 0x40) && a));
    bool under = false;
    if (!counting) {
      if (c->tb_count) {
        c->tb_count = 0;
        if (c->tb != 0) c->tb--;
      }
      if (c->tb_load) {
        c->tb_load = 0;
        c->tb = c->tb_latch;
      }
    } else {
      if (c->tb_count) {
        c->tb_count = 0;
        if (c->tb == 0) under = true;
        else c->tb--;
      }
      if (!under) {
        if (c->tb == 0) {
          under = true;
        } else if (c->tb_load) {
          c->tb_load = 0;
          c->tb = c->tb_latch;
        } else {
          c->tb_count = 1;
        }
      }
    }
    if (under) {
      c->tb_load = 0;
      c->tb_under = 1;
      c->tb = c->tb_latch;
      c->tb_back2back = c->tb_recent != 0;
      c->tb_recent = 2;
      c->tb_oneshot = (c->crb >> 3) & 1;
    }
  }
}
