// Start-up, reset, model settings, the cycle step and the frame loop.
#include "core/machine/machine.h"

#include <cstddef>
#include <cstring>

#include "core/cpu/cpu_core.h"
#include "core/drives/drive1581_batch.h"
#include "core/files/autostart.h"
#include "core/files/game_container.h"
#include "core/machine/kernal.h"
#include "core/machine/memory.h"

namespace {

constexpr u32 PALETTE[16] = {
    0xFF000000, 0xFFFFFFFF, 0xFF68372B, 0xFF70A4B2, 0xFF6F3D86, 0xFF588D43,
    0xFF352879, 0xFFB8C76F, 0xFF6F4F25, 0xFF433900, 0xFF9A6759, 0xFF444444,
    0xFF6C6C6C, 0xFF9AD284, 0xFF6C5EB5, 0xFF959595,
};

u8 cb_read(void* user, u16 addr) { return machine_cpu_read(static_cast<Machine*>(user), addr); }
void cb_write(void* user, u16 addr, u8 value) {
  machine_cpu_write(static_cast<Machine*>(user), addr, value);
}
u8 cb_peek(void* user, u16 addr) { return mem_read(static_cast<Machine*>(user), addr); }
int cb_hook(void* user) { return kernal_trap(static_cast<Machine*>(user)); }

// The 6510 on the C64's bus with direct calls: the same cycles as the
// callbacks above, which stay wired for anyone stepping the record through
// them.
static_assert(std::is_standard_layout_v<Machine> && offsetof(Machine, cpu) == 0);
struct C64Bus {
  static Machine* machine(Cpu65xx* c) { return reinterpret_cast<Machine*>(c); }
  static const Machine* machine(const Cpu65xx* c) { return reinterpret_cast<const Machine*>(c); }
  static u8 read(Cpu65xx* c, u16 addr) { return machine_cpu_read(machine(c), addr); }
  static void write(Cpu65xx* c, u16 addr, u8 v) { machine_cpu_write(machine(c), addr, v); }
  static int hook(Cpu65xx* c) { return kernal_hook(machine(c)); }
  static u64 now(const Cpu65xx* c) { return machine(c)->cycle; }
};
using C64Cpu = CpuCore<C64Bus>;

// Flattened: the opcode fetch, the one bus cycle every instruction has,
// runs inline here; the opcode handlers make their own calls.
[[gnu::flatten]] void c64_step(Cpu65xx* c) { C64Cpu::step(c); }

// Instructions until the VIC-II finishes a frame or a debug cartridge write
// stops the run.
[[gnu::flatten]] void c64_run(Machine* m) {
  while (!m->frame_ready && !m->debug_cart_hit) C64Cpu::step(&m->cpu);
}

// The mains frequency, and with it the TOD clocks' tick, follows the video
// standard.
void set_clock(Machine* m, u32 hz) {
  m->clock_hz = hz;
  m->sid.clock_hz = hz;
  m->tod_period = hz / (m->model == MODEL_PAL ? 50 : 60);
}

}  // namespace

void machine_init(Machine* m, u32 sample_rate) {
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  Cpu65xx& cpu = m->cpu;
  cpu.read = cb_read;
  cpu.write = cb_write;
  cpu.peek = cb_peek;
  cpu.hook = cb_hook;
  cpu.hook_min_pc = 0xE000;
  cpu.step = c64_step;
  cpu.user = m;
  cpu.cycle_ptr = &m->cycle;
  std::memcpy(m->palette, PALETTE, sizeof PALETTE);
  m->sid.sample_rate = sample_rate;
  set_clock(m, CLOCK_PAL);
  machine_reset(m);
}

int machine_install_roms(Machine* m, const u8* basic, const u8* kernal, const u8* chargen) {
  if (!basic || !kernal || !chargen) return -1;
  std::memcpy(m->basic_rom, basic, sizeof m->basic_rom);
  std::memcpy(m->kernal_rom, kernal, sizeof m->kernal_rom);
  std::memcpy(m->char_rom, chargen, sizeof m->char_rom);
  m->roms_loaded = 1;
  return 0;
}

void machine_set_model(Machine* m, u32 model) {
  m->model = model == MODEL_NTSC_OLD ? MODEL_NTSC_OLD : model != 0 ? MODEL_NTSC : MODEL_PAL;
  set_clock(m, m->model == MODEL_PAL ? CLOCK_PAL : CLOCK_NTSC);
  machine_reset(m);
}

void machine_set_c64c(Machine* m, int on) {
  m->c64c = on != 0;
  machine_reset(m);
}

void machine_set_cia_model(Machine* m, int new_cia) {
  machine_quiet_end(m);
  cia_set_model(&m->cia1, new_cia != 0);
  cia_set_model(&m->cia2, new_cia != 0);
}

double machine_frame_rate(const Machine* m) {
  switch (m->model) {
    case MODEL_NTSC: return 1022727.0 / (263 * 65);
    case MODEL_NTSC_OLD: return 1022727.0 / (262 * 64);
    default: return 985248.0 / (312 * 63);
  }
}

void machine_reset(Machine* m) {
  // The late-running drive first sees the time up to the reset.
  drive_sync(m);
  // Power-up RAM pattern: 00 00 FF FF FF FF 00 00 every 8 bytes, inverted in
  // $4000-$7FFF and $C000-$FFFF.
  for (u32 a = 0; a < 65536; ++a) {
    const u8 lo = ((a + 2) & 4) ? 0xFF : 0x00;
    const u8 hi = (a & 0x4000) ? 0xFF : 0x00;
    m->ram[a] = lo ^ hi;
  }
  for (u32 i = 0; i < 1024; ++i) m->color_ram[i] = u8((3 + 7 * i) & 15);
  m->port_ddr = 0;
  m->port_data = 0;
  pla_update(m);
  tape_write_line(m);  // all port lines inputs: the cassette motor stops
  vic_reset(m);
  machine_quiet_end(m);
  cia_reset(&m->cia1);
  cia_reset(&m->cia2);
  sid_reset(&m->sid, m->sid.sample_rate);
  m->sid_synced = m->cycle;
  cart_reset(m);
  if (m->reu.size) reu_reset(m);
  m->georam.georam_page = 0;
  m->georam.georam_block = 0;
  keyq_clear(m);
  m->reset_cycle = m->cycle;
  m->pot_read_seen = 0;
  m->restore_key = 0;
  m->type_read = 0;
  m->type_count = 0;
  m->kernal_idle_cycle = 0;
  m->tod_divider = 0;
  m->debug_cart_hit = 0;
  cpu_reset(&m->cpu);
  drive1541_init(m);
  drive1581_init(m);
}

// The picture as the chip has drawn it up to this cycle.
u32* machine_framebuffer(Machine* m) {
  vic_sync(m);
  return m->framebuffer;
}

bool machine_sound_active(const Machine* m) {
  const Sid& s = m->sid;
  if (!(s.mode_vol & 0x0F)) return false;
  return s.voice[0].env_counter || s.voice[1].env_counter || s.voice[2].env_counter;
}

bool machine_pot_read_seen(const Machine* m) { return m->pot_read_seen != 0; }

void machine_cycle_busy(Machine* m) {
  machine_quiet_settle(m);
  cia_cycle(&m->cia1);
  cia_cycle(&m->cia2);
  if (tape_moving(m)) tape_tick(m);
  if (cart_ticking(m->cart)) cart_tick(m);
  ++m->cycle;
  // The drives run late (drive1541_batch.h, drive1581_batch.h) unless
  // held in lockstep.
  if (drive1541_active(m)) {
    if (m->drive1541.lockstep) drive1541_sync(m);
  } else if (drive1581_active(m) && m->drive1581.lockstep) {
    drive1581_sync(m);
  }
  if (++m->tod_divider >= m->tod_period) {
    m->tod_divider = 0;
    cia_tod_tick(&m->cia1);
    cia_tod_tick(&m->cia2);
  }
  const u8 nmi = m->cia2.irq | m->restore_key | m->cart.nmi;
  if (nmi != m->cpu.nmi_line) cpu_set_nmi(&m->cpu, nmi, m->cycle);
  m->quiet_from = m->quiet_end = m->cycle;
  if (m->quiet_off || cart_ticking(m->cart) || (drive1541_active(m) && m->drive1541.lockstep) ||
      (drive1581_active(m) && m->drive1581.lockstep))
    return;
  // The mains tick falls in the cycle that brings tod_divider to tod_period
  // (less than 2^31 cycles away).
  u32 n = m->tod_period - 1 > m->tod_divider ? m->tod_period - 1 - m->tod_divider : 0;
  if (m->cia1.steady_ticks < n) n = m->cia1.steady_ticks;
  if (m->cia2.steady_ticks < n) n = m->cia2.steady_ticks;
  if (tape_moving(m) && tape_quiet_cycles(m->tape) < n) n = tape_quiet_cycles(m->tape);
  m->quiet_end += n;
}

void machine_cycle_event(Machine* m) {
  VicII& v = m->vic;
  if (m->cycle >= v.run_end) vic_cycle_plan(m);
  if (m->cycle >= m->quiet_end)
    machine_cycle_busy(m);
  else
    ++m->cycle;
  if (m->cycle - m->sid_synced >= m->sid.countdown) machine_sid_settle(m);
  const u8 irq = v.irq_out | m->cia1.irq | m->reu.irq;
  if (irq != m->cpu.irq_line) [[unlikely]] cpu_set_irq(&m->cpu, irq, m->cycle);
  // The SID's batch runs in the cycle that brings its countdown to 0.
  u64 next = m->sid_synced + m->sid.countdown - 1;
  if (v.run_end < next) next = v.run_end;
  if (m->quiet_end < next) next = m->quiet_end;
  m->next_event = next;
}

namespace {

// The read cycle found BA low or a DMA waiting: the CPU is held (RDY) until
// the VIC-II releases the bus, and an active REU DMA runs to its end.
[[gnu::noinline]] void cpu_read_held(Machine* m) {
  const u64 start = m->cycle;
  m->cpu.rdy_stalled = 1;
  m->cpu_held = 1;
  while (m->vic.ba_low) machine_cycle(m);
  m->cpu_held = 0;
  if (m->reu.dma_active) reu_dma_run(m);
  cpu_stall_adjust(&m->cpu, start, m->cycle);
}

}  // namespace

u8 machine_cpu_read(Machine* m, u16 addr) {
  m->bus_is_write = 0;
  m->bus_addr = addr;
  machine_cycle(m);
  if ((m->vic.ba_low | m->reu.dma_active) != 0) [[unlikely]]
    cpu_read_held(m);
  else
    m->cpu.rdy_stalled = 0;
  return mem_read(m, addr);
}

void machine_cpu_write(Machine* m, u16 addr, u8 value) {
  m->bus_is_write = 1;
  m->bus_addr = addr;
  m->bus_data = value;
  // BA alone does not stop a write; only AEC low, when the VIC-II uses both
  // halves of the cycle, does.
  do machine_cycle(m);
  while (m->vic.aec_low);
  // The chip's deferred cycles fetched before this write.
  if ((m->vic.watch >> (addr >> 10)) & 1) vic_sync(m);
  if (addr == 0xFF00 && m->reu.size && reu_ff00_written(m)) return;
  mem_write(m, addr, value);
}

void machine_run_frame(Machine* m) {
  m->frame_ready = 0;
  if (!m->roms_loaded) {
    for (u32& px : m->framebuffer) px = m->palette[0];
    return;
  }
  // Whatever the host changed since the last frame (tape buttons, restore,
  // attached media) is seen from the first cycle on.
  machine_quiet_end(m);
  c64_run(m);
  vic_sync(m);
  drive_sync(m);
  // The host reads the SID between frames.
  machine_sid_settle(m);
  machine_sid_touched(m);
  // A debug cartridge write stopped the run inside the frame: the frame is
  // not finished, so none of the per-frame steps is due.
  if (!m->frame_ready) return;
  machine_end_frame(m);
}

void machine_end_frame(Machine* m) {
  m->frame_ready = 0;
  autostart_frame(m);
  ++m->frame_count;
  keyq_process(m);
  single_game_banner_step(m);
}
