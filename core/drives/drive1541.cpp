// The 1541 cycle by cycle: memory map, VIA wiring, the disk mechanism and
// the instruction loop that keeps the drive in step with the C64.
#include "core/drives/drive1541.h"

#include <cstddef>
#include <cstring>

#include "core/drives/drive1581_batch.h"
#include "core/drives/drive_cpu.h"
#include "core/drives/iec.h"
#include "core/drives/via_quiet.h"
#include "core/machine/machine.h"

namespace {

constexpr u32 SLOT_BYTES = GCR_TRACK_CAPACITY;
// An empty half track passes one bit every (16 - zone) / 4 cycles.
constexpr u32 EMPTY_BITS[4] = {50000, 53333, 57142, 61538};

Drive1541& drive(Machine* m) { return m->drive1541; }

// The half track's slot in the disk's GCR view. The head position is kept
// in 2..85 wherever it changes; a position from outside that is not is
// taken as the nearest end stop.
u32 slot_of(const Drive1541& d) {
  const i32 h = d.half_track < 2 ? 2 : d.half_track > 85 ? 85 : d.half_track;
  return u32(h - 2);
}

bool track_present(const Machine* m, u32 slot) {
  const DiskImage& disk = m->disk;
  return disk.attached && !disk.is_d81 && disk.track_len[slot] != 0;
}

u32 track_bits(const Machine* m, u32 slot, u8 zone) {
  if (track_present(m, slot)) {
    const u32 len = m->disk.track_len[slot];
    return (len < SLOT_BYTES ? len : SLOT_BYTES) * 8;
  }
  return EMPTY_BITS[zone & 3];
}

bool disk_writable(const Machine* m) {
  return m->disk.attached && !m->disk.is_d81 && !m->disk.write_protected;
}

// The write-protect sense, light barrier first: dark for the first half of
// a disk change, lit for the second, then the disk's notch.
u8 write_protect_bit(const Machine* m) {
  const Drive1541& d = m->drive1541;
  if (d.disk_change_timer > DRIVE1541_DISK_CHANGE / 2) return 0;
  if (d.disk_change_timer != 0 || !m->disk.attached) return 0x10;
  return m->disk.write_protected ? 0 : 0x10;
}

void byte_ready(Drive1541& d) {
  if (via_so_enabled(&d.via2)) {
    cpu_set_overflow(&d.cpu);
    ++d.so_count;
  }
  // Both edges: the flag rises once whichever edge the PCR selects; a port
  // A latch enabled in the ACR takes the byte just read.
  d.via2.pins_a = d.read_latch;
  via_set_ca1(&d.via2, 0);
  via_set_ca1(&d.via2, 1);
}

void refresh_track(const Machine* m, Drive1541& d) {
  const u32 slot = slot_of(d);
  d.track_here = track_present(m, slot);
  d.rev_bits = track_bits(m, slot, drive1541_zone(&d));
}

void read_bit(Machine* m, Drive1541& d, u32 slot) {
  u32 bit;
  if (d.track_here) {
    bit = (m->disk.gcr[slot][d.bit_pos >> 3] >> (7 - (d.bit_pos & 7))) & 1;
  } else {
    // No flux changes: the read amplifier turns up noise.
    d.noise_seed = d.noise_seed * 1103515245u + 12345u;
    bit = (d.noise_seed >> 16) & 1;
  }
  d.last_bits = u16(((d.last_bits << 1) | bit) & 0x3FF);
  if (bit) {
    if (d.ones < 255) ++d.ones;
    if (d.ones >= 10) {
      d.sync = 1;
      d.bit_count = 0;
      return;
    }
  } else {
    d.ones = 0;
  }
  d.sync = 0;
  if (d.bit_count == 7) {
    d.bit_count = 0;
    d.read_latch = u8(d.last_bits);
    byte_ready(d);
  } else {
    ++d.bit_count;
  }
}

void write_bit(Machine* m, Drive1541& d, u32 slot) {
  const u8 port_a = u8(~d.via2.ddra | d.via2.ora);
  if (disk_writable(m)) {
    DiskImage& disk = m->disk;
    if (disk.track_len[slot] == 0) {
      // Writing on an empty half track lays down a track of the length
      // the speed zone gives.
      const u32 len = 100000 / (16 - drive1541_zone(&d));
      std::memset(disk.gcr[slot], 0, SLOT_BYTES);
      disk.track_len[slot] = u16(len);
      d.bit_pos %= len * 8;
      refresh_track(m, d);
    }
    if (d.bit_count == 0) d.write_shift = port_a;
    u8& cell = disk.gcr[slot][d.bit_pos >> 3];
    const u8 mask = u8(0x80 >> (d.bit_pos & 7));
    cell = (d.write_shift & 0x80) ? u8(cell | mask) : u8(cell & ~mask);
    disk.sectors_stale = 1;
    disk.modified = 1;
  } else if (d.bit_count == 0) {
    d.write_shift = port_a;
  }
  d.write_shift = u8(d.write_shift << 1);
  d.ones = 0;
  d.sync = 0;
  if (d.bit_count == 7) {
    d.bit_count = 0;
    byte_ready(d);
  } else {
    ++d.bit_count;
  }
}

// A bit passes the head (or more than one: rev_bits can exceed 200000 only
// by a damaged state, which the loop still serves).
[[gnu::noinline]] void pass_bits(Machine* m, Drive1541& d) {
  const u32 slot = slot_of(d);
  do {
    d.rot_acc -= DRIVE1541_REVOLUTION;
    // The position stays on the track whatever set it (the zone of an
    // empty half track may just have changed).
    if (d.bit_pos >= d.rev_bits) d.bit_pos %= d.rev_bits;
    if (via_read_mode(&d.via2))
      read_bit(m, d, slot);
    else
      write_bit(m, d, slot);
    // rev_bits again: the write may just have created the track.
    u32 next = d.bit_pos + 1;
    if (next >= d.rev_bits) next %= d.rev_bits;
    d.bit_pos = next;
  } while (d.rot_acc >= DRIVE1541_REVOLUTION);
}

// The disk turns under the head: a track with data passes all its bits in
// one revolution of 200000 cycles.
inline void rotate(Machine* m, Drive1541& d) {
  d.rot_acc += d.rev_bits;
  if (d.rot_acc >= DRIVE1541_REVOLUTION) pass_bits(m, d);
}

// One drive cycle, after the bus access of the CPU.
// The timers' counted-down cycles into the counters, before anything looks
// at them.
inline void via_flush(Drive1541& d) {
  if (d.via_lag != 0) {
    via_skip(&d.via1, d.via_lag);
    via_skip(&d.via2, d.via_lag);
    d.via_lag = 0;
  }
}

[[gnu::noinline]] void via_ticks_full(Drive1541& d) {
  via_flush(d);
  via_tick(&d.via1);
  via_tick(&d.via2);
  const u32 q1 = via_quiet_ticks(&d.via1), q2 = via_quiet_ticks(&d.via2);
  d.via_quiet = q1 < q2 ? q1 : q2;
}

[[gnu::always_inline]] inline void drive_cycle(Machine* m, Drive1541& d) {
  // Both VIAs tick: in most cycles that only counts their timers down.
  if (d.via_quiet != 0) {
    --d.via_quiet;
    ++d.via_lag;
  } else {
    via_ticks_full(d);
  }
  if (drive1541_motor(&d))
    rotate(m, d);
  else
    d.sync = 0;
  if (d.disk_change_timer != 0) --d.disk_change_timer;
  ++d.cycles;
  cpu_set_irq(&d.cpu, d.via1.irq | d.via2.irq, d.cycles);
}

// The stepper coils: a phase one step up moves the head inward by a half
// track, one step down outward; the disk keeps its angle under the head.
void stepper(Machine* m, Drive1541& d) {
  const u8 phase = drive1541_port_b(&d) & 3;
  const u8 last = d.step_phase & 3;
  if (phase == last) {
    refresh_track(m, d);  // the zone may have changed
    return;
  }
  const u8 dir = u8((phase - last) & 3);
  d.step_phase = phase;
  i32 to = d.half_track;
  if (dir == 1 && d.half_track <= 84) to = d.half_track + 1;
  else if (dir == 3 && d.half_track > 2) to = d.half_track - 1;
  if (to == d.half_track) {
    refresh_track(m, d);
    return;
  }
  const u8 zone = drive1541_zone(&d);
  const u64 old_bits = track_bits(m, slot_of(d), zone);
  d.half_track = to < 2 ? 2 : to > 85 ? 85 : to;
  const u64 new_bits = track_bits(m, slot_of(d), zone);
  d.bit_pos = u32((d.bit_pos % old_bits) * new_bits / old_bits);
  refresh_track(m, d);
}

u8 map_read(Machine* m, Drive1541& d, u16 a) {
  if (a & 0x8000) return d.rom[a & 0x3FFF];
  if ((a & 0x1800) == 0) return d.ram[a & 0x07FF];
  const u16 r = a & 0x1FFF;
  if (r < 0x1800) return d.bus_value;
  if (r < 0x1C00) {
    d.via1.pins_b = iec_1541_pins_b(m);
    via_flush(d);
    d.via_quiet = 0;
    return via_read(&d.via1, u8(a & 15));
  }
  d.via2.pins_a = d.read_latch;
  d.via2.pins_b = u8(0x6F | (d.sync ? 0 : 0x80) | write_protect_bit(m));
  via_flush(d);
  d.via_quiet = 0;
  return via_read(&d.via2, u8(a & 15));
}

void map_write(Machine* m, Drive1541& d, u16 a, u8 v) {
  if (a & 0x8000) return;
  if ((a & 0x1800) == 0) {
    d.ram[a & 0x07FF] = v;
    return;
  }
  const u16 r = a & 0x1FFF;
  if (r < 0x1800) return;
  via_flush(d);
  d.via_quiet = 0;
  if (r < 0x1C00) {
    via_write(&d.via1, u8(a & 15), v);
    return;
  }
  via_write(&d.via2, u8(a & 15), v);
  stepper(m, d);
}

bool is_via1(u16 a) { return !(a & 0x8000) && (a & 0x1C00) == 0x1800; }

// The time left in the current C64 cycle, 16.16 drive cycles.
i64 time_left(const Drive1541& d) {
  return d.start_acc - i64(d.cycles - d.start_cycles) * 65536;
}

// The access callbacks: an aborted attempt does nothing more; a retried
// one replays what it already did; a VIA 1 access that would come too
// early in C64 time aborts the attempt.
inline bool replayed(Drive1541& d, u8* value) {
  if (d.abort) {
    *value = 0xFF;
    return true;
  }
  if (d.replay_pos < d.log_count) {
    *value = d.replay_pos < DRIVE1541_LOG_SIZE ? d.log[d.replay_pos] : 0;
    ++d.replay_pos;
    return true;
  }
  return false;
}

inline void record(Drive1541& d, u8 value) {
  if (d.log_count < DRIVE1541_LOG_SIZE) d.log[d.log_count++] = value;
  d.replay_pos = d.log_count;
}

[[gnu::always_inline]] inline u8 bus_read(Machine* m, u16 a) {
  Drive1541& d = drive(m);
  u8 v;
  if (replayed(d, &v)) return v;
  if (is_via1(a) && !(time_left(d) > 0x8000 - d.run_step)) [[unlikely]] {
    d.abort = 1;
    return 0xFF;
  }
  v = map_read(m, d, a);
  d.bus_value = v;
  drive_cycle(m, d);
  record(d, v);
  return v;
}

[[gnu::always_inline]] inline void bus_write(Machine* m, u16 a, u8 v) {
  Drive1541& d = drive(m);
  u8 ignored;
  if (replayed(d, &ignored)) return;
  if (is_via1(a) && !(time_left(d) > 0xFFFF - d.run_step / 2)) [[unlikely]] {
    d.abort = 1;
    return;
  }
  map_write(m, d, a, v);
  d.bus_value = v;
  drive_cycle(m, d);
  record(d, 0);
}

using Cpu = DriveCpu<bus_read, bus_write, drive1541_peek>;

// PC, A, X, Y, SP, P and the halt flag lie in the same order in both
// records: one copy of 8 bytes.
static_assert(offsetof(Cpu65xx, jammed) - offsetof(Cpu65xx, pc) == 7);
static_assert(offsetof(Drive1541, saved_jammed) - offsetof(Drive1541, saved_pc) == 7);

void save_cpu(Drive1541& d) {
  const Cpu65xx& c = d.cpu;
  std::memcpy(&d.saved_pc, &c.pc, 8);
  d.saved_irq_release = c.irq_release_cycle;
  d.so_count_saved = d.so_count;
  d.log_count = 0;
  d.in_progress = 1;
}

void restore_cpu(Drive1541& d) {
  Cpu65xx& c = d.cpu;
  c.pc = d.saved_pc;
  c.a = d.saved_a;
  c.x = d.saved_x;
  c.y = d.saved_y;
  c.sp = d.saved_sp;
  c.p = d.saved_p;
  c.jammed = d.saved_jammed;
  c.irq_release_cycle = d.saved_irq_release;
  // A byte-ready pulse that reached SO during the aborted attempt stays.
  if (d.so_count != d.so_count_saved) c.p |= CPU_V;
  d.so_count_saved = d.so_count;
}

}  // namespace

u32 drive1541_track_bits(const Machine* m) {
  const Drive1541& d = m->drive1541;
  return track_bits(m, slot_of(d), drive1541_zone(&d));
}

u8 drive1541_read(Machine* m, u16 addr) { return bus_read(m, addr); }
void drive1541_write(Machine* m, u16 addr, u8 value) { bus_write(m, addr, value); }

u8 drive1541_peek(Machine* m, u16 a) {
  const Drive1541& d = m->drive1541;
  if (a & 0x8000) return d.rom[a & 0x3FFF];
  if ((a & 0x1800) == 0) return d.ram[a & 0x07FF];
  return (a & 0x1FFF) < 0x1800 ? d.bus_value : 0;
}

void drive1541_run(Machine* m) { drive1541_run_cycles(m, 1); }

// For each C64 cycle the drive is owed run_step more; it runs whole
// instructions while it is owed time. A run of C64 cycles in which nothing
// is owed passes at once.
void drive1541_run_cycles(Machine* m, u64 n) {
  Drive1541& d = m->drive1541;
  refresh_track(m, d);
  d.via_quiet = 0;  // the VIAs may have been changed from outside
  const i64 step = d.run_step;
  while (n != 0) {
    --n;
    d.run_acc += step;
    if (d.run_acc <= 0) continue;
    do {
      if (!d.in_progress) save_cpu(d);
      d.start_cycles = d.cycles;
      d.start_acc = d.run_acc;
      d.replay_pos = 0;
      d.abort = 0;
      Cpu::step(&d.cpu);
      d.run_acc -= i64(d.cycles - d.start_cycles) * 65536;
      if (d.abort) [[unlikely]] {
        restore_cpu(d);
        d.abort = 0;
        break;
      }
      d.in_progress = 0;
    } while (d.run_acc > 0);
  }
  via_flush(d);
}

void drive1541_init(Machine* m) {
  Drive1541& d = m->drive1541;
  Cpu65xx& c = d.cpu;
  Cpu::wire(&c, m, &d.cycles);
  std::memset(d.ram, 0, sizeof d.ram);
  via_reset(&d.via1);
  via_reset(&d.via2);
  d.via_quiet = d.via_lag = 0;
  d.half_track = 36;
  d.rot_acc = 0;
  d.ones = 0;
  d.bit_count = 0;
  d.sync = 0;
  d.step_phase = 0;
  d.run_acc = 0;
  d.in_progress = d.abort = d.log_count = d.replay_pos = 0;
  d.run_step = i64(65536000000LL / m->clock_hz);
  d.synced = m->cycle;
  d.active = d.enabled && m->drive_type == DRIVE_TYPE_1541;
  refresh_track(m, d);
  if (d.enabled) cpu_reset(&c);
}

int drive1541_set_rom(Machine* m, const u8* rom) {
  Drive1541& d = m->drive1541;
  drive1541_sync(m);
  machine_quiet_end(m);
  if (!rom) {
    d.enabled = 0;
    d.active = 0;
    disk_sync_sectors(&m->disk);
    return -1;
  }
  std::memcpy(d.rom, rom, sizeof d.rom);
  d.enabled = 1;
  disk_sync_gcr(&m->disk);
  drive1541_init(m);
  return 0;
}

void drive1541_disk_changed(Machine* m) {
  Drive1541& d = m->drive1541;
  drive1541_sync(m);
  d.disk_change_timer = DRIVE1541_DISK_CHANGE;
  d.bit_pos = 0;
  d.sync = 0;
  d.ones = 0;
  refresh_track(m, d);
}

void drive_set_type(Machine* m, u8 type) {
  type = type == DRIVE_TYPE_1581 ? DRIVE_TYPE_1581 : DRIVE_TYPE_1541;
  if (type == m->drive_type) return;
  drive_sync(m);
  machine_quiet_end(m);
  m->drive_type = type;
  if (type == DRIVE_TYPE_1541) {
    drive1541_init(m);
    m->drive1581.active = 0;
  } else {
    m->drive1541.active = 0;
    drive1581_init(m);
  }
}

bool drive_motor_on(Machine* m) {
  if (drive1541_active(m)) {
    drive1541_sync(m);
    return drive1541_motor(&m->drive1541);
  }
  return drive1581_motor_on(m);
}

u32 drive_status(Machine* m) {
  if (!drive1541_active(m)) return drive1581_status(m);
  drive1541_sync(m);
  const Drive1541& d = m->drive1541;
  return u32(drive1541_motor(&d)) | u32(drive1541_led(&d)) << 1 | u32(slot_of(d) + 2) / 2 << 8;
}
