#pragma once
// The 1581's WD1772-style floppy controller: command, track, sector and data
// registers; type I commands (restore, seek, step), type II (read and write
// sector), type III (read address, read track, write track) and force
// interrupt. It keeps no tracks: the double-density byte stream under the
// head is made up, byte by byte, from the D81's 512-byte physical sectors,
// and the data fields it writes go straight into the image.
#include "core/types.h"

struct Machine;

// Status bits. Types II/III use bits 1, 2, 4 and 5 as given; type I reads
// index, track 0, seek error and spin-up complete there instead.
enum : u8 {
  FDC_BUSY = 0x01,
  FDC_DRQ = 0x02,
  FDC_INDEX = 0x02,
  FDC_LOST_DATA = 0x04,
  FDC_TRACK0 = 0x04,
  FDC_CRC_ERROR = 0x08,
  FDC_NOT_FOUND = 0x10,
  FDC_SEEK_ERROR = 0x10,
  FDC_DELETED = 0x20,
  FDC_SPUN_UP = 0x20,
  FDC_WRITE_PROTECT = 0x40,
  FDC_MOTOR = 0x80,
};

// Command states.
enum : u8 {
  FDC_IDLE = 0,
  FDC_ACCEPTED = 1,
  FDC_SPIN_UP = 2,
  FDC_SETTLE = 3,
  FDC_STEPPING = 4,
  FDC_VERIFY_SETTLE = 5,
  FDC_VERIFY = 6,
  FDC_FIND_ID = 7,
  FDC_FIND_DATA = 8,
  FDC_READ_DATA = 9,
  FDC_WRITE_PREAMBLE = 10,
  FDC_WRITE_DATA = 11,
  FDC_READ_ADDRESS = 12,
  FDC_WAIT_INDEX = 13,
  FDC_READ_TRACK = 14,
  FDC_WRITE_TRACK = 15,
  FDC_ADDRESS_DONE = 16,
  FDC_STATES = 17,
};

// Drive cycles at 2 MHz.
constexpr i32 FDC_START_DELAY = 32;
constexpr i32 FDC_SETTLE_DELAY = 30000;
constexpr i32 FDC_VERIFY_DELAY = 30000;
constexpr i32 FDC_ADDRESS_DELAY = 64;
constexpr i32 FDC_STEP_RATE[4] = {12000, 24000, 4000, 6000};

// The track as the controller sees it: byte times per revolution, the gap
// before the first sector, and the length of one sector with its gaps.
constexpr u32 FDC_TRACK_BYTES = 6250;
constexpr u32 FDC_GAP_START = 32;
constexpr u32 FDC_SECTOR_BYTES = 609;
constexpr u32 FDC_SECTORS = 10;
constexpr u32 FDC_SECTOR_SIZE = 512;

struct Wd1772 {
  u8 status;
  u8 command;
  u8 track_reg;
  u8 sector_reg;
  u8 data_reg;
  u8 state;
  u8 drq;
  u8 intrq;
  u8 motor;
  u8 spun_up;
  u8 step_in;
  u8 index_count;
  u8 idle_index_count;
  i32 delay;
  u16 byte_count;
  u16 id_count;
  u8 mark_count;
  u8 id_buf[6];
  u8 target[3];
  u16 crc;
  u8 wt_sub;
  u8 wt_id[4];
  u16 wt_index;
  u8 buffer[FDC_SECTOR_SIZE];
};

// Register reg (0-3): status / command, track, sector, data.
u8 fdc_read(Machine* m, u8 reg);
void fdc_write(Machine* m, u8 reg, u8 value);
// The phase change once the pending delay has run out.
void fdc_delay_done(Machine* m);
// Once per drive cycle: the pending delay counts down.
inline void fdc_tick(Machine* m, Wd1772* f) {
  if (f->delay != 0 && --f->delay == 0) fdc_delay_done(m);
}
// The index hole passes (before the byte time at position 0).
void fdc_index(Machine* m);
// One byte time with the byte v under the head.
void fdc_byte(Machine* m, u8 v);
// The byte under the head at byte time pos (0-6249) of the current track.
u8 fdc_track_byte(Machine* m, u32 pos);

// CRC-16/CCITT (0x1021, MSB first), as the controller computes it over the
// address marks and fields.
u16 fdc_crc_byte(u16 crc, u8 v);
u16 fdc_crc(u16 crc, const u8* p, u32 n);
