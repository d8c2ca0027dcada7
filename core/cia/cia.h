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
  // Steady stretches: runs of ticks that only count the running timers down.
  // steady_ticks are still to come (0 = the next tick takes the full path);
  // the tick in a stretch only counts steady_ticks down and leaves ta, tb,
  // ta_seen and tb_seen where they were steady_len ticks before (as they
  // were when the stretch began, or when cia_sync last brought them up to
  // date). steady_step is what each tick takes off ta (low half in memory
  // order) and tb. Every register access or input that can change what a
  // tick does ends the stretch; the next full tick works out the next one.
  u32 steady_ticks;
  u32 steady_len;
  u32 steady_step;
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

// The full tick, for every state the steady tick below does not cover. It
// also ends any steady stretch, so it may be mixed with cia_cycle freely.
void cia_cycle_full(Cia6526* cia);
// The full tick followed by the count of steady ticks that come after it.
[[gnu::cold]] void cia_cycle_slow(Cia6526* cia);

// Brings ta, tb, ta_seen and tb_seen up to date inside a steady stretch (the
// register reads do it themselves); the stretch goes on.
void cia_sync(Cia6526* cia);

// One tick of the chip's clock (phi2), run before the CPU's access of the
// same machine cycle. Between register accesses the chip spends nearly all
// its ticks with each timer either stopped and settled or counting down far
// from zero, nothing else in flight: such a tick is only counted, and the
// counters catch up when they are next looked at.
inline void cia_cycle(Cia6526* c) {
  if (c->steady_ticks != 0) {
    --c->steady_ticks;
    return;
  }
  cia_cycle_slow(c);
}
