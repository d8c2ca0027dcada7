// Placeholder until tapes are built.
#include "core/tape/tape.h"
#include "core/machine/machine.h"

bool tape_is_playing(const Machine* m) { return m->tape.playing != 0; }
void tape_tick(Machine*) {}
void tape_write_line(Machine*) {}
