// The late-running 1581: the exact per-cycle step, repeated.
#include "core/drives/drive1581_batch.h"

void drive1581_catch_up(Machine* m) {
  Drive1581& d = m->drive1581;
  // A cycle count set back from outside (a test) counts as no time.
  if (m->cycle < d.synced) {
    d.synced = m->cycle;
    return;
  }
  const u64 n = m->cycle - d.synced;
  d.synced = m->cycle;
  drive1581_run_cycles(m, n);
}
