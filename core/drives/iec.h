#pragma once
// The serial bus between CIA 2 and the one drive that takes part: three
// open-collector lines, each pulled low when any side pulls it. The bus has
// no state of its own; the levels follow from the port registers of CIA 2
// and of the drive's bus port whenever either side looks.
#include "core/machine/machine.h"

// 1 = line pulled low (asserted).
struct IecLines {
  u8 atn;
  u8 clk;
  u8 data;
};

IecLines iec_lines(const Machine* m);
// CIA 2 port A input bits: bit 7 DATA in, bit 6 CLK in (1 = line released).
u8 iec_c64_port_a_input(Machine* m);
// After every C64 write of CIA 2 port A or its DDR: ATN into the drive.
void iec_c64_port_a_written(Machine* m);
// Before the C64 looks at or changes the bus: the drive, which runs late,
// is brought level with the C64 first.
void iec_c64_port_a_sync(Machine* m);
// VIA 1 port B input pins of the 1541 as the bus sets them.
u8 iec_1541_pins_b(const Machine* m);

inline bool drive_any_active(const Machine* m) {
  return drive1541_active(m) || drive1581_active(m);
}
