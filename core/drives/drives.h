#pragma once
// Disk image and the two drives. Placeholder until drives are built: no disk
// is inserted and no drive is active.
#include "core/types.h"

struct Machine;

struct DiskImage {
  u8 inserted;
  u8 modified;
};

// `active`: the drive is emulated (true drive on, its ROM installed, the
// disk kind selects it). The cycle step tests it every cycle, so it is a
// stored flag, brought up to date by whatever changes one of its causes;
// drive1541_active and drive1581_active (inline in machine.h) read it.
struct Drive1541 {
  u8 active;
  u8 rom_loaded;
  u8 enabled;
};

struct Drive1581 {
  u8 active;
  u8 rom_loaded;
  u8 enabled;
};

void drive1541_run(Machine* m);
void drive1581_run(Machine* m);
void drive1541_init(Machine* m);
void drive1581_init(Machine* m);
