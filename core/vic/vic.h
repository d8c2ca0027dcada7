#pragma once
// MOS 6569 / 6567R8 / 6567R56A VIC-II video chip, in its first (NMOS) and
// its C64C (8565 / 8562) revision. One vic_cycle is one machine cycle: the
// phase-1 fetch, border/raster/sprite logic, eight pixels, BA/AEC and the
// phase-2 fetches.
#include "core/types.h"

struct Machine;

constexpr int VIC_MODELS = 3;
constexpr int VIC_MAX_CYCLES = 65;

struct VicModelInfo {
  int cycles;           // cycles per raster line
  int lines;            // raster lines per frame
  int first_shown;      // first raster line shown in the Framebuffer
  int lines_shown;      // number of raster lines shown
  int first_row;        // Framebuffer row of the first shown line
  int frame_ready_line; // raster line whose start ends a frame
  int paccess[8];       // p-access cycle of each sprite
  int dma_check_a, dma_check_b;
  int display_check;    // cycle C: sprite display and MC reload
  u32 clock_hz;
  double frame_rate;
  int lp_frame_x;       // light pen X latched at the frame start
};

extern const VicModelInfo VIC_MODEL_TABLE[VIC_MODELS];

// Per-model cycle tables, index [model][cycle 1 .. cycles]; built once.
extern i8 SPRITE_PACCESS[VIC_MODELS][VIC_MAX_CYCLES + 1];
extern i8 SPRITE_SACCESS2[VIC_MODELS][VIC_MAX_CYCLES + 1];
extern u8 SPRITE_BA[VIC_MODELS][VIC_MAX_CYCLES + 1];
extern u8 SPRITE_AEC[VIC_MODELS][VIC_MAX_CYCLES + 1];
extern u16 VIC_XPOS[VIC_MODELS][VIC_MAX_CYCLES + 1];

// What happens in each cycle of a line, one bit per kind of work, so that a
// cycle runs only the steps it has.
enum : u16 {
  VCF_PACCESS = 1 << 0,   // a sprite's p-access and first s-access
  VCF_SACCESS2 = 1 << 1,  // a sprite's second DMA cycle
  VCF_GFX = 1 << 2,       // g-access cycles 16..55
  VCF_REFRESH = 1 << 3,   // refresh cycles 11..15
  VCF_HBORDER = 1 << 4,   // left/right border compare cycles 17, 18, 56, 57
  VCF_LINE = 1 << 5,      // cycles 1 and 2: raster line change
  VCF_DMACTL = 1 << 6,    // sprite DMA control: 16, A, B, 56, C
  VCF_ROWCTL = 1 << 7,    // cycles 14 and 58: video counter and row counter
  VCF_BA_BAD = 1 << 8,    // cycles 12..54: BA on a bad line
  VCF_CACCESS = 1 << 9,   // cycles 15..54: c-accesses on a bad line
  VCF_OUTPUT = 1 << 10,   // cycles 15..62: pixels reach the Framebuffer
  VCF_SEQ_EVENT = 1 << 11, // the previous cycle was a sprite fetch or cycle C
  // Cycles that always take the full path.
  VCF_SLOW = VCF_LINE | VCF_DMACTL | VCF_ROWCTL | VCF_HBORDER
};
extern u16 VIC_CYCLE_FLAGS[VIC_MODELS][VIC_MAX_CYCLES + 1];

// Colour codes above this value name a colour register ($20 border ..).
enum : u8 { VIC_CODE_BORDER = 0x20 };

struct VicII {
  u8 regs[47];
  int model;
  u8 new_vic;
  int raster;
  int cycle;
  u8 line0_pending;
  u16 raster_compare;
  u8 raster_match;
  u8 irq_flags, irq_enable, irq_out, irq_pending;
  u16 vc, vc_base;
  u8 rc, vmli;
  u8 idle, bad_line, den_seen;
  u8 vm_line[40];
  u8 colour_line[40];
  u8 g_data, prev_d011;
  u8 ba_countdown;
  u8 ba_low, aec_low;
  u8 main_border, vborder, vborder_gate;
  u8 refresh;
  u8 last_bus;

  // Sprite DMA.
  u8 mc[8], mc_base[8], yexp_ff[8], sprite_ptr[8];
  u32 dma_data[8];
  u8 dma_on, display_on;

  // Collisions ($1E sprite-sprite, $1F sprite-background) and their reads:
  // the register read in the CPU's last cycle and in the one before; the
  // latter is cleared at pixel 4 of this cycle.
  u8 coll_ss, coll_sb;
  u8 coll_read, coll_read_prev;

  u8 lp_line, lp_pending, lp_done;

  // Graphics sequencer and its pipeline.
  u8 colour_map[48];
  u8 gfx_sr, mode_latch, mcm_px4, mcm_px7, mc_phase, mc_pair;
  u8 char_latch, colour_latch, xscroll_latch;
  u8 g_stage1, g_stage2, c_stage1, c_stage2, col_stage1, col_stage2;
  u8 vmli2;

  // Sprite sequencer.
  u16 x_latch[8];
  u8 x_dirty; // $00-$10 written: x_latch is refreshed at the end of the cycle
  u8 prio_latch, mc_latch, xexp_latch, display_latch;
  u8 shifting, paused;
  u32 sprite_sr[8];
  u8 sprite_pix[8];
  u8 xexp_toggle, mc_toggle;

  // Output stage. A colour write is (register, value); register 0 = none.
  // fg: the foreground flags of the cycle's graphics, for the sprite unit of
  // the same cycle only (no later cycle reads them, so cycles whose sprites
  // are quiet may leave them as they were).
  u8 codes[8], fg[8], out_codes[8];
  u8 out_colour0; // old VIC: the colour the first pixel of the group keeps
  u8 border_out;
  u8 colour_write_reg, colour_write_val;
  u8 colour_apply_reg, colour_apply_val;

  // Derived state kept for speed, always consistent with the fields above.
  u32 colour_argb[48]; // palette colour of each code under colour_map
  int out_row;         // Framebuffer row of the current raster line, or -1
  u8 line_dirty;       // $11/$12 written: re-evaluate compare, border, bad line
  u8 bl_cond;          // the bad line condition for the current line and $11
  u8 quiet;            // border, no sprites, nothing pending: see vic_cycle
  u8 window_steady;    // open window, settled mode, nothing pending; 2: sprites checked per cycle
  u8 x_group[64];      // per group of eight X positions, the sprites whose x_latch is in it
  u8 line_cycles;      // cycles per line of the model

  // Deferred cycles. In the quiet state (with sprites about, too, away from
  // their DMA and pixels) and the steady window the chip's cycles depend
  // only on its registers and the memory it fetches, and they
  // keep BA, AEC and its interrupt line as they are, so the machine may run
  // them late: the chip has run the machine's cycles before `synced`, and
  // those before `run_end` may pass without it. vic_sync runs the lag;
  // everything that can change what those cycles fetch or show (a CPU write
  // into `watch`, any I/O access, the light pen) comes after it.
  u64 synced;
  u64 run_end;
  u8 run_held;  // the run is sprite DMA with the CPU held: its cycles step as they are
  u64 watch;  // 1K blocks of the CPU's address space the chip may fetch from, in any bank
};

void vic_build_tables();
void vic_reset(Machine* m);
// One cycle, in step (after running any lag).
void vic_cycle(Machine* m);
// The machine's cycle step: one cycle in step, then the cycles after it that
// may be deferred are allowed for in run_end.
void vic_cycle_plan(Machine* m);
// Runs the deferred cycles (vic_sync in machine.h tests for them first).
void vic_catch_up(Machine* m);
u8 vic_read(Machine* m, u8 reg);
void vic_write(Machine* m, u8 reg, u8 value);
void vic_lightpen_input(Machine* m, int level);
bool vic_ba_next_cycle(Machine* m);
// After the record came back from a snapshot: the state the chip derives
// from its registers and the palette, worked out again.
void vic_restored(Machine* m);

// The VIC-II's view of memory: phase-1 fetches (stored in last_bus) and
// phase-2 fetches (c- and s-accesses, which leave last_bus alone).
u8 vic_fetch(Machine* m, u16 addr14);
u8 vic_fetch_phi2(Machine* m, u16 addr14);
bool vic_is_charrom(Machine* m, u16 addr14);

// The eight pixels of the current cycle (graphics and sprite sequencers,
// border overlay, output of the previous cycle's pixels).
void vic_pixels(Machine* m, int c, int c_prev);
// The same for a cycle in the steady window: graphics sequencer, pipeline
// and output only. `take`: a g-access cycle's bytes enter the pipeline;
// else (the cycle after the last g-access) it drains. With sprites_c_prev
// (the previous cycle) at 0 or more the sprite sequencer runs as well.
void vic_pixels_window(Machine* m, bool take, int sprites_c_prev = -1);
// n deferred steady-window cycles in one run.
void vic_window_run(Machine* m, int n);
// Whether the picture side of the chip is in the quiet state, and whether
// its mode and sprite latches are settled for the steady window.
bool vic_picture_quiet(const VicII& v);
bool vic_window_settled(const VicII& v);
