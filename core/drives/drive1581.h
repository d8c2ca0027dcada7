#pragma once
// The 1581 3.5-inch drive: its 6502 at 2 MHz running the 32 KB drive ROM,
// 8 KB of RAM at $0000, the CIA at $4000 (serial bus, motor, LEDs, disk
// sensors), the floppy controller at $6000 and the spindle under it. The
// drive runs whole instructions: its bus accesses may lead the C64 by up to
// one instruction. The machine runs it late (drive1581_batch.h).
#include "core/cia/cia.h"
#include "core/cpu/cpu.h"
#include "core/drives/wd1772.h"
#include "core/types.h"

struct Machine;

constexpr u32 DRIVE1581_ROM_SIZE = 32768;
constexpr u32 DRIVE1581_RAM_SIZE = 8192;
// Drive cycles per revolution: 300 rpm at 2 MHz, 64 cycles per byte time.
constexpr u32 DRIVE1581_REVOLUTION = 400000;
constexpr u32 DRIVE1581_BYTE_CYCLES = 64;
// Cylinders the head can reach (0 to 82).
constexpr i32 DRIVE1581_LAST_CYLINDER = 82;
// The index hole is under its sensor for the first 4 ms of a revolution.
constexpr u32 DRIVE1581_INDEX_CYCLES = 8000;

struct Drive1581 {
  Cia6526 cia;
  Wd1772 fdc;
  u8 ram[DRIVE1581_RAM_SIZE];
  u64 cycles;
  i64 run_acc;
  u32 enabled;
  i32 cylinder;
  u32 rotation;
  u8 disk_changed;
  u8 prev_atn;
  // The drive takes part: ROM installed and the active drive type is the
  // 1581. Tested by the cycle step, so kept as a flag.
  u8 active;
  // Run the drive in every C64 cycle instead of late (for comparisons).
  u8 lockstep;
  // The C64 cycle the drive has been brought level with.
  u64 synced;
  u8 rom[DRIVE1581_ROM_SIZE];
  Cpu65xx cpu;
};

// One C64 cycle's worth of drive time: whole instructions while the drive
// is owed time (the exact model: drive1581_batch.h brings the drive level
// through the same steps, late).
void drive1581_run(Machine* m);
// The same for n C64 cycles in a row, exactly as n calls of drive1581_run.
void drive1581_run_cycles(Machine* m, u64 n);
void drive1581_init(Machine* m);
// rom: 32768 bytes, or null to remove the drive. 0 with a ROM, -1 without.
int drive1581_set_rom(Machine* m, const u8* rom);
// A disk was attached or taken out: the disk-change sensor trips.
void drive1581_disk_changed(Machine* m);
// The ATN edge check: a newly asserted ATN pulses the CIA's FLAG pin.
void drive1581_atn_check(Machine* m);

u8 drive1581_read(Machine* m, u16 addr);
void drive1581_write(Machine* m, u16 addr, u8 value);
u8 drive1581_peek(Machine* m, u16 addr);

// Port values with pull-ups, as the lines outside the CIA see them.
inline u8 drive1581_port_a(const Drive1581* d) { return u8(~d->cia.ddra | d->cia.pra); }
inline u8 drive1581_port_b(const Drive1581* d) { return u8(~d->cia.ddrb | d->cia.prb); }
inline bool drive1581_motor(const Drive1581* d) { return (drive1581_port_a(d) & 0x04) == 0; }
inline bool drive1581_led(const Drive1581* d) { return (d->cia.pra & d->cia.ddra & 0x40) != 0; }
inline u8 drive1581_side(const Drive1581* d) { return drive1581_port_a(d) & 1; }
// A D81 in the drive, and whether its write-protect setting is on.
bool drive1581_has_disk(const Machine* m);
bool drive1581_write_protected(const Machine* m);
