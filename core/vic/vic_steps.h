#pragma once
// The VIC-II's steps within a cycle, shared by the exact cycle (vic.cpp)
// and the shortcuts that take a cycle's cheap forms or run it late
// (vic_runs.cpp). The small, hot ones are here inline.
#include <cstring>

#include "core/machine/machine.h"
#include "core/machine/memory.h"
#include "core/vic/vic.h"
#include "core/vic/vic_view.h"

// Defined with the exact cycle.
void vic_gfx_access(Machine* m, VicII& v);
void vic_sprite_dma_control(VicII& v, int c, const VicModelInfo& t);
void vic_line_state(VicII& v, u8 d011);
void vic_line_change(Machine* m, VicII& v, const VicModelInfo& t, int c, u8 d011);
void vic_display_state(Machine* m, VicII& v, int c, u16 f);
// The whole cycle c, every step of it.
void vic_full_cycle(Machine* m, int c, int c_prev, u16 f);
// After a full cycle (or a run that ends where one would): whether the
// cycles after it may take the quiet or the steady-window forms.
void vic_next_state(VicII& v, bool quiet_paint);

// Defined with the shortcuts: the tables of how far a run may reach.
void vic_build_run_tables();

inline void vic_irq_update(VicII& v) { v.irq_out = (v.irq_flags & v.irq_enable) ? 1 : 0; }

// After a cycle's pixels: a collision register read one cycle ago is the
// one the next cycle clears, and the collisions raised in this one reach
// the interrupt flags.
inline void vic_pixels_done(VicII& v) {
  v.coll_read_prev = v.coll_read;
  v.coll_read = 0;
  if (v.irq_pending) {
    v.irq_flags |= v.irq_pending;
    v.irq_pending = 0;
    vic_irq_update(v);
  }
}

// Phase-1 sprite fetches: p-access and the middle s-access.
inline void vic_sprite_phase1(Machine* m, VicII& v, int c) {
  const int p = SPRITE_PACCESS[v.model][c];
  if (p >= 0) {
    v.sprite_ptr[p] = vic_phase1_fetch(m, static_cast<u16>(((v.regs[0x18] << 6) & 0x3C00) | 0x3F8 | p));
    return;
  }
  const int k = SPRITE_SACCESS2[v.model][c];
  if (v.dma_on & (1 << k)) {
    const u8 b = vic_phase1_fetch(m, static_cast<u16>((v.sprite_ptr[k] << 6) | v.mc[k]));
    v.dma_data[k] = (v.dma_data[k] & 0xFF00FF) | (static_cast<u32>(b) << 8);
    v.mc[k] = (v.mc[k] + 1) & 63;
  } else {
    const u8 b = vic_phase1_fetch(m, 0x3FFF);
    v.dma_data[k] = (v.dma_data[k] & 0xFF00FF) | (static_cast<u32>(b) << 8);
  }
}

// Phase-2 s-access into one byte of the sprite's 24-bit line.
inline void vic_sprite_phase2(Machine* m, VicII& v, int k, int shift) {
  u8 b = 0xFF;
  if (v.dma_on & (1 << k)) {
    if (!v.ba_countdown)
      b = vic_fetch_phi2(m, static_cast<u16>((v.sprite_ptr[k] << 6) | v.mc[k]));
    v.mc[k] = (v.mc[k] + 1) & 63;
  }
  v.dma_data[k] = (v.dma_data[k] & ~(0xFFu << shift)) | (static_cast<u32>(b) << shift);
}

inline void vic_c_access(Machine* m, VicII& v) {
  if (v.vmli >= 40) return;
  if (v.ba_countdown) {
    // The CPU still drives the bus: the chip reads $FF and the CPU's nibble.
    v.vm_line[v.vmli] = 0xFF;
    v.colour_line[v.vmli] = cpu_bus_peek(m) & 0x0F;
  } else {
    v.vm_line[v.vmli] = vic_fetch_phi2(m, static_cast<u16>(((v.regs[0x18] << 6) & 0x3C00) | v.vc));
    v.colour_line[v.vmli] = m->color_ram[v.vc] & 0x0F;
  }
}

inline void vic_phase1_access(Machine* m, VicII& v, int c, u16 f) {
  if (f & VCF_GFX) {
    vic_gfx_access(m, v);
  } else if (f & (VCF_PACCESS | VCF_SACCESS2)) {
    vic_sprite_phase1(m, v, c);
  } else if (f & VCF_REFRESH) {
    vic_phase1_fetch(m, static_cast<u16>(0x3F00 | v.refresh));
    v.refresh--;
  } else {
    vic_phase1_fetch(m, 0x3FFF);
  }
}

inline void vic_phase2_sprites(Machine* m, VicII& v, int c, u16 f) {
  if (f & VCF_PACCESS) vic_sprite_phase2(m, v, SPRITE_PACCESS[v.model][c], 16);
  if (f & VCF_SACCESS2) vic_sprite_phase2(m, v, SPRITE_SACCESS2[v.model][c], 0);
}

// The quiet state: border all through, no sprite, the sequencer empty and
// nothing pending. Such a cycle only fetches, keeps the sprite fetch
// bookkeeping and paints border colour; every other step would leave the
// state as it is. Register writes and the light pen leave the state. With
// no sprite DMA the chip never owns the bus here, so every s-access reads
// $FF and no MC moves.
inline void vic_quiet_pixels(Machine* m, VicII& v, int c_prev, u16 f) {
  if (f & VCF_SEQ_EVENT) {
    // Only the sprite fetch bookkeeping moves: the shift register reload
    // after a second DMA cycle and the pause mask.
    const int pak = SPRITE_PACCESS[v.model][c_prev];
    const int s2k = SPRITE_SACCESS2[v.model][c_prev];
    if (s2k >= 0) {
      v.sprite_sr[s2k] = v.dma_data[s2k];
      v.paused &= static_cast<u8>(~(1 << s2k));
    }
    if (pak >= 0) v.paused |= static_cast<u8>(1 << pak);
  }
  if ((f & VCF_OUTPUT) && v.out_row >= 0) {
    u32* px = m->framebuffer + v.out_row * FB_WIDTH + (v.cycle - 15) * 8;
    const u32 colour = v.colour_argb[VIC_CODE_BORDER];
    for (int j = 0; j < 8; j++) px[j] = colour;
  }
}

// BA and AEC outside a bad line: the sprite DMA cycles alone; BA counts
// down the CPU's last three cycles before the chip takes the bus.
inline void vic_sprite_bus(VicII& v, int c) {
  if (v.dma_on) {
    v.ba_low = (v.dma_on & SPRITE_BA[v.model][c]) ? 1 : 0;
    v.aec_low = (v.dma_on & SPRITE_AEC[v.model][c]) ? 1 : 0;
    if (!v.ba_low) v.ba_countdown = 4;
    else if (v.ba_countdown) v.ba_countdown--;
  } else {
    v.ba_low = v.aec_low = 0;
    v.ba_countdown = 4;
  }
}
