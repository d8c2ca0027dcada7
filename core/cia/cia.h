#pragma once
// MOS 6526 / 6526A complex interface adapter. Used for CIA 1, CIA 2 and the
// 1581's CIA.
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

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
constexpr u16 CIA_PIPE_CLEAR = 0x0002;   // ICR read two ticks ago: flags fall
constexpr u16 CIA_PIPE_SET_IR = 0x0020;  // IR goes up in icr
constexpr u16 CIA_PIPE_ASSERT = 0x0200;  // /IRQ goes low
constexpr u16 CIA_PIPE_NOW = 0x0220;     // IR and /IRQ in the coming tick
constexpr u16 CIA_PIPE_LATER = 0x0110;   // IR and /IRQ one tick after that
// Serial port pipeline (sp_pipe, shifted left once per tick).
constexpr u32 CIA_SP_PIPE_MASK = 0xFFEEEEEF;
constexpr u32 CIA_SP_IDLE_CNT_HIGH = 0xF000;  // settled state with CNT high

void cia_reset(Cia6526* cia);
void cia_set_model(Cia6526* cia, int new_model);
void cia_tod_tick(Cia6526* cia);
void cia_flag_pulse(Cia6526* cia);
// index: 1 = CIA 1 (keyboard, control ports, light pen), 2 = CIA 2 (VIC bank,
// serial bus); any other value is a CIA whose ports carry nothing beyond their
// own registers (the 1581's, whose owner reads the ports itself).
u8 cia_read(Machine* m, Cia6526* cia, int index, u8 reg);
void cia_write(Machine* m, Cia6526* cia, int index, u8 reg, u8 value);
inline bool cia_irq(const Cia6526* cia) { return cia->irq != 0; }

// The flags from ta_load to pb7_pulse are sixteen consecutive bytes and the
// counters and their copies two pairs of u16: the fast path tests them a
// word at a time.
static_assert(offsetof(Cia6526, pb7_pulse) - offsetof(Cia6526, ta_load) == 15);
static_assert(offsetof(Cia6526, tb) - offsetof(Cia6526, ta) == 2);
static_assert(offsetof(Cia6526, tb_seen) - offsetof(Cia6526, ta_seen) == 2);
constexpr u64 CIA_BUSY_FLAGS_LO =  // ta_load, tb_load, ta_under, tb_under
    std::bit_cast<u64>(std::array<u8, 8>{0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0});
constexpr u64 CIA_COUNT_FLAGS_LO =  // ta_count, tb_count
    std::bit_cast<u64>(std::array<u8, 8>{0, 0, 0xFF, 0xFF, 0, 0, 0, 0});
constexpr u64 CIA_BUSY_FLAGS_HI =  // ta_recent, tb_recent, pb6_pulse, pb7_pulse
    std::bit_cast<u64>(std::array<u8, 8>{0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF});

inline u64 cia_flags_lo(const Cia6526* c) {
  u64 v;
  std::memcpy(&v, &c->ta_load, 8);
  return v;
}

// Nothing in flight between ticks: no underflow to act on, no interrupt or
// ICR-read stage, no pending load. Then a tick only moves the counters.
inline bool cia_quiet(const Cia6526* c) {
  u64 hi;
  std::memcpy(&hi, &c->ta_recent, 8);
  return c->irq_pipe == 0 && (c->icr_read | c->icr_new) == 0 &&
         ((cia_flags_lo(c) & CIA_BUSY_FLAGS_LO) | (hi & CIA_BUSY_FLAGS_HI)) == 0;
}

// The full tick, for every state the fast path below does not cover.
void cia_cycle_full(Cia6526* cia);

// One tick of the chip's clock (phi2), run before the CPU's access of the
// same machine cycle. Most ticks find each timer either stopped and settled
// or counting down far from zero, with nothing else in flight.
inline void cia_cycle(Cia6526* c) {
  if (c->sp_pipe == (c->cnt_high ? CIA_SP_IDLE_CNT_HIGH : 0u) && cia_quiet(c)) {
    const u8 run_a = c->cra & 1, run_b = c->crb & 1;
    u32 counters, seen;
    std::memcpy(&counters, &c->ta, 4);
    std::memcpy(&seen, &c->ta_seen, 4);
    if (!(run_a | run_b) && !(cia_flags_lo(c) & CIA_COUNT_FLAGS_LO) && counters == seen) return;
    const bool a_far = run_a && c->ta_count && c->ta > 1 && !(c->cra & 0x20);
    const bool b_far = run_b && c->tb_count && c->tb > 1 && !(c->crb & 0x60);
    const bool a_settled = !run_a && !c->ta_count && c->ta_seen == c->ta;
    const bool b_settled = !run_b && !c->tb_count && c->tb_seen == c->tb;
    if ((a_far || a_settled) && (b_far || b_settled)) {
      if (a_far) c->ta_seen = c->ta--;
      if (b_far) c->tb_seen = c->tb--;
      return;
    }
  }
  cia_cycle_full(c);
}
