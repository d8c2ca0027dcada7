#pragma once
// The 1541 run late. The drive and the C64 meet only on the serial bus, and
// the C64 side of the bus changes only when the C64 writes CIA 2's port A;
// so the drive may fall behind the C64 and be brought level, C64 cycle by
// C64 cycle exactly as if it had been run in each of them, when the C64
// reads or writes the port, when something from outside looks at or
// changes the drive, and at the end of each frame.
#include "core/machine/machine.h"

// Runs the drive for every C64 cycle since it was last level.
void drive1541_catch_up(Machine* m);

inline void drive1541_sync(Machine* m) {
  if (drive1541_active(m) && m->drive1541.synced != m->cycle) drive1541_catch_up(m);
}
