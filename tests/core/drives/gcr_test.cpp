// GCR tracks: encoding sectors with their flaws, decoding them back, G64
// files in and out, and sector writes on a disk that came as tracks.
#include <gtest/gtest.h>

#include "tests/core/drives/disk_fixture.h"

namespace {

const u8* export_form(Machine* m, int form, std::size_t* len) {
  const u8* out = nullptr;
  EXPECT_EQ(disk_export(m, form, &out, len), 1);
  return out;
}

std::vector<u8> export_bytes(Machine* m, int form) {
  std::size_t len = 0;
  const u8* p = export_form(m, form, &len);
  return p ? std::vector<u8>(p, p + len) : std::vector<u8>();
}

// Forgets the sector view and decodes it again from the tracks.
void redecode(DiskImage* d) {
  std::memset(d->data, 0, d->size);
  d->sectors_stale = 1;
  disk_sync_sectors(d);
}

TEST(GcrRoundTrip, EveryTrackOfEveryZoneFor35To42Tracks) {
  auto m = bare_machine();
  for (int tracks : {35, 40, 42}) {
    auto f = make_d64(tracks);
    fill_pattern(&f, tracks);
    ASSERT_EQ(disk_attach(m.get(), f.data(), f.size()), 0);
    DiskImage* d = &m->disk;
    for (int t = 1; t <= tracks; ++t)
      EXPECT_EQ(d->track_len[2 * (t - 1)], DISK_ZONE_TRACK_LEN[disk_speed_zone(t)]) << t;
    redecode(d);
    EXPECT_EQ(0, std::memcmp(d->data, f.data(), f.size())) << tracks << " tracks";
  }
}

TEST(GcrEncode, TrackLayoutAndSkew) {
  auto m = bare_machine();
  auto f = make_d64();
  ASSERT_EQ(disk_attach(m.get(), f.data(), f.size()), 0);
  // The end of the last data block in each zone's track.
  const int ends[4] = {6226, 6644, 7104, 7674};
  const int first_tracks[4] = {31, 25, 18, 1};
  for (int z = 0; z < 4; ++z)
    EXPECT_EQ(disk_encode_track(&m->disk, first_tracks[z], 'I', 'D'), ends[z]) << z;
  disk_encode_gcr(&m->disk);
  // Track 1 is turned so that sector 0's SYNC starts at byte 2830.
  const u8* t1 = m->disk.gcr[0];
  EXPECT_EQ(t1[2829], 0x55);
  for (int i = 2830; i < 2835; ++i) EXPECT_EQ(t1[i], 0xFF) << i;
  EXPECT_NE(t1[2835], 0xFF);
}

// Finds sector s's header on track t (bit-aligned as the encoder writes
// them, after a SYNC) and returns the byte offset of its first GCR byte.
int find_header(const DiskImage* d, int t, int s) {
  const int slot = 2 * (t - 1);
  const int len = d->track_len[slot];
  const u8* g = d->gcr[slot];
  for (int i = 0; i < len; ++i) {
    if (g[i] != 0xFF || g[(i + 1) % len] == 0xFF) continue;
    u8 raw[10];
    for (int k = 0; k < 10; ++k) raw[k] = g[(i + 1 + k) % len];
    u64 bits = 0;
    for (int k = 0; k < 5; ++k) bits = (bits << 8) | raw[k];
    const u8 b0 = static_cast<u8>((GCR_DECODE[(bits >> 35) & 31] << 4) | GCR_DECODE[(bits >> 30) & 31]);
    const u8 b2 = static_cast<u8>((GCR_DECODE[(bits >> 15) & 31] << 4) | GCR_DECODE[(bits >> 10) & 31]);
    if ((b0 == 0x08 || b0 == 0xFF) && b2 == s && GCR_DECODE[(bits >> 35) & 31] != 0xFF)
      return (i + 1) % len;
  }
  return -1;
}

TEST(GcrEncode, EachErrorCodeGivesTheFlawTheDriveReports) {
  struct Case {
    u8 code;
    bool decodes; // the sector comes back from the track
  };
  const Case cases[] = {{1, true},  {2, false}, {3, false}, {4, false},
                        {5, false}, {9, false}, {0x0B, true}, {0x1F, true}};
  auto m = bare_machine();
  for (const Case& c : cases) {
    auto f = make_d64(35, true);
    fill_pattern(&f, 35);
    const int index = 21 + 4; // track 2 sector 4
    f[683 * 256 + index] = c.code;
    ASSERT_EQ(disk_attach(m.get(), f.data(), f.size()), 0);
    DiskImage* d = &m->disk;
    redecode(d);
    const bool back = std::memcmp(d->data + index * 256, f.data() + index * 256, 256) == 0;
    EXPECT_EQ(back, c.decodes) << int(c.code);
    // The neighbours are not touched by the flaw.
    EXPECT_EQ(0, std::memcmp(d->data + (index + 1) * 256, f.data() + (index + 1) * 256, 256));
    EXPECT_EQ(0, std::memcmp(d->data + (index - 1) * 256, f.data() + (index - 1) * 256, 256));
  }
}

TEST(GcrEncode, IdMismatchAndMissingSyncAreVisibleOnTheTrack) {
  auto m = bare_machine();
  auto f = make_d64(35, true, "X", 0x41, 0x42);
  f[683 * 256 + 3] = 0x0B; // track 1 sector 3
  f[683 * 256 + 5] = 3;    // track 1 sector 5
  ASSERT_EQ(disk_attach(m.get(), f.data(), f.size()), 0);
  const DiskImage* d = &m->disk;
  // The header's ID1 (sixth header byte) is the inverted 0x41; the checksum
  // agrees with it, so only the ID compare fails.
  const int at = find_header(d, 1, 3);
  ASSERT_GE(at, 0);
  const u8* g = d->gcr[0];
  u64 bits = 0;
  for (int k = 5; k < 10; ++k) bits = (bits << 8) | g[(at + k) % d->track_len[0]];
  const u8 id1 = static_cast<u8>((GCR_DECODE[(bits >> 25) & 31] << 4) | GCR_DECODE[(bits >> 20) & 31]);
  EXPECT_EQ(id1, static_cast<u8>(~0x41));
  EXPECT_GE(find_header(d, 1, 4), 0);
  EXPECT_LT(find_header(d, 1, 5), 0); // no SYNC in front of it
}

TEST(G64, FreshD64ExportsAs35RecordsAndReattachesIdentically) {
  auto m = bare_machine();
  auto f = make_d64();
  fill_pattern(&f, 35);
  ASSERT_EQ(disk_attach(m.get(), f.data(), f.size()), 0);
  auto g64 = export_bytes(m.get(), 2);
  ASSERT_EQ(g64.size(), 278234u);
  EXPECT_EQ(0, std::memcmp(g64.data(), "GCR-1541", 8));
  EXPECT_EQ(g64[9], 84);
  for (int i = 0; i < 84; ++i) {
    const u32 off = g64[12 + 4 * i] | (g64[13 + 4 * i] << 8) | (g64[14 + 4 * i] << 16);
    EXPECT_EQ(off != 0, i % 2 == 0 && i < 70) << i;
    const int track = i / 2 + 1;
    EXPECT_EQ(g64[348 + 4 * i], track <= 17 ? 3 : track <= 24 ? 2 : track <= 30 ? 1 : 0) << i;
  }
  ASSERT_EQ(disk_attach(m.get(), g64.data(), g64.size()), 0);
  EXPECT_EQ(m->disk.kind, DISK_KIND_TRACKS);
  EXPECT_EQ(m->disk.track_count, 35);
  EXPECT_EQ(export_bytes(m.get(), 2), g64);
  // The sectors decoded from the tracks are the D64's.
  EXPECT_EQ(export_bytes(m.get(), 1), f);
  EXPECT_EQ(export_bytes(m.get(), 0), g64);
}

TEST(G64, LoadRules) {
  auto m = bare_machine();
  // No entries at all: an empty 35-track disk.
  auto empty = make_g64({}, 0);
  ASSERT_EQ(disk_attach(m.get(), empty.data(), empty.size()), 0);
  EXPECT_EQ(m->disk.track_count, 35);
  EXPECT_EQ(m->disk.size, 174848u);
  const std::vector<u8> zero(174848, 0);
  EXPECT_EQ(0, std::memcmp(m->disk.data, zero.data(), zero.size()));

  // Data only for track 41: 42 tracks.
  std::vector<std::vector<u8>> slots(84);
  slots[80] = std::vector<u8>(100, 0x55);
  auto g = make_g64(slots);
  ASSERT_EQ(disk_attach(m.get(), g.data(), g.size()), 0);
  EXPECT_EQ(m->disk.track_count, 42);
  EXPECT_EQ(m->disk.size, 205312u);
  slots[80].clear();
  slots[78] = std::vector<u8>(100, 0x55); // track 40
  g = make_g64(slots);
  ASSERT_EQ(disk_attach(m.get(), g.data(), g.size()), 0);
  EXPECT_EQ(m->disk.track_count, 40);

  // A record longer than a slot is cut at 7928 bytes; one that runs past
  // the file's end keeps what the file holds; an offset past the end is
  // no record.
  std::vector<std::vector<u8>> big(84);
  big[0] = std::vector<u8>(8000, 0xAB);
  g = make_g64(big);
  ASSERT_EQ(disk_attach(m.get(), g.data(), g.size()), 0);
  EXPECT_EQ(m->disk.track_len[0], 7928);
  g.resize(g.size() - 8000 + 300);
  ASSERT_EQ(disk_attach(m.get(), g.data(), g.size()), 0);
  EXPECT_EQ(m->disk.track_len[0], 300);
  g[12] = 0xFF;
  g[13] = 0xFF;
  g[14] = 0xFF;
  g[15] = 0xFF; // offset 0xFFFFFFFF: in 32 bits it would wrap past the check
  ASSERT_EQ(disk_attach(m.get(), g.data(), g.size()), 0);
  EXPECT_EQ(m->disk.track_len[0], 0);

  // More than 84 entries: the rest is not looked at, but the tables of all
  // declared entries must be in the file.
  auto many = make_g64({}, 100);
  ASSERT_EQ(disk_attach(m.get(), many.data(), many.size()), 0);
  many.resize(12 + 8 * 84 - 1);
  EXPECT_EQ(disk_attach(m.get(), many.data(), many.size()), -1);
}

TEST(G64, ASectorWriteRewritesOnlyThatSectorsDataBlock) {
  auto m = bare_machine();
  auto f = make_d64();
  fill_pattern(&f, 35);
  ASSERT_EQ(disk_attach(m.get(), f.data(), f.size()), 0);
  auto g64 = export_bytes(m.get(), 2);
  // A half track and a marked gap that no sector encoder would write.
  std::vector<std::vector<u8>> slots(84);
  for (int i = 0; i < 84; ++i) {
    const u32 off = g64[12 + 4 * i] | (g64[13 + 4 * i] << 8) | (g64[14 + 4 * i] << 16);
    if (off == 0) continue;
    const int len = g64[off] | (g64[off + 1] << 8);
    slots[i].assign(g64.begin() + off + 2, g64.begin() + off + 2 + len);
  }
  slots[1] = std::vector<u8>(5000, 0x96);
  slots[0][100] = 0x5A; // inside a gap of track 1
  auto protected_disk = make_g64(slots);
  ASSERT_EQ(disk_attach(m.get(), protected_disk.data(), protected_disk.size()), 0);
  const auto tracks_before = std::vector<u8>(&m->disk.gcr[0][0], &m->disk.gcr[0][0] + 84 * 7928);

  u8* s = disk_sector_write(&m->disk, 1, 7);
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 256; ++i) s[i] = static_cast<u8>(255 - i);
  const std::vector<u8> wanted(s, s + 256);
  auto saved = export_bytes(m.get(), 2);
  EXPECT_EQ(m->disk.gcr_stale, 0);

  // Only bytes within one data block of track 1 differ.
  int first = -1, last = -1, elsewhere = 0;
  for (int h = 0; h < 84; ++h)
    for (int i = 0; i < 7928; ++i)
      if (m->disk.gcr[h][i] != tracks_before[h * 7928 + i]) {
        if (h != 0) ++elsewhere;
        else {
          if (first < 0) first = i;
          last = i;
        }
      }
  EXPECT_EQ(elsewhere, 0);
  ASSERT_GE(first, 0);
  EXPECT_LT(last - first, 325);
  EXPECT_EQ(m->disk.gcr[0][100], 0x5A);
  EXPECT_EQ(m->disk.track_len[1], 5000);

  // The saved disk holds the new sector and everything else as it was.
  ASSERT_EQ(disk_attach(m.get(), saved.data(), saved.size()), 0);
  EXPECT_EQ(0, std::memcmp(disk_sector_read(&m->disk, 1, 7), wanted.data(), 256));
  EXPECT_EQ(0, std::memcmp(disk_sector_read(&m->disk, 1, 8), f.data() + d64_offset(1, 8), 256));
  EXPECT_EQ(m->disk.track_len[1], 5000);
}

TEST(G64, SectorWritesOnAnEmptyTrackGetAFreshTrack) {
  auto m = bare_machine();
  auto empty = make_g64({}, 84);
  ASSERT_EQ(disk_attach(m.get(), empty.data(), empty.size()), 0);
  u8* s = disk_sector_write(&m->disk, 20, 2);
  ASSERT_NE(s, nullptr);
  s[0] = 0x99;
  disk_sync_gcr(&m->disk);
  EXPECT_EQ(m->disk.track_len[38], DISK_ZONE_TRACK_LEN[2]);
  EXPECT_EQ(m->disk.track_len[36], 0);
  redecode(&m->disk);
  EXPECT_EQ(disk_sector_read(&m->disk, 20, 2)[0], 0x99);
}

TEST(DiskExport, FormsAndRefusals) {
  auto m = bare_machine();
  const u8* out = nullptr;
  std::size_t len = 0;
  EXPECT_EQ(disk_export(m.get(), 1, &out, &len), 0); // nothing attached
  auto d81 = make_d81(true);
  ASSERT_EQ(disk_attach(m.get(), d81.data(), d81.size()), 0);
  EXPECT_EQ(disk_export(m.get(), 2, &out, &len), 0);
  EXPECT_EQ(export_bytes(m.get(), 0), d81);
  EXPECT_EQ(export_bytes(m.get(), 3), d81);
  EXPECT_EQ(disk_export(m.get(), 4, &out, &len), 0);
  auto d64 = make_d64(40, true);
  ASSERT_EQ(disk_attach(m.get(), d64.data(), d64.size()), 0);
  EXPECT_EQ(export_bytes(m.get(), 0), d64);
  EXPECT_EQ(export_bytes(m.get(), 3), d64);
  EXPECT_EQ(export_bytes(m.get(), 2).size(), 684u + 40 * 7930);
}

} // namespace

namespace {

// A track as a real drive leaves it: its SYNC marks fall anywhere within a
// byte and a sector runs across the end of the track.
std::vector<u8> shifted_by_bits(const u8* track, int len, int shift) {
  std::vector<u8> out(len, 0);
  const int bits = len * 8;
  for (int i = 0; i < bits; ++i) {
    const int from = (i + shift) % bits;
    if ((track[from >> 3] >> (7 - (from & 7))) & 1) out[i >> 3] |= static_cast<u8>(0x80 >> (i & 7));
  }
  return out;
}

TEST(GcrDecode, SyncsAtAnyBitAndSectorsAcrossTheTrackEnd) {
  auto m = bare_machine();
  auto f = make_d64();
  fill_pattern(&f, 35);
  ASSERT_EQ(disk_attach(m.get(), f.data(), f.size()), 0);
  std::vector<std::vector<u8>> slots(84);
  for (int t = 1; t <= 35; ++t) {
    const int slot = 2 * (t - 1);
    // Shifts of 1 to 7 bits, and a start inside some sector's data block.
    slots[slot] = shifted_by_bits(m->disk.gcr[slot], m->disk.track_len[slot], 8 * 700 + t % 7 + 1);
  }
  auto g = make_g64(slots);
  ASSERT_EQ(disk_attach(m.get(), g.data(), g.size()), 0);
  const u8* out = nullptr;
  std::size_t len = 0;
  ASSERT_EQ(disk_export(m.get(), 1, &out, &len), 1);
  EXPECT_EQ(std::vector<u8>(out, out + len), f);

  // A patched sector on such a track is found again where it was.
  u8* s = disk_sector_write(&m->disk, 3, 11);
  ASSERT_NE(s, nullptr);
  std::memset(s, 0xC3, 256);
  disk_sync_gcr(&m->disk);
  std::memset(m->disk.data, 0, m->disk.size);
  m->disk.sectors_stale = 1;
  EXPECT_EQ(disk_sector_read(&m->disk, 3, 11)[200], 0xC3);
  EXPECT_EQ(0, std::memcmp(disk_sector_read(&m->disk, 3, 10), f.data() + d64_offset(3, 10), 256));
  EXPECT_EQ(0, std::memcmp(disk_sector_read(&m->disk, 3, 12), f.data() + d64_offset(3, 12), 256));
}

} // namespace
