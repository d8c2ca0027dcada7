// Attaching, detaching and exporting disk images; sector access and the
// modified flag.
#include <gtest/gtest.h>

#include "tests/core/drives/disk_fixture.h"

namespace {

// The sizes with error_info carry one extra byte per sector: 174848 bytes are 683 sectors, so the
// file becomes 174848 + 683 = 175531.
struct SizeCase {
  u32 size;
  int tracks;
  int error_info;
  int kind;
};

TEST(DiskAttach, EverySectorImageSizeIsRecognised) {
  const SizeCase cases[] = {
      {174848, 35, 0, DISK_KIND_D64}, {175531, 35, 1, DISK_KIND_D64},
      {196608, 40, 0, DISK_KIND_D64}, {197376, 40, 1, DISK_KIND_D64},
      {205312, 42, 0, DISK_KIND_D64}, {206114, 42, 1, DISK_KIND_D64},
      {819200, 80, 0, DISK_KIND_D81}, {822400, 80, 1, DISK_KIND_D81},
  };
  auto m = bare_machine();
  // One machine takes all the images in turn, so an attach must also clear what the previous disk
  // left, such as the track lengths of the 42-track D64 when the first D81 arrives.
  for (const SizeCase& c : cases) {
    std::vector<u8> f(c.size, 0);
    // The marks make the contents differ from zeros and from a shifted copy: bytes 0, 251 and 502
    // get 0, 1 and 2.
    for (u32 i = 0; i < c.size; i += 251) f[i] = static_cast<u8>(i / 251);
    ASSERT_EQ(disk_attach(m.get(), f.data(), f.size()), 0) << c.size;
    const DiskImage& d = m->disk;
    EXPECT_EQ(d.track_count, c.tracks) << c.size;
    EXPECT_EQ(d.has_error_info, c.error_info) << c.size;
    EXPECT_EQ(d.kind, c.kind) << c.size;
    EXPECT_EQ(d.is_d81, c.kind == DISK_KIND_D81) << c.size;
    EXPECT_EQ(d.size, c.size);
    EXPECT_EQ(d.attached, 1);
    EXPECT_EQ(0, std::memcmp(d.data, f.data(), f.size())) << c.size;
    EXPECT_EQ(m->drive_type, c.kind == DISK_KIND_D81 ? DRIVE_TYPE_1581 : DRIVE_TYPE_1541);
    // A D81 has no 1541 tracks; a D64 has every whole track and no half track.
    for (int h = 0; h < DISK_HALF_TRACKS; ++h) {
      // Slot h stands for track h / 2 + 1, and odd slots are half tracks. With 35 tracks, the even
      // slots 0 to 68 must hold data and the others none.
      const bool whole = h % 2 == 0 && h / 2 < c.tracks && c.kind == DISK_KIND_D64;
      EXPECT_EQ(d.track_len[h] != 0, whole) << c.size << " slot " << h;
    }
  }
}

TEST(DiskAttach, RejectedFilesLeaveTheMachineAndItsDiskAsTheyWere) {
  auto m = bare_machine();
  auto good = make_d64();
  fill_pattern(&good, 35);
  ASSERT_EQ(disk_attach(m.get(), good.data(), good.size()), 0);
  ASSERT_NE(disk_sector_write(&m->disk, 1, 0), nullptr); // modified, GCR stale
  // Taken after the write, so that the modified and stale flags are part of what a refused file
  // must leave alone.
  const auto before = machine_bytes(m.get());
  std::vector<std::vector<u8>> bad = {
      std::vector<u8>(174849, 0), std::vector<u8>(174847, 0), std::vector<u8>(819199, 0),
      std::vector<u8>(1, 0), {},
  };
  // Track images with a broken header: too short for their tables.
  auto g64 = make_g64({}, 84);
  // With no slots the file is just header and tables, 684 bytes. Cutting it to 683 loses the last
  // table byte.
  g64.resize(12 + 8 * 84 - 1);
  bad.push_back(g64);
  auto p64 = make_p64({});
  p64[8] = 1; // version
  bad.push_back(p64);
  for (const auto& f : bad) {
    EXPECT_EQ(disk_attach(m.get(), f.data(), f.size()), -1) << f.size();
    EXPECT_TRUE(machine_equals(m.get(), before)) << f.size();
  }
  EXPECT_EQ(disk_attach(m.get(), nullptr, 0), -1);
  EXPECT_TRUE(machine_equals(m.get(), before));
}

TEST(DiskAttach, TheDriveFollowsTheDiskKind) {
  auto m = bare_machine();
  auto d81 = make_d81();
  auto d64 = make_d64();
  ASSERT_EQ(disk_attach(m.get(), d81.data(), d81.size()), 0);
  EXPECT_EQ(m->drive_type, DRIVE_TYPE_1581);
  ASSERT_EQ(disk_attach(m.get(), d64.data(), d64.size()), 0);
  EXPECT_EQ(m->drive_type, DRIVE_TYPE_1541);
  auto g64 = make_g64({});
  // The D81 goes in again first, since after the D64 the drive is already a 1541 and the G64 would
  // have nothing to change.
  ASSERT_EQ(disk_attach(m.get(), d81.data(), d81.size()), 0);
  ASSERT_EQ(disk_attach(m.get(), g64.data(), g64.size()), 0);
  EXPECT_EQ(m->drive_type, DRIVE_TYPE_1541);
  EXPECT_EQ(m->disk.kind, DISK_KIND_TRACKS);
}

TEST(DiskDetach, TakesTheDiskOutAndKeepsTheSlotSettings) {
  auto m = bare_machine();
  auto f = make_d64(40, true);
  ASSERT_EQ(disk_attach(m.get(), f.data(), f.size()), 0);
  // The setter gets 7 and the field must read 1 below, so the value is reduced to a flag.
  disk_set_write_protect(m.get(), 7);
  // The disk is modified before it is taken out, so that disk_detach has a set flag to clear.
  ASSERT_NE(disk_sector_write(&m->disk, 20, 3), nullptr);
  EXPECT_TRUE(disk_is_modified(m.get()));
  disk_detach(m.get());
  const DiskImage& d = m->disk;
  EXPECT_EQ(d.attached, 0);
  EXPECT_EQ(d.kind, DISK_KIND_NONE);
  EXPECT_EQ(d.size, 0u);
  EXPECT_FALSE(disk_is_modified(m.get()));
  for (int h = 0; h < DISK_HALF_TRACKS; ++h) EXPECT_EQ(d.track_len[h], 0) << h;
  EXPECT_EQ(d.track_count, 40);
  EXPECT_EQ(d.has_error_info, 1);
  EXPECT_EQ(d.write_protected, 1);
  EXPECT_EQ(disk_sector_read(&m->disk, 1, 0), nullptr);
  const u8* out = nullptr;
  std::size_t len = 0;
  EXPECT_EQ(disk_export(m.get(), 0, &out, &len), 0);
  // Write protection is the slot's: a new disk keeps it.
  ASSERT_EQ(disk_attach(m.get(), f.data(), f.size()), 0);
  EXPECT_EQ(m->disk.write_protected, 1);
  disk_set_write_protect(m.get(), 0);
  EXPECT_EQ(m->disk.write_protected, 0);
}

TEST(DiskGeometry, SectorIndexAndExistence) {
  auto m = bare_machine();
  auto f = make_d64(35);
  ASSERT_EQ(disk_attach(m.get(), f.data(), f.size()), 0);
  DiskImage* d = &m->disk;
  struct Case {
    int track, sector, index;
  };
  // The index runs through the disk from track 1 sector 0: 25/0 is 17 * 21 + 7 * 19 = 490. A track
  // or sector the disk lacks gives -1.
  const Case cases[] = {
      {1, 0, 0},    {1, 20, 20},  {1, 21, -1},  {2, 0, 21},    {17, 20, 356},
      {18, 0, 357}, {18, 18, 375}, {18, 19, -1}, {25, 0, 490},  {25, 17, 507},
      {31, 0, 598}, {35, 16, 682}, {36, 0, -1},  {0, 0, -1},    {1, -1, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(disk_sector_index(d, c.track, c.sector), c.index) << c.track << "/" << c.sector;
  // The sector count is answered by zone even for track 42, although this disk ends at track 35
  // and has no index there.
  EXPECT_EQ(disk_sectors_per_track(d, 42), 17);
  EXPECT_EQ(disk_sectors_per_track(d, 24), 19);
  EXPECT_EQ(disk_sectors_per_track(d, 30), 18);
  EXPECT_EQ(disk_sector_read(d, 35, 16), d->data + 682 * 256);
  EXPECT_EQ(disk_sector_read(d, 36, 0), nullptr);

  auto d81 = make_d81();
  ASSERT_EQ(disk_attach(m.get(), d81.data(), d81.size()), 0);
  EXPECT_EQ(disk_sector_index(d, 80, 39), 3199);
  EXPECT_EQ(disk_sector_index(d, 80, 40), -1);
  EXPECT_EQ(disk_sector_index(d, 81, 0), -1);
  EXPECT_EQ(disk_sectors_per_track(d, 5), 40);
  // The 1581 controller's 512-byte sectors: cylinder, side, sector 1-10.
  EXPECT_EQ(disk_d81_sector(m.get(), 0, 0, 1), d->data);
  EXPECT_EQ(disk_d81_sector(m.get(), 79, 1, 10), d->data + 819200 - 512);
  // A cylinder holds 20 of these sectors, 10 to a side, so this is number 790, at byte 404480.
  // Counted in 256-byte sectors that is track 40 sector 20.
  EXPECT_EQ(disk_d81_sector(m.get(), 39, 1, 1), d->data + (39 * 20 + 10) * 512);
  EXPECT_EQ(disk_d81_sector(m.get(), 80, 0, 1), nullptr);
  EXPECT_EQ(disk_d81_sector(m.get(), 0, 2, 1), nullptr);
  EXPECT_EQ(disk_d81_sector(m.get(), 0, 0, 0), nullptr);
  EXPECT_EQ(disk_d81_sector(m.get(), 0, 0, 11), nullptr);
  auto d64 = make_d64();
  ASSERT_EQ(disk_attach(m.get(), d64.data(), d64.size()), 0);
  EXPECT_EQ(disk_d81_sector(m.get(), 0, 0, 1), nullptr);
}

TEST(DiskModified, WritesMarkItReadsAndExportsDoNot) {
  auto m = bare_machine();
  auto f = make_d64();
  ASSERT_EQ(disk_attach(m.get(), f.data(), f.size()), 0);
  DiskImage* d = &m->disk;
  EXPECT_FALSE(disk_is_modified(m.get()));
  ASSERT_NE(disk_sector_read(d, 5, 5), nullptr);
  EXPECT_EQ(disk_bam_is_free(d, 5, 5), 1);
  EXPECT_EQ(disk_bam_is_free(d, 18, 0), 0);
  EXPECT_FALSE(disk_is_modified(m.get()));
  EXPECT_EQ(d->gcr_stale, 0);
  // The call itself has to set the flags, because the store through s that follows is plain memory
  // access the disk code cannot see. Code that only looks at a sector uses disk_sector_read
  // instead.
  u8* s = disk_sector_write(d, 5, 5);
  ASSERT_NE(s, nullptr);
  s[7] = 0x42;
  EXPECT_TRUE(disk_is_modified(m.get()));
  EXPECT_EQ(d->gcr_stale, 1);
  const u8* out = nullptr;
  std::size_t len = 0;
  ASSERT_EQ(disk_export(m.get(), 0, &out, &len), 1);
  EXPECT_EQ(len, 174848u);
  EXPECT_EQ(out[d64_offset(5, 5) + 7], 0x42);
  // This export counts as a save and clears the flag that the write had set.
  EXPECT_FALSE(disk_is_modified(m.get()));
}

TEST(DiskBam, SetKeepsTheCountAndNeverWrapsIt) {
  auto m = bare_machine();
  auto f = make_d64();
  ASSERT_EQ(disk_attach(m.get(), f.data(), f.size()), 0);
  DiskImage* d = &m->disk;
  // e points into the attached image, so the effect of each disk_bam_set shows through it; byte 0
  // is the free count. The last argument of disk_bam_set is 1 to allocate and 0 to free.
  u8* e = disk_bam_entry(d, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e[0], 21);
  disk_bam_set(d, 1, 9, 1);
  EXPECT_EQ(e[0], 20);
  EXPECT_EQ(disk_bam_is_free(d, 1, 9), 0);
  disk_bam_set(d, 1, 9, 1); // already allocated: nothing changes
  EXPECT_EQ(e[0], 20);
  disk_bam_set(d, 1, 9, 0);
  EXPECT_EQ(e[0], 21);
  EXPECT_EQ(disk_bam_is_free(d, 1, 9), 1);
  EXPECT_EQ(disk_bam_entry(d, 36), nullptr);
  EXPECT_EQ(disk_bam_entry(d, 0), nullptr);
  // A damaged count: 0 with free bits. Allocating keeps it at 0; a count
  // of 255 stays 255 when a block is freed.
  e[0] = 0;
  disk_bam_set(d, 1, 3, 1);
  EXPECT_EQ(e[0], 0);
  e[0] = 255;
  // Sector 3 was allocated just above, so freeing it is a real change, and a count without a limit
  // would wrap from 255 to 0.
  disk_bam_set(d, 1, 3, 0);
  EXPECT_EQ(e[0], 255);

  auto d81 = make_d81();
  ASSERT_EQ(disk_attach(m.get(), d81.data(), d81.size()), 0);
  // Track 41 is the first entry of the second BAM sector and track 40 the last of the first, the
  // two places where an off-by-one would show.
  EXPECT_EQ(disk_bam_entry(d, 41), d->data + (39 * 40 + 2) * 256 + 16);
  EXPECT_EQ(disk_bam_entry(d, 40), d->data + (39 * 40 + 1) * 256 + 16 + 6 * 39);
  EXPECT_EQ(disk_bam_is_free(d, 80, 39), 1);
  EXPECT_EQ(disk_bam_is_free(d, 40, 3), 0);
  EXPECT_EQ(disk_bam_entry(d, 81), nullptr);
}

} // namespace

namespace {

// A record restored from a snapshot must hold nothing the operations could
// run past their buffers with.
TEST(DiskImageValid, RefusesWhatWouldReachPastTheBuffers) {
  auto m = bare_machine();
  EXPECT_TRUE(disk_image_valid(&m->disk)); // never attached
  auto f = make_d64(42, true);
  ASSERT_EQ(disk_attach(m.get(), f.data(), f.size()), 0);
  // The undamaged record has to pass, or the refusals below would prove nothing about the field
  // that was changed.
  EXPECT_TRUE(disk_image_valid(&m->disk));
  static DiskImage good; // far too large for the stack
  good = m->disk;
  // Each entry spoils a single field. The track count goes just past the largest image: 42 passes
  // above, 43 must not.
  const std::vector<void (*)(DiskImage*)> breaks = {
      [](DiskImage* d) { d->size = DISK_DATA_CAPACITY + 1; },
      [](DiskImage* d) { d->track_len[83] = GCR_TRACK_CAPACITY + 1; },
      [](DiskImage* d) { d->track_count = 43; },
      [](DiskImage* d) { d->kind = 4; },
      [](DiskImage* d) { d->attached = 2; },
      [](DiskImage* d) { d->is_d81 = -1; },
      [](DiskImage* d) { d->gcr_stale = 7; },
  };
  for (std::size_t i = 0; i < breaks.size(); ++i) {
    // Starting from the good copy each time keeps one damaged field from hiding whether the next
    // is noticed.
    m->disk = good;
    breaks[i](&m->disk);
    EXPECT_FALSE(disk_image_valid(&m->disk)) << i;
  }
}

} // namespace
