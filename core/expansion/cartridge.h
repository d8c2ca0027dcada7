#pragma once
// The expansion port and the cartridge in it: the record every cartridge type
// keeps its state in, the CRT file loader, the GAME, EXROM and NMI lines, and
// the hooks the memory map and the VIC-II call for the cartridge's areas.
#include <cstddef>
#include <vector>

#include "core/types.h"

struct Machine;

constexpr u32 CART_SLOT_SIZE = 8192;
constexpr u32 CART_SLOTS = 256;
constexpr u32 CART_RAM_SIZE = 32768;

// Cartridge modes (`mode`): what GAME and EXROM say.
enum : u8 { CART_MODE_8K = 0, CART_MODE_16K = 1, CART_MODE_OFF = 2, CART_MODE_ULTIMAX = 3 };

// Hardware type numbers of the CRT header.
enum : u32 {
  CART_NORMAL = 0,
  CART_ACTION_REPLAY = 1,
  CART_FINAL_III = 3,
  CART_SIMONS_BASIC = 4,
  CART_OCEAN = 5,
  CART_FUN_PLAY = 7,
  CART_SUPER_GAMES = 8,
  CART_ATOMIC_POWER = 9,
  CART_EPYX_FASTLOAD = 10,
  CART_WESTERMANN = 11,
  CART_FINAL_I = 13,
  CART_C64GS = 15,
  CART_WARP_SPEED = 16,
  CART_DINAMIC = 17,
  CART_ZAXXON = 18,
  CART_MAGIC_DESK = 19,
  CART_COMAL80 = 21,
  CART_ROSS = 23,
  CART_EASYFLASH = 32,
  CART_RETRO_REPLAY = 36,
  CART_MACH5 = 51,
  CART_PAGEFOX = 53,
  CART_DQBB = 1000,
  CART_ISEPIC = 1001,
  CART_RAMCART = 1002,
};

// One AM29F040 flash chip of the EasyFlash: its command state machine.
struct FlashChip {
  u8 state;         // 0 read, 1-2 unlock, 3 autoselect, 4 program, 5 program error,
                    // 6-8 erase unlock, 9 chip erase, 10 sector erase, 11 erase
                    // set-up window, 12 erase suspended
  u8 return_state;  // where a finished or cancelled command goes: 0, or 3 after autoselect
  u8 status;        // the status byte the chip shows while busy
  u8 erase_sectors; // one bit per 64 KB sector waiting to be erased
  u8 pad[4];
  u64 deadline;     // machine cycle of the next step of an erase
};
static_assert(sizeof(FlashChip) == 16);

struct Cartridge {
  u32 type;
  u8 subtype;
  u8 present;
  u8 exrom;        // the cartridge pulls EXROM low
  u8 game;         // the cartridge pulls GAME low
  u8 vic_ultimax;  // bit 0: the VIC-II's phase-1 fetches see the Ultimax view; bit 1: its c-accesses
  u8 hdr_exrom, hdr_game;
  u8 nmi;
  u8 active;       // the I/O registers answer
  u8 mode;         // CART_MODE_*
  u8 ram_on;
  u8 ram_hi;
  u8 freeze_mode;
  u8 bank;
  u8 ctrl;
  u8 ctrl2, ctrl2_locked;
  u32 roml_slot, romh_slot;  // a slot above 255 reads as $FF
  u32 slot_count;            // 1 + the highest slot loaded from the file
  u64 deadline;
  FlashChip flash[2];
  char name[33];
  u8 ram[CART_RAM_SIZE];
  u8 rom[CART_SLOTS * CART_SLOT_SIZE];
  // Set when the EasyFlash's flash has been programmed or erased since the
  // attach, so that the front end can offer to write it back.
  u8 flash_changed;
};

// CRT files. 0 attached (and the machine reset), -1 not a usable cartridge
// file, -2 a hardware type that is not supported. A refused file leaves the
// machine exactly as it was, a cartridge attached before included.
int cart_attach_crt(Machine* m, const u8* data, std::size_t size);
// The hardware type a CRT file names, or -1 when it is no CRT file.
int cart_crt_type(const u8* data, std::size_t size);
bool cart_type_supported(u32 type);
void cart_detach(Machine* m);
// A RAM expansion taking the shared buffer removes an attached RamCart (and
// the machine resets); any other cartridge stays.
void cart_remove_ramcart(Machine* m);
// The header's name, else the type's, else ""; null without a cartridge.
const char* cart_name(const Machine* m);
// A CRT image of the cartridge as it is now (the EasyFlash's flash with
// whatever was programmed into it). 1 on success, 0 without a cartridge.
int cart_save_crt(const Machine* m, std::vector<u8>* out);

void cart_reset(Machine* m);
void cart_freeze(Machine* m);
void cart_tick(Machine* m);
void cart_set_bank(Cartridge* c, u32 n);

// A chip erase, a sector erase or its set-up window runs.
inline bool flash_busy(const FlashChip& f) { return f.state >= 9 && f.state <= 11; }

// Whether the cycle step must call cart_tick: only a cartridge with a timed
// event pending needs it, so the others leave the machine's quiet stretches
// alone.
inline bool cart_ticking(const Cartridge& c) {
  if (!c.present) return false;
  if (c.type == CART_EPYX_FASTLOAD) return c.exrom != 0;
  if (c.type == CART_EASYFLASH) return flash_busy(c.flash[0]) || flash_busy(c.flash[1]);
  return false;
}

// Memory map hooks; addr is the CPU's address. The reads return a byte, or -1
// for open bus.
int cart_read_roml(Machine* m, u16 addr);
int cart_read_romh(Machine* m, u16 addr);
int cart_read_ultimax_a000(Machine* m, u16 addr);
void cart_write_ultimax_8000(Machine* m, u16 addr, u8 value);
void cart_write_ultimax_a000(Machine* m, u16 addr, u8 value);
void cart_write_ultimax_e000(Machine* m, u16 addr, u8 value);
// Return non-zero when the cartridge took the write (the RAM below is then
// not written).
int cart_write_8000(Machine* m, u16 addr, u8 value, int roml_visible);
int cart_write_a000(Machine* m, u16 addr, u8 value, int romh_visible);
int cart_io_read(Machine* m, u16 addr);
void cart_io_write(Machine* m, u16 addr, u8 value);
// The VIC-II's Ultimax-view fetch of $3000-$3FFF in its bank.
int cart_vic_read(Machine* m, u16 addr14);
