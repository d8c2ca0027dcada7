#pragma once
// Typing text into the KERNAL's keyboard buffer and starting an attached
// program, disk or tape once BASIC waits for input.
#include "core/types.h"

struct Machine;

// Values of Machine::autostart_kind.
enum : u32 {
  AUTOSTART_NONE = 0,
  AUTOSTART_PRG = 1,  // the image in autostart_prg is loaded, then RUN or SYS
  AUTOSTART_DISK = 2, // LOAD"*",8,1 and RUN
  AUTOSTART_TAPE = 3, // LOAD and RUN
};

constexpr int TYPE_RING_SIZE = 4096;

// Appends a zero-terminated text to the type ring: LF becomes RETURN and
// a-z become the unshifted PETSCII letters. Text past 4096 pending
// characters is dropped.
void type_text(Machine* m, const char* text);

// Once per frame, from the frame loop: starts a pending autostart when the
// KERNAL waits for a key and moves typed text into its keyboard buffer.
void autostart_frame(Machine* m);
