#pragma once
// A turning tape in the machine's quiet stretches. Between two entries the
// tick only counts `countdown` down (tape_tick in tape.cpp is the exact
// model), so a stretch may run on while the tape turns, up to the cycle
// whose tick signals the next pulse or reads the next entry; the cycles it
// skipped are taken off when the stretch is settled.
#include "core/tape/tape.h"

// After a cycle that ticked: how many of the following cycles tick only by
// counting down (the last one leaves countdown at 1).
inline u32 tape_quiet_cycles(const Datasette& t) { return t.countdown > 1 ? t.countdown - 1 : 0; }

// The ticks of e counted cycles. A stretch never runs past the countdown; a
// cycle count moved on from outside counts as no time for the tape.
inline void tape_quiet_settle(Datasette& t, u32 e) {
  if (e < t.countdown) t.countdown -= e;
}
