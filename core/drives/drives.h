#pragma once
// The two drives, and the disk image they share. Placeholder until the
// drives are built: no drive is active.
#include "core/types.h"
#include "core/drives/disk.h"

struct Machine;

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
// A disk was attached or taken out: the drive's disk-change sensing starts.
void drive1541_disk_changed(Machine* m);
void drive1581_disk_changed(Machine* m);
