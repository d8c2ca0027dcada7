#pragma once
// The whole emulated C64 in one plain record. One instance per run; it never
// moves once machine_init has wired the CPU to it, and apart from that wiring
// it holds no pointers, so a snapshot is the record's bytes.
#include <type_traits>

#include "core/types.h"
#include "core/cpu/cpu.h"
#include "core/vic/vic.h"
#include "core/cia/cia.h"
#include "core/cia/keyboard.h"
#include "core/sid/sid.h"
#include "core/drives/drives.h"
#include "core/expansion/cartridge.h"
#include "core/expansion/reu.h"
#include "core/tape/tape.h"
#include "core/tape/tape_quiet.h"

constexpr int FB_WIDTH = 384;
constexpr int FB_HEIGHT = 272;

enum : u32 { MODEL_PAL = 0, MODEL_NTSC = 1, MODEL_NTSC_OLD = 2 };
constexpr u32 CLOCK_PAL = 985248;
constexpr u32 CLOCK_NTSC = 1022727;

struct Machine {
  Cpu65xx cpu;
  VicII vic;
  u32 frame_ready;
  Cia6526 cia1, cia2;
  Sid sid;
  u8 ram[65536];
  u8 color_ram[1024];
  u8 basic_rom[8192];
  u8 kernal_rom[8192];
  u8 char_rom[4096];
  u32 roms_loaded;
  // 6510 processor port and the PLA's five input lines.
  u8 port_ddr;
  u8 port_data;
  u8 port_pins;
  u8 pla_config;
  // Follows pla_config (pla_update): for each 4K block the CPU reads plainly
  // from RAM or a ROM, the offset within this record that the address is
  // added to; 0 where a read needs decoding (port, I/O, cartridge, open bus).
  u32 read_offset[16];
  // The CPU access of the current cycle, for the VIC-II's view of the bus.
  u16 bus_addr;
  u8 bus_is_write;
  u8 bus_data;
  u32 model;
  u32 c64c;
  u32 clock_hz;
  u64 cycle;
  u64 reset_cycle;
  u32 tod_divider;
  // Cycles per mains tick: clock_hz / 50 for PAL, / 60 otherwise. Follows
  // model and clock_hz, set with them.
  u32 tod_period;
  // Quiet stretch: the cycles before quiet_end, in which neither CIA leaves
  // its steady stretch, no mains tick falls, no cartridge or drive runs and
  // a turning tape only counts down to its next pulse, so the cycle step
  // only counts. Both CIAs' steady_ticks, tod_divider and a turning tape's
  // countdown are behind by (cycle - quiet_from) until
  // machine_quiet_settle. quiet_off (a switch for comparisons) makes every
  // cycle step in full, the VIC-II's included (no deferred cycles).
  u64 quiet_end;
  u64 quiet_from;
  // The SID's countdown is behind by (cycle - sid_synced) until
  // machine_sid_settle.
  u64 sid_synced;
  // The first cycle at whose start the step does more than count: the
  // VIC-II's next planned cycle, the end of the quiet stretch or the cycle
  // before the SID's batch falls due, whichever comes first. Whatever moves
  // one of them earlier lowers it too.
  u64 next_event;
  // The CPU waits on RDY in a read cycle: it stays held while BA is low and
  // looks at nothing else.
  u8 cpu_held;
  u8 quiet_off;
  u64 kernal_idle_cycle;
  u8 key_matrix[8];
  u8 joystick[3];
  u8 restore_key;
  u32 palette[16];
  u32 framebuffer[FB_WIDTH * FB_HEIGHT];
  u8 type_ring[4096];
  int type_read;
  int type_count;
  u8 autostart_prg[65538];
  u32 autostart_prg_len;
  u32 autostart_kind;
  DiskImage disk;
  // DRIVE_TYPE_1541 or DRIVE_TYPE_1581: the drive the attached disk is for.
  u8 drive_type;
  KeySlot key_slots[512];
  KeyEvent key_queue[128];
  int key_queue_head;
  int key_queue_count;
  u32 frame_count;
  u32 last_key_change_frame;
  u8 host_shift;
  u8 pot_read_seen;
  Cartridge cart;
  Datasette tape;
  Drive1581 drive1581;
  Drive1541 drive1541;
  Reu reu;
  GeoRam georam;
  // Test-program convention of the headless shell: with debug_cart set, a
  // CPU write to $D7FF ends the run and hands over the value written.
  u8 debug_cart;
  u8 debug_cart_hit;
  u8 debug_cart_value;
  // The DOS error of the last SAVE the disk refused through the KERNAL trap
  // (26, 63, 72), for the front end to show; 0 when none is waiting.
  u8 trap_dos_error;
};

static_assert(std::is_trivially_copyable_v<Machine>);

void machine_init(Machine* m, u32 sample_rate);
int machine_install_roms(Machine* m, const u8* basic, const u8* kernal, const u8* chargen);
void machine_set_model(Machine* m, u32 model);
void machine_set_c64c(Machine* m, int on);
void machine_set_cia_model(Machine* m, int new_cia);
double machine_frame_rate(const Machine* m);
void machine_reset(Machine* m);
u32* machine_framebuffer(Machine* m);
bool machine_sound_active(const Machine* m);
bool machine_pot_read_seen(const Machine* m);

// Flag tests of the cycle step: the parts that are idle nearly all the time
// cost it one test each.
inline bool tape_moving(const Machine* m) { return m->tape.moving != 0; }
inline bool drive1541_active(const Machine* m) { return m->drive1541.active != 0; }
inline bool drive1581_active(const Machine* m) { return m->drive1581.active != 0; }

// Brings both CIAs' steady-stretch counts and the mains tick divider up to
// date; the quiet stretch goes on. Anything that looks at CIA 1 or CIA 2
// inside the machine does this first (the register accesses do it
// themselves).
inline void machine_quiet_settle(Machine* m) {
  // A cycle count set back from outside (a test) counts as no time.
  const u32 e = m->cycle > m->quiet_from ? static_cast<u32>(m->cycle - m->quiet_from) : 0;
  m->cia1.steady_ticks -= e;
  m->cia2.steady_ticks -= e;
  m->tod_divider += e;
  if (tape_moving(m)) tape_quiet_settle(m->tape, e);
  m->quiet_from = m->cycle;
}
// Ends the quiet stretch: the next cycle steps in full and works out the
// next one. Needed after anything that can change what a cycle does beyond
// the VIC-II, the SID and the interrupt lines.
inline void machine_quiet_end(Machine* m) {
  machine_quiet_settle(m);
  m->quiet_end = m->next_event = m->cycle;
}

// Brings the SID's batch countdown up to date, running the batches that
// have fallen due. Needed before anything reaches the machine's SID; what
// changes its batches then lowers next_event (machine_sid_touched).
inline void machine_sid_settle(Machine* m) {
  u64 e = m->cycle > m->sid_synced ? m->cycle - m->sid_synced : 0;
  m->sid_synced = m->cycle;
  while (e >= m->sid.countdown) {
    e -= m->sid.countdown;
    m->sid.countdown = 0;
    sid_catch_up(&m->sid);
  }
  m->sid.countdown -= static_cast<u32>(e);
}
inline void machine_sid_touched(Machine* m) { m->next_event = m->cycle; }

// The cycle step past the VIC-II when no quiet stretch runs: both CIAs,
// datasette, cartridge, cycle counter, drive, TOD tick and NMI line, in this
// order; then the next quiet stretch, if one can start.
void machine_cycle_busy(Machine* m);
// The cycle step at next_event: the VIC-II's plan, the busy step or the
// count, the SID's batch, the interrupt lines, and the next event.
void machine_cycle_event(Machine* m);

// Brings the VIC-II up to the current cycle. Needed before anything outside
// the chip looks at its state or the Framebuffer, or changes what it fetches
// or shows: the CPU's writes into vic.watch and every I/O access do it; so
// must a DMA, a cartridge changing its lines, and the host.
inline void vic_sync(Machine* m) {
  if (m->cycle != m->vic.synced) [[unlikely]] vic_catch_up(m);
}

// One machine cycle: every chip steps once, then the interrupt lines are
// handed to the CPU stamped with the new cycle count. Between events only
// the count moves: the VIC-II runs late, the CIAs and the SID are caught up
// when looked at, and no interrupt source changes (an access that changes
// one lowers next_event). In a quiet stretch the NMI sources (CIA 2,
// RESTORE, the cartridge) hold still; RESTORE is set between frames or
// through machine_set_restore, which end the stretch.
inline void machine_cycle(Machine* m) {
  if (m->cycle >= m->next_event) [[unlikely]]
    machine_cycle_event(m);
  else
    ++m->cycle;
}

// The C64 CPU's bus: each call is one cycle, stalled while the VIC-II (or a
// DMA) holds the bus.
u8 machine_cpu_read(Machine* m, u16 addr);
void machine_cpu_write(Machine* m, u16 addr, u8 value);
// Runs CPU instructions until the VIC-II finishes a frame (or a debug
// cartridge write stops the run), then the per-frame steps.
void machine_run_frame(Machine* m);
// The per-frame steps after a finished frame (clears frame_ready, then
// autostart and typing, the frame counter and the key queue). For runners
// that step the CPU themselves and see frame_ready set.
void machine_end_frame(Machine* m);
