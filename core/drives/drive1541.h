#pragma once
// The 1541 disk drive: its 6502 running the drive ROM from 2 KB of RAM, the
// serial-bus VIA at $1800, the disk-controller VIA at $1C00 and the disk
// mechanism (stepper, spindle, read/write head with SYNC detection and
// byte-ready). It runs on its own 1 MHz clock, brought level with the C64
// through a 16.16 fixed-point ratio.
#include "core/cpu/cpu.h"
#include "core/drives/via.h"
#include "core/types.h"

struct Machine;

constexpr u32 DRIVE1541_ROM_SIZE = 16384;
constexpr u32 DRIVE1541_RAM_SIZE = 2048;
constexpr u32 DRIVE1541_LOG_SIZE = 24;
// Bits passing the head per revolution arrive at this rate: one per
// 200000 / (bits per revolution) drive cycles, i.e. 300 rpm at 1 MHz.
constexpr u32 DRIVE1541_REVOLUTION = 200000;
// Cycles of the write-protect sensor's disk-change sequence (dark, then
// light for half of it).
constexpr u32 DRIVE1541_DISK_CHANGE = 600000;

struct Drive1541 {
  Via6522 via1;
  Via6522 via2;
  u8 ram[DRIVE1541_RAM_SIZE];
  u64 cycles;
  i64 run_acc;
  u32 enabled;
  i32 half_track;
  u32 bit_pos;
  u32 rot_acc;
  u16 last_bits;
  u8 ones;
  u8 bit_count;
  u8 read_latch;
  u8 write_shift;
  u8 sync;
  u8 step_phase;
  u32 noise_seed;
  u32 disk_change_timer;
  u8 in_progress;
  u8 abort;
  u8 log_count;
  u8 replay_pos;
  u8 log[DRIVE1541_LOG_SIZE];
  u8 bus_value;
  // The CPU as it was before the instruction being attempted.
  u16 saved_pc;
  u8 saved_a, saved_x, saved_y, saved_sp, saved_p, saved_jammed;
  u64 saved_irq_release;
  u32 so_count;
  u32 so_count_saved;
  u64 start_cycles;
  i64 start_acc;
  // Drive cycles per C64 cycle, 16.16; follows the C64 clock (set by init).
  i64 run_step;
  // The track under the head: its bits per revolution and whether it holds
  // data. Follow the head, the speed zone and the disk; brought up to date
  // where those change and at the start of every run.
  u32 rev_bits;
  u8 track_here;
  // Both VIAs' timers only count down for via_quiet more cycles; via_lag of
  // those have passed and are not yet in the counters (via_quiet.h).
  u32 via_quiet;
  u32 via_lag;
  // The drive takes part: ROM installed and the active drive type is the
  // 1541. Tested by the cycle step, so kept as a flag.
  u8 active;
  // Run the drive in every C64 cycle instead of late (for comparisons).
  u8 lockstep;
  // The C64 cycle the drive has been brought level with.
  u64 synced;
  u8 rom[DRIVE1541_ROM_SIZE];
  Cpu65xx cpu;
};

// One C64 cycle's worth of drive time (the exact model: the cycle step
// brings the drive level through this, one C64 cycle at a time).
void drive1541_run(Machine* m);
// The same for n C64 cycles in a row, exactly as n calls of drive1541_run.
void drive1541_run_cycles(Machine* m, u64 n);
void drive1541_init(Machine* m);
// rom: 16384 bytes, or null to remove the drive. 0 with a ROM, -1 without.
int drive1541_set_rom(Machine* m, const u8* rom);
void drive1541_disk_changed(Machine* m);

u8 drive1541_read(Machine* m, u16 addr);
void drive1541_write(Machine* m, u16 addr, u8 value);
u8 drive1541_peek(Machine* m, u16 addr);

// Derived from VIA 2's port B.
inline u8 drive1541_port_b(const Drive1541* d) { return u8(~d->via2.ddrb | d->via2.orb); }
inline bool drive1541_motor(const Drive1541* d) { return (d->via2.orb & d->via2.ddrb & 0x04) != 0; }
inline bool drive1541_led(const Drive1541* d) { return (d->via2.orb & d->via2.ddrb & 0x08) != 0; }
inline u8 drive1541_zone(const Drive1541* d) { return (drive1541_port_b(d) >> 5) & 3; }
// Bits per revolution of the half track under the head.
u32 drive1541_track_bits(const Machine* m);
