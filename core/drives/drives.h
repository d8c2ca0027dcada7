#pragma once
// Disk image and the two drives. Placeholder until drives are built: no disk
// is inserted and no drive is active.
#include "core/types.h"

struct Machine;

struct DiskImage {
  u8 inserted;
  u8 modified;
};

struct Drive1541 {
  u8 rom_loaded;
  u8 enabled;
};

struct Drive1581 {
  u8 rom_loaded;
  u8 enabled;
};

bool drive1541_active(const Machine* m);
bool drive1581_active(const Machine* m);
void drive1541_run(Machine* m);
void drive1581_run(Machine* m);
void drive1541_init(Machine* m);
void drive1581_init(Machine* m);
