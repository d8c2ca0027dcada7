// Placeholder until the drives are built.
#include "core/drives/drives.h"
#include "core/machine/machine.h"

void drive1541_run(Machine*) {}
void drive1581_run(Machine*) {}
void drive1541_init(Machine*) {}
void drive1581_init(Machine*) {}
void drive1541_disk_changed(Machine*) {}
void drive1581_disk_changed(Machine*) {}
