#pragma once
// Machines for the free ROMs' tests.
#include <memory>

#include "core/machine/machine.h"

// A machine of the given video standard with the free KERNAL and the
// project's test BASIC and test character set, reset.
std::unique_ptr<Machine> kernal_machine_new(u32 model);

// A machine of the given video standard on the whole built-in set, the
// copies compiled into the programs, reset.
std::unique_ptr<Machine> builtin_set_machine_new(u32 model);
