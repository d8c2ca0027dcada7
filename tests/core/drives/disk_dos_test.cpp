// Storing files as CBM DOS does: placement, directory growth, a full disk,
// replacing with "@" over sound and broken chains.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "tests/core/drives/disk_fixture.h"

namespace {

// The number is not padded, so prefix F with 8 gives F8; text past 31 characters would be cut.
std::string numbered(const char* prefix, int i) {
  char b[32];
  std::snprintf(b, sizeof b, "%s%d", prefix, i);
  return b;
}

// The machine member is declared before the disk pointer because members initialise in that order
// and the pointer is taken from the machine.
struct Fixture {
  std::unique_ptr<Machine> m = bare_machine();
  DiskImage* d = &m->disk;
  explicit Fixture(const std::vector<u8>& image) {
    EXPECT_EQ(disk_attach(m.get(), image.data(), image.size()), 0);
  }
  // Returns the writer's result, 0 on success or a DOS_ERR code. Each data byte holds the fill
  // value, so a test can tell whose data a block carries.
  int save(const std::string& name, std::size_t length, int replace = 0, u8 fill = 0x5A) {
    std::vector<u8> data(length, fill);
    return disk_write_file(d, reinterpret_cast<const u8*>(name.data()),
                           static_cast<int>(name.size()), replace, data.data(), data.size());
  }
  // Returns a pointer into the live image, not a copy. Track and sector are not checked here, so
  // the caller passes a pair that exists on the disk.
  u8* sector(int t, int s) { return d->data + disk_sector_index(d, t, s) * 256; }
};

// The bytes pointer leads into the image, so it outlives the vector it came in and shows later
// writes to the slot. Offsets count from the slot start: type at 2, first track and sector at 3
// and 4, name at 5, block count at 30 and 31.
struct Entry {
  int dir_track, dir_sector, slot;
  const u8* bytes;
};

// Follows the directory links from the header sector, 40/0 on a D81 and 18/0 otherwise, and
// collects slots whose type byte is not zero. The limit of 64 sectors ends the walk if the links
// form a loop.
std::vector<Entry> entries(Fixture* f) {
  std::vector<Entry> out;
  const int dt = f->d->is_d81 ? 40 : 18;
  int t = f->sector(dt, 0)[0], s = f->sector(dt, 0)[1];
  for (int n = 0; t != 0 && n < 64; ++n) {
    const u8* sec = f->sector(t, s);
    for (int k = 0; k < 8; ++k)
      if (sec[32 * k + 2] != 0) out.push_back({t, s, k, sec + 32 * k});
    t = sec[0];
    s = sec[1];
  }
  return out;
}

// Lists a file's blocks in link order, including the last one, whose link track is 0. The cap of
// 4000 lies above the 3200 blocks of a D81, so it stops only a looping chain.
std::vector<std::pair<int, int>> chain(Fixture* f, const u8* entry) {
  std::vector<std::pair<int, int>> blocks;
  int t = entry[3], s = entry[4];
  while (t != 0 && blocks.size() < 4000) {
    blocks.push_back({t, s});
    const u8* b = f->sector(t, s);
    t = b[0];
    s = b[1];
  }
  return blocks;
}

// Every file's blocks are allocated and belong to it alone, the entry's
// block count is its chain's length, and each BAM count agrees with its
// bitmap.
void expect_consistent(Fixture* f) {
  // Shared by all files on the disk, so an insert fails both for a block in two files and for a
  // chain that returns to itself.
  std::set<std::pair<int, int>> used;
  for (const Entry& e : entries(f)) {
    const auto blocks = chain(f, e.bytes);
    EXPECT_EQ(e.bytes[30] | (e.bytes[31] << 8), static_cast<int>(blocks.size()));
    for (const auto& b : blocks) {
      EXPECT_TRUE(used.insert(b).second) << "block in two files " << b.first << "/" << b.second;
      EXPECT_EQ(disk_bam_is_free(f->d, b.first, b.second), 0) << b.first << "/" << b.second;
    }
  }
  const int top = f->d->is_d81 ? 80 : 35;
  for (int t = 1; t <= top; ++t) {
    int free_bits = 0;
    for (int s = 0; s < disk_sectors_per_track(f->d, t); ++s) free_bits += disk_bam_is_free(f->d, t, s);
    // A D81 keeps six bytes per track from offset 16, tracks 1 to 40 in 40/1 and the rest in 40/2,
    // so track 41 is again at offset 16. A D64 keeps four bytes per track in 18/0, so track 17 is
    // at offset 68. The first byte is the free count.
    const u8* e = f->d->is_d81 ? f->sector(40, t <= 40 ? 1 : 2) + 16 + 6 * ((t - 1) % 40)
                               : f->sector(18, 0) + 4 * t;
    EXPECT_EQ(e[0], free_bits) << "track " << t;
  }
}

TEST(DiskWriteFile, BlocksGoOutwardFromTheDirectoryWithTheInterleave) {
  Fixture f(make_d64());
  ASSERT_EQ(f.save("HELLO", 600), 0);
  const auto es = entries(&f);
  ASSERT_EQ(es.size(), 1u);
  const u8* e = es[0].bytes;
  EXPECT_EQ(e[2], 0x82);
  const u8 name[16] = {'H', 'E', 'L', 'L', 'O', 0xA0, 0xA0, 0xA0,
                       0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0};
  EXPECT_EQ(0, std::memcmp(e + 5, name, 16));
  EXPECT_EQ(e[30], 3);
  const std::vector<std::pair<int, int>> want = {{17, 0}, {17, 10}, {17, 20}};
  EXPECT_EQ(chain(&f, e), want);
  // Byte 1 of a last block is the index of its last used byte: 600 bytes leave 92 for the third
  // block, at offsets 2 to 93.
  EXPECT_EQ(f.sector(17, 20)[1], 600 - 2 * 254 + 1);
  // Track 17 has 21 sectors and the file took three.
  EXPECT_EQ(f.sector(18, 0)[4 * 17], 18);
  EXPECT_TRUE(disk_is_modified(f.m.get()));
  expect_consistent(&f);
  // The next file starts on track 17 again, where sectors are still free.
  ASSERT_EQ(f.save("NEXT", 10), 0);
  EXPECT_EQ(entries(&f)[1].bytes[3], 17);
  EXPECT_EQ(entries(&f)[1].bytes[4], 1);

  Fixture d81(make_d81());
  // Exactly three full blocks, so no fourth may be added. On the D81 they follow each other
  // without a gap.
  ASSERT_EQ(d81.save("BIG", 254 * 3), 0);
  const std::vector<std::pair<int, int>> want81 = {{39, 0}, {39, 1}, {39, 2}};
  EXPECT_EQ(chain(&d81, entries(&d81)[0].bytes), want81);
  expect_consistent(&d81);
}

TEST(DiskWriteFile, EmptyFileAndNameLengths) {
  Fixture f(make_d64());
  ASSERT_EQ(f.save("", 0), 0);
  const u8* e = entries(&f)[0].bytes;
  // An empty file still owns one block, whose last used index is 1, just before the first data
  // byte.
  EXPECT_EQ(e[30], 1);
  EXPECT_EQ(f.sector(e[3], e[4])[0], 0);
  EXPECT_EQ(f.sector(e[3], e[4])[1], 1);
  // 17 characters, of which the entry keeps the first 16.
  ASSERT_EQ(f.save("ABCDEFGHIJKLMNOPQ", 1), 0);
  EXPECT_EQ(0, std::memcmp(entries(&f)[1].bytes + 5, "ABCDEFGHIJKLMNOP", 16));
  ASSERT_EQ(f.save("ABCDEFGHIJKLMNOP", 1, 0), DOS_ERR_FILE_EXISTS); // the same 16 characters
}

TEST(DiskWriteFile, RefusalsChangeNothingAndMarkNothing) {
  Fixture f(make_d64());
  ASSERT_EQ(f.save("GAME", 1000), 0);
  const u8* out = nullptr;
  std::size_t len = 0;
  // The export clears the modified flag set by the first save, so the refusals below start from an
  // unmodified disk.
  ASSERT_EQ(disk_export(f.m.get(), 0, &out, &len), 1);
  ASSERT_FALSE(disk_is_modified(f.m.get()));
  const auto before = machine_bytes(f.m.get());
  EXPECT_EQ(f.save("GAME", 10), DOS_ERR_FILE_EXISTS);
  EXPECT_TRUE(machine_equals(f.m.get(), before));
  disk_set_write_protect(f.m.get(), 1);
  // Taken again because setting write protection may itself change the machine's state.
  const auto protected_before = machine_bytes(f.m.get());
  EXPECT_EQ(f.save("OTHER", 10), DOS_ERR_WRITE_PROTECT);
  EXPECT_EQ(f.save("GAME", 10, 1), DOS_ERR_WRITE_PROTECT);
  EXPECT_TRUE(machine_equals(f.m.get(), protected_before));
}

TEST(DiskWriteFile, TheDirectoryGrowsByThreeSectorsAtATime) {
  Fixture f(make_d64());
  // Eight entries fill 18/1, whose link track stays 0 until a ninth file needs another sector.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(f.save(numbered("F", i), 1), 0);
  EXPECT_EQ(f.sector(18, 1)[0], 0);
  ASSERT_EQ(f.save("F8", 1), 0);
  EXPECT_EQ(f.sector(18, 1)[0], 18);
  EXPECT_EQ(f.sector(18, 1)[1], 4);
  EXPECT_EQ(f.sector(18, 4)[1], 0xFF);
  EXPECT_EQ(disk_bam_is_free(f.d, 18, 4), 0);
  // F9 to F15 fill 18/4 and F16 opens the third sector, 18/7.
  for (int i = 9; i < 17; ++i) ASSERT_EQ(f.save(numbered("F", i), 1), 0);
  EXPECT_EQ(f.sector(18, 4)[1], 7);
  EXPECT_EQ(entries(&f).size(), 17u);
  expect_consistent(&f);
}

TEST(DiskWriteFile, UntilTheDiskIsFull) {
  Fixture f(make_d64());
  int saved = 0;
  int r = 0;
  // 20 blocks each; 664 free blocks hold 33 such files, the 34th is refused.
  while ((r = f.save(numbered("FILE", saved), 20 * 254, 0, static_cast<u8>(saved))) == 0)
    ++saved;
  EXPECT_EQ(r, DOS_ERR_DISK_FULL);
  EXPECT_EQ(saved, 33);
  expect_consistent(&f);
  // The refused save left the disk exactly as it was; a file that fits
  // still goes on.
  const auto before = machine_bytes(f.m.get());
  // 33 files of 20 blocks use 660 of 664, so five blocks are one too many and four fit exactly.
  EXPECT_EQ(f.save("TOO BIG", 5 * 254), DOS_ERR_DISK_FULL);
  EXPECT_TRUE(machine_equals(f.m.get(), before));
  ASSERT_EQ(f.save("FITS", 4 * 254), 0);
  expect_consistent(&f);
  int free_blocks = 0;
  for (int t = 1; t <= 35; ++t)
    if (t != 18) free_blocks += f.sector(18, 0)[4 * t];
  EXPECT_EQ(free_blocks, 0);
  // Every file reads back as written.
  const auto es = entries(&f);
  // Entries stand in the order of saving and each file was filled with its own number, so the
  // first data byte of a block names its owner.
  for (int i = 0; i < saved; ++i) {
    const auto blocks = chain(&f, es[i].bytes);
    for (const auto& b : blocks) EXPECT_EQ(f.sector(b.first, b.second)[2], i) << i;
  }
}

TEST(DiskWriteFile, ReplaceFreesTheOldBlocksBeforeAllocating) {
  Fixture f(make_d64());
  ASSERT_EQ(f.save("A", 3 * 254, 0, 1), 0);
  ASSERT_EQ(f.save("B", 254, 0, 2), 0);
  // Holds track and sector numbers, not pointers, so it still describes the old chain after the
  // replace.
  const auto old_chain = chain(&f, entries(&f)[0].bytes);
  ASSERT_EQ(f.save("A", 3 * 254, 1, 3), 0);
  const auto es = entries(&f);
  ASSERT_EQ(es.size(), 2u);
  // The freed slot is taken again, and so are the freed blocks.
  EXPECT_EQ(es[0].bytes[5], 'A');
  // The same blocks can come back only if they were released before the new ones were chosen.
  EXPECT_EQ(chain(&f, es[0].bytes), old_chain);
  EXPECT_EQ(f.sector(old_chain[0].first, old_chain[0].second)[2], 3);
  expect_consistent(&f);
}

TEST(DiskWriteFile, ReplaceFollowsOnlyTheSoundPartOfABrokenChain) {
  struct Case {
    const char* what;
    int link_t, link_s; // where A's second block links to
    int freed;          // of A's old blocks, how many become free
  };
  // A: 17/0 -> 17/10 -> 17/20; B: 16/0 -> 16/10 (blocks chosen by the writer).
  const Case cases[] = {
      {"sound chain", 17, 20, 3},
      {"cross-linked into B", 16, 0, 2},
      {"cycle back to its start", 17, 0, 2},
      {"into the directory track", 18, 1, 2},
      {"to a block the BAM holds free", 30, 5, 2},
      {"out of the image", 36, 0, 2},
      {"to a sector the track lacks", 17, 25, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(make_d64());
    ASSERT_EQ(f.save("A", 3 * 254, 0, 1), 0);
    // The padding uses up the rest of track 17, so that B starts on track 16, as asserted below.
    for (int i = 0; i < 38; ++i) ASSERT_EQ(f.save(numbered("PAD", i), 254, 0, 9), 0);
    ASSERT_EQ(f.save("B", 2 * 254, 0, 2), 0);
    const auto b_chain = chain(&f, entries(&f).back().bytes);
    ASSERT_EQ(b_chain[0].first, 16);
    const std::pair<int, int> b_first = {16, b_chain[0].second};
    u8* second = f.sector(17, 10);
    second[0] = static_cast<u8>(c.link_t);
    // For the row that links into B, the sector comes from B's real chain instead of the table.
    second[1] = static_cast<u8>(c.link_t == 16 ? b_first.second : c.link_s);
    // A copy is needed, since the sector pointer would show any damage on both sides of the
    // comparison.
    const std::vector<u8> b_data0(f.sector(b_chain[0].first, b_chain[0].second),
                                  f.sector(b_chain[0].first, b_chain[0].second) + 256);
    int free_before = 0;
    for (int t = 1; t <= 35; ++t) free_before += f.sector(18, 0)[4 * t];
    // A one-block file: written into the first freed block.
    ASSERT_EQ(f.save("A", 1, 1, 7), 0);
    int free_after = 0;
    for (int t = 1; t <= 35; ++t) free_after += f.sector(18, 0)[4 * t];
    // The new file takes one block back: a sound chain frees three for a gain of two, a broken one
    // frees two for a gain of one.
    EXPECT_EQ(free_after - free_before, c.freed - 1);
    // B, the directory and the BAM are untouched by A's broken chain.
    EXPECT_EQ(0, std::memcmp(f.sector(b_chain[0].first, b_chain[0].second), b_data0.data(), 256));
    for (const auto& b : b_chain) EXPECT_EQ(disk_bam_is_free(f.d, b.first, b.second), 0);
    EXPECT_EQ(disk_bam_is_free(f.d, 18, 1), 0);
    EXPECT_EQ(disk_bam_is_free(f.d, 30, 5), 1);
    expect_consistent(&f);
  }
}

TEST(DiskWriteFile, AFailedReplaceKeepsTheOldFile) {
  Fixture f(make_d64());
  ASSERT_EQ(f.save("OLD", 10 * 254, 0, 4), 0);
  ASSERT_EQ(f.save("REST", 654 * 254, 0, 5), 0); // fills what is left
  const auto before = machine_bytes(f.m.get());
  // Even with its own ten blocks released, the file would lack one for its eleven, so the old
  // contents must survive.
  EXPECT_EQ(f.save("OLD", 11 * 254, 1, 6), DOS_ERR_DISK_FULL);
  EXPECT_TRUE(machine_equals(f.m.get(), before));
  // Ten blocks fit on the full disk only because the old file's blocks are reused.
  ASSERT_EQ(f.save("OLD", 10 * 254, 1, 6), 0);
  expect_consistent(&f);
}

} // namespace
