#include "core/drives/gcr.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/drives/disk.h"

const u8 GCR_ENCODE[16] = {0x0A, 0x0B, 0x12, 0x13, 0x0E, 0x0F, 0x16, 0x17,
                           0x09, 0x19, 0x1A, 0x1B, 0x0D, 0x1D, 0x1E, 0x15};

// 0xFF marks the 16 five-bit values that are no GCR code.
const u8 GCR_DECODE[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x00, 0x01, 0xFF, 0x0C, 0x04, 0x05,
    0xFF, 0xFF, 0x02, 0x03, 0xFF, 0x0F, 0x06, 0x07, 0xFF, 0x09, 0x0A, 0x0B, 0xFF, 0x0D, 0x0E, 0xFF,
};

namespace {

constexpr u8 GAP_BYTE = 0x55;
constexpr u8 SYNC_BYTE = 0xFF;
constexpr int SYNC_LEN = 5;
constexpr int HEADER_GAP = 9;
constexpr u8 HEADER_MARK = 0x08;
constexpr u8 DATA_MARK = 0x07;
constexpr int DATA_BLOCK_BYTES = 260;  // mark, 256 bytes, checksum, two fill bytes
constexpr int SYNC_MIN_ONES = 10;

// Error codes of a D64's error bytes that change how a sector is recorded.
enum : u8 {
  ERR_NO_HEADER = 2,
  ERR_NO_SYNC = 3,
  ERR_NO_DATA = 4,
  ERR_DATA_CHECKSUM = 5,
  ERR_HEADER_CHECKSUM = 9,
  ERR_ID_MISMATCH = 0x0B,
};

int image_sector_count(const DiskImage* d) {
  return d->track_count <= 35 ? 683 : d->track_count <= 40 ? 768 : 802;
}

int tracks_for(int max_track) { return max_track <= 35 ? 35 : max_track <= 40 ? 40 : 42; }

// Writes bytes to a track, each encoded group of four as five GCR bytes.
struct TrackWriter {
  u8* out;
  int pos;
  int limit;
  void raw(u8 b, int n) {
    for (int i = 0; i < n; ++i) {
      if (pos < limit) out[pos] = b;
      ++pos;
    }
  }
  void encoded(const u8* in, int n) {
    for (int i = 0; i < n; i += 4) {
      u64 bits = 0;
      for (int k = 0; k < 4; ++k) {
        const u8 b = in[i + k];
        bits = (bits << 10) | (u64(GCR_ENCODE[b >> 4]) << 5) | GCR_ENCODE[b & 15];
      }
      for (int k = 4; k >= 0; --k) raw(static_cast<u8>(bits >> (8 * k)), 1);
    }
  }
};

inline int bit_at(const u8* g, u32 pos) { return (g[pos >> 3] >> (7 - (pos & 7))) & 1; }

// Ten bit cells starting at pos, taken modulo len bits.
u32 read_cells10(const u8* g, u32 pos, u32 len) {
  pos %= len;
  if (pos + 10 <= len) {
    const u32 i = pos >> 3, shift = pos & 7;
    const u32 w = (u32(g[i]) << 16) | (u32(g[i + 1]) << 8) | (shift > 6 ? g[i + 2] : 0u);
    return (w >> (14 - shift)) & 0x3FF;
  }
  u32 v = 0;
  for (int k = 0; k < 10; ++k) {
    v = (v << 1) | static_cast<u32>(bit_at(g, pos));
    pos = pos + 1 == len ? 0 : pos + 1;
  }
  return v;
}

// One byte from ten bit cells; -1 when either half is no GCR code.
int read_gcr_byte(const u8* g, u32 pos, u32 len) {
  const u32 v = read_cells10(g, pos, len);
  const u8 hi = GCR_DECODE[v >> 5];
  const u8 lo = GCR_DECODE[v & 31];
  if (hi == 0xFF || lo == 0xFF) return -1;
  return (hi << 4) | lo;
}

bool read_gcr_bytes(const u8* g, u32 pos, u32 len, u8* out, int n) {
  for (int i = 0; i < n; ++i) {
    const int b = read_gcr_byte(g, pos + 10u * static_cast<u32>(i), len);
    if (b < 0) return false;
    out[i] = static_cast<u8>(b);
  }
  return true;
}

void write_bits(u8* g, u32 pos, u32 len, u64 value, int n) {
  for (int i = n - 1; i >= 0; --i) {
    const u32 p = pos % len;
    const u8 mask = static_cast<u8>(0x80u >> (p & 7));
    if ((value >> i) & 1) g[p >> 3] = static_cast<u8>(g[p >> 3] | mask);
    else g[p >> 3] = static_cast<u8>(g[p >> 3] & ~mask);
    ++pos;
  }
}

// Walks a track as the drive's DOS finds sectors: after each SYNC the first
// byte tells a header from a data block; a data block belongs to the sector
// of the last good header of this track. Calls found(sector, bit position of
// the data block) for each data block that follows such a header. Two
// revolutions and a bit are scanned from the index, so a block across the
// track's end is seen whole.
template <typename Found>
void scan_track(const DiskImage* d, int track, Found found) {
  const int slot = 2 * (track - 1);
  const u32 bytes = d->track_len[slot];
  if (bytes == 0) return;
  const u32 len = bytes * 8;
  const u8* g = d->gcr[slot];
  // A byte at a time: only its first 0 bit can end a run of ten 1 bits that
  // came in from the bytes before; the run going out is its trailing 1 bits.
  const u32 scan_bytes = (2 * len + 4000) / 8;
  u32 ones = 0;
  int sector = -1;
  for (u32 i = 0; i < scan_bytes; ++i) {
    const u8 b = g[i % bytes];
    if (b == 0xFF) {
      ones += 8;
      continue;
    }
    const u32 lead = static_cast<u32>(std::countl_one(b));
    const u32 trail = static_cast<u32>(std::countr_one(b));
    if (ones + lead >= SYNC_MIN_ONES) {
      const u32 p = i * 8 + lead;
      const int first = read_gcr_byte(g, p, len);
      if (first == HEADER_MARK) {
        u8 h[7];
        // checksum, sector, track, ID2, ID1: the checksum covers the other four
        if (read_gcr_bytes(g, p + 10, len, h, 7) && (h[0] ^ h[1] ^ h[2] ^ h[3]) == h[4] &&
            h[2] == track)
          sector = h[1];
      } else if (first == DATA_MARK && sector >= 0) {
        found(sector, p);
        sector = -1;
      }
    }
    ones = trail;
  }
}

void data_block(const u8* sector, u8 mark, bool bad_checksum, u8* out) {
  out[0] = mark;
  std::memcpy(out + 1, sector, 256);
  u8 sum = 0;
  for (int i = 0; i < 256; ++i) sum ^= sector[i];
  out[257] = bad_checksum ? static_cast<u8>(~sum) : sum;
  out[258] = 0;
  out[259] = 0;
}

// A loaded track image becomes a 1541 disk of as many tracks as hold data;
// its sector view is what the tracks decode to, zero where nothing does.
void finish_track_image(DiskImage* d, int max_track) {
  d->track_count = tracks_for(max_track);
  d->kind = DISK_KIND_TRACKS;
  d->is_d81 = 0;
  d->has_error_info = 0;
  d->size = static_cast<u32>(image_sector_count(d)) * 256;
  std::memset(d->data, 0, d->size);
  disk_decode_gcr(d);
}

u32 le32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (u32(p[3]) << 24); }
u16 le16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
void put_le32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

} // namespace

int disk_encode_track(DiskImage* d, int track, u8 id1, u8 id2) {
  const int slot = 2 * (track - 1);
  u8* g = d->gcr[slot];
  std::memset(g, GAP_BYTE, GCR_TRACK_CAPACITY);
  const int zone = disk_speed_zone(track);
  const int len = DISK_ZONE_TRACK_LEN[zone];
  const int sectors = DISK_ZONE_SECTORS[zone];
  const int gap = DISK_ZONE_GAP[zone];
  const u32 error_base = static_cast<u32>(image_sector_count(d)) * 256;
  static const u8 ZERO[256] = {};
  TrackWriter w{g, 0, len};
  int end = 0;
  for (int s = 0; s < sectors; ++s) {
    const int index = disk_sector_index(d, track, s);
    const bool exists = index >= 0 && (u64(index) + 1) * 256 <= d->size;
    const u8* bytes = exists ? d->data + index * 256 : ZERO;
    u8 error = 1;
    if (d->has_error_info && index >= 0 && error_base + u32(index) < d->size)
      error = d->data[error_base + u32(index)];
    const u8 sync = error == ERR_NO_SYNC ? GAP_BYTE : SYNC_BYTE;
    const u8 t = static_cast<u8>(track);
    const u8 sec = static_cast<u8>(s);
    const u8 i1 = error == ERR_ID_MISMATCH ? static_cast<u8>(~id1) : id1;
    u8 sum = static_cast<u8>(sec ^ t ^ id2 ^ i1);
    if (error == ERR_HEADER_CHECKSUM) sum = static_cast<u8>(~sum);
    const u8 header[8] = {error == ERR_NO_HEADER ? u8(0xFF) : HEADER_MARK, sum, sec, t, id2, i1,
                          0x0F, 0x0F};
    u8 block[DATA_BLOCK_BYTES];
    data_block(bytes, error == ERR_NO_DATA ? u8(0x00) : DATA_MARK, error == ERR_DATA_CHECKSUM,
               block);
    w.raw(sync, SYNC_LEN);
    w.encoded(header, 8);
    w.raw(GAP_BYTE, HEADER_GAP);
    w.raw(sync, SYNC_LEN);
    w.encoded(block, DATA_BLOCK_BYTES);
    end = w.pos;
    w.raw(GAP_BYTE, gap);
  }
  d->track_len[slot] = static_cast<u16>(len);
  return end;
}

void disk_encode_gcr(DiskImage* d) {
  std::memset(d->track_len, 0, sizeof d->track_len);
  if (d->kind == DISK_KIND_NONE || d->is_d81) return;
  const int header = disk_sector_index(d, 18, 0);
  u8 id1 = 0, id2 = 0;
  if (header >= 0 && (u64(header) + 1) * 256 <= d->size) {
    id1 = d->data[header * 256 + 0xA2];
    id2 = d->data[header * 256 + 0xA3];
  }
  // Each track starts where the head finds it after stepping from the last
  // one: the previous track's end plus the time a step takes.
  int off = 0;
  const int last = std::min(d->track_count, 42);
  for (int t = 1; t <= last; ++t) {
    const int e = disk_encode_track(d, t, id1, id2);
    const int len = DISK_ZONE_TRACK_LEN[disk_speed_zone(t)];
    off = (off + e + 100 * len / 270) % len;
    u8* g = d->gcr[2 * (t - 1)];
    std::rotate(g, g + len - off, g + len);
  }
  d->sectors_stale = 0;
  d->gcr_stale = 0;
  std::memset(d->sector_dirty, 0, sizeof d->sector_dirty);
}

void disk_decode_track(DiskImage* d, int track) {
  const int slot = 2 * (track - 1);
  const u32 len = static_cast<u32>(d->track_len[slot]) * 8;
  const u8* g = d->gcr[slot];
  scan_track(d, track, [&](int sector, u32 pos) {
    u8 block[DATA_BLOCK_BYTES - 1];
    if (!read_gcr_bytes(g, pos + 10, len, block, DATA_BLOCK_BYTES - 1)) return;
    u8 sum = 0;
    for (int i = 0; i < 256; ++i) sum ^= block[i];
    if (sum != block[256]) return;
    const int index = disk_sector_index(d, track, sector);
    if (index < 0 || (u64(index) + 1) * 256 > d->size) return;
    std::memcpy(d->data + index * 256, block, 256);
  });
}

void disk_decode_gcr(DiskImage* d) {
  d->sectors_stale = 0;
  const int last = std::min(d->track_count, 42);
  for (int t = 1; t <= last; ++t) disk_decode_track(d, t);
}

void disk_patch_gcr(DiskImage* d) {
  const int header = disk_sector_index(d, 18, 0);
  u8 id1 = 0, id2 = 0;
  if (header >= 0 && (u64(header) + 1) * 256 <= d->size) {
    id1 = d->data[header * 256 + 0xA2];
    id2 = d->data[header * 256 + 0xA3];
  }
  const int last = std::min(d->track_count, 42);
  for (int t = 1; t <= last; ++t) {
    const int first = disk_sector_index(d, t, 0);
    const int count = disk_sectors_per_track(d, t);
    bool dirty = false;
    for (int s = 0; s < count; ++s) {
      const int i = first + s;
      if ((d->sector_dirty[i >> 3] >> (i & 7)) & 1) dirty = true;
    }
    if (!dirty) continue;
    const int slot = 2 * (t - 1);
    if (d->track_len[slot] == 0) {
      // Nothing was recorded here: a plain track loses nothing.
      disk_encode_track(d, t, id1, id2);
      continue;
    }
    const u32 len = static_cast<u32>(d->track_len[slot]) * 8;
    u8* g = d->gcr[slot];
    scan_track(d, t, [&](int sector, u32 pos) {
      const int index = disk_sector_index(d, t, sector);
      if (index < 0 || !((d->sector_dirty[index >> 3] >> (index & 7)) & 1)) return;
      if ((u64(index) + 1) * 256 > d->size) return;
      u8 block[DATA_BLOCK_BYTES];
      data_block(d->data + index * 256, DATA_MARK, false, block);
      for (int i = 0; i < DATA_BLOCK_BYTES; ++i) {
        const u32 code = (u32(GCR_ENCODE[block[i] >> 4]) << 5) | GCR_ENCODE[block[i] & 15];
        write_bits(g, pos + 10u * u32(i), len, code, 10);
      }
    });
  }
  d->gcr_stale = 0;
  std::memset(d->sector_dirty, 0, sizeof d->sector_dirty);
}

int disk_load_g64(DiskImage* d, const u8* bytes, std::size_t length) {
  if (length < 12) return -1;
  const u32 n = std::min<u32>(bytes[9], DISK_HALF_TRACKS);
  if (u64(length) < 12 + 8 * u64(n)) return -1;
  std::memset(d->gcr, 0, sizeof d->gcr);
  std::memset(d->track_len, 0, sizeof d->track_len);
  int max_track = 35;
  for (u32 i = 0; i < n; ++i) {
    const u64 o = le32(bytes + 12 + 4 * i);
    if (o == 0 || o + 2 > length) continue;
    const u64 k = le16(bytes + o);
    const u64 left = length - (o + 2);
    const u64 take = std::min<u64>(std::min<u64>(k, GCR_TRACK_CAPACITY), left);
    std::memcpy(d->gcr[i], bytes + o + 2, take);
    d->track_len[i] = static_cast<u16>(take);
    if (take != 0) max_track = std::max(max_track, static_cast<int>(i / 2 + 1));
  }
  finish_track_image(d, max_track);
  return 0;
}

void disk_write_g64(DiskImage* d, const u8** out, std::size_t* length) {
  static u8 buf[G64_MAX_SIZE];
  disk_sync_gcr(d);
  std::memset(buf, 0, 684);
  std::memcpy(buf, "GCR-1541", 8);
  buf[8] = 0;
  buf[9] = DISK_HALF_TRACKS;
  buf[10] = GCR_TRACK_CAPACITY & 0xFF;
  buf[11] = GCR_TRACK_CAPACITY >> 8;
  std::size_t pos = 684;
  for (int i = 0; i < DISK_HALF_TRACKS; ++i) {
    put_le32(buf + 12 + 4 * DISK_HALF_TRACKS + 4 * i, static_cast<u32>(disk_speed_zone(i / 2 + 1)));
    const u16 len = std::min<u16>(d->track_len[i], GCR_TRACK_CAPACITY);
    if (len == 0) continue;
    put_le32(buf + 12 + 4 * i, static_cast<u32>(pos));
    buf[pos] = static_cast<u8>(len);
    buf[pos + 1] = static_cast<u8>(len >> 8);
    std::memcpy(buf + pos + 2, d->gcr[i], len);
    std::memset(buf + pos + 2 + len, GAP_BYTE, GCR_TRACK_CAPACITY - len);
    pos += 2 + GCR_TRACK_CAPACITY;
  }
  *out = buf;
  *length = pos;
}

// The P64 loader is in gcr_p64.cpp; it finishes through this.
void gcr_finish_track_image(DiskImage* d, int max_track) { finish_track_image(d, max_track); }
