// Snapshot header, excluded regions, run encoding and the validating load.
#include "core/files/snapshot.h"

#include "core/drives/drive1541_batch.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "core/drives/drive1541_batch.h"
#include "core/drives/drive1581_batch.h"
#include "core/layout_id.h"
#include "core/machine/machine.h"

namespace {

const u8 MAGIC[16] = {'V', 'Y', 'N', ' ', 'S', 'N', 'A', 'P', 'S', 'H', 'O', 'T', 0x1A, 0, 0, 0};

struct Range {
  u64 start, end;
};

#define VYN_FIELD_END(rec, field) (offsetof(rec, field) + sizeof(static_cast<rec*>(nullptr)->field))

// The parts of the record that belong to the running program: the C64 CPU's
// wiring, the SID's host side, the ROM images, the picture and palette, the
// host key queue, and the drives' installed ROMs and CPU wiring.
struct Excluded {
  Range r[12];
  int n;
  Excluded() : n(0) {
    const u64 cpu = offsetof(Machine, cpu);
    r[n++] = {cpu + offsetof(Cpu65xx, read), cpu + sizeof(Cpu65xx)};
    const u64 sid = offsetof(Machine, sid);
    r[n++] = {sid + offsetof(Sid, sample_rate), sid + sizeof(Sid)};
    r[n++] = {offsetof(Machine, basic_rom), VYN_FIELD_END(Machine, roms_loaded)};
    r[n++] = {offsetof(Machine, palette), VYN_FIELD_END(Machine, framebuffer)};
    r[n++] = {offsetof(Machine, key_slots), VYN_FIELD_END(Machine, host_shift)};
    const u64 d81 = offsetof(Machine, drive1581);
    r[n++] = {d81 + offsetof(Drive1581, enabled), d81 + VYN_FIELD_END(Drive1581, enabled)};
    r[n++] = {d81 + offsetof(Drive1581, rom), d81 + VYN_FIELD_END(Drive1581, rom)};
    const u64 d81cpu = d81 + offsetof(Drive1581, cpu);
    r[n++] = {d81cpu + offsetof(Cpu65xx, read), d81cpu + sizeof(Cpu65xx)};
    const u64 d41 = offsetof(Machine, drive1541);
    r[n++] = {d41 + offsetof(Drive1541, enabled), d41 + VYN_FIELD_END(Drive1541, enabled)};
    r[n++] = {d41 + offsetof(Drive1541, rom), d41 + VYN_FIELD_END(Drive1541, rom)};
    const u64 d41cpu = d41 + offsetof(Drive1541, cpu);
    r[n++] = {d41cpu + offsetof(Cpu65xx, read), d41cpu + sizeof(Cpu65xx)};
    std::sort(r, r + n, [](const Range& a, const Range& b) { return a.start < b.start; });
  }
};

const Excluded& excluded() {
  static const Excluded e;
  return e;
}

// Walks the excluded ranges alongside a sequential scan.
struct ExcludedCursor {
  const Excluded& e = excluded();
  int i = 0;
  bool inside(u64 p) {
    while (i < e.n && p >= e.r[i].end) ++i;
    return i < e.n && p >= e.r[i].start;
  }
  // First offset at or after p where "inside" changes.
  u64 next_edge(u64 p) {
    inside(p);
    if (i >= e.n) return sizeof(Machine);
    return p >= e.r[i].start ? e.r[i].end : e.r[i].start;
  }
};

u32 fnv(u32 h, u32 v) { return (h ^ v) * 16777619u; }

void put_u32(u8* b, u64 cap, u64 at, u32 v) {
  for (int i = 0; i < 4; ++i)
    if (at + i < cap) b[at + i] = u8(v >> (8 * i));
}

u32 get_u32(const u8* b) { return u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16 | u32(b[3]) << 24; }

struct Writer {
  u8* buf;
  u64 cap;
  u64 pos = 0;
  void byte(u8 v) {
    if (pos < cap) buf[pos] = v;
    ++pos;
  }
  void varint(u64 n) {
    do {
      const u8 low = n & 0x7F;
      n >>= 7;
      byte(n ? u8(low | 0x80) : low);
    } while (n);
  }
};

// The bookkeeping of the deferred chips, put in one canonical form so that
// the same machine always gives the same bytes: everything caught up, and the
// next cycle works out its own plan.
void canonical_bookkeeping(Machine* m) {
  m->next_event = m->quiet_end = m->quiet_from = m->sid_synced = m->cycle;
  m->vic.synced = m->cycle;
  // A running drive is level already (snapshot_save); an idle one starts
  // level when it takes part.
  m->drive1541.synced = m->cycle;
  m->drive1581.synced = m->cycle;
  m->vic.run_end = 0;
  m->vic.run_held = 0;
  m->vic.quiet = 0;
  m->vic.window_steady = 0;
  // The analogue chain at rest is found again by the next batch.
  m->sid.chain_idle = 0;
}

// Reads a varint of at most five bytes whose value fits 32 bits.
bool read_varint(const u8* d, u64 len, u64* pos, u64* out) {
  u64 v = 0;
  for (int i = 0; i < 5; ++i) {
    if (*pos >= len) return false;
    const u8 b = d[(*pos)++];
    if (i == 4 && b > 0x0F) return false;
    v |= u64(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) {
      *out = v;
      return true;
    }
  }
  return false;
}

// The stream covers the record exactly, every record whole inside the data.
bool stream_valid(const u8* d, u64 len) {
  u64 pos = SNAPSHOT_HEADER_SIZE, sum = 0;
  while (pos < len) {
    const u8 kind = d[pos++];
    if (kind > 1) return false;
    u64 n;
    if (!read_varint(d, len, &pos, &n)) return false;
    const u64 payload = kind == 0 ? n : 1;
    if (payload > len - pos) return false;
    if (n > sizeof(Machine) - sum) return false;
    pos += payload;
    sum += n;
  }
  return sum == sizeof(Machine);
}

void decode(Machine* into, const u8* d, u64 len) {
  u8* rec = reinterpret_cast<u8*>(into);
  ExcludedCursor ex;
  u64 pos = SNAPSHOT_HEADER_SIZE, at = 0;
  while (pos < len) {
    const u8 kind = d[pos++];
    u64 n = 0;
    read_varint(d, len, &pos, &n);
    const u8* src = d + pos;
    const u8 fill = *src;
    pos += kind == 0 ? n : 1;
    for (u64 done = 0; done < n;) {
      const u64 p = at + done;
      const u64 edge = std::min<u64>(ex.next_edge(p), at + n);
      const bool skip = ex.inside(p);
      const u64 k = edge - p;
      if (!skip) {
        if (kind == 0) std::memcpy(rec + p, src + done, k);
        else std::memset(rec + p, fill, k);
      }
      done += k;
    }
    at += n;
  }
}

}  // namespace

u32 snapshot_fingerprint() {
  u32 h = 2166136261u;
  const Excluded& e = excluded();
  for (int i = 0; i < e.n; ++i) {
    h = fnv(h, u32(e.r[i].start));
    h = fnv(h, u32(e.r[i].end));
  }
  for (u64 off : {offsetof(Machine, vic), offsetof(Machine, ram), offsetof(Machine, disk),
                  offsetof(Machine, tape), offsetof(Machine, cart), offsetof(Machine, drive1541)})
    h = fnv(h, u32(off));
  // The declarations behind every field's offset and size.
  return fnv(h, VYN_LAYOUT_ID);
}

u64 snapshot_max_size() {
  // Literals of the longest kind cost a byte and a five-byte count each; a
  // literal never ends but to give way to a repeat of at least 8 bytes.
  return SNAPSHOT_HEADER_SIZE + sizeof(Machine) + (sizeof(Machine) / 8 + 1) * 7 + 16;
}

bool snapshot_is_snapshot(const u8* data, u64 len) {
  return data != nullptr && len >= SNAPSHOT_HEADER_SIZE && std::memcmp(data, MAGIC, 16) == 0;
}

u64 snapshot_save(Machine* m, u8* buffer, u64 capacity) {
  vic_sync(m);
  // The late-running drives level with the C64, as they are kept after a load.
  drive1541_sync(m);
  drive1581_sync(m);
  machine_quiet_settle(m);
  machine_sid_settle(m);
  // The SID's batch runs now, as it does after a load.
  sid_catch_up(&m->sid);
  machine_sid_touched(m);
  auto copy = std::make_unique<Machine>(*m);
  canonical_bookkeeping(copy.get());
  u8* rec = reinterpret_cast<u8*>(copy.get());
  {
    ExcludedCursor ex;
    for (u64 p = 0; p < sizeof(Machine);) {
      const u64 edge = ex.next_edge(p);
      if (ex.inside(p)) std::memset(rec + p, 0, edge - p);
      p = edge;
    }
  }
  if (buffer == nullptr) capacity = 0;
  Writer w{buffer, capacity};
  for (int i = 0; i < 16; ++i) w.byte(MAGIC[i]);
  w.pos = 16;
  put_u32(buffer, capacity, 16, SNAPSHOT_VERSION);
  put_u32(buffer, capacity, 20, u32(sizeof(Machine)));
  put_u32(buffer, capacity, 24, snapshot_fingerprint());
  put_u32(buffer, capacity, 28, 0);
  w.pos = SNAPSHOT_HEADER_SIZE;
  const u64 size = sizeof(Machine);
  u64 lit_start = 0, p = 0;
  auto flush_literal = [&](u64 end) {
    if (end == lit_start) return;
    w.byte(0);
    w.varint(end - lit_start);
    if (w.pos < capacity) std::memcpy(buffer + w.pos, rec + lit_start, std::min(end - lit_start, capacity - w.pos));
    w.pos += end - lit_start;
  };
  while (p < size) {
    const u8 v = rec[p];
    u64 run = 1;
    while (p + run < size && rec[p + run] == v) ++run;
    if (run > 7) {
      flush_literal(p);
      w.byte(1);
      w.varint(run);
      w.byte(v);
      lit_start = p + run;
    }
    p += run;
  }
  flush_literal(size);
  return w.pos;
}

int snapshot_load(Machine* m, const u8* data, u64 len) {
  if (!snapshot_is_snapshot(data, len)) return -1;
  if (get_u32(data + 16) != SNAPSHOT_VERSION || get_u32(data + 20) != sizeof(Machine) ||
      get_u32(data + 24) != snapshot_fingerprint() || get_u32(data + 28) != 0)
    return -1;
  if (!stream_valid(data, len)) return -1;
  // Decoded into a copy of the live record (whose excluded parts stay as the
  // running program has them), checked, and only then taken over.
  auto scratch = std::make_unique<Machine>(*m);
  decode(scratch.get(), data, len);
  if (!snapshot_record_valid(scratch.get())) return -1;
  canonical_bookkeeping(scratch.get());
  snapshot_record_derive(scratch.get());
  *m = *scratch;
  m->sid.ring.ring_read = m->sid.ring.ring_write;
  sid_set_rate(m, m->sid.sample_rate);
  return 0;
}
