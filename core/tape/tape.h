#pragma once
// Datasette. Placeholder until tapes are built: no tape is ever inserted.
#include "core/types.h"

struct Machine;

struct Datasette {
  u8 inserted;
  u8 playing;
  u8 recording;
  u8 motor;
  // Playback runs: a tape inserted, PLAY down without RECORD, the motor on.
  // Whoever changes one of these brings it up to date; the cycle step calls
  // tape_tick only while it is set (tape_moving in machine.h).
  u8 moving;
};

bool tape_is_playing(const Machine* m);
void tape_tick(Machine* m);
void tape_write_line(Machine* m);
