// The datasette: deck buttons, playback into CIA 1's FLAG and recording of
// the cassette write line's rising edges.
#include "core/tape/tape.h"

#include <cstring>
#include <initializer_list>

#include "core/files/autostart.h"
#include "core/machine/machine.h"

namespace {

constexpr char TAP_MAGIC[12] = {'C', '6', '4', '-', 'T', 'A', 'P', 'E', '-', 'R', 'A', 'W'};
// A 0 byte on a version 0 tape.
constexpr u32 V0_LONG_PULSE = 2048;
// The longest gap a version 1 entry holds.
constexpr u64 MAX_GAP = 0xFFFFFF;

// The pulse data actually held, whatever a restored record claims.
u32 data_end(const Datasette& t) { return t.length < TAPE_MAX_PULSES ? t.length : TAPE_MAX_PULSES; }

// The motor runs while the port drives its line low.
u8 motor_line(const Machine* m) { return (m->port_ddr & 0x20) && !(m->port_data & 0x20); }

// Keeps `moving` current. Whatever changes the deck from outside the cycle
// step ends the quiet stretch first (a turning tape's countdown is behind
// inside one), so the next cycle steps in full and works out a new one.
void tape_update(Machine* m) {
  Datasette& t = m->tape;
  t.moving = t.inserted && t.playing && !t.recording && t.motor;
}

// The keys pop up, as at the end of a real tape.
void release_buttons(Machine* m) {
  m->tape.playing = 0;
  m->tape.recording = 0;
  tape_update(m);
}

void stop_at_end(Machine* m) {
  m->tape.countdown = 0;
  release_buttons(m);
}

void read_entry(Machine* m) {
  Datasette& t = m->tape;
  const u32 end = data_end(t);
  if (t.position >= end) {
    stop_at_end(m);
    return;
  }
  const u8 n = t.pulses[t.position++];
  if (n != 0) {
    t.countdown = 8u * n;
    return;
  }
  if (t.tap_version == 0) {
    t.countdown = V0_LONG_PULSE;
    return;
  }
  if (end - t.position < 3) {
    // A long entry cut short: the tape ends here without a last pulse.
    t.position = end;
    stop_at_end(m);
    return;
  }
  const u8* p = t.pulses + t.position;
  const u32 count = u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16;
  t.position += 3;
  t.countdown = count != 0 ? count : 1;
}

// Recording switches a version 0 tape to version 1 entries. Its 0 bytes
// (2048 cycles each) become long entries of 2048 first, so the part already
// on the tape keeps its timing. false when the longer data would not fit;
// the tape is then left as it was.
bool convert_to_v1(Datasette& t) {
  const u32 end = data_end(t);
  u64 zeros = 0, zeros_before = 0;
  for (u32 i = 0; i < end; ++i) {
    if (t.pulses[i] != 0) continue;
    ++zeros;
    if (i < t.position) ++zeros_before;
  }
  const u64 new_end = end + 3 * zeros;
  if (new_end > TAPE_MAX_PULSES) return false;
  // In place, from the back: every byte moves to an equal or later place.
  u64 j = new_end;
  for (u32 i = end; i-- > 0;) {
    const u8 b = t.pulses[i];
    if (b != 0) {
      t.pulses[--j] = b;
      continue;
    }
    t.pulses[--j] = u8(V0_LONG_PULSE >> 16);
    t.pulses[--j] = u8(V0_LONG_PULSE >> 8);
    t.pulses[--j] = u8(V0_LONG_PULSE);
    t.pulses[--j] = 0;
  }
  t.length = u32(new_end);
  if (t.position > end) t.position = end;
  t.position += u32(3 * zeros_before);
  t.tap_version = 1;
  return true;
}

// Out of room: the recording stops there and the deck says so.
void tape_full(Machine* m) {
  m->tape.full = 1;
  release_buttons(m);
}

void record_edge(Machine* m) {
  Datasette& t = m->tape;
  const u64 d = m->cycle - t.last_edge_cycle;
  t.last_edge_cycle = m->cycle;
  if (d > MAX_GAP) return;
  if (t.tap_version == 0 && !convert_to_v1(t)) {
    tape_full(m);
    return;
  }
  const u32 room = t.position < TAPE_MAX_PULSES ? TAPE_MAX_PULSES - t.position : 0;
  if (d >= 8 && d <= 2047) {
    if (room < 1) {
      tape_full(m);
      return;
    }
    t.pulses[t.position++] = u8(d / 8);
  } else {
    if (room < 4) {
      tape_full(m);
      return;
    }
    u8* p = t.pulses + t.position;
    p[0] = 0;
    p[1] = u8(d);
    p[2] = u8(d >> 8);
    p[3] = u8(d >> 16);
    t.position += 4;
  }
  if (t.position > t.length) t.length = t.position;
}

}  // namespace

int tape_insert(Machine* m, const u8* bytes, std::size_t length, bool autostart) {
  if (bytes == nullptr || length < TAP_HEADER_SIZE ||
      std::memcmp(bytes, TAP_MAGIC, sizeof TAP_MAGIC) != 0)
    return -1;
  u64 n = u64(bytes[16]) | u64(bytes[17]) << 8 | u64(bytes[18]) << 16 | u64(bytes[19]) << 24;
  // Many tapes carry a wrong length: the bytes present are what plays.
  if (n > length - TAP_HEADER_SIZE) n = length - TAP_HEADER_SIZE;
  if (n > TAPE_MAX_PULSES) return -1;
  machine_quiet_end(m);
  Datasette& t = m->tape;
  std::memcpy(t.pulses, bytes + TAP_HEADER_SIZE, std::size_t(n));
  t.length = u32(n);
  t.tap_version = bytes[12];
  t.position = 0;
  t.countdown = 0;
  t.inserted = 1;
  t.playing = 1;
  t.recording = 0;
  t.full = 0;
  if (autostart) {
    machine_reset(m);
    m->autostart_kind = AUTOSTART_TAPE;
  }
  tape_update(m);
  return 0;
}

void tape_eject(Machine* m) {
  machine_quiet_end(m);
  Datasette& t = m->tape;
  t.inserted = 0;
  t.playing = 0;
  t.recording = 0;
  t.position = 0;
  t.length = 0;
  t.full = 0;
  tape_update(m);
}

void tape_control(Machine* m, int op) {
  machine_quiet_end(m);
  Datasette& t = m->tape;
  switch (op) {
    case TAPE_STOP:
      t.playing = 0;
      t.recording = 0;
      break;
    case TAPE_PLAY:
      if (!t.inserted) break;
      t.playing = 1;
      t.recording = 0;
      break;
    case TAPE_RECORD:
      if (!t.inserted) {
        t.tap_version = 1;
        t.inserted = 1;
        t.position = 0;
        t.length = 0;
      }
      t.playing = 1;
      t.recording = 1;
      t.full = 0;
      // Playing on after the recording starts with the entry under the head.
      t.countdown = 0;
      t.last_edge_cycle = m->cycle;
      break;
    case TAPE_REWIND:
      t.position = 0;
      t.playing = 0;
      t.recording = 0;
      t.countdown = 0;
      break;
    default:
      return;
  }
  tape_update(m);
}

int tape_save(const Machine* m, std::vector<u8>* out) {
  const Datasette& t = m->tape;
  if (!t.inserted) return TAPE_SAVE_NONE;
  const u32 n = data_end(t);
  out->assign(TAP_HEADER_SIZE + std::size_t(n), 0);
  u8* f = out->data();
  std::memcpy(f, TAP_MAGIC, sizeof TAP_MAGIC);
  f[12] = t.tap_version;
  f[16] = u8(n);
  f[17] = u8(n >> 8);
  f[18] = u8(n >> 16);
  f[19] = u8(n >> 24);
  std::memcpy(f + TAP_HEADER_SIZE, t.pulses, n);
  return t.full ? TAPE_SAVE_TRUNCATED : TAPE_SAVE_OK;
}

bool tape_is_playing(const Machine* m) { return m->tape.playing != 0; }

bool tape_motor_running(const Machine* m) {
  const Datasette& t = m->tape;
  return t.inserted && t.playing && t.motor;
}

// A pulse comes exactly `countdown` cycles after its entry was read; the
// first entry after insert or rewind gives none at its start.
void tape_tick(Machine* m) {
  Datasette& t = m->tape;
  if (!t.moving) return;
  if (t.countdown > 1) {
    --t.countdown;
    return;
  }
  if (t.countdown == 1) cia_flag_pulse(&m->cia1);
  read_entry(m);
}

bool tape_record_valid(const Datasette& t) {
  for (u8 f : {t.inserted, t.playing, t.recording, t.last_write_level, t.motor, t.moving, t.full})
    if (f > 1) return false;
  return t.length <= TAPE_MAX_PULSES && t.position <= t.length;
}

void tape_restored(Machine* m) {
  m->tape.motor = motor_line(m);
  tape_update(m);
}

void tape_write_line(Machine* m) {
  machine_quiet_end(m);
  Datasette& t = m->tape;
  t.motor = motor_line(m);
  const u8 level = ((m->port_data & m->port_ddr) >> 3) & 1;
  if (level != t.last_write_level) {
    t.last_write_level = level;
    if (level && t.recording && t.inserted && t.motor) record_edge(m);
  }
  tape_update(m);
}
