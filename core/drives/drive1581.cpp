// The 1581: memory map, CIA wiring, the spindle and the instruction loop
// that keeps the drive level with the C64.
#include "core/drives/drive1581.h"

#include <cstring>

#include "core/drives/drive1581_batch.h"
#include "core/drives/drive_cpu.h"
#include "core/drives/iec.h"
#include "core/machine/machine.h"

namespace {

// Drive cycles per C64 cycle, 16.16: two per microsecond.
constexpr i64 STEP_SCALE = 131072000000LL;
constexpr i64 STEP_PAL = STEP_SCALE / CLOCK_PAL;

inline i64 run_step(const Machine* m) {
  return m->clock_hz == CLOCK_PAL ? STEP_PAL : STEP_SCALE / (m->clock_hz ? m->clock_hz : CLOCK_PAL);
}

// CIA port A inputs: PA1 drive not ready, PA7 disk changed (0 while the
// change has not been stepped away); the device switches PA3/PA4 read 0
// (device 8).
u8 port_a_inputs(const Machine* m) {
  const Drive1581& d = m->drive1581;
  return u8((drive1581_has_disk(m) ? 0 : 0x02) | (d.disk_changed ? 0 : 0x80));
}

// CIA port B inputs: the serial bus and the write-protect sense.
u8 port_b_inputs(const Machine* m) {
  const IecLines l = iec_lines(m);
  return u8(l.atn << 7 | (drive1581_write_protected(m) ? 0 : 0x40) | l.clk << 2 | l.data);
}

u8 port_read(u8 out, u8 ddr, u8 in) { return u8((out & ddr) | (in & ~ddr)); }

// The disk turns while a D81 is in and the motor runs: a byte passes the
// head every 64 cycles, the index hole once a revolution.
[[gnu::noinline]] void rotate(Machine* m, Drive1581& d) {
  if (++d.rotation >= DRIVE1581_REVOLUTION) {
    d.rotation = 0;
    fdc_index(m);
  }
  if ((d.rotation & (DRIVE1581_BYTE_CYCLES - 1)) == 0 && d.fdc.state != FDC_IDLE)
    fdc_byte(m, fdc_track_byte(m, d.rotation / DRIVE1581_BYTE_CYCLES));
}

// One drive cycle, after the bus access of the CPU.
[[gnu::always_inline]] inline void drive_cycle(Machine* m, Drive1581& d) {
  cia_cycle(&d.cia);
  fdc_tick(m, &d.fdc);
  if (drive1581_motor(&d) && drive1581_has_disk(m)) rotate(m, d);
  ++d.cycles;
  cpu_set_irq(&d.cpu, d.cia.irq, d.cycles);
}

u8 map_read(Machine* m, Drive1581& d, u16 a) {
  if (a & 0x8000) return d.rom[a & 0x7FFF];
  if (a < 0x4000) return d.ram[a & 0x1FFF];
  if (a < 0x6000) {
    const u8 reg = a & 15;
    if (reg == 0) return port_read(d.cia.pra, d.cia.ddra, port_a_inputs(m));
    if (reg == 1) return port_read(d.cia.prb, d.cia.ddrb, port_b_inputs(m));
    return cia_read(m, &d.cia, 3, reg);
  }
  return fdc_read(m, u8(a & 3));
}

void map_write(Machine* m, Drive1581& d, u16 a, u8 v) {
  if (a & 0x8000) return;
  if (a < 0x4000) {
    d.ram[a & 0x1FFF] = v;
    return;
  }
  if (a < 0x6000) {
    const u8 reg = a & 15;
    cia_write(m, &d.cia, 3, reg, v);
    if (reg == 1 || reg == 3) drive1581_atn_check(m);
    return;
  }
  fdc_write(m, u8(a & 3), v);
}

[[gnu::always_inline]] inline u8 bus_read(Machine* m, u16 a) {
  Drive1581& d = m->drive1581;
  const u8 v = map_read(m, d, a);
  drive_cycle(m, d);
  return v;
}

[[gnu::always_inline]] inline void bus_write(Machine* m, u16 a, u8 v) {
  Drive1581& d = m->drive1581;
  map_write(m, d, a, v);
  drive_cycle(m, d);
}

using Cpu = DriveCpu<bus_read, bus_write, drive1581_peek>;

}  // namespace

bool drive1581_has_disk(const Machine* m) { return m->disk.attached && m->disk.is_d81; }

bool drive1581_write_protected(const Machine* m) {
  return drive1581_has_disk(m) && m->disk.write_protected;
}

u8 drive1581_read(Machine* m, u16 addr) { return bus_read(m, addr); }
void drive1581_write(Machine* m, u16 addr, u8 value) { bus_write(m, addr, value); }

u8 drive1581_peek(Machine* m, u16 a) {
  const Drive1581& d = m->drive1581;
  if (a & 0x8000) return d.rom[a & 0x7FFF];
  if (a < 0x4000) return d.ram[a & 0x1FFF];
  return 0;
}

void drive1581_atn_check(Machine* m) {
  Drive1581& d = m->drive1581;
  const u8 atn = iec_lines(m).atn;
  if (atn && !d.prev_atn) cia_flag_pulse(&d.cia);
  d.prev_atn = atn;
}

void drive1581_run(Machine* m) { drive1581_run_cycles(m, 1); }

// Nothing outside the drive changes during the n cycles, so adding their
// time at once runs the same instructions as n single cycles would: each of
// those stops at the first instruction that pays its debt off, and so does
// this at the sum.
void drive1581_run_cycles(Machine* m, u64 n) {
  Drive1581& d = m->drive1581;
  d.run_acc += i64(n) * run_step(m);
  while (d.run_acc > 0) {
    const u64 start = d.cycles;
    Cpu::step(&d.cpu);
    d.run_acc -= i64(d.cycles - start) * 65536;
  }
}

void drive1581_init(Machine* m) {
  Drive1581& d = m->drive1581;
  Cpu65xx& c = d.cpu;
  Cpu::wire(&c, m, &d.cycles);
  std::memset(d.ram, 0, sizeof d.ram);
  cia_reset(&d.cia);
  std::memset(&d.fdc, 0, sizeof d.fdc);
  d.cylinder = 0;
  d.rotation = 0;
  d.disk_changed = 1;
  d.prev_atn = 0;
  d.run_acc = 0;
  d.active = d.enabled && m->drive_type == DRIVE_TYPE_1581;
  d.synced = m->cycle;
  // A drive in lockstep runs only outside quiet stretches.
  machine_quiet_end(m);
  if (d.enabled) cpu_reset(&c);
}

int drive1581_set_rom(Machine* m, const u8* rom) {
  Drive1581& d = m->drive1581;
  drive1581_sync(m);
  if (!rom) {
    d.enabled = 0;
    d.active = 0;
    return -1;
  }
  std::memcpy(d.rom, rom, sizeof d.rom);
  d.enabled = 1;
  drive1581_init(m);
  return 0;
}

void drive1581_disk_changed(Machine* m) {
  drive1581_sync(m);
  m->drive1581.disk_changed = 1;
}
