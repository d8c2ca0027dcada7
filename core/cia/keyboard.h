/*
 * Turns host key events into a key matrix that the CIA 1 ports read. Presses and releases are
 * queued as KeyEvents; keyq_process applies them to the KeySlots by frame and rebuilds the matrix,
 * from which the port functions work out their line levels.
 */
#pragma once
// Keyboard matrix, control-port lines and the frame-based key queue.
#include "core/types.h"

struct Machine;

struct KeySlot {
  u8 pos;
  u8 pressed;
  u8 release_pending;
  u8 shift_mode;
  u32 press_frame;
};

struct KeyEvent {
  u16 code;
  u8 pos;
  u8 is_press;
  u8 shift_mode;
};

constexpr u8 KEY_NONE = 255;

void matrix_set(Machine* m, int pos, int down);
void matrix_clear(Machine* m);
u8 cia1_port_a_value(Machine* m);
u8 cia1_port_b_value(Machine* m);
void machine_set_joystick(Machine* m, int port, int bits);
void machine_set_restore(Machine* m, int down);
void keyq_press(Machine* m, int code, int pos, int shift_mode);
void keyq_release(Machine* m, int code);
void keyq_set_host_shift(Machine* m, int down);
void keyq_clear(Machine* m);
void keyq_process(Machine* m);
bool ascii_to_key(int ch, u8* out_pos, u8* out_shift_mode);
