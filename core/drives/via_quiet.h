#pragma once
// The 6522's quiet ticks: most of the time a tick only counts both timers
// down, far from anything that raises a flag, reloads a counter or moves an
// output. An owner that runs the chip in every cycle may count such ticks
// and apply them at once, before anything looks at the counters; the exact
// tick is via_tick (via.h).
#include "core/drives/via.h"

// How many of the coming ticks only count down (0: the next one needs
// via_tick).
inline u32 via_quiet_ticks(const Via6522* v) {
  if ((v->t1_reload | v->t2_written | v->ca2_pulse | v->cb2_pulse) != 0) return 0;
  if (v->acr_prev != v->acr) return 0;
  u32 q = v->t1_counter;
  // Counting PB6 pulses, timer 2 holds; otherwise it counts with timer 1.
  if (!(v->acr & 0x20)) {
    if (via_t2_8bit(v->acr)) return 0;
    if (v->t2_counter < q) q = v->t2_counter;
  }
  return q;
}

// n quiet ticks (n at most what via_quiet_ticks said).
inline void via_skip(Via6522* v, u32 n) {
  v->t1_counter = u16(v->t1_counter - n);
  if (!(v->acr & 0x20)) v->t2_counter = u16(v->t2_counter - n);
}
