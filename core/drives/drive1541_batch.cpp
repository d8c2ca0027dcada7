// The late-running 1541: the exact per-cycle step, repeated.
#include "core/drives/drive1541_batch.h"

void drive1541_catch_up(Machine* m) {
  Drive1541& d = m->drive1541;
  // A cycle count set back from outside (a test) counts as no time.
  if (m->cycle < d.synced) {
    d.synced = m->cycle;
    return;
  }
  const u64 n = m->cycle - d.synced;
  d.synced = m->cycle;
  drive1541_run_cycles(m, n);
}
