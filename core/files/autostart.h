#pragma once
// Program files, the open-by-type dispatch and autostart.
#include "core/types.h"

struct Machine;

void autostart_frame(Machine* m);
