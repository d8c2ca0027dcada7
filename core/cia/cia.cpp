// MOS 6526 / 6526A: the tick, registers, time-of-day clock and serial port.
// The tick inside steady stretches is inline in cia.h.
#include "core/cia/cia.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "core/cia/keyboard.h"
#include "core/drives/iec.h"
#include "core/machine/machine.h"
#include "core/vic/vic.h"

namespace {

// The counters and their copies are two pairs of u16, caught up a word at a
// time after a steady stretch.
static_assert(offsetof(Cia6526, tb) - offsetof(Cia6526, ta) == 2);
static_assert(offsetof(Cia6526, tb_seen) - offsetof(Cia6526, ta_seen) == 2);

// The flags from ta_load to pb7_pulse are sixteen consecutive bytes: the
// quiet test reads them a word at a time.
static_assert(offsetof(Cia6526, pb7_pulse) - offsetof(Cia6526, ta_load) == 15);
constexpr u64 CIA_BUSY_FLAGS_LO =  // ta_load, tb_load, ta_under, tb_under
    std::bit_cast<u64>(std::array<u8, 8>{0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0});
constexpr u64 CIA_BUSY_FLAGS_HI =  // ta_recent, tb_recent, pb6_pulse, pb7_pulse
    std::bit_cast<u64>(std::array<u8, 8>{0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF});

// Nothing in flight between ticks: no underflow to act on, no interrupt or
// ICR-read stage, no pending load. Then a tick only moves the counters.
bool cia_quiet(const Cia6526* c) {
  u64 lo, hi;
  std::memcpy(&lo, &c->ta_load, 8);
  std::memcpy(&hi, &c->ta_recent, 8);
  return c->irq_pipe == 0 && (c->icr_read | c->icr_new) == 0 &&
         ((lo & CIA_BUSY_FLAGS_LO) | (hi & CIA_BUSY_FLAGS_HI)) == 0;
}

// The serial pipeline holds nothing but the settled CNT level.
bool cia_serial_idle(const Cia6526* c) {
  return c->sp_pipe == (c->cnt_high ? CIA_SP_IDLE_CNT_HIGH : 0u);
}

// How many of the coming ticks only count down: with nothing in flight, each
// timer must be stopped with no decrement armed, or running on the system
// clock with the decrement already armed. (A stretch's first tick refreshes
// both read copies, so a stopped timer's copy may still be one tick behind.) A running timer stays out of
// its underflow for (counter - 1) ticks; timer B's cascade modes cannot count
// in that time, as timer A does not underflow in it either.
void cia_plan_steady(Cia6526* c) {
  c->steady_ticks = c->steady_len = 0;
  if (!cia_serial_idle(c) || !cia_quiet(c)) return;
  u32 ticks = ~0u;
  u16 step[2] = {0, 0};
  if ((c->cra & 0x21) == 0x01) {
    if (!c->ta_count || c->ta < 2) return;
    ticks = c->ta - 1u;
    step[0] = 1;
  } else if (c->ta_count) {
    return;
  }
  if ((c->crb & 0x61) == 0x01) {
    if (!c->tb_count || c->tb < 2) return;
    if (c->tb - 1u < ticks) ticks = c->tb - 1u;
    step[1] = 1;
  } else if (c->tb_count) {
    return;
  }
  std::memcpy(&c->steady_step, step, 4);
  c->steady_ticks = c->steady_len = ticks;
}

// The counters caught up, and no more steady ticks.
void cia_steady_end(Cia6526* c) {
  cia_sync(c);
  c->steady_ticks = c->steady_len = 0;
}

void cia_set_flags(Cia6526* c, u8 f) {
  cia_steady_end(c);
  c->icr |= f;
  c->icr_new |= f;
  c->icr_clear &= static_cast<u8>(~f);
}

// The counter reached zero: reload, and note what the next tick acts on.
void cia_underflow(u16* counter, u16 latch, u8* load, u8* under, u8* recent, u8* back2back,
                   u8* oneshot, u8 cr) {
  *load = 0;
  *under = 1;
  *counter = latch;
  *back2back = *recent != 0;
  *recent = 2;
  *oneshot = (cr >> 3) & 1;
}

// Timer A. Only the system clock advances it: nothing drives CNT.
void cia_timer_a_step(Cia6526* c) {
  const bool running = (c->cra & 0x21) == 0x01;
  bool under = false;
  if (c->ta_count) {
    c->ta_count = 0;
    if (c->ta != 0)
      c->ta--;
    else if (running)
      under = true;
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
    cia_underflow(&c->ta, c->ta_latch, &c->ta_load, &c->ta_under, &c->ta_recent, &c->ta_back2back,
                  &c->ta_oneshot, c->cra);
  }
}

// Timer B: system clock (mode $00) or timer A underflows (modes $40, $60);
// `a` is timer A's underflow as seen in this tick.
void cia_timer_b_step(Cia6526* c, u8 a) {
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
      if (c->tb == 0)
        under = true;
      else
        c->tb--;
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
    cia_underflow(&c->tb, c->tb_latch, &c->tb_load, &c->tb_under, &c->tb_recent, &c->tb_back2back,
                  &c->tb_oneshot, c->crb);
  }
}

// Underflow consequences and the interrupt pipeline, for a tick that is not
// quiet. Returns timer A's underflow of the previous tick.
u8 cia_events_step(Cia6526* c) {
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
  if (c->ta_recent) c->ta_recent--;
  if (c->tb_recent) c->tb_recent--;
  return a;
}

constexpr u32 SP_CLOCK_ACT = 1u << 2;
constexpr u32 SP_IRQ_START = 1u << 9;
constexpr u32 SP_IRQ_RAISE = 1u << 11;
constexpr u32 SP_CNT_HIGH = 1u << 12;
constexpr u32 SP_CNT_HIGH_1 = 1u << 13;
constexpr u32 SP_CNT_HIGH_2 = 1u << 14;
constexpr u32 SP_SDR_WRITTEN = 1u << 18;
constexpr u32 SP_SDR_LOAD = 1u << 19;

void cia_sp_shift_if_low(Cia6526* c) {
  if (!c->cnt_high) c->sr = static_cast<u16>(c->sr << 1);
}

// Input-direction bookkeeping: whether a serial interrupt is still owed for
// the byte that was in flight when the port turned to input.
u8 cia_sp_owed(u32 s) {
  if (!(s & SP_CNT_HIGH_1) || !(s & SP_CNT_HIGH_2)) return 1;
  return (s & 7) == 4;
}

// CRA bit 6 changes: the shift register is abandoned mid-byte.
void cia_serial_direction(Cia6526* c, bool out) {
  const u8 n = c->sr_count;
  u32 s = c->sp_pipe;
  if (n >= 2 && n <= 14) {
    s |= SP_IRQ_START;
    if (out)
      cia_sp_shift_if_low(c);
    else
      c->sp_irq_pending =
          (n == 2 && (s & SP_CNT_HIGH_1) && (s & SP_CNT_HIGH_2)) ? 0 : cia_sp_owed(s);
  } else if (n == 15 && !(s & SP_CNT_HIGH_2)) {
    s |= SP_IRQ_START;
    if (out)
      cia_sp_shift_if_low(c);
    else
      c->sp_irq_pending = 1;
  } else {
    if (out) {
      if (n != 0) cia_sp_shift_if_low(c);
    } else {
      c->sp_irq_pending = cia_sp_owed(s);
    }
  }
  if (out && c->sp_irq_pending) {
    s |= SP_IRQ_START;
    c->sp_irq_pending = 0;
  }
  c->cnt_high = 1;
  c->sr_count = 0;
  c->sr_reload = 0;
  c->sp_pipe = s & ~0xFFu;
}

// A latch byte written. A timer that underflowed within the last two ticks
// takes the new value at once; a stopped timer loads it at the next tick
// when the high byte is written.
void cia_latch_write(Cia6526* c, int timer, bool high, u8 value) {
  const bool a = timer == 0;
  u16& latch = a ? c->ta_latch : c->tb_latch;
  latch = high ? static_cast<u16>((latch & 0x00FF) | (value << 8))
               : static_cast<u16>((latch & 0xFF00) | value);
  const u8 recent = a ? c->ta_recent : c->tb_recent;
  if (recent != 0) {
    u8& under = a ? c->ta_under : c->tb_under;
    (a ? c->ta : c->tb) = latch;
    if (recent == 2 && (a ? c->ta_back2back : c->tb_back2back) && under && latch != 0) {
      under = 0;
      (a ? c->ta_count : c->tb_count) = 1;
    }
  }
  if (high && !((a ? c->cra : c->crb) & 1)) (a ? c->ta_load : c->tb_load) = 1;
}

u8 bcd_digit_inc(u8 digit, u8 width_mask, u8 wrap, bool* carry) {
  digit = static_cast<u8>((digit + 1) & width_mask);
  *carry = digit == wrap;
  return *carry ? 0 : digit;
}

// Seconds and minutes: low digit wraps at 10, high digit (three bits) at 6.
u8 tod_sexagesimal_inc(u8 v, bool* carry) {
  bool c = false;
  u8 lo = bcd_digit_inc(v & 0x0F, 0x0F, 10, &c);
  u8 hi = (v >> 4) & 7;
  *carry = false;
  if (c) hi = bcd_digit_inc(hi, 7, 6, carry);
  return static_cast<u8>((hi << 4) | lo);
}

u8 tod_hours_inc(u8 h) {
  const u8 pm = h & 0x80;
  switch (h & 0x1F) {
    case 0x12:
      return static_cast<u8>(0x01 | pm);
    case 0x09:
      return static_cast<u8>(0x10 | pm);
    case 0x11:
      return static_cast<u8>(0x12 | (pm ^ 0x80));
    default:
      return static_cast<u8>((h & 0xF0) | ((h + 1) & 0x0F));
  }
}

void tod_check_alarm(Cia6526* c) {
  for (int i = 0; i < 4; i++) {
    if (c->tod[i] != c->alarm[i]) return;
  }
  cia_set_flags(c, 0x04);
}

u8 cia_icr_read(Cia6526* c) {
  cia_steady_end(c);
  u8 v = c->icr;
  if (c->tb_lost) {
    v &= static_cast<u8>(~0x02);
    c->tb_lost = 0;
    c->icr = v;
  }
  c->icr_read = 1;
  if (!c->new_model) {
    c->icr_new = 0;
    c->irq_pipe &= 0xEDFE;
    c->icr = v & 0x80;
  } else {
    if ((c->irq_pipe & CIA_PIPE_ASSERT) && (v & 0x1F)) {
      v |= 0x80;
      c->icr = v;
      c->icr_clear |= static_cast<u8>((v & 0x1F) | 0x80);
    } else if (v & 0x9F) {
      c->icr_clear |= static_cast<u8>((v & 0x1F) | 0x80);
    }
    c->irq_pipe &= 0xEDDE;
  }
  c->irq_pipe |= 0x1001;
  c->irq = 0;
  return v;
}

void cia_icr_write(Cia6526* c, u8 value) {
  if (value & 0x80)
    c->icr_mask |= value & 0x1F;
  else
    c->icr_mask &= static_cast<u8>(~(value & 0x1F));
  if (c->icr_mask & c->icr & 0x1F) {
    if (c->irq) return;
    if (c->new_model) {
      if (!(c->irq_pipe & 0x2000)) c->irq_pipe |= CIA_PIPE_NOW;
    } else {
      c->irq_pipe |= CIA_PIPE_LATER;
    }
  } else if (!c->new_model && (c->irq_pipe & 0x0004)) {
    // Masked off right after an ICR read: the pending assertion is withdrawn.
    c->irq_pipe &= 0xFDDF;
  }
}

void cia_tod_write(Cia6526* c, int i, u8 value) {
  static constexpr u8 TOD_MASK[4] = {0x0F, 0x7F, 0x7F, 0x9F};
  const bool alarm = (c->crb & 0x80) != 0;
  u8* target = alarm ? &c->alarm[i] : &c->tod[i];
  u8 v = value & TOD_MASK[i];
  if (!alarm && i == 0 && c->tod_stopped) {
    c->tod_div = 0;
    c->tod_stopped = 0;
  }
  if (!alarm && i == 3) {
    c->tod_stopped = 1;
    if ((v & 0x1F) == 0x12) v ^= 0x80;
  }
  if (*target == v) return;
  *target = v;
  tod_check_alarm(c);
}

u8 cia_timer_outputs(const Cia6526* c, u8 v) {
  if (c->cra & 0x02) {
    const u8 bit = (c->cra & 0x04) ? c->pb6_toggle : c->pb6_pulse;
    v = static_cast<u8>((v & ~0x40) | (bit ? 0x40 : 0));
  }
  if (c->crb & 0x02) {
    const u8 bit = (c->crb & 0x04) ? c->pb7_toggle : c->pb7_pulse;
    v = static_cast<u8>((v & ~0x80) | (bit ? 0x80 : 0));
  }
  return v;
}

// Port 1's fire button and the keyboard's column 4 share the light pen line.
void cia1_lightpen_update(Machine* m) { vic_lightpen_input(m, (cia1_port_b_value(m) & 0x10) == 0); }

// Serial port shift, clock and interrupt stages of one tick; only needed while
// the serial pipeline holds an event.
void cia_serial_tick(Cia6526* c) {
  if (c->sp_pipe & SP_SDR_LOAD) {
    if (c->sr_count == 0) {
      c->sr_count = 16;
      c->sr = static_cast<u16>(c->sdr << 1);
    } else if (c->sr_count == 1) {
      c->sr_count = 17;
      c->sr |= c->sdr;
    } else {
      c->sr_reload = 1;
    }
  }
  if (c->sp_pipe & SP_CLOCK_ACT) {
    bool shift = true;
    if (c->sr_count != 0) {
      c->sr_count--;
      if (c->sr_count & 1) {
        shift = false;
        c->cnt_high = 0;
        if (c->sr_count == 1) {
          c->sp_pipe |= SP_IRQ_START;
          if (c->sr_reload) {
            c->sr |= c->sdr;
            c->sr_count = 17;
            c->sr_reload = 0;
          }
        }
      }
    }
    if (shift) {
      c->cnt_high = 1;
      c->sr = static_cast<u16>(c->sr << 1);
    }
  }
  if (c->sp_pipe & SP_IRQ_RAISE) cia_set_flags(c, 0x08);
  c->sp_pipe = (c->sp_pipe << 1) & CIA_SP_PIPE_MASK;
  if (c->cnt_high) c->sp_pipe |= SP_CNT_HIGH;
}

}  // namespace

void cia_reset(Cia6526* c) {
  const u8 new_model = c->new_model;
  *c = Cia6526{};
  c->new_model = new_model;
  c->ta = c->tb = 0xFFFF;
  c->ta_latch = c->tb_latch = 0xFFFF;
  c->ta_seen = c->tb_seen = 0xFFFF;
  c->pb6_toggle = c->pb7_toggle = 1;
  c->sp_pipe = CIA_SP_IDLE_CNT_HIGH;
  c->cnt_high = 1;
  c->tod[3] = 0x01;
  c->tod_stopped = 1;
}

void cia_set_model(Cia6526* c, int new_model) {
  c->new_model = new_model != 0;
  cia_steady_end(c);
}

void cia_sync(Cia6526* c) {
  // e ticks of the stretch have passed since the counters were stored; the
  // halves cannot borrow from each other (see cia_plan_steady).
  const u32 e = c->steady_len - c->steady_ticks;
  if (e == 0) return;
  u32 counters;
  std::memcpy(&counters, &c->ta, 4);
  const u32 seen = counters - (e - 1) * c->steady_step;
  counters = seen - c->steady_step;
  std::memcpy(&c->ta_seen, &seen, 4);
  std::memcpy(&c->ta, &counters, 4);
  c->steady_len = c->steady_ticks;
}

void cia_cycle_full(Cia6526* c) {
  cia_steady_end(c);
  if (!cia_serial_idle(c)) cia_serial_tick(c);
  u8 a = 0;
  if (!cia_quiet(c)) a = cia_events_step(c);
  c->ta_seen = c->ta;
  c->tb_seen = c->tb;
  cia_timer_a_step(c);
  cia_timer_b_step(c, a);
}

void cia_cycle_slow(Cia6526* c) {
  cia_cycle_full(c);
  cia_plan_steady(c);
}

void cia_tod_tick(Cia6526* c) {
  if (c->tod_stopped) return;
  const u8 period = (c->cra & 0x80) ? 4 : 5;
  if (c->tod_div != period) {
    c->tod_div++;
    if (c->tod_div > 5) c->tod_div = 0;
    return;
  }
  c->tod_div = 0;
  bool carry = false;
  c->tod[0] = bcd_digit_inc(c->tod[0] & 0x0F, 0x0F, 10, &carry);
  if (carry) c->tod[1] = tod_sexagesimal_inc(c->tod[1], &carry);
  if (carry) c->tod[2] = tod_sexagesimal_inc(c->tod[2], &carry);
  if (carry) c->tod[3] = tod_hours_inc(c->tod[3]);
  tod_check_alarm(c);
}

void cia_flag_pulse(Cia6526* c) { cia_set_flags(c, 0x10); }

namespace {

// CIA 1 and CIA 2 take part in the machine's quiet stretches: an access ends
// the stretch, which brings their steady-stretch counts up to date first.
void cia_machine_access(Machine* m, int index) {
  if (index == 1 || index == 2) machine_quiet_end(m);
}

}  // namespace

u8 cia_read(Machine* m, Cia6526* c, int index, u8 reg) {
  cia_machine_access(m, index);
  cia_sync(c);
  switch (reg & 15) {
    case 0: {
      if (index == 1) return cia1_port_a_value(m);
      const u8 v = static_cast<u8>(c->pra | ~c->ddra);
      if (index != 2) return v;
      if (drive_any_active(m)) return static_cast<u8>((v & 0x3F) | iec_c64_port_a_input(m));
      // No device on the bus: the C64 sees its own CLK and DATA outputs,
      // inverted by the bus drivers.
      return static_cast<u8>((v & 0x3F) | ((v & 0x20) ? 0 : 0x80) | ((v & 0x10) ? 0 : 0x40));
    }
    case 1: {
      const u8 v = index == 1 ? cia1_port_b_value(m) : static_cast<u8>(~c->ddrb | c->prb);
      return cia_timer_outputs(c, v);
    }
    case 2:
      return c->ddra;
    case 3:
      return c->ddrb;
    case 4:
      return static_cast<u8>(c->ta_seen);
    case 5:
      return static_cast<u8>(c->ta_seen >> 8);
    case 6:
      return static_cast<u8>(c->tb_seen);
    case 7:
      return static_cast<u8>(c->tb_seen >> 8);
    case 8:
    case 9:
    case 10:
    case 11: {
      const int i = (reg & 15) - 8;
      if (!c->tod_latched) {
        for (int k = 0; k < 4; k++) c->tod_latch[k] = c->tod[k];
      }
      if (i == 0) c->tod_latched = 0;
      if (i == 3) c->tod_latched = 1;
      return c->tod_latch[i];
    }
    case 12:
      return c->sdr;
    case 13:
      return cia_icr_read(c);
    case 14:
      return c->cra & 0xEF;
    default:
      return c->crb & 0xEF;
  }
}

void cia_write(Machine* m, Cia6526* c, int index, u8 reg, u8 value) {
  cia_machine_access(m, index);
  // The ports play no part in the tick; every other register may.
  if ((reg & 15) >= 4) cia_steady_end(c);
  // The serial bus: the drive sees the old levels up to now, the new ones
  // from here on.
  const bool bus = index == 2 && ((reg & 15) == 0 || (reg & 15) == 2) && drive_any_active(m);
  if (bus) iec_c64_port_a_sync(m);
  switch (reg & 15) {
    case 0:
    case 2:
      if ((reg & 15) == 0)
        c->pra = value;
      else
        c->ddra = value;
      if (index == 1) cia1_lightpen_update(m);
      if (bus) iec_c64_port_a_written(m);
      break;
    case 1:
    case 3:
      if ((reg & 15) == 1)
        c->prb = value;
      else
        c->ddrb = value;
      if (index == 1) cia1_lightpen_update(m);
      break;
    case 4:
    case 5:
    case 6:
    case 7:
      cia_latch_write(c, (reg & 15) >= 6, (reg & 1) != 0, value);
      break;
    case 8:
    case 9:
    case 10:
    case 11:
      cia_tod_write(c, (reg & 15) - 8, value);
      break;
    case 12:
      c->sdr = value;
      if (c->cra & 0x40) c->sp_pipe |= SP_SDR_WRITTEN;
      break;
    case 13:
      cia_icr_write(c, value);
      break;
    case 14:
      if ((value ^ c->cra) & 0x40) cia_serial_direction(c, (value & 0x40) != 0);
      if ((value & 1) && !(c->cra & 1)) c->pb6_toggle = 1;
      if (value & 0x10) c->ta_load = 1;
      c->cra = value & 0xEF;
      break;
    default:
      if ((value & 1) && !(c->crb & 1)) c->pb7_toggle = 1;
      if (value & 0x10) c->tb_load = 1;
      c->crb = value & 0xEF;
      break;
  }
}
