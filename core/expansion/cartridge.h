#pragma once
// Expansion port cartridge. Placeholder until cartridges are built: nothing
// is ever attached, so the lines stay high and every read is open bus (-1).
#include "core/types.h"

struct Machine;

struct Cartridge {
  u8 present;
  u8 game_low;     // the cartridge pulls GAME low
  u8 exrom_low;    // the cartridge pulls EXROM low
  u8 nmi;          // the cartridge's NMI line
  u8 ultimax_phi1; // the VIC-II's phase-1 fetches see the cartridge's Ultimax view
  u8 ultimax_phi2; // the same for phase-2 fetches
};

void cart_reset(Machine* m);
void cart_tick(Machine* m);
int cart_read_roml(Machine* m, u16 addr);
int cart_read_romh(Machine* m, u16 addr);
int cart_read_ultimax_a000(Machine* m, u16 addr);
void cart_write_ultimax_8000(Machine* m, u16 addr, u8 value);
void cart_write_ultimax_a000(Machine* m, u16 addr, u8 value);
void cart_write_ultimax_e000(Machine* m, u16 addr, u8 value);
int cart_write_8000(Machine* m, u16 addr, u8 value, int roml_visible);
int cart_write_a000(Machine* m, u16 addr, u8 value, int romh_visible);
int cart_io_read(Machine* m, u16 addr);
void cart_io_write(Machine* m, u16 addr, u8 value);
int cart_vic_read(Machine* m, u16 addr14);
