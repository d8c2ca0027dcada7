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

void cia_reset(Cia6526* cia);
void cia_set_model(Cia6526* cia, int new_model);
void cia_cycle(Cia6526* cia);
void cia_tod_tick(Cia6526* cia);
void cia_flag_pulse(Cia6526* cia);
// index: 1 = CIA 1, 2 = CIA 2, 0 = a CIA with nothing wired to its ports
// beyond its own registers (the 1581's, whose owner reads the ports itself).
u8 cia_read(Machine* m, Cia6526* cia, int index, u8 reg);
void cia_write(Machine* m, Cia6526* cia, int index, u8 reg, u8 value);
inline bool cia_irq(const Cia6526* cia) { return cia->irq != 0; }
