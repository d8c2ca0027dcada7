#pragma once
// CRT images built by the tests, with ROM bytes that tell which 8 KB slot and
// which offset they were read from.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/expansion/cartridge.h"
#include "core/machine/machine.h"

struct CrtChip {
  u16 bank;
  u16 load;
  std::vector<u8> data;
};

// The byte a test ROM holds at `offset` of the CHIP image loaded into `slot`.
// For any fixed offset each slot below 256 gives a different byte.
inline u8 slot_tag(u32 slot, u32 offset) { return u8(slot * 37 + (offset >> 8) * 11 + offset); }
// The slot a byte read at `offset` came from, or -1 when no slot holds it.
int slot_of(u8 byte, u32 offset);

// An image of `size` bytes tagged for `slot` from `first_offset` on.
std::vector<u8> tagged(u32 slot, u32 size, u32 first_offset = 0);

struct CrtHeader {
  u32 type = CART_NORMAL;
  bool exrom = true;  // active (0 in the file)
  bool game = false;
  u8 subtype = 0;
  std::string name;
  u32 header_length = 0x40;
};

std::vector<u8> make_chip(u16 bank, u16 load, const std::vector<u8>& data);
std::vector<u8> make_crt(const CrtHeader& h, const std::vector<CrtChip>& chips);
// A type's usual layout: `banks` chips of 8 KB at $8000 (slot = bank types)
// or of 16 KB ($8000 and $A000) tagged with the slot each half lands in.
std::vector<u8> make_banked_crt(u32 type, u32 banks, bool sixteen_k, u8 subtype = 0);

// A machine with the test ROMs, and the bytes of a machine for comparing.
std::unique_ptr<Machine> cart_machine();
std::vector<u8> machine_bytes(const Machine* m);

// What the CPU sees: the slot at $8000 ($A000 in 16K mode, $E000 in Ultimax
// mode for ROMH), or -1 for RAM or anything else.
int roml_slot_seen(Machine* m, u16 addr = 0x8000);
int romh_slot_seen(Machine* m, u16 addr);
