// Placeholder until cartridges are built.
#include "core/expansion/cartridge.h"
#include "core/machine/machine.h"

void cart_reset(Machine*) {}
void cart_tick(Machine*) {}
int cart_read_roml(Machine*, u16) { return -1; }
int cart_read_romh(Machine*, u16) { return -1; }
int cart_read_ultimax_a000(Machine*, u16) { return -1; }
void cart_write_ultimax_8000(Machine*, u16, u8) {}
void cart_write_ultimax_a000(Machine*, u16, u8) {}
void cart_write_ultimax_e000(Machine*, u16, u8) {}
int cart_write_8000(Machine*, u16, u8, int) { return 0; }
int cart_write_a000(Machine*, u16, u8, int) { return 0; }
int cart_io_read(Machine*, u16) { return -1; }
void cart_io_write(Machine*, u16, u8) {}
int cart_vic_read(Machine*, u16) { return -1; }
