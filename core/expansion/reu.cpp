// Placeholder until the RAM expansions are built.
#include "core/expansion/reu.h"
#include "core/machine/machine.h"

void reu_reset(Machine*) {}
int reu_read(Machine*, u16) { return -1; }
void reu_write(Machine*, u16, u8) {}
int reu_ff00_written(Machine*) { return 0; }
void reu_dma_run(Machine* m) { m->reu.dma_active = 0; }
int georam_read(Machine*, u16) { return -1; }
void georam_write(Machine*, u16, u8) {}
