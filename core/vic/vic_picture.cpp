// VIC-II picture: graphics sequencer with its pipeline, sprite sequencer
// with collisions, border overlay and the output stage into the Framebuffer.
#include <bit>
#include <cstring>
#include <type_traits>

#include "core/machine/machine.h"
#include "core/vic/vic.h"
#include "core/vic/vic_view.h"

namespace {

// Index: ECM*16 + BMM*8 + MCM*4 + pixel value. Below $20 the entry is
// resolved from the character/colour latches; $21-$23 are background regs.
enum : u8 { R_BLACK = 0x10, R_CH_LO, R_CH_HI, R_COL, R_COL7, R_ECM_BG };

constexpr u8 VIC_MODE_TABLE[32] = {
    0x21, 0x21, R_COL, R_COL,         // standard text
    0x21, 0x22, 0x23, R_COL7,         // multicolour text
    R_CH_LO, R_CH_LO, R_CH_HI, R_CH_HI, // hires bitmap
    0x21, R_CH_HI, R_CH_LO, R_COL,    // multicolour bitmap
    R_ECM_BG, R_ECM_BG, R_COL, R_COL, // ECM text
    R_BLACK, R_BLACK, R_BLACK, R_BLACK, // invalid modes: black, foreground kept
    R_BLACK, R_BLACK, R_BLACK, R_BLACK,
    R_BLACK, R_BLACK, R_BLACK, R_BLACK,
};

inline u8 resolve(u8 t, u8 ch, u8 col) {
  switch (t) {
    case R_BLACK: return 0;
    case R_CH_LO: return ch & 15;
    case R_CH_HI: return ch >> 4;
    case R_COL: return col & 15;
    case R_COL7: return col & 7;
    case R_ECM_BG: return static_cast<u8>(0x21 + (ch >> 6));
    default: return t;
  }
}

constexpr u64 BYTES8 = 0x0101010101010101ull;
static_assert(std::endian::native == std::endian::little, "pixel groups are handled as 64-bit words");

// EXPAND[b]: byte i is $FF when bit 7-i of b is set (pixel i of a hires byte).
struct ExpandTable {
  u64 v[256];
};
constexpr ExpandTable make_expand() {
  ExpandTable e{};
  for (int b = 0; b < 256; b++)
    for (int i = 0; i < 8; i++)
      if (b & (0x80 >> i)) e.v[b] |= 0xFFull << (8 * i);
  return e;
}
constexpr ExpandTable EXPAND = make_expand();

constexpr u32 pack4(u32 a, u32 b, u32 c, u32 d) { return a | (b << 8) | (c << 16) | (d << 24); }

// The codes of pixel values 0..3 (one per byte) for a mode selection
// (MCM 4, BMM 8, ECM 16) and the character/colour latches.
inline u32 codes4(u8 sel, u8 ch, u8 col) {
  switch (sel >> 2) {
    case 0: return pack4(0x21, 0x21, col & 15, col & 15);
    case 1: return pack4(0x21, 0x22, 0x23, col & 7);
    case 2: return pack4(ch & 15, ch & 15, ch >> 4, ch >> 4);
    case 3: return pack4(0x21, ch >> 4, ch & 15, col & 15);
    case 4: {
      const u32 e = 0x21u + (ch >> 6);
      return pack4(e, e, col & 15, col & 15);
    }
    default: return 0;
  }
}

// The old chip's mode bits at pixel 5 of a cycle that began with `before`
// and finds `now` in $11: bits newly set count from pixel 4, cleared ones
// from pixel 6, but when one write clears both ECM and BMM, BMM goes a
// pixel early (the text shows from pixel 5).
inline u8 old_mode_px5(u8 before, u8 now) {
  const u8 mode = before | now;
  return mode == 0x18 && !now ? 0x10 : mode;
}

// The general sequencer: every pixel follows the chip's own order, with the
// MCM bit sampled at pixels 4 and 7 and (old chip) the mode bits at 4, 5
// and 6.
void gfx_general(VicII& v, u8 d011, u8 mcm_now) {
  const u8 mode_now = (d011 >> 2) & 0x18;
  for (int j = 0; j < 8; j++) {
    if (j == 4) {
      v.mcm_px4 = mcm_now;
      if (!v.new_vic) v.mode_latch |= mode_now;
    } else if (j == 5) {
      if (!v.new_vic) v.mode_latch = old_mode_px5(v.mode_latch, mode_now);
    } else if (j == 6) {
      if (!v.new_vic) v.mode_latch &= mode_now;
    } else if (j == 7) {
      if (v.mcm_px4 && !v.mcm_px7) v.mc_phase = 0;
      v.mcm_px7 = v.mcm_px4;
    }
    const u8 r = v.mcm_px4, s = v.mcm_px7;
    u8 phase;
    const bool load = j == v.xscroll_latch;
    if (load) {
      v.gfx_sr = v.g_stage2;
      v.char_latch = v.c_stage2;
      v.colour_latch = v.col_stage2;
      phase = 1;
    } else {
      phase = v.mc_phase;
    }
    u8 value;
    if (!(v.mode_latch & 8) && !(v.colour_latch & 8)) value = (v.gfx_sr & 0x80) ? 3 : 0;
    else if (!s) value = (v.gfx_sr & 0x80) ? 2 : 0;
    else value = phase ? static_cast<u8>(v.gfx_sr >> 6) : v.mc_pair;
    v.mc_pair = value;
    v.gfx_sr = static_cast<u8>(v.gfx_sr << 1);
    v.mc_phase = load ? 0 : static_cast<u8>(v.mc_phase ^ 1);
    v.codes[j] = resolve(VIC_MODE_TABLE[r | v.mode_latch | value], v.char_latch, v.colour_latch);
    v.fg[j] = value >> 1;
  }
  if (v.new_vic) v.mode_latch = mode_now;
}

// One run of pixels [from, to) with fixed latches, mode and MCM, taking bits
// from the top of gfx_sr; codes and foreground bytes are ORed into words.
// SEL, when not -1, is the mode selection known in advance.
template <int SEL = -1, class S>
inline void gfx_run(S& v, int from, int to, u8 sel_now, u8 phase, u64& codes, u64& fgm) {
  const u8 sel = SEL >= 0 ? static_cast<u8>(SEL) : sel_now;
  const u32 r4 = codes4(sel, v.char_latch, v.colour_latch);
  const u8 sr = v.gfx_sr;
  const bool hires_char = !(sel & 8) && !(v.colour_latch & 8);
  if (hires_char || !(sel & 4)) {
    const int hv = hires_char ? 3 : 2;
    const u64 span = (to == 8 ? ~0ull : (1ull << (8 * to)) - 1) & ~((1ull << (8 * from)) - 1);
    const u64 set = (EXPAND.v[sr] << (8 * from)) & span;
    const u64 bg = (r4 & 0xFF) * BYTES8, fgc = ((r4 >> (8 * hv)) & 0xFF) * BYTES8;
    codes |= (bg & span & ~set) | (fgc & set);
    fgm |= set & BYTES8;
    v.mc_pair = ((sr << (to - from - 1)) & 0x80) ? static_cast<u8>(hv) : 0;
  } else {
    u8 pair = v.mc_pair;
    u8 bits = sr;
    for (int j = from; j < to; j++) {
      if (phase) pair = bits >> 6;
      bits = static_cast<u8>(bits << 1);
      phase ^= 1;
      codes |= static_cast<u64>((r4 >> (8 * pair)) & 0xFF) << (8 * j);
      fgm |= static_cast<u64>(pair >> 1) << (8 * j);
    }
    v.mc_pair = pair;
  }
  v.gfx_sr = static_cast<u8>(sr << (to - from));
}

// The sequencer when nothing changes inside the cycle (no MCM sample change
// and a settled mode latch): two runs, before and from the load pixel.
template <int SEL = -1, class S>
inline void gfx_steady_codes(S& v, u64& codes, u64& fgm) {
  const int xs = v.xscroll_latch;
  const u8 sel = SEL >= 0 ? static_cast<u8>(SEL) : v.mcm_px4 | v.mode_latch;
  codes = 0;
  fgm = 0;
  if (xs) gfx_run<SEL>(v, 0, xs, sel, v.mc_phase, codes, fgm);
  v.gfx_sr = v.g_stage2;
  v.char_latch = v.c_stage2;
  v.colour_latch = v.col_stage2;
  gfx_run<SEL>(v, xs, 8, sel, 1, codes, fgm);
  // Phase after the last pixel: 0 after the load pixel, then one toggle each.
  v.mc_phase = static_cast<u8>((7 - xs) & 1);
}

void gfx_steady(VicII& v) {
  u64 codes, fgm;
  gfx_steady_codes(v, codes, fgm);
  std::memcpy(v.codes, &codes, 8);
  std::memcpy(v.fg, &fgm, 8);
}

// The sequencer in a cycle whose shift register, pending byte and pair are
// all zero: every pixel is value 0; only the latches move.
void gfx_blank(VicII& v, u8 d011, u8 mcm_now, bool need_codes) {
  const u8 mode_now = (d011 >> 2) & 0x18;
  const int xs = v.xscroll_latch;
  const u8 px4 = v.mcm_px4, px7_before = v.mcm_px7, mode_start = v.mode_latch;
  const u8 old_ch = v.char_latch, old_col = v.colour_latch, new_ch = v.c_stage2, new_col = v.col_stage2;
  const bool new_vic = v.new_vic;
  if (need_codes) {
    u64 codes;
    if (mcm_now == px4 && (new_vic || mode_start == mode_now)) {
      const u8 sel = px4 | mode_start;
      const u64 before = xs ? (1ull << (8 * xs)) - 1 : 0;
      const u64 new_code = (codes4(sel, new_ch, new_col) & 0xFF) * BYTES8;
      codes = new_code;
      if (xs) codes = ((codes4(sel, old_ch, old_col) & 0xFF) * BYTES8 & before) | (new_code & ~before);
    } else {
      u8 cd[8];
      for (int j = 0; j < 8; j++) {
        const u8 ch = j >= xs ? new_ch : old_ch, col = j >= xs ? new_col : old_col;
        u8 mode = mode_start, r = px4;
        if (j >= 4) {
          r = mcm_now;
          if (!new_vic)
            mode = j >= 6 ? mode_now : j == 5 ? old_mode_px5(mode_start, mode_now) : static_cast<u8>(mode_start | mode_now);
        }
        cd[j] = resolve(VIC_MODE_TABLE[r | mode], ch, col);
      }
      std::memcpy(&codes, cd, 8);
    }
    std::memcpy(v.codes, &codes, 8);
    std::memset(v.fg, 0, 8);
  }
  v.char_latch = new_ch;
  v.colour_latch = new_col;
  v.mode_latch = mode_now;
  v.mcm_px4 = mcm_now;
  v.mcm_px7 = mcm_now;
  v.mc_pair = 0;
  if (xs == 7) {
    v.mc_phase = 0;
  } else {
    u8 p7 = static_cast<u8>((6 - xs) & 1);
    if (mcm_now && !px7_before) p7 = 0;
    v.mc_phase = p7 ^ 1;
  }
}

void gfx_sequencer(VicII& v, u8 d011, u8 d016, bool need_codes) {
  const u8 mcm_now = (d016 & 0x10) ? 4 : 0;
  if (!v.gfx_sr && !v.g_stage2 && !v.mc_pair) {
    gfx_blank(v, d011, mcm_now, need_codes);
    return;
  }
  const u8 mode_now = (d011 >> 2) & 0x18;
  if (mcm_now == v.mcm_px4 && mcm_now == v.mcm_px7 && (v.new_vic || v.mode_latch == mode_now)) {
    gfx_steady(v);
    if (v.new_vic) v.mode_latch = mode_now;
    return;
  }
  gfx_general(v, d011, mcm_now);
}

// The pipeline takes the cycle's g-access byte and the matching video
// matrix and colour bytes (none in idle state).
inline void pipeline_take(VicII& v, u8 d016) {
  v.c_stage2 = v.c_stage1;
  v.col_stage2 = v.col_stage1;
  v.g_stage2 = v.g_stage1;
  v.xscroll_latch = d016 & 7;
  v.g_stage1 = v.g_data;
  if (!v.idle && v.vmli2 < 40) {
    v.c_stage1 = v.vm_line[v.vmli2];
    v.col_stage1 = v.colour_line[v.vmli2];
    v.vmli2++;
  } else {
    v.c_stage1 = v.col_stage1 = 0;
  }
}

inline void pipeline_drain(VicII& v) {
  v.c_stage2 = v.c_stage1;
  v.col_stage2 = v.col_stage1;
  v.g_stage2 = v.g_stage1;
  v.g_stage1 = 0;
  v.vmli2 = 0;
}

void pipeline_shift(VicII& v, int c_prev, u8 d016) {
  if (c_prev >= 15 && c_prev <= 54 && !v.vborder_gate)
    pipeline_take(v, d016);
  else
    pipeline_drain(v);
}

inline void clear_read_collision(VicII& v) {
  // The register the CPU read two machine cycles ago: the chip clears it
  // this late, so the collisions of the eight pixels after the read and of
  // pixels 0-3 here are lost with it.
  if (v.coll_read_prev == 0x1E) v.coll_ss = 0;
  else if (v.coll_read_prev == 0x1F) v.coll_sb = 0;
}

inline void latch_pixel6(VicII& v) {
  v.prio_latch = v.regs[0x1B];
  v.xexp_latch = v.regs[0x1D];
  if (v.new_vic) {
    const u8 old = v.mc_latch;
    v.mc_latch = v.regs[0x1C];
    v.mc_toggle ^= (old ^ v.mc_latch) & ~v.xexp_toggle;
  }
}

inline void latch_pixel7(VicII& v, u8 s2) {
  if (!v.new_vic) {
    const u8 old = v.mc_latch;
    v.mc_latch = v.regs[0x1C];
    v.mc_toggle &= ~(old ^ v.mc_latch);
  }
  v.paused &= ~s2;
}

inline u8 quiet_mc_phase(int xs) { return xs == 7 ? 0 : static_cast<u8>(((6 - xs) & 1) ^ 1); }

inline void latch_pixel4(VicII& v, bool check_cycle, int s2k) {
  clear_read_collision(v);
  if (check_cycle) v.display_latch = v.display_on;
  if (s2k >= 0) v.sprite_sr[s2k] = v.dma_data[s2k];
}

// Pixel j with the sprites `a` showing a pixel, `pix` that of the lowest:
// priority against the foreground and both collisions.
inline void sprite_mix(VicII& v, int j, u8 a, u8 pix) {
  const int k = __builtin_ctz(a);
  const u8 code = pix == 1 ? 0x25 : pix == 2 ? static_cast<u8>(0x27 + k) : 0x26;
  if (!v.fg[j]) {
    v.codes[j] = code;
  } else {
    if (!(v.prio_latch & (1 << k))) v.codes[j] = code;
    if (!v.coll_sb) v.irq_pending |= 2;
    v.coll_sb |= a;
  }
  if (a & (a - 1)) {
    if (!v.coll_ss) v.irq_pending |= 4;
    v.coll_ss |= a;
  }
}

// A group in which the sprites fetched around this cycle and those that
// start here were not shifting before, no display flag is taken, no
// collision register is cleared and the priority, multicolour and expansion
// latches already hold $1B-$1D: then no sprite sees any event but its own
// start, so each runs its pixels on its own and only the mix goes pixel by
// pixel. `start`: the sprites that start in this group.
void sprites_run(VicII& v, u8 start) {
  u8 shown[8] = {};  // per pixel, the sprites with a pixel
  u8 lowest[8] = {}; // per pixel, the pixel of the lowest of them
  u8 xt_all = static_cast<u8>(v.xexp_toggle | start), mt_all = static_cast<u8>(v.mc_toggle | start);
  v.shifting |= start;
  for (u8 bits = v.shifting; bits; bits &= bits - 1) {
    const int k = __builtin_ctz(bits);
    const u8 bit = static_cast<u8>(1 << k);
    u32 sr = v.sprite_sr[k];
    u8 pix = v.sprite_pix[k];
    if (v.paused & bit) {
      // A paused sprite holds its pixel through the group.
      if (!sr && !pix) {
        v.shifting &= static_cast<u8>(~bit);
      } else if (pix) {
        for (int j = 0; j < 8; j++) {
          if (!shown[j]) lowest[j] = pix;
          shown[j] |= bit;
        }
      }
      continue;
    }
    u8 xt = (xt_all & bit) ? 1 : 0, mt = (mt_all & bit) ? 1 : 0;
    const bool mc = v.mc_latch & bit, xexp = v.xexp_latch & bit;
    for (int j = (start & bit) ? v.x_latch[k] & 7 : 0; j < 8; j++) {
      if (!sr && !pix) {
        v.shifting &= static_cast<u8>(~bit);
        break;
      }
      if (xt) {
        if (mc) {
          if (mt) pix = static_cast<u8>((sr >> 22) & 3);
          mt ^= 1;
        } else {
          pix = (sr & 0x800000) ? 2 : 0;
        }
        sr = (sr << 1) & 0xFFFFFF;
      }
      xt = xexp ? xt ^ 1 : 1;
      if (pix) {
        if (!shown[j]) lowest[j] = pix;
        shown[j] |= bit;
      }
    }
    v.sprite_sr[k] = sr;
    v.sprite_pix[k] = pix;
    xt_all = static_cast<u8>((xt_all & ~bit) | (xt ? bit : 0));
    mt_all = static_cast<u8>((mt_all & ~bit) | (mt ? bit : 0));
  }
  v.xexp_toggle = xt_all;
  v.mc_toggle = mt_all;
  for (int j = 0; j < 8; j++)
    if (shown[j]) sprite_mix(v, j, shown[j], lowest[j]);
}

void sprite_sequencer(VicII& v, int c_prev) {
  const int model = v.model;
  const u16 x0 = VIC_XPOS[model][c_prev];
  const int pak = SPRITE_PACCESS[model][c_prev];
  const int s2k = SPRITE_SACCESS2[model][c_prev];
  const u8 pa = pak >= 0 ? static_cast<u8>(1 << pak) : 0;
  const u8 s2 = s2k >= 0 ? static_cast<u8>(1 << s2k) : 0;
  const bool check_cycle = c_prev == VIC_MODEL_TABLE[model].display_check;
  u8 d = v.display_latch;
  if (check_cycle) d |= v.display_on;

  const u8 near = d & v.x_group[x0 >> 3];
  if ((!v.shifting && !near) ||
      (!(near & (v.shifting | pa | s2)) && !(near && check_cycle) && !(v.shifting & (pa | s2)) && !v.coll_read_prev &&
       v.prio_latch == v.regs[0x1B] && v.mc_latch == v.regs[0x1C] && v.xexp_latch == v.regs[0x1D])) {
    const u8 start = near & v.display_latch & static_cast<u8>(~v.paused);
    if (v.shifting | start) sprites_run(v, start);
    v.shifting &= ~s2;
    latch_pixel4(v, check_cycle, s2k);
    latch_pixel6(v);
    latch_pixel7(v, 0);
    v.paused = (v.paused | pa) & ~s2;
    return;
  }

  for (int j = 0; j < 8; j++) {
    switch (j) {
      case 2: v.shifting &= ~s2; break;
      case 3: v.paused |= pa; break;
      case 4: latch_pixel4(v, check_cycle, s2k); break;
      case 6: latch_pixel6(v); break;
      case 7: latch_pixel7(v, s2); break;
      default: break;
    }
    // Sprites start where their X equals the pixel's; `near` holds those
    // whose X falls in this group of eight.
    const u8 start = v.display_latch & near & ~(v.shifting | v.paused);
    for (u8 bits = start; bits; bits &= bits - 1) {
      const int k = __builtin_ctz(bits);
      if ((v.x_latch[k] & 7) == j) {
        const u8 bit = static_cast<u8>(1 << k);
        v.shifting |= bit;
        v.xexp_toggle |= bit;
        v.mc_toggle |= bit;
      }
    }
    if (!v.shifting) continue;
    u8 a = 0;
    for (u8 bits = v.shifting; bits; bits &= bits - 1) {
      const int k = __builtin_ctz(bits);
      const u8 bit = static_cast<u8>(1 << k);
      if (!v.sprite_sr[k] && !v.sprite_pix[k]) {
        v.shifting &= ~bit;
        continue;
      }
      if (!(v.paused & bit)) {
        if (v.xexp_toggle & bit) {
          if (v.mc_latch & bit) {
            if (v.mc_toggle & bit) v.sprite_pix[k] = static_cast<u8>((v.sprite_sr[k] >> 22) & 3);
            v.mc_toggle ^= bit;
          } else {
            v.sprite_pix[k] = (v.sprite_sr[k] & 0x800000) ? 2 : 0;
          }
          v.sprite_sr[k] = (v.sprite_sr[k] << 1) & 0xFFFFFF;
        }
        if (v.xexp_latch & bit) v.xexp_toggle ^= bit;
        else v.xexp_toggle |= bit;
      }
      if (v.sprite_pix[k]) a |= bit;
    }
    if (a) sprite_mix(v, j, a, v.sprite_pix[__builtin_ctz(a)]);
  }
}

void border_overlay(VicII& v, u8 d016) {
  const bool csel = d016 & 8;
  if (!v.border_out) {
    if (v.main_border) {
      v.border_out = 1;
      if (!csel) v.codes[7] = VIC_CODE_BORDER;
    }
    return;
  }
  std::memset(v.codes, VIC_CODE_BORDER, 4);
  if (!csel) {
    std::memset(v.codes + 3, VIC_CODE_BORDER, 4);
    v.border_out = v.main_border;
    if (v.border_out) v.codes[7] = VIC_CODE_BORDER;
  } else {
    std::memset(v.codes + 4, VIC_CODE_BORDER, 4);
    v.border_out = v.main_border;
  }
}

// Pixel groups are built in locals and stored once: byte stores into the
// record would otherwise make the compiler reload every field after each.
void output(Machine* m, VicII& v, u16 f) {
  const u8 applied = v.colour_apply_reg;
  if (applied) {
    v.colour_map[applied] = v.colour_apply_val;
    v.colour_argb[applied] = m->palette[v.colour_apply_val];
  }
  u64 oc;
  std::memcpy(&oc, v.out_codes, 8);
  const u8 c0 = static_cast<u8>(oc);
  if ((f & VCF_OUTPUT) && v.out_row >= 0) {
    const u32* argb = v.colour_argb;
    u32 out[8];
    if (oc == BYTES8 * c0) {
      const u32 rest = argb[c0];
      for (int j = 0; j < 8; j++) out[j] = rest;
    } else {
      for (int j = 0; j < 8; j++) out[j] = argb[(oc >> (8 * j)) & 0xFF];
    }
    if (v.new_vic) {
      // The register just written shows light grey for one pixel.
      if (applied && c0 == applied) out[0] = m->palette[15];
    } else {
      out[0] = m->palette[v.out_colour0];
    }
    std::memcpy(m->framebuffer + v.out_row * FB_WIDTH + (v.cycle - 15) * 8, out, sizeof out);
  }
  std::memcpy(v.out_codes, v.codes, 8);
  if (!v.new_vic) v.out_colour0 = v.colour_map[v.out_codes[0]];
}

}  // namespace

bool vic_picture_quiet(const VicII& v) {
  u64 codes, out;
  std::memcpy(&codes, v.codes, 8);
  std::memcpy(&out, v.out_codes, 8);
  const u8 mcm = (v.regs[0x16] & 0x10) ? 4 : 0;
  return !v.gfx_sr && !v.g_stage1 && !v.g_stage2 && !v.mc_pair && !v.vmli2 &&
         codes == BYTES8 * VIC_CODE_BORDER && out == BYTES8 * VIC_CODE_BORDER &&
         (v.new_vic || v.out_colour0 == v.colour_map[VIC_CODE_BORDER]) && v.char_latch == v.c_stage2 &&
         v.c_stage2 == v.c_stage1 && v.colour_latch == v.col_stage2 && v.col_stage2 == v.col_stage1 &&
         v.mcm_px4 == mcm && v.mcm_px7 == mcm && v.mode_latch == ((v.regs[0x11] >> 2) & 0x18) &&
         v.mc_phase == quiet_mc_phase(v.xscroll_latch) && v.prio_latch == v.regs[0x1B] &&
         v.mc_latch == v.regs[0x1C] && v.xexp_latch == v.regs[0x1D];
}

bool vic_window_settled(const VicII& v) {
  const u8 mcm = (v.regs[0x16] & 0x10) ? 4 : 0;
  return v.mcm_px4 == mcm && v.mcm_px7 == mcm && v.mode_latch == ((v.regs[0x11] >> 2) & 0x18) &&
         v.prio_latch == v.regs[0x1B] && v.mc_latch == v.regs[0x1C] && v.xexp_latch == v.regs[0x1D];
}

// In the steady window the MCM samples and the mode latch already equal
// $16 and $11, no colour write is pending, the border is open and every
// cycle is a g-access one whose pixels reach the Framebuffer.
void vic_pixels_window(Machine* m, bool take, int sprites_c_prev) {
  VicII& v = m->vic;
  u64 codes;
  if (!v.gfx_sr && !v.g_stage2 && !v.mc_pair) {
    // Every pixel is value 0: the background code of the old latches up to
    // the load pixel, of the new ones from there.
    const int xs = v.xscroll_latch;
    const u8 sel = v.mcm_px4 | v.mode_latch;
    codes = (codes4(sel, v.c_stage2, v.col_stage2) & 0xFF) * BYTES8;
    if (xs) {
      const u64 before = (1ull << (8 * xs)) - 1;
      codes = ((codes4(sel, v.char_latch, v.colour_latch) & 0xFF) * BYTES8 & before) | (codes & ~before);
    }
    std::memcpy(v.codes, &codes, 8);
    std::memset(v.fg, 0, 8);
    v.char_latch = v.c_stage2;
    v.colour_latch = v.col_stage2;
    v.mc_pair = 0;
    v.mc_phase = quiet_mc_phase(xs);
  } else {
    gfx_steady(v);
    std::memcpy(&codes, v.codes, 8);
  }

  if (take)
    pipeline_take(v, v.regs[0x16]);
  else
    pipeline_drain(v);
  if (sprites_c_prev >= 0) {
    sprite_sequencer(v, sprites_c_prev);
    std::memcpy(&codes, v.codes, 8);
  }

  u64 oc;
  std::memcpy(&oc, v.out_codes, 8);
  if (v.out_row >= 0) {
    const u32* argb = v.colour_argb;
    u32 out[8];
    if (oc == BYTES8 * (oc & 0xFF)) {
      const u32 all = argb[oc & 0xFF];
      for (int j = 0; j < 8; j++) out[j] = all;
    } else {
      for (int j = 0; j < 8; j++) out[j] = argb[(oc >> (8 * j)) & 0xFF];
    }
    if (!v.new_vic) out[0] = m->palette[v.out_colour0];
    std::memcpy(m->framebuffer + v.out_row * FB_WIDTH + (v.cycle - 15) * 8, out, sizeof out);
  }
  std::memcpy(v.out_codes, &codes, 8);
  if (!v.new_vic) v.out_colour0 = v.colour_map[codes & 0xFF];
}

// The video matrix and colour bytes that enter the pipeline with a run's
// g-access (none in idle state).
inline void matrix_bytes(const VicII& v, bool idle, u8& vmli2, u8& c1, u8& col1) {
  if (!idle && vmli2 < 40) {
    c1 = v.vm_line[vmli2];
    col1 = v.colour_line[vmli2];
    vmli2++;
  } else {
    c1 = col1 = 0;
  }
}

// The sequencer's state through a run of steady-window cycles, in locals.
struct WindowSeq {
  u8 gfx_sr, mc_pair, char_latch, colour_latch, mc_phase, xscroll_latch, g_stage2, c_stage2, col_stage2;
  u8 mcm_px4, mode_latch;
};

// One cycle of the sequencer in the steady window: the pixels before the
// load pixel come from the old latches and shift register, the rest from
// the new ones.
template <int SEL>
inline void window_seq(WindowSeq& q, u64& codes, u64& fgm) {
  if (!q.gfx_sr && !q.g_stage2 && !q.mc_pair) {
    const u8 sel = SEL >= 0 ? static_cast<u8>(SEL) : q.mcm_px4 | q.mode_latch;
    const int xs = q.xscroll_latch;
    codes = (codes4(sel, q.c_stage2, q.col_stage2) & 0xFF) * BYTES8;
    if (xs) {
      const u64 before = (1ull << (8 * xs)) - 1;
      codes = ((codes4(sel, q.char_latch, q.colour_latch) & 0xFF) * BYTES8 & before) | (codes & ~before);
    }
    fgm = 0;
    q.char_latch = q.c_stage2;
    q.colour_latch = q.col_stage2;
    q.mc_pair = 0;
    q.mc_phase = quiet_mc_phase(xs);
  } else {
    gfx_steady_codes<SEL>(q, codes, fgm);
  }
}

// The sprites' pixels over a deferred window run, for the mix: per pixel
// the sprites with a pixel there and the code of the lowest of them.
struct RunSprites {
  u8 shown[8 * VIC_MAX_CYCLES];
  u8 code[8 * VIC_MAX_CYCLES];
  u8 behind[8 * VIC_MAX_CYCLES];  // 1: the lowest of them is behind the foreground
};

// One sprite's pixels from pixel p on, as the sequencer makes them: it
// starts at p_start unless already shifting, and stops when its shift
// register and pixel are empty.
template <bool MC, bool XEXP>
void sprite_pixels(RunSprites& rs, int p, int p_start, int np, u8 bit, const u8* code, u8 behind, u32& sr, u8& pix,
                   bool& sh, bool& xt, bool& mt, u8& meet) {
  for (; p < np; p++) {
    if (!sh) {
      if (p_start < p) break;
      p = p_start;
      sh = xt = mt = true;
    }
    if (!sr && !pix) {
      sh = false;
      continue;
    }
    if (!XEXP || xt) {
      if (MC) {
        if (mt) pix = static_cast<u8>((sr >> 22) & 3);
        mt = !mt;
      } else {
        pix = static_cast<u8>((sr >> 22) & 2);
      }
      sr = (sr << 1) & 0xFFFFFF;
    }
    xt = XEXP ? !xt : true;
    if (pix) {
      // A higher sprite already here: both collide.
      if (rs.shown[p]) meet |= static_cast<u8>(rs.shown[p] | bit);
      rs.shown[p] |= bit;
      rs.code[p] = code[pix];
      rs.behind[p] = behind;
    }
  }
}

// A sprite's data as pixel masks ($FF per pixel), eight pixels at a time:
// hires expanded from a nibble, multicolour from a byte (hi and lo bit of
// each pixel's pair) or, expanded, from a nibble.
struct SpriteMasks {
  u64 xexp[16];
  u64 mc_hi[256], mc_lo[256];
  u64 mcx_hi[16], mcx_lo[16];
};
constexpr SpriteMasks make_sprite_masks() {
  SpriteMasks t{};
  for (int j = 0; j < 8; j++) {
    const u64 px = 0xFFull << (8 * j);
    for (int n = 0; n < 16; n++) {
      if (n & (8 >> (j / 2))) t.xexp[n] |= px;
      if (n & (8 >> (2 * (j / 4)))) t.mcx_hi[n] |= px;
      if (n & (4 >> (2 * (j / 4)))) t.mcx_lo[n] |= px;
    }
    for (int b = 0; b < 256; b++) {
      if (b & (0x80 >> (2 * (j / 2)))) t.mc_hi[b] |= px;
      if (b & (0x40 >> (2 * (j / 2)))) t.mc_lo[b] |= px;
    }
  }
  return t;
}
constexpr SpriteMasks SPRITE_MASKS = make_sprite_masks();

// The whole of a sprite that starts at pixel p with pixel 0 and data in its
// shift register, and stops inside the run: the same pixels, codes and
// collisions as sprite_pixels, a group of eight at a time. It stops with
// its shift register and pixel empty, the expansion toggle clear when
// expanded and the multicolour toggle clear in multicolour (its last
// pixels leave them so).
template <bool MC, bool XEXP>
void sprite_pixels_whole(RunSprites& rs, int p, u8 bit, const u8* code, u8 behind, u32 sr, u8& meet) {
  const u64 c1 = code[1] * BYTES8, c2 = code[2] * BYTES8, c3 = code[3] * BYTES8;
  const u64 bits = bit * BYTES8, behinds = behind * BYTES8;
  for (int c = 0; c < (XEXP ? 6 : 3); c++, p += 8) {
    // The pixels' pairs (hires: value 2, the high bit alone).
    u64 hi, lo = 0;
    if (XEXP) {
      const u32 nib = (sr >> (20 - 4 * c)) & 15;
      hi = MC ? SPRITE_MASKS.mcx_hi[nib] : SPRITE_MASKS.xexp[nib];
      if (MC) lo = SPRITE_MASKS.mcx_lo[nib];
    } else {
      const u32 byte = (sr >> (16 - 8 * c)) & 0xFF;
      hi = MC ? SPRITE_MASKS.mc_hi[byte] : EXPAND.v[byte];
      if (MC) lo = SPRITE_MASKS.mc_lo[byte];
    }
    const u64 present = hi | lo;
    const u64 codes = MC ? (c1 & lo & ~hi) | (c2 & hi & ~lo) | (c3 & hi & lo) : c2 & hi;
    if (!present) continue;
    u64 shown, cw, bw;
    std::memcpy(&shown, rs.shown + p, 8);
    std::memcpy(&cw, rs.code + p, 8);
    std::memcpy(&bw, rs.behind + p, 8);
    // A higher sprite already here: both collide.
    if (u64 hit = shown & present) {
      hit |= hit >> 32;
      hit |= hit >> 16;
      hit |= hit >> 8;
      meet |= static_cast<u8>(hit | bit);
    }
    shown |= bits & present;
    cw = (cw & ~present) | codes;
    bw = (bw & ~present) | (behinds & present);
    std::memcpy(rs.shown + p, &shown, 8);
    std::memcpy(rs.code + p, &cw, 8);
    std::memcpy(rs.behind + p, &bw, 8);
  }
}

// No DMA, display check, collision clear or latch change falls in a window
// run, so each sprite sees no event but its own start and shifts on its own
// through the run. Sprite-sprite collisions are the graphics' no concern,
// so they are taken here (a run starts only where a collision cannot move
// the interrupt line).
void run_sprites(VicII& v, int start, int n, RunSprites& rs) {
  const int model = v.model, np = 8 * n;
  // All three are read a group at a time, masked by shown.
  std::memset(rs.shown, 0, static_cast<size_t>(np));
  std::memset(rs.code, 0, static_cast<size_t>(np));
  std::memset(rs.behind, 0, static_cast<size_t>(np));
  // The run's groups follow each other by eight pixels (where they do not,
  // a sprite's group is looked for).
  const int g0 = VIC_XPOS[model][start] >> 3;
  const bool linear = (VIC_XPOS[model][start + n - 1] >> 3) == g0 + n - 1;
  u8 meet = 0;
  // Highest first, so that the lowest sprite's code is the one left.
  for (int k = 7; k >= 0; k--) {
    const u8 bit = static_cast<u8>(1 << k);
    int p_start = -1;
    if (v.display_latch & bit) {
      const int gx = v.x_latch[k] >> 3;
      int i = gx - g0;
      if (!linear) {
        for (i = 0; i < n && (VIC_XPOS[model][start + i] >> 3) != gx; i++) {
        }
      }
      if (i >= 0 && i < n) p_start = 8 * i + (v.x_latch[k] & 7);
    }
    bool sh = v.shifting & bit;
    if (!sh && p_start < 0) continue;
    u32 sr = v.sprite_sr[k];
    u8 pix = v.sprite_pix[k];
    bool xt = v.xexp_toggle & bit, mt = v.mc_toggle & bit;
    const u8 code[4] = {0, 0x25, static_cast<u8>(0x27 + k), 0x26};
    const u8 behind = (v.prio_latch & bit) ? 1 : 0;
    const bool mc = v.mc_latch & bit, xexp = v.xexp_latch & bit;
    if (!sh && !pix && sr && p_start + (xexp ? 48 : 24) + 6 <= np) {
      // Starts and stops inside the run.
      switch ((mc ? 2 : 0) | (xexp ? 1 : 0)) {
        case 0: sprite_pixels_whole<false, false>(rs, p_start, bit, code, behind, sr, meet); break;
        case 1: sprite_pixels_whole<false, true>(rs, p_start, bit, code, behind, sr, meet); break;
        case 2: sprite_pixels_whole<true, false>(rs, p_start, bit, code, behind, sr, meet); break;
        default: sprite_pixels_whole<true, true>(rs, p_start, bit, code, behind, sr, meet); break;
      }
      v.sprite_sr[k] = 0;
      v.sprite_pix[k] = 0;
      v.xexp_toggle = static_cast<u8>(xexp ? v.xexp_toggle & ~bit : v.xexp_toggle | bit);
      v.mc_toggle = static_cast<u8>(mc ? v.mc_toggle & ~bit : v.mc_toggle | bit);
      continue;
    }
    switch ((mc ? 2 : 0) | (xexp ? 1 : 0)) {
      case 0: sprite_pixels<false, false>(rs, 0, p_start, np, bit, code, behind, sr, pix, sh, xt, mt, meet); break;
      case 1: sprite_pixels<false, true>(rs, 0, p_start, np, bit, code, behind, sr, pix, sh, xt, mt, meet); break;
      case 2: sprite_pixels<true, false>(rs, 0, p_start, np, bit, code, behind, sr, pix, sh, xt, mt, meet); break;
      default: sprite_pixels<true, true>(rs, 0, p_start, np, bit, code, behind, sr, pix, sh, xt, mt, meet); break;
    }
    v.sprite_sr[k] = sr;
    v.sprite_pix[k] = pix;
    v.shifting = static_cast<u8>((v.shifting & ~bit) | (sh ? bit : 0));
    v.xexp_toggle = static_cast<u8>((v.xexp_toggle & ~bit) | (xt ? bit : 0));
    v.mc_toggle = static_cast<u8>((v.mc_toggle & ~bit) | (mt ? bit : 0));
  }
  if (meet) {
    if (!v.coll_ss) v.irq_flags |= 4;
    v.coll_ss |= meet;
  }
}

// A group of eight pixels in one colour, given twice in a word.
inline void fill_group(u32* px, u64 colour2) {
  std::memcpy(px, &colour2, 8);
  std::memcpy(px + 2, &colour2, 8);
  std::memcpy(px + 4, &colour2, 8);
  std::memcpy(px + 6, &colour2, 8);
}

inline u64 load8(const u8* p) {
  u64 w;
  std::memcpy(&w, p, 8);
  return w;
}

// Whether a sprite shows a pixel in run cycle i.
inline bool sprites_in(const RunSprites* rs, int i) {
  if (!rs) return false;
  u64 s;
  std::memcpy(&s, rs->shown + 8 * i, 8);
  return s != 0;
}

// The sprites' pixels of run cycle i over the graphics codes (fgm: 1 in the
// foreground's bytes): priority against the foreground, and the
// sprite-background collision. Returns the bytes where a sprite's code
// replaces the graphics, $FF each.
inline u64 mix_sprites(VicII& v, const RunSprites& rs, int i, u64& codes, u64 fgm) {
  constexpr u64 LOW7 = 0x7F7F7F7F7F7F7F7Full;
  u64 shown, code, behind;
  std::memcpy(&shown, rs.shown + 8 * i, 8);
  std::memcpy(&code, rs.code + 8 * i, 8);
  std::memcpy(&behind, rs.behind + 8 * i, 8);
  const u64 any = ((((shown & LOW7) + LOW7) | shown) >> 7) & BYTES8;  // 1 in each byte with a sprite
  const u64 put = (any & ~(fgm & behind)) * 0xFF;
  codes = (codes & ~put) | (code & put);
  u64 hit = shown & (fgm * 0xFF);
  if (hit) {
    hit |= hit >> 32;
    hit |= hit >> 16;
    hit |= hit >> 8;
    if (!v.coll_sb) v.irq_flags |= 2;
    v.coll_sb |= static_cast<u8>(hit);
  }
  return put;
}

// The sequencer, pipeline and output of a deferred steady-window run over
// its fetched bytes, for the mode selection SEL (-1: any), with the sprites'
// pixels of rs mixed in when SPRITES.
template <int SEL, bool SPRITES>
void window_render(Machine* m, int start, int n, int ng, const u8* g, const RunSprites* rs, int covered,
                   int border_from) {
  VicII& v = m->vic;
  const bool idle = v.idle, new_vic = v.new_vic;
  const int model = v.model;
  WindowSeq q{v.gfx_sr, v.mc_pair, v.char_latch, v.colour_latch, v.mc_phase, v.xscroll_latch,
              v.g_stage2, v.c_stage2, v.col_stage2, v.mcm_px4, v.mode_latch};
  const u8 xs_next = v.regs[0x16] & 7;
  const u32* argb = v.colour_argb;
  u32* row = v.out_row >= 0 ? m->framebuffer + v.out_row * FB_WIDTH + (start + 1 - 15) * 8 : nullptr;
  u8 g1 = v.g_stage1, c1 = v.c_stage1, col1 = v.col_stage1, vmli2 = v.vmli2;
  u64 oc, codes = 0, fgm = 0;
  std::memcpy(&oc, v.out_codes, 8);
  // The pipeline takes the cycle's bytes (a g-access) or drains (cycle 56).
  auto shift = [&](int i) {
    q.c_stage2 = c1;
    q.col_stage2 = col1;
    q.g_stage2 = g1;
    if (VIC_CYCLE_FLAGS[model][start + 1 + i] & VCF_GFX) {
      q.xscroll_latch = xs_next;
      g1 = g[i];
      matrix_bytes(v, idle, vmli2, c1, col1);
    } else {
      g1 = 0;
      vmli2 = 0;
    }
  };
  // A group of codes as pixels. The colours hold still through the run, so
  // the old chip's first pixel (the colour its code had a cycle before)
  // differs from the rest only in the run's first group.
  auto put = [&](u32* px, u64 cd) {
    if (cd == BYTES8 * (cd & 0xFF)) {
      const u64 all = argb[cd & 0xFF] * 0x100000001ull;
      fill_group(px, all);
    } else {
      for (int j = 0; j < 8; j++) px[j] = argb[(cd >> (8 * j)) & 0xFF];
    }
  };
  int i = 0;
  if (SEL == 0 && row && n > 1) {
    // Standard text: each pixel is the background or its character's colour,
    // so the groups but the last go straight out as colours (the last one's
    // codes wait in the output stage for the next cycle).
    put(row, oc);
    const u32 bg = argb[0x21];
    const u64 bg2 = bg * 0x100000001ull;
    const int last = n - 1;
    // The bytes the pipeline hands each group: group i loads G[i] with the
    // matrix bytes C[i] and COL[i] at its xscroll pixel, after the pixels of
    // the latches C[i - 1] and COL[i - 1]. The first ng cycles of the run
    // take a g-access's bytes, the rest drain.
    u8 G[VIC_MAX_CYCLES + 2], C[VIC_MAX_CYCLES + 2], COL[VIC_MAX_CYCLES + 2];
    G[0] = q.g_stage2;
    C[0] = q.c_stage2;
    COL[0] = q.col_stage2;
    G[1] = g1;
    C[1] = c1;
    COL[1] = col1;
    const int take = ng < last ? ng : last;
    std::memcpy(G + 2, g, static_cast<size_t>(take));
    std::memset(G + 2 + take, 0, static_cast<size_t>(last - take));
    if (take) {
      // The matrix bytes as matrix_bytes hands them out: none past the 40th
      // or in idle state.
      const int avail = idle || vmli2 >= 40 ? 0 : 40 - vmli2;
      const int t = take < avail ? take : avail;
      std::memcpy(C + 2, v.vm_line + vmli2, static_cast<size_t>(t));
      std::memcpy(COL + 2, v.colour_line + vmli2, static_cast<size_t>(t));
      std::memset(C + 2 + t, 0, static_cast<size_t>(take - t));
      std::memset(COL + 2 + t, 0, static_cast<size_t>(take - t));
      vmli2 = static_cast<u8>(vmli2 + t);
      c1 = C[take + 1];
      col1 = COL[take + 1];
    }
    // Drain cycles keep the matrix bytes.
    for (int k = take; k < last; k++) {
      C[k + 2] = c1;
      COL[k + 2] = col1;
    }
    if (take < last) vmli2 = 0;
    g1 = G[last + 1];
    const int xs0 = q.xscroll_latch, xs1 = ng ? xs_next : xs0;
    u8 sr = q.gfx_sr, pair = q.mc_pair;
    u8 col = q.colour_latch;
    for (; i < last; i++) {
      if (!SPRITES && !sr && !pair) {
        // A stretch of background: no pattern byte.
        int j = i;
        while (j + 8 <= last && !load8(G + j)) j += 8;
        while (j < last && !G[j]) j++;
        for (; i < j; i++) {
          u32* px = row + (i + 1) * 8;
          fill_group(px, bg2);
        }
        if (i == last) break;
      }
      u32* px = row + (i + 1) * 8;
      const u8 g2 = G[i];
      u8 pattern = 0;
      if (!sr && !g2 && !pair) {
        fill_group(px, bg2);
      } else {
        const int xs = i ? xs1 : xs0;
        const u8 col2 = COL[i];
        if (i) col = COL[i - 1];
        pattern = xs ? static_cast<u8>((sr & ~(0xFF >> xs)) | (g2 >> xs)) : g2;
        const u32 fg_old = argb[col & 15], fg_new = argb[col2 & 15];
        for (int j = 0; j < 8; j++) px[j] = (pattern & (0x80 >> j)) ? (j < xs ? fg_old : fg_new) : bg;
        pair = ((g2 << (7 - xs)) & 0x80) ? ((col2 & 8) ? 2 : 3) : 0;
        sr = static_cast<u8>(g2 << (8 - xs));
      }
      if (SPRITES && sprites_in(rs, i)) {
        // The foreground is the pattern's set pixels.
        u64 cd = 0;
        const u64 put = mix_sprites(v, *rs, i, cd, EXPAND.v[pattern] & BYTES8);
        for (u64 b = put & BYTES8; b; b &= b - 1) {
          const int j = __builtin_ctzll(b) >> 3;
          px[j] = argb[(cd >> (8 * j)) & 0xFF];
        }
      }
    }
    // The left edge's groups are under the border (cycle 58's, always the
    // run's last, waits as codes below).
    const u64 border = argb[VIC_CODE_BORDER] * 0x100000001ull;
    for (int k = 0; k < covered && k < last; k++)
      fill_group(row + (k + 1) * 8, border);
    // The last group through the sequencer itself. The phase after a group
    // is the same whether it loaded pixels or not.
    q.gfx_sr = sr;
    q.mc_pair = pair;
    q.char_latch = C[last - 1];
    q.colour_latch = COL[last - 1];
    q.mc_phase = static_cast<u8>((7 - (last - 1 ? xs1 : xs0)) & 1);
    q.g_stage2 = G[last];
    q.c_stage2 = C[last];
    q.col_stage2 = COL[last];
    q.xscroll_latch = static_cast<u8>(xs1);
    window_seq<SEL>(q, codes, fgm);
    if (SPRITES && sprites_in(rs, i)) mix_sprites(v, *rs, i, codes, fgm);
    if (i < covered || i >= border_from) codes = BYTES8 * VIC_CODE_BORDER;
    shift(i);
    oc = codes;
  } else {
    for (; i < n; i++) {
      window_seq<SEL>(q, codes, fgm);
      if (SPRITES && sprites_in(rs, i)) mix_sprites(v, *rs, i, codes, fgm);
      if (i < covered || i >= border_from) codes = BYTES8 * VIC_CODE_BORDER;
      shift(i);
      if (row) put(row + i * 8, oc);
      oc = codes;
    }
  }
  if (row && n && !new_vic) row[0] = m->palette[v.out_colour0];


  v.gfx_sr = q.gfx_sr;
  v.mc_pair = q.mc_pair;
  v.char_latch = q.char_latch;
  v.colour_latch = q.colour_latch;
  v.mc_phase = q.mc_phase;
  v.xscroll_latch = q.xscroll_latch;
  v.g_stage2 = q.g_stage2;
  v.c_stage2 = q.c_stage2;
  v.col_stage2 = q.col_stage2;
  v.g_stage1 = g1;
  v.c_stage1 = c1;
  v.col_stage1 = col1;
  v.vmli2 = vmli2;
  std::memcpy(v.codes, &codes, 8);
  std::memcpy(v.fg, &fgm, 8);
  std::memcpy(v.out_codes, &oc, 8);
  if (!new_vic && n) v.out_colour0 = v.colour_map[oc & 0xFF];
}

// window_render for the mode the run is in.
template <bool SPRITES>
void window_render_mode(Machine* m, int start, int n, int ng, const u8* g, const RunSprites* rs, int covered,
                        int border_from) {
  switch (m->vic.mcm_px4 | m->vic.mode_latch) {
    case 0x00: window_render<0x00, SPRITES>(m, start, n, ng, g, rs, covered, border_from); break;
    case 0x04: window_render<0x04, SPRITES>(m, start, n, ng, g, rs, covered, border_from); break;
    case 0x08: window_render<0x08, SPRITES>(m, start, n, ng, g, rs, covered, border_from); break;
    case 0x0C: window_render<0x0C, SPRITES>(m, start, n, ng, g, rs, covered, border_from); break;
    case 0x10: window_render<0x10, SPRITES>(m, start, n, ng, g, rs, covered, border_from); break;
    default: window_render<-1, SPRITES>(m, start, n, ng, g, rs, covered, border_from); break;
  }
}

// A run of deferred steady-window cycles (g-access cycles, then the drain
// cycle 56 and the compare at 57), as the stepped cycles make them. The
// registers, the mode and the memory hold still through it, so the fetches
// (and a bad line's c-accesses) run first, then the sequencer, pipeline and
// output over the fetched bytes. The bytes the last cycle leaves (codes,
// foreground flags) are stored once.
void vic_window_run(Machine* m, int n) {
  VicII& v = m->vic;
  const u8 d011 = v.regs[0x11];
  const bool idle = v.idle;
  const int start = v.cycle;

  // Fetches: the g-accesses of cycles up to 55.
  u8 g[VIC_MAX_CYCLES];
  const int ng = start + n >= 56 ? (start < 55 ? 55 - start : 0) : n;
  {
    const bool bad = v.bad_line && v.ba_low;  // held: the c-accesses run
    const u16 vm_base = static_cast<u16>((v.regs[0x18] << 6) & 0x3C00);
    u8 vmli = v.vmli;
    u16 vc = v.vc;
    if (idle) {
      const u8 idle_byte = fetch_view(m, (d011 & 0x40) ? 0x39FF : 0x3FFF, 0);
      std::memset(g, idle_byte, static_cast<size_t>(ng));
    } else if (!(d011 & 0x20) && vmli + ng <= 40) {
      // Text: every g-access of the run reads the same 2K character block,
      // from RAM or the character ROM.
      const u32 bank = vic_bank(m);
      const u16 cb = static_cast<u16>((v.regs[0x18] << 10) & 0x3800);
      const u8* src = ((cb & 0x3000) == 0x1000 && !(bank & 0x4000)) ? m->char_rom + (cb & 0x0800)
                                                                      : m->ram + bank + cb;
      const u16 mask = (d011 & 0x40) ? 0x1FF : 0x7FF;
      const u8 rc = v.rc;
      if (bad) {
        for (int i = 0; i < ng; i++) {
          g[i] = src[((v.vm_line[vmli] << 3) | rc) & mask];
          vmli++;
          vc = (vc + 1) & 0x3FF;
          if (vmli < 40) {
            v.vm_line[vmli] = fetch_view(m, static_cast<u16>(vm_base | vc), 0);
            v.colour_line[vmli] = m->color_ram[vc] & 0x0F;
          }
        }
      } else {
        // The matrix bytes stay as the bad line fetched them.
        const u8* line = v.vm_line + vmli;
        for (int i = 0; i < ng; i++) g[i] = src[((line[i] << 3) | rc) & mask];
        vmli = static_cast<u8>(vmli + ng);
        vc = (vc + ng) & 0x3FF;
      }
    } else {
      for (int i = 0; i < ng; i++) {
        u16 a;
        if (d011 & 0x20)
          a = static_cast<u16>((vc << 3) | v.rc | ((v.regs[0x18] << 10) & 0x2000));
        else
          a = static_cast<u16>(((v.regs[0x18] << 10) & 0x3800) | (v.vm_line[vmli < 40 ? vmli : vmli % 40] << 3) |
                               v.rc);
        if (d011 & 0x40) a &= 0x39FF;
        g[i] = fetch_view(m, a, 0);
        vmli++;
        vc = (vc + 1) & 0x3FF;
        if (bad && vmli < 40) {
          v.vm_line[vmli] = fetch_view(m, static_cast<u16>(vm_base | vc), 0);
          v.colour_line[vmli] = m->color_ram[vc] & 0x0F;
        }
      }
    }
    if (ng) v.g_data = g[ng - 1];
    v.last_bus = ng < n ? fetch_view(m, 0x3FFF, 0) : v.g_data;
    v.vmli = vmli;
    v.vc = vc;
  }

  // Sprites at work in the run (the plan let them in only where none holds
  // BA, and no collision can raise the interrupt line).
  RunSprites sprites;
  const RunSprites* rs = nullptr;
  if (v.shifting | v.display_latch) {
    run_sprites(v, start, n, sprites);
    rs = &sprites;
  }
  if (v.window_steady == 2) v.window_steady = (v.dma_on | v.display_latch | v.shifting) ? 2 : 1;

  // A run from the window's left edge: the groups up to the compare at 17
  // are still border (the sequencer is empty there), then the border opens.
  int covered = 0;
  if (v.main_border && start < 17) covered = 17 - start < n ? 17 - start : n;
  // Cycle 58, after the compare at 57, is border all through.
  const int border_from = 58 - (start + 1);

  // Sequencer, pipeline and output, for the mode the run is in.
  if (rs)
    window_render_mode<true>(m, start, n, ng, g, rs, covered, border_from);
  else
    window_render_mode<false>(m, start, n, ng, g, nullptr, covered, border_from);
  v.cycle = start + n;
  if (covered && v.cycle >= 17) {
    v.main_border = v.border_out = 0;
    v.vborder_gate = v.vborder;
    v.window_steady = (v.dma_on | v.display_latch | v.shifting) ? 2 : 1;
  }
  // Through the compare at 57: the border closes after the group.
  if (start < 57 && v.cycle >= 57) {
    v.main_border = v.border_out = 1;
    v.window_steady = 0;
  }
}

void vic_pixels(Machine* m, int c, int c_prev) {
  VicII& v = m->vic;
  const u8 d011 = v.regs[0x11];
  const u8 d016 = v.regs[0x16];
  const u16 f = VIC_CYCLE_FLAGS[v.model][c];
  // Nothing for the sprite sequencer to do: no sprite shifting, none shown
  // that starts in this group, no fetch or display check just before, no
  // collision register to clear and the priority, multicolour and expansion
  // latches already equal $1B-$1D.
  const bool sprites_quiet = !v.shifting && !(v.display_latch & v.x_group[VIC_XPOS[v.model][c_prev] >> 3]) &&
                             !(f & VCF_SEQ_EVENT) && !v.coll_read_prev &&
                             v.prio_latch == v.regs[0x1B] && v.mc_latch == v.regs[0x1C] &&
                             v.xexp_latch == v.regs[0x1D];
  // With the border on through the whole group the codes are all border
  // colour whatever the sequencers make; they still run for their state and
  // for collisions under the border.
  const bool full_border = v.border_out && v.main_border;
  gfx_sequencer(v, d011, d016, !(full_border && sprites_quiet));
  pipeline_shift(v, c_prev, d016);
  if (!sprites_quiet) sprite_sequencer(v, c_prev);
  if (full_border) {
    std::memset(v.codes, VIC_CODE_BORDER, 8);
  } else {
    border_overlay(v, d016);
  }
  output(m, v, f);
}
