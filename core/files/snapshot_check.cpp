// What a restored record must satisfy before the machine takes it over, and
// the state the chips derive from the rest. A snapshot file is outside
// input: every field that indexes a table or memory, bounds a loop or selects
// a code path is checked against the range the running machine keeps it in.
#include <cmath>
#include <initializer_list>

#include "core/files/autostart.h"
#include "core/files/snapshot.h"
#include "core/machine/machine.h"
#include "core/machine/memory.h"

namespace {

bool flag(u8 v) { return v <= 1; }
// Tests the first value and recurses on the rest. The if constexpr is needed because flags() with
// no arguments does not exist, so the last call must not be compiled.
template <class T, class... U>
bool flags(T v, U... rest) {
  if (!flag(v)) return false;
  if constexpr (sizeof...(rest) > 0) return flags(rest...);
  return true;
}

// NaN compares false with everything, so a test such as v > limit would let it through; isfinite
// refuses it and both infinities.
bool finite(float v) { return std::isfinite(v); }

// Serves the C64's CPU and the 1541's. Their wiring needs no check here, because decode skips
// those ranges and keeps the running program's values.
bool cpu_valid(const Cpu65xx& c) {
  return flags(c.jammed, c.irq_line, c.nmi_line, c.nmi_pending, c.rdy_stalled, c.stalled_in_instr);
}

bool cia_valid(const Cia6526& c) {
  if (!flags(c.irq, c.ta_load, c.tb_load, c.ta_count, c.tb_count, c.ta_under, c.tb_under, c.ta_oneshot,
             c.tb_oneshot, c.new_model, c.tod_latched, c.tod_stopped, c.cnt_high))
    return false;
  return c.steady_ticks <= c.steady_len && c.sr_count <= 16 && c.sr_reload <= 16;
}

bool vic_valid(const Machine* m) {
  const VicII& v = m->vic;
  // Must stay ahead of the table lookup below, which v.model indexes. It also ties the chip to the
  // machine's model, so the two cannot disagree after a load.
  if (v.model < 0 || v.model >= VIC_MODELS || u32(v.model) != m->model) return false;
  const VicModelInfo& t = VIC_MODEL_TABLE[v.model];
  // Cycles count from 1 and raster lines from 0, hence the different upper bounds: cycle may equal
  // t.cycles, but raster must stay below t.lines.
  if (v.cycle < 1 || v.cycle > t.cycles || v.raster < 0 || v.raster >= t.lines) return false;
  if (v.vc > 0x3FF || v.vc_base > 0x3FF || v.rc > 7 || v.vmli > 63 || v.vmli2 > 63) return false;
  if (v.raster_compare > 0x1FF || v.ba_countdown > 4) return false;
  if (!flags(v.new_vic, v.line0_pending, v.raster_match, v.irq_out, v.idle, v.bad_line, v.den_seen, v.ba_low,
             v.aec_low, v.main_border, v.vborder, v.vborder_gate, v.lp_line, v.lp_pending, v.lp_done))
    return false;
  if (v.new_vic != (m->c64c ? 1 : 0)) return false;
  for (int k = 0; k < 8; ++k) {
    if (v.mc[k] > 63 || v.mc_base[k] > 63 || v.x_latch[k] > 0x1FF || !flag(v.yexp_ff[k])) return false;
    if (v.codes[k] >= 48 || v.out_codes[k] >= 48) return false;
  }
  for (u8 c : v.colour_map)
    if (c > 15) return false;
  if (v.colour_apply_reg >= 48 || v.colour_write_reg >= 48 || v.colour_apply_val > 15 ||
      v.colour_write_val > 15 || v.out_colour0 > 15)
    return false;
  if (v.mode_latch > 31 || v.xscroll_latch > 7 || !flag(v.mc_phase)) return false;
  return v.coll_read == 0 || v.coll_read == 0x1E || v.coll_read == 0x1F;
}

bool sid_valid(const Sid& s) {
  if (s.model != SID_MODEL_6581 && s.model != SID_MODEL_8580) return false;
  // Countdown runs from 1 to batch_len. Zero is refused for both, as is a batch longer than
  // SID_HELD_BATCH.
  if (s.cutoff > 0x7FF || s.batch_len == 0 || s.batch_len > SID_HELD_BATCH || s.countdown == 0 ||
      s.countdown > s.batch_len)
    return false;
  for (float f : {s.w0, s.q_inv, s.hp, s.bp, s.lp, s.ext_lp, s.ext_coef, s.vol_gain})
    if (!finite(f)) return false;
  for (const SidVoice& v : s.voice) {
    // The limits are the field widths: 24 bits for acc, 12 for pw, 4 for waveform and 23 for lfsr.
    if (v.acc > 0xFFFFFF || v.pw > 0xFFF || v.waveform > 15 || v.lfsr > 0x7FFFFF) return false;
    if (v.env_state > SID_ENV_RELEASE || v.env_next_state > SID_ENV_RELEASE) return false;
    if (v.rate_counter > 0x7FFF || v.rate_period > 0x7FFF) return false;
    if (v.attack > 15 || v.decay > 15 || v.sustain > 15 || v.release > 15) return false;
    if (!flags(v.test, v.ring, v.sync, v.msb_rising, v.gate, v.hold_zero)) return false;
  }
  return true;
}

bool machine_fields_valid(const Machine* m) {
  if (m->model > MODEL_NTSC_OLD) return false;
  // Clock and model must agree, here and in the SID's own copy. snapshot_record_derive later
  // divides this clock to get tod_period.
  if (m->clock_hz != (m->model == MODEL_PAL ? CLOCK_PAL : CLOCK_NTSC) || m->sid.clock_hz != m->clock_hz)
    return false;
  if (!flags(m->frame_ready, m->cpu_held, m->quiet_off, m->restore_key, m->pot_read_seen, m->debug_cart,
             m->debug_cart_hit))
    return false;
  // type_read is an index and must stay below TYPE_RING_SIZE, while type_count may equal it:
  // type_text fills the ring up to exactly 4096 pending characters.
  if (m->c64c > 1 || m->type_read < 0 || m->type_read >= TYPE_RING_SIZE || m->type_count < 0 ||
      m->type_count > TYPE_RING_SIZE)
    return false;
  if (m->autostart_kind > AUTOSTART_TAPE || m->autostart_prg_len > sizeof m->autostart_prg) return false;
  if (m->tod_divider > m->tod_period) return false;
  // autostart_frame subtracts reset_cycle from cycle to time its three-second wait, so the reset
  // must not lie in the future.
  return m->cycle >= m->reset_cycle;
}

bool expansion_valid(const Machine* m) {
  const Reu& r = m->reu;
  if (r.size != 0) {
    u32 kb = r.size / 1024;
    // The remainder is tested because the division drops it: 131073 bytes would otherwise pass as
    // 128 KB.
    bool listed = r.size % 1024 == 0;
    if (listed) {
      listed = false;
      for (u32 s : {128u, 256u, 512u, 1024u, 2048u, 4096u, 8192u, 16384u}) listed |= kb == s;
    }
    if (!listed) return false;
    // The masks follow from the size as reu_set_size sets them.
    if (r.wrap != (kb == 128 ? 0x20000u : 0x80000u)) return false;
    // For 128 KB the space is 0x20000, for 256 and 512 KB it is 0x80000, and above that it is the
    // installed size. A 1024 KB unit thus decodes 0x100000 bytes, although its wrap stays at
    // 0x80000.
    if (r.space != (kb == 128 ? 0x20000u : kb <= 512 ? 0x80000u : r.size)) return false;
    if (r.addr_mask != (kb <= 512 ? 0x7FFFFu : r.size - 1)) return false;
    if (r.bank_mask != (kb <= 512 ? 0xF8 : 0x00) || r.status_base != (kb >= 256 ? 0x10 : 0x00)) return false;
  }
  if (!flags(r.armed, r.dma_active, r.busy, r.irq)) return false;
  // A transfer always ends inside the cycle that started it.
  if (r.busy) return false;
  const GeoRam& g = m->georam;
  if (g.georam_size != 0) {
    bool listed = false;
    for (u32 s : {64u, 128u, 256u, 512u, 1024u, 2048u, 4096u}) listed |= g.georam_size == s * 1024;
    // The REU and the GeoRAM share one buffer, so a record with both installed is refused.
    if (!listed || r.size != 0) return false;
    // A 16 KB block holds 64 pages of 256 bytes, hence 63. The block limit follows the size: 64 KB
    // gives 4 blocks, numbered 0 to 3.
    if (g.georam_page > 63 || g.georam_block >= g.georam_size / 16384) return false;
  }
  return true;
}

bool drives_valid(const Machine* m) {
  const Drive1541& d = m->drive1541;
  if (!cpu_valid(d.cpu) || d.half_track < 2 || d.half_track > 85 || d.step_phase > 3) return false;
  if (d.log_count > DRIVE1541_LOG_SIZE || d.replay_pos > d.log_count) return false;
  if (d.bit_pos >= 8u * 8192u) return false;
  // Between C64 cycles the drive is owed at most an instruction's time (one
  // it had to give back at the bus) and ahead by at most one; a large debt
  // would hold the cycle step in the drive.
  if (d.run_acc > 32 * 65536 || d.run_acc < -32 * 65536) return false;
  return flags(d.active, d.lockstep, d.sync, d.in_progress, d.abort);
}

bool fdc_valid(const Wd1772& f) {
  if (f.state >= FDC_STATES || f.delay < 0 || f.id_count > 6 || f.wt_sub > 2) return false;
  if (!flags(f.drq, f.intrq, f.motor, f.spun_up, f.step_in)) return false;
  // The write-track parser's index points into wt_id or the buffer.
  if (f.wt_sub == 1 && f.wt_index >= 4) return false;
  return f.wt_sub != 2 || f.wt_index < FDC_SECTOR_SIZE;
}

bool drive1581_valid(const Machine* m) {
  const Drive1581& d = m->drive1581;
  if (!cpu_valid(d.cpu) || !cia_valid(d.cia) || !fdc_valid(d.fdc)) return false;
  if (d.cylinder < 0 || d.cylinder > DRIVE1581_LAST_CYLINDER || d.rotation >= DRIVE1581_REVOLUTION)
    return false;
  // Between C64 cycles the drive owes nothing and is ahead by at most an
  // instruction; a large debt would hold the cycle step in the drive.
  if (d.run_acc > 0 || d.run_acc < -32 * 65536) return false;
  return flags(d.disk_changed, d.prev_atn, d.active);
}

}  // namespace

bool snapshot_record_valid(const Machine* m) {
  return machine_fields_valid(m) && cpu_valid(m->cpu) && cia_valid(m->cia1) && cia_valid(m->cia2) &&
         vic_valid(m) && sid_valid(m->sid) && expansion_valid(m) && drives_valid(m) &&
         drive1581_valid(m) && disk_image_valid(&m->disk) && m->drive_type <= DRIVE_TYPE_1581 &&
         tape_record_valid(m->tape);
}

void snapshot_record_derive(Machine* m) {
  m->tod_period = m->clock_hz / (m->model == MODEL_PAL ? 50 : 60);
  pla_update(m);
  vic_restored(m);
  sid_filter_update(&m->sid);
  tape_restored(m);
  // Whether the drive takes part follows the running program's ROM.
  m->drive1541.active = m->drive1541.enabled && m->drive_type == DRIVE_TYPE_1541;
  m->drive1581.active = m->drive1581.enabled && m->drive_type == DRIVE_TYPE_1581;
  // Saved level with the C64 (a stale count would make them run long), the
  // 1541 at the pace the machine's clock gives it.
  m->drive1581.synced = m->cycle;
  m->drive1541.synced = m->cycle;
  m->drive1541.run_step = i64(65536000000LL / m->clock_hz);
}
