#pragma once
// The 1581 run late. The drive sees the C64 only through the serial bus,
// whose C64 side changes only when the C64 writes CIA 2's port A; so the
// drive may fall behind and be brought level, C64 cycle by C64 cycle
// exactly as drive1581_run would have run it, when the C64 reads or writes
// the port, when something from outside looks at or changes the drive or
// its disk, and at the end of each frame.
#include "core/drives/drive1541_batch.h"
#include "core/machine/machine.h"

// Runs the drive for every C64 cycle since it was last level.
void drive1581_catch_up(Machine* m);

inline void drive1581_sync(Machine* m) {
  if (drive1581_active(m) && m->drive1581.synced != m->cycle) drive1581_catch_up(m);
}

// Both drives level with the C64 (only the active one has anything to do).
inline void drive_sync(Machine* m) {
  drive1541_sync(m);
  drive1581_sync(m);
}
