#pragma once
// The datasette: the pulse stream of a tape held as the body of a TAP file,
// played into CIA 1's FLAG input while the C64 runs the cassette motor, and
// recorded from the rising edges of the cassette write line.
//
// Port lines (the 6510's on-chip port): bit 3 write (output), bit 4 switch
// sense (input, 0 while a button is down), bit 5 motor (runs while the port
// drives the bit low).
#include <cstddef>
#include <vector>

#include "core/types.h"

struct Machine;

constexpr u32 TAPE_MAX_PULSES = 4194304;  // 4 MB of pulse data
constexpr u32 TAP_HEADER_SIZE = 20;

struct Datasette {
  u8 tap_version;       // 0 or 1; any other value plays as 1
  u8 inserted;
  u8 playing;           // play (or record) is down
  u8 recording;         // record is down
  u8 last_write_level;  // of the cassette write line
  u32 length;           // bytes of pulse data
  u32 position;         // read/write position in the pulse data
  u32 countdown;        // cycles to the next pulse; 0: read the next entry
  u64 last_edge_cycle;  // of the last recorded rising edge
  u8 pulses[TAPE_MAX_PULSES];
  u8 motor;             // the port drives the motor line low
  // Playback runs: a tape inserted, PLAY down without RECORD, the motor on.
  // Whoever changes one of these brings it up to date; the cycle step calls
  // tape_tick only while it is set (tape_moving in machine.h).
  u8 moving;
  // A recording ran out of room: it stopped there, and whatever the program
  // wrote after that is not on the tape.
  u8 full;
};

enum : int { TAPE_STOP = 0, TAPE_PLAY = 1, TAPE_RECORD = 2, TAPE_REWIND = 3 };

// Values of tape_save.
enum : int {
  TAPE_SAVE_NONE = 0,      // no tape in the deck
  TAPE_SAVE_OK = 1,
  TAPE_SAVE_TRUNCATED = 2, // the tape as far as it held: a recording ran out of room
};

// A TAP file: "C64-TAPE-RAW", at least 20 bytes, at most 4 MB of pulse data
// (the header's length, or the bytes present when fewer). 0, or -1 with the
// deck and the machine unchanged. The tape starts with PLAY down; with
// autostart the machine is reset and LOAD and RUN are typed once BASIC waits.
int tape_insert(Machine* m, const u8* bytes, std::size_t length, bool autostart);
void tape_eject(Machine* m);
// The deck's buttons: TAPE_STOP, TAPE_PLAY, TAPE_RECORD (on an empty deck a
// blank tape first), TAPE_REWIND.
void tape_control(Machine* m, int op);
// The tape as a TAP file (header, then the pulse data) in out.
int tape_save(const Machine* m, std::vector<u8>* out);
// PLAY (or RECORD) is down: the sense line reads 0.
bool tape_is_playing(const Machine* m);
// Inserted, a button down and the motor on: the tape turns (played or
// recorded).
bool tape_motor_running(const Machine* m);
// One cycle of playback; the cycle step calls it while tape.moving is set.
void tape_tick(Machine* m);
// A deck restored from a snapshot: its flags are 0 or 1 and its position and
// length lie within the pulse data. tape_restored then derives the motor
// line from the port and whether the tape turns.
bool tape_record_valid(const Datasette& t);
void tape_restored(Machine* m);
// After every write to the port (data or direction) and at reset: the motor
// and write lines as the port now drives them.
void tape_write_line(Machine* m);
