// VIC-II timing: the per-line cycle tables, phase-1 and phase-2 fetches,
// bad lines and the display state, sprite DMA, BA/AEC, raster interrupt,
// border flip-flops, light pen and the register file. vic_full_cycle is the
// chip's cycle with every step; the cheap forms of a cycle and the cycles
// run late are in vic_runs.cpp.
#include "core/vic/vic.h"

#include <cstring>

#include "core/machine/machine.h"
#include "core/machine/memory.h"
#include "core/vic/vic_steps.h"

const VicModelInfo VIC_MODEL_TABLE[VIC_MODELS] = {
    {63, 312, 15, 272, 0, 0, {58, 60, 62, 1, 3, 5, 7, 9}, 55, 56, 58, 985248,
     50.1245421245421, 209},
    {65, 263, 28, 247, 12, 12, {59, 61, 63, 65, 2, 4, 6, 8}, 56, 57, 59, 1022727,
     59.82608949985376, 213},
    {64, 262, 28, 247, 12, 13, {59, 61, 63, 1, 3, 5, 7, 9}, 56, 57, 58, 1022727,
     60.9927838740458, 209},
};

i8 SPRITE_PACCESS[VIC_MODELS][VIC_MAX_CYCLES + 1];
i8 SPRITE_SACCESS2[VIC_MODELS][VIC_MAX_CYCLES + 1];
u8 SPRITE_BA[VIC_MODELS][VIC_MAX_CYCLES + 1];
u8 SPRITE_AEC[VIC_MODELS][VIC_MAX_CYCLES + 1];
u16 VIC_XPOS[VIC_MODELS][VIC_MAX_CYCLES + 1];
u16 VIC_CYCLE_FLAGS[VIC_MODELS][VIC_MAX_CYCLES + 1];

// The first cycle in which a bad line arising in mid-line replaces the
// g-access with the wake-up fetch, [new VIC]. The 6569 makes its ordinary
// idle fetch in cycle 17 (a $11 write in 16) and the wake-up fetch late in
// the line (a write around 53); where between 18 and 54 it starts is not
// known. The 8565's boundary is not known: it stays at the first g-access.
constexpr int WAKE_FETCH_FROM[2] = {18, 16};

static int wrap_cycle(int c, int n) {
  while (c < 1) c += n;
  while (c > n) c -= n;
  return c;
}

void vic_build_tables() {
  static bool built = false;
  if (built) return;
  built = true;
  for (int m = 0; m < VIC_MODELS; m++) {
    const VicModelInfo& t = VIC_MODEL_TABLE[m];
    const int n = t.cycles;
    for (int c = 0; c <= VIC_MAX_CYCLES; c++) {
      SPRITE_PACCESS[m][c] = -1;
      SPRITE_SACCESS2[m][c] = -1;
      SPRITE_BA[m][c] = 0;
      SPRITE_AEC[m][c] = 0;
      VIC_XPOS[m][c] = 0;
    }
    for (int k = 0; k < 8; k++) {
      const int s = t.paccess[k];
      SPRITE_PACCESS[m][s] = static_cast<i8>(k);
      SPRITE_SACCESS2[m][(s % n) + 1] = static_cast<i8>(k);
      for (int d = -3; d <= 1; d++) SPRITE_BA[m][wrap_cycle(s + d, n)] |= 1 << k;
      for (int d = 0; d <= 1; d++) SPRITE_AEC[m][wrap_cycle(s + d, n)] |= 1 << k;
    }
    for (int c = 1; c <= n; c++) {
      const int j = c - 1;
      int x;
      if (m == 0) {
        x = ((404 + 8 * j) % 504) & ~7;
      } else if (m == 1) {
        if (j <= 61) x = (412 + 8 * j) & 0x1F8;
        else if (j == 62) x = 0x180;
        else x = (412 + 8 * j - 520) & ~7;
      } else {
        x = (412 + 8 * j) & 0x1F8;
      }
      VIC_XPOS[m][c] = static_cast<u16>(x);
    }
    for (int c = 1; c <= n; c++) {
      u16 f = 0;
      if (SPRITE_PACCESS[m][c] >= 0) f |= VCF_PACCESS;
      if (SPRITE_SACCESS2[m][c] >= 0) f |= VCF_SACCESS2;
      if (c >= 16 && c <= 55) f |= VCF_GFX;
      if (c >= 11 && c <= 15) f |= VCF_REFRESH;
      if (c == 17 || c == 18 || c == 56 || c == 57) f |= VCF_HBORDER;
      if (c == 1 || c == 2) f |= VCF_LINE;
      if (c == 16 || c == t.dma_check_a || c == t.dma_check_b || c == 56 || c == t.display_check)
        f |= VCF_DMACTL;
      if (c == 14 || c == 58) f |= VCF_ROWCTL;
      if (c >= 12 && c <= 54) f |= VCF_BA_BAD;
      if (c >= 15 && c <= 54) f |= VCF_CACCESS;
      if (c >= 15 && c <= 62) f |= VCF_OUTPUT;
      const int prev = c == 1 ? n : c - 1;
      if (SPRITE_PACCESS[m][prev] >= 0 || SPRITE_SACCESS2[m][prev] >= 0 || prev == t.display_check)
        f |= VCF_SEQ_EVENT;
      VIC_CYCLE_FLAGS[m][c] = f;
    }
  }
  vic_build_run_tables();
}

u8 vic_fetch(Machine* m, u16 addr14) { return vic_phase1_fetch(m, addr14); }

u8 vic_fetch_phi2(Machine* m, u16 addr14) {
  return fetch_view(m, addr14 & 0x3FFF, m->cart.vic_ultimax & 2);
}

bool vic_is_charrom(Machine* m, u16 addr14) {
  return !(m->cart.vic_ultimax & 1) && (addr14 & 0x3000) == 0x1000 && !(vic_bank(m) & 0x4000);
}

// The Framebuffer row of the current raster line: only the model's shown
// lines have one, so the picture never lands outside the 272 rows.
static inline void update_out_row(VicII& v, const VicModelInfo& t) {
  int row = v.raster - t.first_shown;
  if (row < 0) row += t.lines;
  v.out_row = row < t.lines_shown ? row + t.first_row : -1;
}

// The 1K blocks the chip can fetch from for its current $11 and $18, in all
// four banks (so that CIA 2 need not be asked), and the I/O area.
static void watch_update(VicII& v) {
  const u8 d018 = v.regs[0x18];
  u64 bank = 1ull << (d018 >> 4);     // video matrix and sprite pointers
  bank |= 3ull << 14;                 // idle and refresh fetches at $38xx-$3Fxx
  if (v.regs[0x11] & 0x20) bank |= 0xFFull << ((d018 & 8) ? 8 : 0);
  else bank |= 3ull << (((d018 >> 1) & 7) * 2);
  v.watch = bank | bank << 16 | bank << 32 | bank << 48 | 0xFull << 52;
}

void vic_reset(Machine* m) {
  vic_build_tables();
  VicII& v = m->vic;
  std::memset(&v, 0, sizeof v);
  v.model = static_cast<int>(m->model <= 2 ? m->model : 1);
  v.new_vic = m->c64c ? 1 : 0;
  v.raster = 0;
  v.cycle = VIC_MODEL_TABLE[v.model].cycles;
  v.line_cycles = static_cast<u8>(v.cycle);
  v.idle = 1;
  v.vborder = v.main_border = v.vborder_gate = 1;
  v.ba_countdown = 4;
  for (int k = 0; k < 8; k++) v.yexp_ff[k] = 1;
  v.x_group[0] = 0xFF;  // every x_latch is 0
  for (int i = 0; i < 48; i++) {
    v.colour_map[i] = static_cast<u8>(i & 15);
    v.colour_argb[i] = m->palette[i & 15];
  }
  update_out_row(v, VIC_MODEL_TABLE[v.model]);
  watch_update(v);
  v.synced = m->cycle;
  m->next_event = m->cycle;
  const u32 black = m->palette[0];
  for (u32& px : m->framebuffer) px = black;
}

static void lightpen_latch(Machine* m, int x) {
  VicII& v = m->vic;
  v.regs[0x13] = static_cast<u8>(x);
  v.regs[0x14] = static_cast<u8>(v.raster & 0xFF);
  v.irq_flags |= 8;
  vic_irq_update(v);
}

void vic_gfx_access(Machine* m, VicII& v) {
  const u8 d011 = v.regs[0x11];
  if (v.idle) {
    const u8 ecm = v.new_vic ? v.prev_d011 : d011;
    v.g_data = vic_phase1_fetch(m, (ecm & 0x40) ? 0x39FF : 0x3FFF);
    return;
  }
  u16 addr;
  if (v.new_vic) {
    addr = vic_gfx_address(m, v.prev_d011);
  } else {
    addr = vic_gfx_address(m, static_cast<u8>(d011 | (v.prev_d011 & 0x20)));
    if ((d011 ^ v.prev_d011) & 0x20) {
      // A bitmap/text switch in this cycle: the old chip's address lines mix
      // when the character ROM comes into view.
      const u16 a = vic_gfx_address(m, v.prev_d011);
      const u16 b = vic_gfx_address(m, d011);
      if (!vic_is_charrom(m, a) && vic_is_charrom(m, b))
        addr = static_cast<u16>((a & 0xFF) | (b & 0x3F00));
    }
  }
  v.g_data = vic_phase1_fetch(m, addr);
  v.vmli++;
  v.vc = (v.vc + 1) & 0x3FF;
}

// A sprite whose DMA is off has its Y expansion flip-flop set (DMA starts
// with it set, and stops only at cycle 16 with it set), and its MC stands
// still; the no-DMA cases below take their whole-set forms.
void vic_sprite_dma_control(VicII& v, int c, const VicModelInfo& t) {
  if (c == 16) {
    if (!v.dma_on) {
      std::memcpy(v.mc_base, v.mc, 8);
    } else {
      for (int k = 0; k < 8; k++) {
        if (!v.yexp_ff[k]) continue;
        v.mc_base[k] = v.mc[k];
        if (v.mc_base[k] == 63) v.dma_on &= ~(1 << k);
      }
    }
  }
  if ((c == t.dma_check_a || c == t.dma_check_b) && (v.regs[0x15] & ~v.dma_on)) {
    const u8 line = static_cast<u8>(v.raster & 0xFF);
    for (int k = 0; k < 8; k++) {
      const u8 bit = static_cast<u8>(1 << k);
      if ((v.regs[0x15] & bit) && v.regs[1 + 2 * k] == line && !(v.dma_on & bit)) {
        v.dma_on |= bit;
        v.mc_base[k] = 0;
        v.yexp_ff[k] = 1;
      }
    }
  }
  if (c == 56 && (v.dma_on & v.regs[0x17])) {
    for (int k = 0; k < 8; k++)
      if ((v.dma_on & v.regs[0x17]) & (1 << k)) v.yexp_ff[k] ^= 1;
  }
  if (c == t.display_check) {
    std::memcpy(v.mc, v.mc_base, 8);
    if (!v.dma_on) {
      v.display_on = 0;
    } else {
      const u8 line = static_cast<u8>(v.raster & 0xFF);
      for (int k = 0; k < 8; k++) {
        const u8 bit = static_cast<u8>(1 << k);
        if (!(v.dma_on & bit)) v.display_on &= ~bit;
        else if ((v.regs[0x15] & bit) && v.regs[1 + 2 * k] == line) v.display_on |= bit;
      }
    }
  }
}

// Raster compare, vertical border, DEN in line $30 and the bad line
// condition depend only on the raster line and $11/$12; they are evaluated
// when one of those changes.
void vic_line_state(VicII& v, u8 d011) {
  v.line_dirty = 0;
  if (v.raster == v.raster_compare) {
    if (!v.raster_match) {
      v.raster_match = 1;
      v.irq_flags |= 1;
      vic_irq_update(v);
    }
  } else {
    v.raster_match = 0;
  }
  if (v.raster == ((d011 & 8) ? 51 : 55) && (d011 & 0x10)) {
    v.vborder = v.vborder_gate = 0;
  } else if (v.raster == ((d011 & 8) ? 251 : 247)) {
    v.vborder = 1;
  }
  if (v.raster == 48 && !v.den_seen) v.den_seen = (d011 & 0x10) ? 1 : 0;
  v.bl_cond = (v.den_seen && (v.raster & 7) == (d011 & 7)) ? 1 : 0;
}

void vic_line_change(Machine* m, VicII& v, const VicModelInfo& t, int c, u8 d011) {
  if (c == 1) {
    const int l = v.raster;
    v.bad_line = 0;
    if (l == t.lines - 1) {
      v.line0_pending = 1;
    } else {
      if (l == 48 && !v.den_seen && (d011 & 0x10)) v.den_seen = 1;
      if (l == 247) v.den_seen = 0;
      v.raster = l + 1;
      update_out_row(v, t);
      if (v.raster == t.frame_ready_line) m->frame_ready = 1;
    }
  } else if (v.line0_pending) {
    v.refresh = 0xFF;
    v.line0_pending = 0;
    v.raster = 0;
    update_out_row(v, t);
    v.den_seen = 0;
    v.vc = v.vc_base = 0;
    if (t.frame_ready_line == 0) m->frame_ready = 1;
    v.lp_done = 0;
    if (v.lp_line) {
      v.lp_pending = 0;
      v.lp_done = 1;
      lightpen_latch(m, t.lp_frame_x);
    }
  }
}

void vic_display_state(Machine* m, VicII& v, int c, u16 f) {
  if (v.bl_cond) {
    if (v.idle && !v.bad_line && (f & VCF_GFX) && c >= WAKE_FETCH_FROM[v.new_vic]) {
      // The condition arose in mid-line: the sequencer wakes with one fetch
      // from the chip's half-decoded address.
      v.g_data = vic_phase1_fetch(m, v.new_vic ? 0x3807 : 0x38FF);
      if (!v.vborder_gate) v.g_stage1 = v.g_data;
    }
    v.idle = 0;
    v.bad_line = 1;
    if (f & VCF_ROWCTL) {
      if (c == 14) {
        v.vmli = 0;
        v.vc = v.vc_base;
        v.rc = 0;
      } else {
        if (v.rc == 7) v.vc_base = v.vc;
        v.rc = (v.rc + 1) & 7;
      }
    }
  } else {
    v.bad_line = 0;
    if (f & VCF_ROWCTL) {
      if (c == 14) {
        v.vmli = 0;
        v.vc = v.vc_base;
      } else if (v.rc == 7) {
        v.idle = 1;
        v.vc_base = v.vc;
      } else if (!v.idle) {
        v.rc = (v.rc + 1) & 7;
      }
    }
  }
}

// What the cycles after a full cycle (or a run ending where one would) may
// take: the quiet state or the steady window.
void vic_next_state(VicII& v, bool quiet_paint) {
  const bool pending = v.colour_write_reg || v.colour_apply_reg || v.irq_pending || v.x_dirty || v.line_dirty ||
                       v.lp_pending || v.coll_read || v.coll_read_prev || v.prev_d011 != v.regs[0x11];
  const bool settled = !v.dma_on && !v.display_on && !v.display_latch && !v.shifting && !pending;
  // 1: no sprite at all; 2: sprite DMA or display on, looked at per cycle.
  // On a bad line only once it has taken the sequencer out of idle: the
  // quiet cycles leave out the display state, and the BA cycles.
  const bool border_still = !pending && v.border_out && v.main_border && v.bad_line == v.bl_cond &&
                            (!v.bad_line || !v.idle);
  if (!border_still || !(quiet_paint || vic_picture_quiet(v)))
    v.quiet = 0;
  else
    v.quiet = settled && !v.ba_low && !v.aec_low && v.ba_countdown == 4 ? 1 : 2;
  // Sprite DMA, display and shifting change in full cycles only: 1 when
  // there are none, 2 when each cycle must look at them.
  const bool window = !pending && !v.border_out && !v.main_border && !v.vborder_gate && v.bad_line == v.bl_cond &&
                      (!v.bad_line || !v.idle) && vic_window_settled(v);
  v.window_steady = window ? ((v.dma_on | v.display_latch | v.shifting) ? 2 : 1) : 0;
}

[[gnu::noinline]] void vic_full_cycle(Machine* m, int c, int c_prev, u16 f) {
  VicII& v = m->vic;
  const VicModelInfo& t = VIC_MODEL_TABLE[v.model];

  // 1. Phase-1 access.
  vic_phase1_access(m, v, c, f);

  // 2. Horizontal border compare.
  if (f & VCF_HBORDER) {
    const u8 csel = v.regs[0x16] & 8;
    if (c == (csel ? 17 : 18)) {
      if (v.raster == ((v.regs[0x11] & 8) ? 251 : 247)) {
        v.vborder = v.vborder_gate = 1;
      } else {
        v.vborder_gate = v.vborder;
        if (!v.vborder) v.main_border = 0;
      }
    } else if (c == (csel ? 57 : 56)) {
      v.main_border = 1;
    }
  }

  // 3. Pixels. A quiet chip still in full border after this cycle's compare
  // paints border colour only, as in the quiet cycles.
  const bool quiet_paint = v.quiet == 1 && v.border_out && v.main_border && (!(f & VCF_GFX) || v.vborder_gate);
  if (quiet_paint)
    vic_quiet_pixels(m, v, c_prev, f);
  else
    vic_pixels(m, c, c_prev);

  // 4. End-of-pixel bookkeeping.
  v.colour_apply_reg = v.colour_write_reg;
  v.colour_apply_val = v.colour_write_val;
  v.colour_write_reg = 0;
  vic_pixels_done(v);
  if (v.x_dirty) {
    v.x_dirty = 0;
    std::memset(v.x_group, 0, sizeof v.x_group);
    for (int k = 0; k < 8; k++) {
      v.x_latch[k] = static_cast<u16>(v.regs[2 * k] | (((v.regs[0x10] >> k) & 1) << 8));
      v.x_group[v.x_latch[k] >> 3] |= static_cast<u8>(1 << k);
    }
  }

  // 5. Line and frame.
  const u8 d011 = v.regs[0x11];
  if (f & VCF_LINE) {
    vic_line_change(m, v, t, c, d011);
    vic_line_state(v, d011);
    if (c == 1) v.vborder_gate = v.vborder;
  } else if (v.line_dirty) {
    vic_line_state(v, d011);
  }

  // 6. Sprite DMA control.
  if (f & VCF_DMACTL) vic_sprite_dma_control(v, c, t);

  // 7. Display state and bad lines.
  if (v.bl_cond | v.bad_line | (f & VCF_ROWCTL)) vic_display_state(m, v, c, f);

  // 8. BA, AEC and c-accesses.
  if (v.bad_line && (f & VCF_BA_BAD)) {
    const u8 aec_sprites = v.dma_on & SPRITE_AEC[v.model][c];
    v.ba_low = 1;
    v.aec_low = ((f & VCF_CACCESS) || aec_sprites) ? 1 : 0;
    if (v.ba_countdown) v.ba_countdown--;
    if (f & VCF_CACCESS) vic_c_access(m, v);
  } else {
    vic_sprite_bus(v, c);
  }

  // 9. Phase-2 sprite accesses.
  vic_phase2_sprites(m, v, c, f);

  // 10. $11 history and the light pen.
  v.prev_d011 = d011;
  if (v.lp_pending) {
    v.lp_pending = 0;
    if (!v.lp_done) {
      v.lp_done = 1;
      if (!(v.raster == t.lines - 1 && v.cycle > 1))
        lightpen_latch(m, (VIC_XPOS[v.model][v.cycle] >> 1) + (v.new_vic ? 1 : 2));
    }
  }

  vic_next_state(v, quiet_paint);
}

void vic_lightpen_input(Machine* m, int level) {
  vic_sync(m);
  VicII& v = m->vic;
  const u8 lv = level ? 1 : 0;
  if (lv && !v.lp_line) {
    v.lp_pending = 1;
    v.quiet = v.window_steady = 0;
    v.run_end = 0;
    m->next_event = m->cycle;
  }
  v.lp_line = lv;
}

bool vic_ba_next_cycle(Machine* m) {
  vic_sync(m);
  const VicII& v = m->vic;
  const int n_cycles = VIC_MODEL_TABLE[v.model].cycles;
  const bool last = v.cycle == n_cycles;
  if (!last && v.bad_line && v.cycle >= 11 && v.cycle <= 53) return true;
  const int n = last ? 1 : v.cycle + 1;
  return (v.dma_on & SPRITE_BA[v.model][n]) != 0;
}

// A register access in a sprite's p-access or second DMA cycle while the
// chip does not own the bus leaves the CPU's byte in the sprite data.
static void bus_into_sprite(VicII& v, u8 value) {
  const int p = SPRITE_PACCESS[v.model][v.cycle];
  if (p >= 0 && (!(v.dma_on & (1 << p)) || v.ba_countdown))
    v.dma_data[p] = (v.dma_data[p] & 0x00FFFF) | (static_cast<u32>(value) << 16);
  const int s = SPRITE_SACCESS2[v.model][v.cycle];
  if (s >= 0 && (!(v.dma_on & (1 << s)) || v.ba_countdown))
    v.dma_data[s] = (v.dma_data[s] & 0xFFFF00) | value;
}

static u8 register_value(VicII& v, u8 reg) {
  switch (reg) {
    case 0x11: return static_cast<u8>((v.regs[0x11] & 0x7F) | ((v.raster >> 1) & 0x80));
    case 0x12: return static_cast<u8>(v.raster & 0xFF);
    case 0x16: return v.regs[0x16] | 0xC0;
    case 0x18: return v.regs[0x18] | 0x01;
    case 0x19: return static_cast<u8>(v.irq_flags | 0x70 | (v.irq_out ? 0x80 : 0));
    case 0x1A: return v.irq_enable | 0xF0;
    case 0x1E: v.coll_read = 0x1E; v.quiet = v.window_steady = v.run_end = 0; return v.coll_ss;
    case 0x1F: v.coll_read = 0x1F; v.quiet = v.window_steady = v.run_end = 0; return v.coll_sb;
    default:
      if (reg >= 0x2F) return 0xFF;
      if (reg >= 0x20) return v.regs[reg] | 0xF0;
      return v.regs[reg];
  }
}

u8 vic_read(Machine* m, u8 reg) {
  vic_sync(m);
  VicII& v = m->vic;
  reg &= 0x3F;
  const u8 value = register_value(v, reg);
  if (!v.run_end) m->next_event = m->cycle;
  bus_into_sprite(v, value);
  return value;
}

void vic_write(Machine* m, u8 reg, u8 value) {
  vic_sync(m);
  VicII& v = m->vic;
  reg &= 0x3F;
  v.quiet = v.window_steady = v.run_end = 0;
  m->next_event = m->cycle;
  bus_into_sprite(v, value);
  if (reg <= 0x10) {
    v.regs[reg] = value;
    v.x_dirty = 1;
    return;
  }
  switch (reg) {
    case 0x11:
      v.regs[0x11] = value;
      v.raster_compare = static_cast<u16>((v.raster_compare & 0xFF) | ((value & 0x80) << 1));
      v.line_dirty = 1;
      watch_update(v);
      break;
    case 0x12:
      v.regs[0x12] = value;
      v.raster_compare = static_cast<u16>((v.raster_compare & 0x100) | value);
      v.line_dirty = 1;
      break;
    case 0x17:
      for (int k = 0; k < 8; k++) {
        if ((value & (1 << k)) || v.yexp_ff[k]) continue;
        // Sprite crunch: clearing Y expansion mid-line mixes MC with MCBASE.
        if (v.cycle == 15)
          v.mc[k] = static_cast<u8>((v.mc_base[k] & v.mc[k] & 0x2A) | ((v.mc_base[k] | v.mc[k]) & 0x15));
        v.yexp_ff[k] = 1;
      }
      v.regs[0x17] = value;
      break;
    case 0x19:
      v.irq_flags &= ~(value & 0x0F);
      vic_irq_update(v);
      break;
    case 0x1A:
      v.irq_enable = value & 0x0F;
      vic_irq_update(v);
      break;
    case 0x1E:
    case 0x1F:
      break;
    default:
      if (reg >= 0x2F) break;
      if (reg >= 0x20) {
        v.regs[reg] = value & 0x0F;
        v.colour_write_reg = reg;
        v.colour_write_val = value & 0x0F;
      } else {
        v.regs[reg] = value;
        if (reg == 0x18) watch_update(v);
      }
      break;
  }
}

void vic_restored(Machine* m) {
  VicII& v = m->vic;
  const VicModelInfo& t = VIC_MODEL_TABLE[v.model];
  v.line_cycles = static_cast<u8>(t.cycles);
  for (int i = 0; i < 48; i++) v.colour_argb[i] = m->palette[v.colour_map[i]];
  std::memset(v.x_group, 0, sizeof v.x_group);
  for (int k = 0; k < 8; k++) v.x_group[v.x_latch[k] >> 3] |= static_cast<u8>(1 << k);
  update_out_row(v, t);
  watch_update(v);
  v.quiet = v.window_steady = 0;
  v.run_end = 0;
  v.synced = m->cycle;
  m->next_event = m->cycle;
}
