#pragma once
// The two drives, the disk image they share, and which drive takes part on
// the serial bus.
#include "core/types.h"
#include "core/drives/disk.h"
#include "core/drives/drive1541.h"
#include "core/drives/drive1581.h"

struct Machine;

// Whether a drive takes part (true drive on, its ROM installed, the disk
// kind selects it) is tested by the cycle step every cycle, so each drive
// keeps it as a stored flag (`active`), brought up to date by whatever
// changes one of its causes; drive1541_active and drive1581_active (inline
// in machine.h) read it.

// Switches the active drive type (DRIVE_TYPE_1541 or DRIVE_TYPE_1581); the
// drive that takes over starts from its power-on state. Nothing happens
// when the type is already the active one.
void drive_set_type(Machine* m, u8 type);
// The drive motor runs (the front end's automatic speed-up).
bool drive_motor_on(Machine* m);
// Bit 0 motor, bit 1 LED, bits 8 and up the track under the head; 0 when
// no drive takes part.
u32 drive_status(Machine* m);
// The same for the 1581 (the cylinder + 1 as the track).
bool drive1581_motor_on(Machine* m);
u32 drive1581_status(Machine* m);
