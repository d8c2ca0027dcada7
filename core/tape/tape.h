#pragma once
// Datasette. Placeholder until tapes are built: no tape is ever inserted.
#include "core/types.h"

struct Machine;

struct Datasette {
  u8 inserted;
  u8 playing;
  u8 recording;
  u8 motor;
};

bool tape_is_playing(const Machine* m);
void tape_tick(Machine* m);
void tape_write_line(Machine* m);
