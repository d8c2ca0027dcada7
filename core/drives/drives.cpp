// The 1581 until it is built: never active.
#include "core/drives/drives.h"
#include "core/machine/machine.h"

void drive1581_run(Machine*) {}
void drive1581_init(Machine* m) { m->drive1581.active = 0; }
void drive1581_disk_changed(Machine*) {}
