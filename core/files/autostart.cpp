// Placeholder until program files and autostart are built.
#include "core/files/autostart.h"
#include "core/machine/machine.h"

void autostart_frame(Machine*) {}
