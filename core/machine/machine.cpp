// Placeholder until the machine core is built.
#include "core/machine/machine.h"
