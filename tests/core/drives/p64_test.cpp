// P64 flux tracks: the range-coded pulses, the read circuit's bits, and
// the rules a file must keep.
#include <gtest/gtest.h>

#include <random>

#include "tests/core/drives/disk_fixture.h"

namespace {

// The read circuit tick by tick: a 16 MHz counter loaded with the zone
// carrying into a 4-bit cell counter, a transition taking effect 40 ticks
// after it passes the head.
std::vector<int> reference_bits(const std::vector<u32>& pulses, int zone) {
  std::vector<int> bits;
  int g = zone, cells = 0, h = 0, j = 0;
  u32 start = 0;
  for (std::size_t i = 0; i <= pulses.size(); ++i) {
    const u32 end = i < pulses.size() ? pulses[i] : 3200000;
    if (i > 0) h ^= 1;
    for (u32 t = 0; t < end - start && bits.size() < 63424; ++t) {
      if (t == 40 && h != j) {
        g = zone;
        cells = 0;
        j = h;
      } else if (g == 16) {
        g = zone;
        cells = (cells + 1) % 16;
        if (cells % 4 == 2) bits.push_back(cells == 2);
      }
      ++g;
    }
    start = end;
  }
  return bits;
}

std::vector<int> unpack(const u8* bytes, int n) {
  std::vector<int> bits(n);
  for (int i = 0; i < n; ++i) bits[i] = (bytes[i >> 3] >> (7 - (i & 7))) & 1;
  return bits;
}

TEST(P64Flux, MatchesTheTickByTickReadCircuit) {
  std::mt19937 rng(1541);
  static u8 out[GCR_TRACK_CAPACITY];
  for (int zone = 0; zone < 4; ++zone) {
    for (int run = 0; run < 3; ++run) {
      std::vector<u32> p;
      // Spacings from far closer than the 40-tick delay to several cells.
      u32 pos = rng() % 60;
      while (pos < 3200000) {
        p.push_back(pos);
        pos += 1 + rng() % (run == 0 ? 60 : 400);
      }
      const auto want = reference_bits(p, zone);
      const int n = gcr_flux_to_bits(p.data(), static_cast<int>(p.size()), zone, out);
      ASSERT_EQ(n, static_cast<int>(want.size())) << zone << " " << run;
      EXPECT_EQ(unpack(out, n), want) << zone << " " << run;
    }
  }
  // No transitions at all: every fourth cell still reads as a 1.
  const int n = gcr_flux_to_bits(nullptr, 0, 3, out);
  EXPECT_EQ(n, static_cast<int>(reference_bits({}, 3).size()));
  EXPECT_EQ(out[0], 0x88);
}

TEST(P64Flux, TransitionsCellsApartReadAsOnesAndZeros) {
  // Zone 3: a cell is 52 ticks. Gaps of 1, 2 and 3 cells give 1, 10, 100.
  const int gaps[] = {1, 2, 3, 1, 1, 3, 2};
  std::vector<u32> p = {1000};
  for (int g : gaps) p.push_back(p.back() + 52 * g);
  static u8 out[GCR_TRACK_CAPACITY];
  const int n = gcr_flux_to_bits(p.data(), static_cast<int>(p.size()), 3, out);
  const auto bits = unpack(out, n);
  // The first transition takes effect at 1040; its 1 is the bit that
  // follows two carries of the cell counter.
  std::string s;
  for (int b : bits) s += char('0' + b);
  EXPECT_NE(s.find("1101001110010"), std::string::npos) << s.substr(0, 60);
  EXPECT_EQ(n, 3200000 / 52);

  // One transition, at tick 20000: every fourth cell reads 1 up to it (385
  // bits by tick 20040), and the cell after it reads 1 out of turn. No
  // transition happens at the index.
  const u32 one = 20000;
  gcr_flux_to_bits(&one, 1, 3, out);
  const auto single = unpack(out, 400);
  for (int i = 0; i < 385; ++i) ASSERT_EQ(single[i], i % 4 == 0) << i;
  EXPECT_EQ(single[385], 1);
  EXPECT_EQ(single[386], 0);
}

// Track 1 of a D64, without skew, recorded as flux: a transition at each
// 1 bit's cell.
std::vector<u32> flux_of_track1(DiskImage* d, const std::vector<u8>& image) {
  std::memcpy(d->data, image.data(), image.size());
  d->size = static_cast<u32>(image.size());
  d->track_count = 35;
  d->has_error_info = 0;
  disk_encode_track(d, 1, 'I', 'D');
  std::vector<u32> p;
  for (int i = 0; i < 7692 * 8; ++i)
    if ((d->gcr[0][i >> 3] >> (7 - (i & 7))) & 1) p.push_back(static_cast<u32>(i) * 52 + 20);
  return p;
}

TEST(P64Attach, AWrittenTrackDecodesToItsSectors) {
  auto m = bare_machine();
  auto img = make_d64();
  fill_pattern(&img, 35);
  static DiskImage scratch;
  const auto pulses = flux_of_track1(&scratch, img);
  auto f = make_p64({{"META", {1, 2, 3}}, p64_track(2, pulses)});
  ASSERT_EQ(disk_attach(m.get(), f.data(), f.size()), 0);
  const DiskImage& d = m->disk;
  EXPECT_EQ(d.kind, DISK_KIND_TRACKS);
  EXPECT_EQ(d.track_count, 35);
  EXPECT_EQ(d.size, 174848u);
  EXPECT_EQ(d.track_len[0], 3200000 / 52 / 8);
  for (int s = 0; s < 21; ++s)
    EXPECT_EQ(0, std::memcmp(d.data + s * 256, img.data() + s * 256, 256)) << "sector " << s;
  EXPECT_EQ(d.data[21 * 256 + 5], 0); // track 2 has no flux: zero
  for (int h = 1; h < 84; ++h) EXPECT_EQ(d.track_len[h], 0) << h;
}

TEST(P64Attach, TrackRules) {
  auto m = bare_machine();
  const std::vector<u32> some = {100, 200, 300, 400};
  // No track chunk: an empty 35-track disk.
  auto empty = make_p64({{"META", {0}}});
  ASSERT_EQ(disk_attach(m.get(), empty.data(), empty.size()), 0);
  EXPECT_EQ(m->disk.track_count, 35);
  // The highest half track sets the track count.
  auto top = make_p64({p64_track(85, some)});
  ASSERT_EQ(disk_attach(m.get(), top.data(), top.size()), 0);
  EXPECT_EQ(m->disk.track_count, 42);
  EXPECT_NE(m->disk.track_len[83], 0);
  auto forty = make_p64({p64_track(80, some)});
  ASSERT_EQ(disk_attach(m.get(), forty.data(), forty.size()), 0);
  EXPECT_EQ(m->disk.track_count, 40);
  // Half tracks outside 2-85 are other chunks; a half track is taken once.
  auto outside = make_p64({p64_track(1, some), p64_track(86, some)});
  ASSERT_EQ(disk_attach(m.get(), outside.data(), outside.size()), 0);
  for (int h = 0; h < 84; ++h) EXPECT_EQ(m->disk.track_len[h], 0);
  auto twice = make_p64({p64_track(3, some), p64_track(3, {})});
  ASSERT_EQ(disk_attach(m.get(), twice.data(), twice.size()), 0);
  EXPECT_NE(m->disk.track_len[1], 0);
  // Weak pulses are no transitions: the same bits as without them.
  auto weak = make_p64({p64_track(2, {100, 5000, 9000}, {0xFFFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF})});
  auto strong = make_p64({p64_track(2, {100, 9000})});
  ASSERT_EQ(disk_attach(m.get(), weak.data(), weak.size()), 0);
  const std::vector<u8> weak_track(m->disk.gcr[0], m->disk.gcr[0] + GCR_TRACK_CAPACITY);
  ASSERT_EQ(disk_attach(m.get(), strong.data(), strong.size()), 0);
  EXPECT_EQ(0, std::memcmp(weak_track.data(), m->disk.gcr[0], GCR_TRACK_CAPACITY));
  auto with_middle = make_p64({p64_track(2, {100, 5000, 9000})});
  ASSERT_EQ(disk_attach(m.get(), with_middle.data(), with_middle.size()), 0);
  EXPECT_NE(0, std::memcmp(weak_track.data(), m->disk.gcr[0], GCR_TRACK_CAPACITY));
  // Pulses past the revolution are not stored: a track of them is empty.
  auto late = make_p64({p64_track(2, {3200000, 3200100})});
  ASSERT_EQ(disk_attach(m.get(), late.data(), late.size()), 0);
  EXPECT_EQ(m->disk.track_len[0], 0);
}

void set_le32(std::vector<u8>* f, std::size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) (*f)[at + i] = static_cast<u8>(v >> (8 * i));
}

TEST(P64Attach, MalformedFilesAreRefusedAndChangeNothing) {
  auto m = bare_machine();
  auto d64 = make_d64();
  ASSERT_EQ(disk_attach(m.get(), d64.data(), d64.size()), 0);
  const auto before = machine_bytes(m.get());
  const auto good = make_p64({p64_track(2, {100, 200}), p64_track(4, {300, 400})});
  ASSERT_EQ(disk_attach(bare_machine().get(), good.data(), good.size()), 0);
  const std::size_t first = 24;                          // the first chunk's header
  const std::size_t second = first + 12 + (good[first + 4] | (good[first + 5] << 8));
  std::vector<std::pair<const char*, std::vector<u8>>> bad;
  auto f = good;
  set_le32(&f, 8, 1);
  bad.push_back({"version 1", f});
  f = good;
  f.resize(23);
  bad.push_back({"shorter than the header", f});
  f = good;
  f.pop_back();
  bad.push_back({"shorter than the chunk area", f});
  f = good;
  set_le32(&f, 16, 0xFFFFFFF0);
  bad.push_back({"chunk area past the end (wraps in 32 bits)", f});
  f = good;
  set_le32(&f, second + 4, 0xFFFFFFFF);
  bad.push_back({"chunk data past the chunk area", f});
  f = good;
  set_le32(&f, first + 4, 7);
  bad.push_back({"track chunk under 8 bytes", f});
  f = good;
  set_le32(&f, second + 16, 0xFFFFFFF9);
  bad.push_back({"compressed size past the chunk (wraps in 32 bits)", f});
  f = good;
  set_le32(&f, first + 16, static_cast<u32>(second - first));
  bad.push_back({"compressed size past the chunk", f});
  for (const auto& [what, file] : bad) {
    EXPECT_EQ(disk_attach(m.get(), file.data(), file.size()), -1) << what;
    EXPECT_TRUE(machine_equals(m.get(), before)) << what;
  }
  // The chunk walk ends where a chunk header no longer fits.
  f = good;
  f.insert(f.end(), {'X', 'Y', 'Z', 0, 0, 0});
  set_le32(&f, 16, static_cast<u32>(f.size() - 24));
  EXPECT_EQ(disk_attach(m.get(), f.data(), f.size()), 0);
}

TEST(P64Attach, HostilePulseCountsEndQuickly) {
  auto m = bare_machine();
  // A billion pulses claimed, a few bytes of data, and a huge first delta
  // made of saturated models: the decoder stops at the end of its input.
  std::vector<u8> chunk(8 + 16, 0xFF);
  chunk[0] = 0;
  chunk[1] = 0;
  chunk[2] = 0;
  chunk[3] = 0x40;
  chunk[4] = 16;
  chunk[5] = chunk[6] = chunk[7] = 0;
  auto f = make_p64({{std::string("HTP") + char(2), chunk}});
  EXPECT_EQ(disk_attach(m.get(), f.data(), f.size()), 0);
  std::vector<u8> zeros(8 + 16, 0);
  zeros[3] = 0x40;
  zeros[4] = 16;
  f = make_p64({{std::string("HTP") + char(2), zeros}});
  EXPECT_EQ(disk_attach(m.get(), f.data(), f.size()), 0);
}

} // namespace
