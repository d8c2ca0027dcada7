// Placeholder until the machine core is built.
#include "core/machine/machine.h"

void machine_init(Machine* m, u32) { *m = Machine{}; }
int machine_install_roms(Machine*, const u8*, const u8*, const u8*) { return -1; }
void machine_reset(Machine*) {}
