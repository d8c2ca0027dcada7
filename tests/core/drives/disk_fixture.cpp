/*
 * Builds disk images in memory as byte vectors for the drive tests. make_d64 and make_d81 lay out
 * a blank disk directly, and fill_pattern can then overwrite a D64's sectors. p64_track
 * range-codes the pulses of one track through RangeEncoder and Models, and make_p64 wraps such
 * chunks in a file. make_disk_with_files instead passes a blank image through a Machine's attach,
 * write and export calls, and returns an empty vector if one of them fails.
 */
#include "tests/core/drives/disk_fixture.h"

namespace {
int spt(int track) { return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17; }
int sector_count(int tracks) { return tracks == 35 ? 683 : tracks == 40 ? 768 : 802; }
void put_le32(std::vector<u8>* v, u32 x) {
  for (int i = 0; i < 4; ++i) v->push_back(static_cast<u8>(x >> (8 * i)));
}
} // namespace

std::size_t d64_offset(int track, int sector) {
  std::size_t index = 0;
  for (int t = 1; t < track; ++t) index += spt(t);
  return (index + sector) * 256;
}

std::vector<u8> make_d64(int tracks, bool with_errors, const char* name, u8 id1, u8 id2) {
  const int n = sector_count(tracks);
  std::vector<u8> img(n * 256 + (with_errors ? n : 0), 0);
  u8* h = img.data() + d64_offset(18, 0);
  h[0] = 18;
  h[1] = 1;
  h[2] = 0x41;
  // Entries stop at 35 on longer disks too: one for track 36 would start at 4 * 36 = 0x90, where
  // the name goes.
  for (int t = 1; t <= 35; ++t) {
    u8* e = h + 4 * t;
    const int s = spt(t);
    e[0] = static_cast<u8>(t == 18 ? s - 2 : s);
    for (int i = 0; i < s; ++i) e[1 + i / 8] |= static_cast<u8>(1 << (i % 8));
    // A set bit means free. Clearing bits 0 and 1 takes sectors 0 and 1, which matches the count
    // of 19 - 2 = 17.
    if (t == 18) e[1] &= 0xFC;
  }
  std::memset(h + 0x90, 0xA0, 0x1B);
  std::memcpy(h + 0x90, name, std::strlen(name));
  h[0xA2] = id1;
  h[0xA3] = id2;
  h[0xA5] = '2';
  h[0xA6] = 'A';
  u8* dir = img.data() + d64_offset(18, 1);
  dir[1] = 0xFF;
  if (with_errors) std::memset(img.data() + n * 256, 1, n);
  return img;
}

std::vector<u8> make_d81(bool with_errors) {
  std::vector<u8> img(819200 + (with_errors ? 3200 : 0), 0);
  auto sec = [&](int t, int s) { return img.data() + ((t - 1) * 40 + s) * 256; };
  u8* h = sec(40, 0);
  h[0] = 40;
  h[1] = 3;
  h[2] = 'D';
  std::memset(h + 4, 0xA0, 16);
  std::memcpy(h + 4, "D81 DISK", 8);
  h[0x16] = 'I';
  h[0x17] = 'D';
  h[0x19] = '3';
  h[0x1A] = 'D';
  for (int part = 0; part < 2; ++part) {
    u8* b = sec(40, 1 + part);
    b[0] = part == 0 ? 40 : 0;
    b[1] = part == 0 ? 2 : 0xFF;
    // Each BAM sector covers 40 tracks with six-byte entries, a free count and 40 sector bits, so
    // track 41 is the first entry of the second sector.
    for (int i = 0; i < 40; ++i) {
      const int t = part * 40 + i + 1;
      u8* e = b + 16 + 6 * i;
      e[0] = 40;
      std::memset(e + 1, 0xFF, 5);
      if (t == 40) {
        e[0] = 36;
        e[1] = 0xF0; // header, two BAM sectors, first directory sector
      }
    }
  }
  sec(40, 3)[1] = 0xFF;
  if (with_errors) std::memset(img.data() + 819200, 1, 3200);
  return img;
}

void fill_pattern(std::vector<u8>* image, int tracks) {
  for (int t = 1; t <= tracks; ++t) {
    if (t == 18) continue;
    for (int s = 0; s < spt(t); ++s) {
      u8* p = image->data() + d64_offset(t, s);
      for (int i = 0; i < 256; ++i) p[i] = static_cast<u8>(t * 7 + s * 13 + i * 3 + (i >> 5));
    }
  }
}

std::vector<u8> make_g64(const std::vector<std::vector<u8>>& slots, int entries) {
  const std::size_t table = 12;
  std::vector<u8> f(table + 8 * entries, 0);
  std::memcpy(f.data(), "GCR-1541", 8);
  f[9] = static_cast<u8>(entries);
  f[10] = 0x70;
  f[11] = 0x1F;
  for (std::size_t i = 0; i < slots.size() && i < std::size_t(entries); ++i) {
    if (slots[i].empty()) continue;
    // Taken before the record is appended, so it points at the record's two length bytes. With 84
    // entries the first record lies at 12 + 8 * 84 = 684.
    const u32 off = static_cast<u32>(f.size());
    for (int k = 0; k < 4; ++k) f[table + 4 * i + k] = static_cast<u8>(off >> (8 * k));
    f.push_back(static_cast<u8>(slots[i].size()));
    f.push_back(static_cast<u8>(slots[i].size() >> 8));
    f.insert(f.end(), slots[i].begin(), slots[i].end());
  }
  return f;
}

std::vector<u8> make_p64(const std::vector<P64Chunk>& chunks, u32 version) {
  std::vector<u8> body;
  for (const P64Chunk& c : chunks) {
    body.insert(body.end(), c.id.begin(), c.id.end());
    put_le32(&body, static_cast<u32>(c.data.size()));
    put_le32(&body, 0);
    body.insert(body.end(), c.data.begin(), c.data.end());
  }
  std::vector<u8> f(8);
  std::memcpy(f.data(), "P64-1541", 8);
  put_le32(&f, version);
  put_le32(&f, 0);
  put_le32(&f, static_cast<u32>(body.size()));
  put_le32(&f, 0);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

namespace {

// The encoding side of the format's binary range coder.
struct RangeEncoder {
  u32 low = 0, high = 0xFFFFFFFF;
  std::vector<u8> out;
  void bit(u16* p, int b) {
    // *p is the chance of a 1 in 4096ths. Shifting before multiplying keeps the product within 32
    // bits: at first mid is 0xFFFFF * 2048 = 0x7FFFF800. A 1 keeps the part up to mid and raises
    // *p to 2175, a 0 keeps the rest and lowers it to 1920. The steps die out at 4080 and 15, so
    // *p never reaches 4096 or 0.
    const u32 mid = low + ((high - low) >> 12) * *p;
    if (b) {
      high = mid;
      *p = static_cast<u16>(*p + ((0xFFF - *p) >> 4));
    } else {
      low = mid + 1;
      *p = static_cast<u16>(*p - (*p >> 4));
    }
    // Once the top bytes of low and high agree, no later bit can change them, so that byte goes
    // out and the range widens by eight bits.
    while ((low ^ high) <= 0xFFFFFF) {
      out.push_back(static_cast<u8>(high >> 24));
      low <<= 8;
      high = (high << 8) | 0xFF;
    }
  }
  void flush() {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<u8>(low >> (8 * i)));
  }
};

struct Models {
  std::vector<u16> bytes = std::vector<u16>(8 * 65536, 2048);
  u16 flags[8] = {2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048};
  u8 prev[8] = {};
  void value(RangeEncoder* rc, int m, u32 v) {
    for (int b = 0; b < 4; ++b) {
      const u8 byte = static_cast<u8>(v >> (8 * b));
      u32 c = 1;
      for (int i = 7; i >= 0; --i) {
        const int bit = (byte >> i) & 1;
        // Each of the eight byte positions has its own 65536 probabilities, picked by the byte
        // last coded there and by c, which gathers the bits sent so far behind a leading 1: after
        // bits 1 and 0 it is 6.
        rc->bit(&bytes[(m + b) * 65536 + (((u32(prev[m + b]) << 8) | c) & 0xFFFF)], bit);
        c = (c << 1) | static_cast<u32>(bit);
      }
      prev[m + b] = byte;
    }
  }
};

} // namespace

P64Chunk p64_track(int half_track, const std::vector<u32>& positions,
                   const std::vector<u32>& strengths) {
  RangeEncoder rc;
  Models md;
  int pf = 0, sf = 0;
  u32 last = 0, delta = 0, strength = 0;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    // The first distance counts from 0. Positions 100, 200 and 350 give 100, 100 and 150, so the
    // flags are 1, 0, 1 and only two distances are coded.
    const u32 d = positions[i] - last;
    last = positions[i];
    // A repeated distance is left to carry over, as an encoder would.
    const int new_delta = d != delta || i == 0;
    // The previous flag picks the probability for this one. Distances use entries 0 and 1,
    // strengths 4 and 5.
    rc.bit(&md.flags[pf], new_delta);
    pf = new_delta;
    if (new_delta) md.value(&rc, 0, d);
    delta = d;
    const u32 want = i < strengths.size() ? strengths[i] : 0xFFFFFFFF;
    const int new_strength = want != strength;
    rc.bit(&md.flags[4 + sf], new_strength);
    sf = new_strength;
    if (new_strength) md.value(&rc, 4, want - strength);
    strength = want;
  }
  rc.flush();
  P64Chunk c;
  c.id = std::string("HTP") + static_cast<char>(half_track);
  put_le32(&c.data, static_cast<u32>(positions.size()));
  put_le32(&c.data, static_cast<u32>(rc.out.size()));
  c.data.insert(c.data.end(), rc.out.begin(), rc.out.end());
  return c;
}

std::vector<u8> make_disk_with_files(const std::vector<std::pair<std::string, std::vector<u8>>>& files,
                                     bool d81) {
  auto m = std::make_unique<Machine>();
  machine_init(m.get(), 44100);
  auto image = d81 ? make_d81() : make_d64();
  if (disk_attach(m.get(), image.data(), image.size()) != 0) return {};
  for (const auto& [name, data] : files)
    if (disk_write_file(&m->disk, reinterpret_cast<const u8*>(name.data()), int(name.size()), 0, data.data(),
                        data.size()) != DOS_OK)
      return {};
  const u8* out = nullptr;
  std::size_t len = 0;
  if (disk_export(m.get(), 0, &out, &len) != 1) return {};
  // Copied out here because m, and the disk in it, ends with this function.
  return std::vector<u8>(out, out + len);
}
