// P64 files: each half track a range-coded list of flux transitions, timed
// in 16 MHz ticks of one revolution, turned into the bits the 1541's read
// electronics would clock out of them.
#include <algorithm>
#include <cstring>

#include "core/drives/disk.h"
#include "core/drives/gcr.h"

namespace {

constexpr u32 HEADER = 24;
constexpr u32 CHUNK_HEADER = 12;
// The read circuit passes a transition on 2.5 us after it happened.
constexpr u32 FLUX_DELAY_TICKS = 40;

u32 le32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (u32(p[3]) << 24); }

struct RangeDecoder {
  const u8* in;
  u32 len;
  u32 pos;
  u32 low, high, code;

  u8 next() { return pos < len ? in[pos++] : (++pos, 0); }
  void start(const u8* data, u32 n) {
    in = data;
    len = n;
    pos = 0;
    low = 0;
    high = 0xFFFFFFFF;
    code = 0;
    for (int i = 0; i < 4; ++i) code = (code << 8) | next();
  }
  int bit(u16* p) {
    const u32 mid = low + ((high - low) >> 12) * *p;
    int b;
    if (mid < code) {
      b = 0;
      *p = static_cast<u16>(*p - (*p >> 4));
      low = mid + 1;
    } else {
      b = 1;
      *p = static_cast<u16>(*p + ((0xFFF - *p) >> 4));
      high = mid;
    }
    while ((low ^ high) <= 0xFFFFFF) {
      low <<= 8;
      high = (high << 8) | 0xFF;
      code = (code << 8) | next();
    }
    return b;
  }
  // The whole input was shifted through and four bytes of nothing after it:
  // anything decoded from here on is not in the file.
  bool exhausted() const { return pos > len + 4; }
};

struct PulseModels {
  u16 bytes[8][65536];
  u16 flags[8];
  u8 prev[8];
  void reset() {
    std::fill(&bytes[0][0], &bytes[0][0] + 8 * 65536, u16(2048));
    std::fill(flags, flags + 8, u16(2048));
    std::fill(prev, prev + 8, u8(0));
  }
  u32 value(RangeDecoder* rc, int m) {
    u32 v = 0;
    for (int b = 0; b < 4; ++b) {
      u32 c = 1;
      for (int i = 0; i < 8; ++i)
        c = (c << 1) | static_cast<u32>(rc->bit(&bytes[m + b][((u32(prev[m + b]) << 8) | c) & 0xFFFF]));
      prev[m + b] = static_cast<u8>(c);
      v |= (c & 0xFF) << (8 * b);
    }
    return v;
  }
};

PulseModels g_models;
u32 g_pulses[P64_MAX_PULSES];

// The transitions of one track chunk, in increasing position within the
// revolution. Stops where nothing more could be stored: the store is full,
// the positions ran past the revolution, the input is used up, or as many
// pulses were decoded as a track can hold.
int decode_pulses(const u8* data, u32 size, u32 count) {
  RangeDecoder rc;
  rc.start(data, size);
  g_models.reset();
  int stored = 0;
  int pf = 0, sf = 0;
  u32 delta = 0, strength = 0;
  u64 position = 0;
  const u32 limit = std::min(count, P64_MAX_PULSES);
  for (u32 i = 0; i < limit; ++i) {
    pf = rc.bit(&g_models.flags[pf]);
    if (pf) {
      delta = g_models.value(&rc, 0);
      if (delta == 0) break;
    }
    sf = rc.bit(&g_models.flags[4 + sf]);
    if (sf) strength += g_models.value(&rc, 4);
    position += delta;
    if (position >= P64_TICKS_PER_REVOLUTION) break;
    // A weak transition (strength below half) does not reach the read
    // amplifier; a pulse no later than the last one is no new transition.
    if ((strength & 0x80000000u) && (stored == 0 || position > g_pulses[stored - 1]))
      g_pulses[stored++] = static_cast<u32>(position);
    if (stored == static_cast<int>(P64_MAX_PULSES) || rc.exhausted()) break;
  }
  return stored;
}

int half_track_zone(int h) { return h <= 35 ? 3 : h <= 49 ? 2 : h <= 61 ? 1 : 0; }

// Each chunk's header and, for a track chunk, its sizes, checked before any
// track is decoded: a bad file costs no decoding time.
bool chunks_valid(const u8* bytes, u64 end) {
  for (u64 pos = HEADER; pos + CHUNK_HEADER <= end;) {
    const u8* c = bytes + pos;
    const u64 size = le32(c + 4);
    const u64 data = pos + CHUNK_HEADER;
    if (data + size > end) return false;
    if (std::memcmp(c, "HTP", 3) == 0 && c[3] >= 2 && c[3] <= 85) {
      if (size < 8 || size < u64(le32(bytes + data + 4)) + 8) return false;
    }
    pos = data + size;
  }
  return true;
}

} // namespace

int gcr_flux_to_bits(const u32* pulses, int count, int zone, u8* out) {
  std::memset(out, 0, GCR_TRACK_CAPACITY);
  const u32 z = static_cast<u32>(zone);
  // G: the 16 MHz clock counter, loaded with the zone and carrying at 16
  // into the bit-cell counter I; every fourth cell I passes 2 and a bit is
  // clocked out, a 1 for the first cell after a transition.
  u32 g = z, cells = 0;
  int h = 0, j = 0;
  int n = 0;
  auto emit = [&](int one) {
    if (one) out[n >> 3] = static_cast<u8>(out[n >> 3] | (0x80 >> (n & 7)));
    ++n;
  };
  // k ticks without a transition taking effect. The counter carries every
  // 16 - z ticks; the ticks between carries only count.
  auto run = [&](u32 k) {
    while (k > 0 && n < GCR_TRACK_BITS) {
      const u32 d = 16 - g;
      if (d >= k) {
        g += k;
        return;
      }
      k -= d + 1;
      g = z + 1;
      cells = (cells + 1) & 15;
      if ((cells & 3) == 2) emit(cells == 2);
    }
  };
  u32 start = 0;
  for (int i = 0; i <= count && n < GCR_TRACK_BITS; ++i) {
    const u32 end = i < count ? pulses[i] : P64_TICKS_PER_REVOLUTION;
    const u32 ticks = end - start;
    // Every interval but the first begins at a transition.
    if (i > 0) h ^= 1;
    start = end;
    if (ticks == 0) continue;
    if (ticks <= FLUX_DELAY_TICKS || h == j) {
      run(ticks);
      continue;
    }
    run(FLUX_DELAY_TICKS);
    if (n >= GCR_TRACK_BITS) break;
    g = z + 1;
    cells = 0;
    j = h;
    run(ticks - FLUX_DELAY_TICKS - 1);
  }
  return n;
}

int disk_load_p64(DiskImage* d, const u8* bytes, std::size_t length) {
  if (length < HEADER || le32(bytes + 8) != 0) return -1;
  const u64 end = HEADER + u64(le32(bytes + 16));
  if (end > length) return -1;
  if (end - HEADER > 11 && !chunks_valid(bytes, end)) return -1;
  std::memset(d->gcr, 0, sizeof d->gcr);
  std::memset(d->track_len, 0, sizeof d->track_len);
  bool taken[86] = {};
  int max_track = 35;
  if (end - HEADER > 11) {
    for (u64 pos = HEADER; pos + CHUNK_HEADER <= end;) {
      const u8* c = bytes + pos;
      const u32 size = le32(c + 4);
      const u8* data = c + CHUNK_HEADER;
      pos += CHUNK_HEADER + u64(size);
      if (std::memcmp(c, "HTP", 3) != 0 || c[3] < 2 || c[3] > 85) continue;
      const int ht = c[3];
      const u32 pulses = le32(data);
      const u32 compressed = le32(data + 4);
      if (compressed == 0 || pulses == 0 || taken[ht]) continue;
      taken[ht] = true;
      const int stored = decode_pulses(data + 8, compressed, pulses);
      if (stored == 0) continue;
      const int slot = ht - 2;
      const int bits = gcr_flux_to_bits(g_pulses, stored, half_track_zone(ht), d->gcr[slot]);
      d->track_len[slot] = static_cast<u16>(bits / 8);
      max_track = std::max(max_track, ht / 2);
    }
  }
  gcr_finish_track_image(d, max_track);
  return 0;
}
