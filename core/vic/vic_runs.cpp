// The VIC-II's shortcuts: the cheap forms a cycle takes when the state
// leaves most of its steps nothing to do, and the deferred runs, cycles the
// chip makes late, in one go, when the machine next looks at it.
//
// A run may defer only cycles whose outcome depends on nothing but the
// chip's own state, its registers and the memory it fetches, and that
// leave BA, AEC and the interrupt line as they are; so the CPU, the CIAs
// and the rest of the machine cannot tell. The kinds of run:
// - quiet: the border all through, the sequencer empty and nothing pending,
//   with or without sprites about (away from their DMA and their pixels);
// - held: sprite DMA in the border while BA holds the CPU, which then looks
//   at nothing;
// - window: the steady window, the border open, the mode settled and no
//   sprite at work that could hold BA or raise an interrupt; the left edge
//   at cycle 16 (40 columns) starts one.
// A run ends before the first cycle that could do more: a line change (the
// raster interrupt, the frame end), a slow cycle with work (border compares,
// sprite DMA checks, the counters' steps on a bad line), a bad line's BA
// cycles, a sprite's BA cycles or a group where a shown sprite starts. It
// ends early too when anything that can change what its cycles fetch or
// show comes first: a CPU write into `watch`, any I/O access, the light pen
// or a cartridge's lines; vic_sync then runs the cycles up to that moment.
#include <cstring>

#include "core/machine/machine.h"
#include "core/vic/vic_steps.h"

// How many cycles after cycle c may be deferred: in the quiet state
// [vertical border gate | bad line << 1 | whole line in the border << 2], in
// the steady window [40 columns | no sprite starting << 1 | bad line holding
// the bus << 2].
static u8 QUIET_RUN[VIC_MODELS][8][VIC_MAX_CYCLES + 1];
static u8 WINDOW_RUN[VIC_MODELS][8][VIC_MAX_CYCLES + 1];
// [model][kind][c]: the sprites whose p-access (kind 0), second DMA cycle
// (1) or shift register reload cycle after it (2) falls in a cycle up to c
// of the line.
static u8 SPRITE_EVENTS_UPTO[VIC_MODELS][3][VIC_MAX_CYCLES + 2];
// With sprites about, the cycles after c that may be deferred as far as the
// cycle kinds go: in the border [vertical border gate | bad line << 1], in
// the window [bad line | bus held << 1 | 40 columns << 2 | no sprite
// starting << 3]. The sprites cut them shorter: SPRITE_BA_CYCLES has bit n
// set for the cycles n in which a sprite's DMA holds BA (per set of
// sprites), GROUP_CYCLES for the cycles whose previous cycle's X position
// lies in a group of eight.
static u8 QUIET2_RUN[VIC_MODELS][4][VIC_MAX_CYCLES + 1];
static u8 WINDOW2_RUN[VIC_MODELS][16][VIC_MAX_CYCLES + 1];
using CycleSet = unsigned __int128;
static CycleSet SPRITE_BA_CYCLES[VIC_MODELS][256];  // per set of sprites with DMA
static CycleSet GROUP_CYCLES[VIC_MODELS][64];
// The cycles a held run stops before: the slow and g-access cycles and
// those past the end of the line.
static CycleSet HELD_STOPS[VIC_MODELS];

[[gnu::noinline]] static void quiet_cycle(Machine* m, int c, int c_prev, u16 f) {
  VicII& v = m->vic;
  if (f & VCF_GFX) {
    // $11 is settled here; the idle fetch of the vertical border is the
    // common case.
    if (v.idle)
      v.g_data = vic_phase1_fetch(m, (v.regs[0x11] & 0x40) ? 0x39FF : 0x3FFF);
    else
      vic_gfx_access(m, v);
  } else if (f & VCF_PACCESS) {
    const int p = SPRITE_PACCESS[v.model][c];
    v.sprite_ptr[p] = vic_phase1_fetch(m, static_cast<u16>(((v.regs[0x18] << 6) & 0x3C00) | 0x3F8 | p));
    v.dma_data[p] |= 0xFF0000;
  } else if (f & VCF_SACCESS2) {
    const int k = SPRITE_SACCESS2[v.model][c];
    const u8 b = vic_phase1_fetch(m, 0x3FFF);
    v.dma_data[k] = (v.dma_data[k] & 0xFF0000) | (static_cast<u32>(b) << 8) | 0xFF;
  } else if (f & VCF_REFRESH) {
    vic_phase1_fetch(m, static_cast<u16>(0x3F00 | v.refresh));
    v.refresh--;
  } else {
    vic_phase1_fetch(m, 0x3FFF);
  }
  vic_quiet_pixels(m, v, c_prev, f);
}

// The steady window: border open, the mode settled, nothing pending and no
// sprite at work in the cycle. A g-access cycle then only fetches, runs the
// graphics sequencer and output, and on a bad line keeps BA low with its
// c-access. With sprites_c_prev at 0 or more (the previous cycle) sprites
// are at work in it, none holding BA and none fetched just before: the
// sprite sequencer runs too, and collisions raise their interrupts at the
// end of the cycle; nothing else of the full cycle has work here.
[[gnu::noinline]] static void window_cycle(Machine* m, u16 f, int sprites_c_prev = -1) {
  VicII& v = m->vic;
  // $11 is the same as in the previous cycle here, so both chips fetch
  // from the address of the current mode.
  const u8 d011 = v.regs[0x11];
  if (v.idle) {
    v.g_data = vic_phase1_fetch(m, (d011 & 0x40) ? 0x39FF : 0x3FFF);
  } else {
    v.g_data = vic_phase1_fetch(m, vic_gfx_address(m, d011));
    v.vmli++;
    v.vc = (v.vc + 1) & 0x3FF;
  }
  vic_pixels_window(m, true, sprites_c_prev);
  if (sprites_c_prev >= 0) vic_pixels_done(v);
  if (v.bad_line && (f & VCF_BA_BAD)) {
    v.ba_low = v.aec_low = 1;
    if (v.ba_countdown) v.ba_countdown--;
    vic_c_access(m, v);
  } else {
    v.ba_low = v.aec_low = 0;
    v.ba_countdown = 4;
  }
  if (sprites_c_prev >= 0) v.window_steady = (v.dma_on | v.display_latch | v.shifting) ? 2 : 1;
}

// Cycle 56 of the steady window with the 40-column border still open, no
// sprite DMA and none starting, so no DMA check or expansion flip to make: an idle
// fetch and the last pixels of the window while the pipeline drains.
[[gnu::noinline]] static void window_drain_cycle(Machine* m) {
  VicII& v = m->vic;
  vic_phase1_fetch(m, 0x3FFF);
  vic_pixels_window(m, false);
  v.ba_low = v.aec_low = 0;
  v.ba_countdown = 4;
}

static inline bool sprites_idle_in_group(const VicII& v, int c_prev, u8 shown) {
  return !v.shifting && !(shown & v.x_group[VIC_XPOS[v.model][c_prev] >> 3]);
}

// Quiet but for sprites (state 2): the border is on through the group and
// the sequencer empty, so while no sprite shifts or starts in the group the
// pixels are border colour; the sprite fetches, MC and BA/AEC run as in the
// full cycle.
[[gnu::noinline]] static void border_sprites_cycle(Machine* m, int c, int c_prev, u16 f) {
  VicII& v = m->vic;
  u8 shown = v.display_latch;
  if (c_prev == VIC_MODEL_TABLE[v.model].display_check) shown |= v.display_on;
  if (!sprites_idle_in_group(v, c_prev, shown)) {
    vic_full_cycle(m, c, c_prev, f);
    return;
  }
  vic_phase1_access(m, v, c, f);
  vic_quiet_pixels(m, v, c_prev, f);
  if (c_prev == VIC_MODEL_TABLE[v.model].display_check) v.display_latch = v.display_on;
  vic_sprite_bus(v, c);
  vic_phase2_sprites(m, v, c, f);
}

// Sprites leave a window cycle to the steady path when none is shifting,
// none shown starts in this group of eight pixels and none holds BA.
[[gnu::noinline]] static void window_sprites_cycle(Machine* m, int c, int c_prev, u16 f) {
  const VicII& v = m->vic;
  if (v.dma_on & SPRITE_BA[v.model][c])
    vic_full_cycle(m, c, c_prev, f);
  else if (sprites_idle_in_group(v, c_prev, v.display_latch))
    window_cycle(m, f);
  else if (!(f & (VCF_PACCESS | VCF_SACCESS2 | VCF_SEQ_EVENT)))
    window_cycle(m, f, c_prev);
  else
    vic_full_cycle(m, c, c_prev, f);
}

// Whether a sprite's DMA switches on in this line.
static inline bool sprite_starts(const VicII& v) {
  const u8 line = static_cast<u8>(v.raster & 0xFF);
  for (u8 bits = v.regs[0x15] & ~v.dma_on; bits; bits &= bits - 1)
    if (v.regs[1 + 2 * __builtin_ctz(bits)] == line) return true;
  return false;
}

// Two slow cycles of the steady window have nothing to do with no sprite
// about: the left compare at 18 when the 40-column window opened at 17, and
// the first sprite DMA check (55 on the 6569) when no sprite starts in the
// line.
// (With sprites at work the cycle still goes through window_sprites_cycle.)
static inline bool window_slow_idle(const VicII& v, int c, u16 f) {
  const u16 slow = f & VCF_SLOW;
  if (slow == VCF_HBORDER) return c == 18 && (v.regs[0x16] & 8);
  return slow == VCF_DMACTL && c != 16 && c != 56 && c != VIC_MODEL_TABLE[v.model].display_check &&
         !sprite_starts(v);
}

// The line change (cycles 1 and 2) in the quiet state: the quiet cycle's
// fetches and border, the raster counter and everything that follows it (the
// raster interrupt, the vertical border, the bad line condition and a bad
// line's wake-up). Nothing else of the full cycle has work here; the chip
// stays quiet unless the line is a bad line that has not woken it.
[[gnu::noinline]] static void quiet_line_cycle(Machine* m, int c, int c_prev, u16 f) {
  VicII& v = m->vic;
  quiet_cycle(m, c, c_prev, f);
  const u8 d011 = v.regs[0x11];
  vic_line_change(m, v, VIC_MODEL_TABLE[v.model], c, d011);
  vic_line_state(v, d011);
  if (c == 1) v.vborder_gate = v.vborder;
  if (v.bl_cond | v.bad_line) vic_display_state(m, v, c, f);
  if (v.bad_line != v.bl_cond || (v.bad_line && v.idle)) v.quiet = 0;
}

// The line change and cycle 14 (outside a bad line) in the quiet state with
// sprites about (state 2): the sprite fetches, BA and border of
// border_sprites_cycle, then the raster counter and what follows it, or the
// video counter's reload. Back to the full cycle where a sprite shows in the
// group.
[[gnu::noinline]] static void border_sprites_slow_cycle(Machine* m, int c, int c_prev, u16 f) {
  VicII& v = m->vic;
  const int check = VIC_MODEL_TABLE[v.model].display_check;
  u8 shown = v.display_latch;
  if (c_prev == check) shown |= v.display_on;
  if (!sprites_idle_in_group(v, c_prev, shown)) {
    vic_full_cycle(m, c, c_prev, f);
    return;
  }
  vic_phase1_access(m, v, c, f);
  vic_quiet_pixels(m, v, c_prev, f);
  if (c_prev == check) v.display_latch = v.display_on;
  const u8 d011 = v.regs[0x11];
  if (f & VCF_LINE) {
    vic_line_change(m, v, VIC_MODEL_TABLE[v.model], c, d011);
    vic_line_state(v, d011);
    if (c == 1) v.vborder_gate = v.vborder;
  }
  if (v.bl_cond | v.bad_line | (f & VCF_ROWCTL)) vic_display_state(m, v, c, f);
  vic_sprite_bus(v, c);
  vic_phase2_sprites(m, v, c, f);
  const bool settled = !v.dma_on && !v.display_on && !v.display_latch && !v.shifting;
  const bool border_still = v.border_out && v.main_border && v.bad_line == v.bl_cond && (!v.bad_line || !v.idle);
  if (!border_still || !vic_picture_quiet(v))
    v.quiet = 0;
  else
    v.quiet = settled && !v.ba_low && !v.aec_low && v.ba_countdown == 4 ? 1 : 2;
}

// Kept small so that the common cycles pay for no more than they use.
static inline void vic_step(Machine* m) {
  VicII& v = m->vic;
  const int c_prev = v.cycle;
  const int c = c_prev == v.line_cycles ? 1 : c_prev + 1;
  v.cycle = c;
  const u16 f = VIC_CYCLE_FLAGS[v.model][c];
  if (v.quiet && !(f & VCF_SLOW) && (!(f & VCF_GFX) || v.vborder_gate) && !(v.bad_line && (f & VCF_BA_BAD))) {
    if (v.quiet == 1)
      quiet_cycle(m, c, c_prev, f);
    else
      border_sprites_cycle(m, c, c_prev, f);
  } else if (v.window_steady && (f & VCF_GFX) && (!(f & VCF_SLOW) || window_slow_idle(v, c, f))) {
    if (v.window_steady == 1)
      window_cycle(m, f);
    else
      window_sprites_cycle(m, c, c_prev, f);
  } else if (c == 56 && v.window_steady == 1 && (v.regs[0x16] & 8) && !sprite_starts(v)) {
    window_drain_cycle(m);
  } else if (v.quiet == 1 && (f & VCF_SLOW) == VCF_LINE) {
    quiet_line_cycle(m, c, c_prev, f);
  } else if (v.quiet == 2 && ((f & VCF_SLOW) == VCF_LINE ||
                              (c == 14 && (f & VCF_SLOW) == VCF_ROWCTL && !v.bad_line && !v.bl_cond))) {
    border_sprites_slow_cycle(m, c, c_prev, f);
  } else {
    vic_full_cycle(m, c, c_prev, f);
  }
}

void vic_cycle(Machine* m) {
  if (m->cycle != m->vic.synced) vic_catch_up(m);
  vic_step(m);
}

// Whether cycle n, coming after the current one with the state as it is,
// runs a quiet or steady-window cycle that leaves BA and AEC as they are.
// In the quiet state: besides the quiet cycles, cycle 2 (the line change
// has work there only in the last line, which the plan leaves out), cycle 14
// (its only work is the video counter's reload, the bad line's BA cycles
// being left out), and in a line that stays in the border and starts no
// sprite every cycle but cycle 1 (see quiet_slow).
static bool quiet_deferrable(int n, u16 f, bool gate, bool bad, bool whole_line) {
  if (bad && (f & VCF_BA_BAD)) return false;
  if (f & VCF_SLOW) {
    if (f & VCF_LINE) return n == 2 && (f & VCF_SLOW) == VCF_LINE;
    return whole_line || ((f & VCF_SLOW) == VCF_ROWCTL && n == 14);
  }
  return !(f & VCF_GFX) || gate;
}

// The window's right edge in 40 columns: the drain cycle 56, whose DMA
// check starts no sprite, the compare at 57, which closes the border (its
// group still shows the last pixels), and cycle 58, all border, with the
// row counter step, the sprite display check and on the 6569 sprite 0's
// p-access (a sprite with DMA would have cut the run with its BA cycles).
static inline bool window_edge_idle(const VicII& v, int n, u16 f) {
  const u16 fetches = VCF_GFX | VCF_SACCESS2 | VCF_SEQ_EVENT | (n == 58 ? 0 : VCF_PACCESS);
  return n >= 56 && n <= 58 && (v.regs[0x16] & 8) && !sprite_starts(v) && !(f & fetches);
}

// In the steady window: the g-access cycles (and the idle slow ones) and the
// right edge, while BA and AEC stay as they are.
static bool window_deferrable(const VicII& v, int n, u16 f) {
  if ((f & VCF_GFX) && (!(f & VCF_SLOW) || window_slow_idle(v, n, f))) {
    if (v.bad_line && (f & VCF_BA_BAD)) return v.ba_low && v.aec_low && !v.ba_countdown;
  } else if (!window_edge_idle(v, n, f)) {
    return false;
  }
  return !v.ba_low && !v.aec_low && v.ba_countdown == 4;
}

// A deferred run never reaches the next line: the line change is where the
// raster interrupt and the frame end fall.
void vic_build_run_tables() {
  for (int m = 0; m < VIC_MODELS; m++) {
    const int lc = VIC_MODEL_TABLE[m].cycles;
    for (int c = 1; c <= VIC_MAX_CYCLES + 1; c++) {
      for (int kind = 0; kind < 3; kind++) {
        u8 mask = 0;
        for (int s = 0; s < 8; s++) {
          const int at = (VIC_MODEL_TABLE[m].paccess[s] - 1 + kind) % lc + 1;
          if (at <= c) mask |= static_cast<u8>(1 << s);
        }
        SPRITE_EVENTS_UPTO[m][kind][c] = mask;
      }
    }
    for (int n = 1; n <= lc; n++) {
      for (int set = 0; set < 256; set++)
        if (SPRITE_BA[m][n] & set) SPRITE_BA_CYCLES[m][set] |= static_cast<CycleSet>(1) << n;
      GROUP_CYCLES[m][VIC_XPOS[m][n == 1 ? lc : n - 1] >> 3] |= static_cast<CycleSet>(1) << n;
      if (VIC_CYCLE_FLAGS[m][n] & (VCF_SLOW | VCF_GFX)) HELD_STOPS[m] |= static_cast<CycleSet>(1) << n;
    }
    HELD_STOPS[m] |= ~((static_cast<CycleSet>(2) << lc) - 1);
    for (int c = 0; c <= VIC_MAX_CYCLES; c++) {
      for (int var = 0; var < 4; var++) {
        const bool gate = var & 1, bad = var & 2;
        int room = 0;
        for (int n = c + 1; n <= lc; n++) {
          const u16 f = VIC_CYCLE_FLAGS[m][n];
          // Cycle 14 outside a bad line only reloads the video counter.
          const bool slow = (f & VCF_SLOW) && !(n == 14 && (f & VCF_SLOW) == VCF_ROWCTL && !bad) &&
                            !(n == 2 && (f & VCF_SLOW) == VCF_LINE);
          if (slow || ((f & VCF_GFX) && !gate) || (bad && (f & VCF_BA_BAD))) break;
          room++;
        }
        QUIET2_RUN[m][var][c] = static_cast<u8>(room);
      }
    }
    VicII v{};
    v.model = m;
    v.line_cycles = static_cast<u8>(VIC_MODEL_TABLE[m].cycles);
    for (int c = 0; c <= VIC_MAX_CYCLES; c++) {
      for (int var = 0; var < 16; var++) {
        const bool bad_line = var & 1, held = var & 2;
        // The slow cycles with nothing to do in the window (window_slow_idle).
        v.regs[0x16] = (var & 4) ? 8 : 0;
        v.regs[0x15] = (var & 8) ? 0 : 1;
        int room = 0;
        for (int n = c + 1; n <= lc; n++) {
          const u16 f = VIC_CYCLE_FLAGS[m][n];
          if (!held && window_edge_idle(v, n, f)) {
            room++;
            continue;
          }
          if (!(f & VCF_GFX) || (f & (VCF_PACCESS | VCF_SACCESS2 | VCF_SEQ_EVENT)) ||
              ((f & VCF_SLOW) && !window_slow_idle(v, n, f)) ||
              (held ? !(f & VCF_BA_BAD) : (bad_line && (f & VCF_BA_BAD))))
            break;
          room++;
        }
        WINDOW2_RUN[m][var][c] = static_cast<u8>(room);
      }
    }
    auto run = [&](int c) {
      int room = 0;
      for (int n = c + 1; n <= v.line_cycles && window_deferrable(v, n, VIC_CYCLE_FLAGS[m][n]); n++) room++;
      return static_cast<u8>(room);
    };
    for (int c = 0; c <= VIC_MAX_CYCLES; c++) {
      for (int var = 0; var < 8; var++) {
        int room = 0;
        for (int n = c + 1; n <= v.line_cycles &&
                            quiet_deferrable(n, VIC_CYCLE_FLAGS[m][n], var & 1, var & 2, (var & 5) == 5);
             n++)
          room++;
        QUIET_RUN[m][var][c] = static_cast<u8>(room);
      }
      v.window_steady = 1;
      for (int var = 0; var < 8; var++) {
        v.regs[0x16] = (var & 1) ? 8 : 0;
        v.regs[0x15] = (var & 2) ? 0 : 1;
        const bool held = var & 4;
        v.bad_line = held;
        v.ba_low = v.aec_low = held;
        v.ba_countdown = held ? 0 : 4;
        WINDOW_RUN[m][var][c] = run(c);
      }
    }
  }
}

// The work of a slow cycle c in the quiet state with the border kept on
// through the line, no sprite DMA and none starting: the video counter and
// row counter steps, MCBASE and MC copies and the display flags (all off).
// The border compares leave the flip-flops set, the DMA checks find nothing.
static inline void quiet_slow(VicII& v, int c) {
  if (c == 14) {
    v.vmli = 0;
    v.vc = v.vc_base;
  } else if (c == 16) {
    std::memcpy(v.mc_base, v.mc, 8);
  }
  if (c == VIC_MODEL_TABLE[v.model].display_check) {
    std::memcpy(v.mc, v.mc_base, 8);
    v.display_on = 0;
  }
  if (c == 58) {
    if (v.bl_cond) {
      if (v.rc == 7) v.vc_base = v.vc;
      v.rc = (v.rc + 1) & 7;
    } else if (v.rc == 7) {
      v.idle = 1;
      v.vc_base = v.vc;
    } else if (!v.idle) {
      v.rc = (v.rc + 1) & 7;
    }
  }
}

// The deferred cycles of the quiet state: the fetches that leave something
// behind (sprite pointers and data, the idle byte, the bus byte of the last
// cycle), the refresh counter, the sprite fetch bookkeeping and the border
// colour. The memory they read has not changed since their time, and a run
// stays inside one line, so each is worked out for the run as a whole.
static void quiet_run(Machine* m, VicII& v, int n) {
  const int model = v.model;
  const int first = v.cycle + 1, last = v.cycle + n;
  if (!v.idle && first <= 55 && last >= 16) {
    // Display state under the vertical border: the g-accesses read.
    for (int i = 0; i < n; i++) {
      const int c_prev = v.cycle;
      v.cycle = c_prev + 1;
      const u16 f = VIC_CYCLE_FLAGS[model][v.cycle];
      quiet_cycle(m, v.cycle, c_prev, f);
      if (f & VCF_SLOW) quiet_slow(v, v.cycle);
    }
    return;
  }
  // Runs in the Ultimax view are stepped cycle by cycle (vic_catch_up).
  const u8 ultimax = 0;
  const u16 idle_addr = (v.regs[0x11] & 0x40) ? 0x39FF : 0x3FFF;
  // Each sprite's p-access, second DMA cycle (which also pauses it after
  // the p-access) and the cycle after (its shift register reloads) touch
  // only its own bytes, so they are taken sprite by sprite. With no DMA the
  // s-accesses read $3FFF, the p-accesses the sprite pointers.
  {
    const u8(&upto)[3][VIC_MAX_CYCLES + 2] = SPRITE_EVENTS_UPTO[model];
    const u8 pa = upto[0][last] & static_cast<u8>(~upto[0][first - 1]);
    const u8 s2 = upto[1][last] & static_cast<u8>(~upto[1][first - 1]);
    const u8 re = upto[2][last] & static_cast<u8>(~upto[2][first - 1]);
    // A sprite with DMA (a held run, the CPU waiting with BA low all
    // through) reads its data instead: the phase-2 bytes once BA has been
    // low for three cycles, ba_countdown being the count before the run.
    const int lc = VIC_MODEL_TABLE[model].cycles;
    auto data = [&](int k, int c, bool phi2) {
      const int cd = v.ba_countdown - (c - first + 1);
      const u16 a = static_cast<u16>(((v.sprite_ptr[k] << 6) | v.mc[k]) & 0x3FFF);
      v.mc[k] = (v.mc[k] + 1) & 63;
      return static_cast<u32>(!phi2 || cd <= 0 ? fetch_view(m, a, ultimax) : 0xFF);
    };
    if (pa) {
      const u16 ptrs = static_cast<u16>(((v.regs[0x18] << 6) & 0x3C00) | 0x3F8);
      for (u8 bits = pa; bits; bits &= bits - 1) {
        const int k = __builtin_ctz(bits);
        v.sprite_ptr[k] = fetch_view(m, static_cast<u16>(ptrs | k), ultimax);
        v.dma_data[k] |= 0xFF0000;
      }
      for (u8 bits = pa & v.dma_on; bits; bits &= bits - 1) {
        const int k = __builtin_ctz(bits);
        v.dma_data[k] = (v.dma_data[k] & 0x00FFFF) | (data(k, VIC_MODEL_TABLE[model].paccess[k], true) << 16);
      }
    }
    if (s2 & ~v.dma_on) {
      const u32 low = (static_cast<u32>(fetch_view(m, 0x3FFF, ultimax)) << 8) | 0xFF;
      for (u8 bits = s2 & ~v.dma_on; bits; bits &= bits - 1) {
        const int k = __builtin_ctz(bits);
        v.dma_data[k] = (v.dma_data[k] & 0xFF0000) | low;
      }
    }
    for (u8 bits = s2 & v.dma_on; bits; bits &= bits - 1) {
      const int k = __builtin_ctz(bits);
      const int c = VIC_MODEL_TABLE[model].paccess[k] % lc + 1;
      const u32 mid = data(k, c, false);
      v.dma_data[k] = (v.dma_data[k] & 0xFF0000) | (mid << 8) | data(k, c, true);
    }
    for (u8 bits = re; bits; bits &= bits - 1) {
      const int k = __builtin_ctz(bits);
      v.sprite_sr[k] = v.dma_data[k];
    }
    v.paused = static_cast<u8>((v.paused | s2) & ~re);
    const int check_after = VIC_MODEL_TABLE[model].display_check + 1;
    // The sprites the display check turned on are shown from the cycle after
    // it (with sprites about; none of them starts in the run).
    if (check_after >= first && check_after <= last) v.display_latch = v.display_on;
  }
  // g-accesses 16..55, refresh 11..15, pixels out 15..62.
  const int g_last = last < 55 ? last : 55;
  if (first <= 55 && g_last >= 16) v.g_data = fetch_view(m, idle_addr, ultimax);
  const int r_first = first > 11 ? first : 11, r_last = last < 15 ? last : 15;
  const u8 refresh_end = static_cast<u8>(v.refresh - (r_last >= r_first ? r_last - r_first + 1 : 0));
  const u16 fl = VIC_CYCLE_FLAGS[model][last];
  if (fl & VCF_GFX) v.last_bus = v.g_data;
  else if (fl & VCF_PACCESS) v.last_bus = v.sprite_ptr[SPRITE_PACCESS[model][last]];
  else if ((fl & VCF_SACCESS2) && (v.dma_on & (1 << SPRITE_SACCESS2[model][last])))
    v.last_bus = static_cast<u8>(v.dma_data[SPRITE_SACCESS2[model][last]] >> 8);
  else if (fl & VCF_REFRESH) v.last_bus = fetch_view(m, static_cast<u16>(0x3F00 | static_cast<u8>(refresh_end + 1)), ultimax);
  else v.last_bus = fetch_view(m, 0x3FFF, ultimax);
  v.refresh = refresh_end;
  v.cycle = last;
  // The slow cycles in the run, in their order (the video counter stands
  // still through an idle run).
  if (first <= 14 && last >= 14) quiet_slow(v, 14);
  if (first <= 16 && last >= 16) quiet_slow(v, 16);
  const int check = VIC_MODEL_TABLE[model].display_check;
  if (first <= check && last >= check) quiet_slow(v, check);
  if (check != 58 && first <= 58 && last >= 58) quiet_slow(v, 58);
  const int o_first = first > 15 ? first : 15, o_last = last < 62 ? last : 62;
  if (o_last >= o_first && v.out_row >= 0) {
    u32* px = m->framebuffer + v.out_row * FB_WIDTH + (o_first - 15) * 8;
    const u64 colour2 = v.colour_argb[VIC_CODE_BORDER] * 0x100000001ull;
    for (int j = 0; j < (o_last - o_first + 1) * 8; j += 2) std::memcpy(px + j, &colour2, 8);
  }
}

// The rest of cycle 58 at the end of a window run (which made its pixels):
// its fetches, the display check, the row counter and BA, as vic_full_cycle
// makes them, and the state the next cycles take.
static void window_run_58(Machine* m, VicII& v) {
  const u16 f = VIC_CYCLE_FLAGS[v.model][58];
  vic_phase1_access(m, v, 58, f);
  if (f & VCF_DMACTL) vic_sprite_dma_control(v, 58, VIC_MODEL_TABLE[v.model]);
  vic_display_state(m, v, 58, f);
  vic_sprite_bus(v, 58);
  vic_phase2_sprites(m, v, 58, f);
  vic_next_state(v, false);
}

void vic_catch_up(Machine* m) {
  VicII& v = m->vic;
  // Only cycles the plan allowed can have been deferred; a cycle count set
  // from outside (a test, a restored record) runs nothing it did not plan.
  const u64 lag = m->cycle > v.synced ? m->cycle - v.synced : 0;
  const u64 room = v.run_end > v.synced ? v.run_end - v.synced : 0;
  const int n = static_cast<int>(lag < room ? lag : room);
  v.synced = m->cycle;
  if (!n) return;
  // The state is the one the run was planned in: whatever could change it
  // caught up first.
  if (m->cart.vic_ultimax) {
    // The cartridge's view may hand back the bus byte: every fetch is made.
    for (int i = 0; i < n; i++) vic_step(m);
  } else if (v.quiet) {
    quiet_run(m, v, n);
    if (v.run_held) {
      // BA stayed low through the held run.
      v.aec_low = (v.dma_on & SPRITE_AEC[v.model][v.cycle]) ? 1 : 0;
      v.ba_countdown = static_cast<u8>(v.ba_countdown > n ? v.ba_countdown - n : 0);
    }
  } else {
    // A run from the left edge does cycle 16's sprite DMA control first: it
    // changes nothing the pixels of the run look at.
    const int before = v.cycle;
    if (v.main_border && before == 15) vic_sprite_dma_control(v, 16, VIC_MODEL_TABLE[v.model]);
    vic_window_run(m, n);
    // Past the drain cycle: its DMA check starts nothing, the Y expansion
    // flip-flops of the sprites with DMA toggle.
    if (before < 56 && v.cycle >= 56) vic_sprite_dma_control(v, 56, VIC_MODEL_TABLE[v.model]);
    if (before < 58 && v.cycle >= 58) window_run_58(m, v);
  }
}

// Whether a sprite collision in the coming cycles leaves the interrupt line
// as it is: its register already holds a collision (no new flag), or its
// flag is set or masked, or the line is already low.
static inline bool collisions_irq_still(const VicII& v) {
  const u8 rise = static_cast<u8>((v.coll_sb ? 0 : 2) | (v.coll_ss ? 0 : 4));
  return v.irq_out || !(rise & v.irq_enable & ~v.irq_flags);
}

// The cycles whose group of pixels holds the start of one of the sprites
// `starts`.
[[gnu::always_inline]] static inline CycleSet start_cycles(const VicII& v, u8 starts) {
  CycleSet cycles = 0;
  for (u8 bits = starts; bits; bits &= bits - 1) cycles |= GROUP_CYCLES[v.model][v.x_latch[__builtin_ctz(bits)] >> 3];
  return cycles;
}

// Whether BA and AEC are as the window's runs keep them: held by a bad
// line's c-accesses (then `held`) or free.
[[gnu::always_inline]] static inline bool window_bus(const VicII& v, bool& held) {
  held = v.bad_line && v.ba_low && v.aec_low && !v.ba_countdown;
  return held || (!v.ba_low && !v.aec_low && v.ba_countdown == 4);
}

// The cycles after cycle c that a window run may take by the cycle kinds,
// with sprites at work or none.
[[gnu::always_inline]] static inline int window_table_room(const VicII& v, int c, bool sprites, bool held) {
  const bool csel = v.regs[0x16] & 8, no_start = !sprite_starts(v);
  if (sprites)
    return WINDOW2_RUN[v.model][(v.bad_line ? 1 : 0) | (held ? 2 : 0) | (csel ? 4 : 0) | (no_start ? 8 : 0)][c];
  return WINDOW_RUN[v.model][(csel ? 1 : 0) | (no_start ? 2 : 0) | (held ? 4 : 0)][c];
}

// A run of `room` cycles after the current one, cut short before the first
// cycle in which a sprite's DMA holds BA or one of the sprites `starts`
// would start.
static inline int sprites_cut(const VicII& v, int room, u8 starts) {
  CycleSet stop = SPRITE_BA_CYCLES[v.model][v.dma_on] | start_cycles(v, starts);
  stop >>= v.cycle + 1;
  const u64 lo = static_cast<u64>(stop);
  int first;  // cycles before the first stop
  if (lo) first = __builtin_ctzll(lo);
  else if (static_cast<u64>(stop >> 64)) first = 64 + __builtin_ctzll(static_cast<u64>(stop >> 64));
  else return room;
  return first < room ? first : room;
}

// The window's left edge in 40 columns: cycles 16 and 17 are g-access
// cycles whose pixels are still border, and the compare at 17 opens the
// border. When the line is a steady window line from there on (the
// sequencer empty, the mode settled, nothing pending, BA as in the window),
// they run late together with the window cycles after them, from cycle 16
// on: the chip has not stepped it yet.
static bool window_open_run(Machine* m, VicII& v) {
  const int model = v.model;
  if (!(v.regs[0x16] & 8) || !v.main_border || !v.border_out || v.vborder || v.vborder_gate) return false;
  if (v.raster == ((v.regs[0x11] & 8) ? 251 : 247)) return false;
  if (v.gfx_sr | v.g_stage1 | v.g_stage2 | v.mc_pair) return false;
  if (v.colour_write_reg | v.colour_apply_reg | v.irq_pending | v.x_dirty | v.line_dirty | v.lp_pending |
      v.coll_read | v.coll_read_prev || v.prev_d011 != v.regs[0x11])
    return false;
  if (v.bad_line != v.bl_cond || (v.bad_line && v.idle) || !vic_window_settled(v)) return false;
  if ((VIC_CYCLE_FLAGS[model][16] | VIC_CYCLE_FLAGS[model][17]) & (VCF_PACCESS | VCF_SACCESS2 | VCF_SEQ_EVENT))
    return false;
  bool held;
  if (!window_bus(v, held)) return false;
  int room;
  if (v.dma_on | v.display_latch | v.shifting) {
    const bool sprites_late = !v.paused && collisions_irq_still(v);
    if (v.shifting && !sprites_late) return false;
    room = sprites_cut(v, 2 + window_table_room(v, 17, true, held), sprites_late ? 0 : v.display_latch);
  } else {
    room = 2 + window_table_room(v, 17, false, held);
  }
  if (room < 2) return false;
  // Cycle 16 leaves the chip in neither state (vic_window_run sees the
  // border still set and takes the edge).
  v.quiet = v.window_steady = 0;
  v.run_end = m->cycle + static_cast<u64>(room);
  v.run_held = 0;
  return true;
}

// The run of late cycles from machine cycle `base` on, which comes after the
// chip's cycle v.cycle with the state as it is.
static void plan_run(Machine* m, VicII& v, u64 base) {
  v.run_end = 0;
  v.run_held = 0;
  // Cycle 2 runs late but in the last line, where it starts line 0.
  if (m->quiet_off || v.line0_pending) return;
  if (v.quiet == 1) {
    int var = (v.vborder_gate ? 1 : 0) | (v.bad_line ? 2 : 0);
    if (v.vborder && v.vborder_gate && !sprite_starts(v)) var |= 4;
    v.run_end = base + QUIET_RUN[v.model][var][v.cycle];
  } else if (v.window_steady == 1) {
    bool held;
    if (!window_bus(v, held)) return;
    v.run_end = base + static_cast<u64>(window_table_room(v, v.cycle, false, held));
  } else if (v.quiet == 2 && !v.shifting && !v.ba_low && !v.aec_low && v.ba_countdown == 4) {
    // Sprites about in the border: the cycles up to the next sprite DMA (BA
    // falls), slow cycle or group where a sprite shown, or turned on by the
    // display check, starts are quiet cycles (the sprites fetched in them
    // have no DMA).
    const int room = QUIET2_RUN[v.model][(v.vborder_gate ? 1 : 0) | (v.bad_line ? 2 : 0)][v.cycle];
    v.run_end = base + static_cast<u64>(sprites_cut(v, room, v.display_latch | v.display_on));
  } else if (v.window_steady == 2) {
    // Sprites about: the window cycles up to a sprite's DMA taking BA. Where
    // a collision could raise the interrupt line, or a sprite is paused, the
    // run also ends at the first group in which a shown sprite starts, and
    // none may be shifting.
    const bool sprites_late = !v.paused && collisions_irq_still(v);
    if (v.shifting && !sprites_late) return;
    bool held;
    if (!window_bus(v, held)) return;
    const int room = window_table_room(v, v.cycle, true, held);
    v.run_end = base + static_cast<u64>(sprites_cut(v, room, sprites_late ? 0 : v.display_latch));
  } else if (v.quiet == 2 && v.ba_low && m->cpu_held && !v.bad_line && !v.shifting) {
    // Sprite DMA in the border with the CPU held: while BA stays low it
    // waits and looks at nothing else, so the quiet cycles up to the first
    // one where BA rises, a slow or g-access cycle, or a group where a
    // sprite shown starts run late, their sprites reading their data.
    const CycleSet stop = ~SPRITE_BA_CYCLES[v.model][v.dma_on] | HELD_STOPS[v.model] |
                          start_cycles(v, v.display_latch | v.display_on);
    const u64 lo = static_cast<u64>(stop >> (v.cycle + 1));
    v.run_end = base + static_cast<u64>(lo ? __builtin_ctzll(lo) : 64);
    v.run_held = 1;
  }
}

void vic_cycle_plan(Machine* m) {
  VicII& v = m->vic;
  if (m->cycle != v.synced) vic_catch_up(m);
  if (v.cycle == 15 && !m->quiet_off && window_open_run(m, v)) return;
  // A window run through cycle 58 leaves the chip in the border: the quiet
  // cycles after it may start with this one.
  if (v.cycle == 58 && v.quiet) {
    plan_run(m, v, m->cycle);
    if (v.run_end > m->cycle) return;
  }
  vic_step(m);
  v.synced = m->cycle + 1;
  plan_run(m, v, v.synced);
}
