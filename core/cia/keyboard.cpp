// Placeholder until the keyboard and key queue are built.
#include "core/cia/keyboard.h"

void matrix_set(Machine*, int, int) {}
void matrix_clear(Machine*) {}
u8 cia1_port_a_value(Machine*) { return 0xFF; }
u8 cia1_port_b_value(Machine*) { return 0xFF; }
void machine_set_joystick(Machine*, int, int) {}
void machine_set_restore(Machine*, int) {}
void keyq_press(Machine*, int, int, int) {}
void keyq_release(Machine*, int) {}
void keyq_set_host_shift(Machine*, int) {}
void keyq_clear(Machine*) {}
void keyq_process(Machine*) {}
bool ascii_to_key(int, u8*, u8*) { return false; }
