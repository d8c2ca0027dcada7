// Storing a program file into the sector view the way CBM DOS lays it out:
// directory entry, BAM, and a block chain allocated outward from the
// directory track.
#include <cstring>
#include <initializer_list>

#include "core/drives/disk.h"

namespace {

constexpr u8 NAME_PAD = 0xA0;
constexpr u8 TYPE_CLOSED_PRG = 0x82;
constexpr int MAX_DIR_SECTORS = 64;
constexpr int MAX_BLOCKS = 3200; // every block of a D81
constexpr int DATA_PER_BLOCK = 254;

int directory_track(const DiskImage* d) { return d->is_d81 ? 40 : 18; }
int max_data_track(const DiskImage* d) { return d->is_d81 ? 80 : 35; }

// One bit per linear sector number.
struct BlockSet {
  u8 bits[MAX_BLOCKS / 8];
  bool test(int i) const { return (bits[i >> 3] >> (i & 7)) & 1; }
  void set(int i) { bits[i >> 3] = static_cast<u8>(bits[i >> 3] | (1u << (i & 7))); }
};

struct DirSector {
  int track, sector;
};

struct Walk {
  DirSector dirs[MAX_DIR_SECTORS];
  int count;
  bool name_found;
};

bool entry_has_name(const u8* entry, const u8* padded) {
  return entry[2] != 0 && std::memcmp(entry + 5, padded, 16) == 0;
}

// The directory chain as it stands, read only: at most 64 sectors, ending
// at a link to track 0, a sector that does not exist or one seen before.
void walk_directory(DiskImage* d, const u8* header, const u8* padded, Walk* w, BlockSet* seen) {
  w->count = 0;
  w->name_found = false;
  int t = header[0], s = header[1];
  while (t != 0 && w->count < MAX_DIR_SECTORS) {
    const u8* sec = disk_sector_read(d, t, s);
    if (sec == nullptr) break;
    const int index = disk_sector_index(d, t, s);
    if (seen->test(index)) break;
    seen->set(index);
    w->dirs[w->count++] = {t, s};
    for (int k = 0; k < 8; ++k)
      if (entry_has_name(sec + 32 * k, padded)) w->name_found = true;
    t = sec[0];
    s = sec[1];
  }
}

// Follows a file's block chain as far as it is sound: it ends at the last
// block, at a link out of the image or into the directory track, at a block
// the BAM holds free, and at a block already in `stop` (seen on this chain,
// or belonging to another file). Each block passed is added to `mark` and
// handed to `visit`.
template <typename Visit>
void walk_chain(DiskImage* d, int t, int s, const BlockSet* stop, BlockSet* mark, Visit visit) {
  const int dir_track = directory_track(d);
  for (int n = 0; t != 0 && n < MAX_BLOCKS; ++n) {
    if (t == dir_track) return;
    const u8* block = disk_sector_read(d, t, s);
    if (block == nullptr) return;
    const int index = disk_sector_index(d, t, s);
    if (stop->test(index) || mark->test(index) || disk_bam_is_free(d, t, s)) return;
    mark->set(index);
    const int next_t = block[0], next_s = block[1];
    visit(t, s);
    t = next_t;
    s = next_s;
  }
}

bool find_free_block(DiskImage* d, int prev_t, int prev_s, int* out_t, int* out_s) {
  const int dir_track = directory_track(d);
  const int top = max_data_track(d);
  const int interleave = d->is_d81 ? 1 : 10;
  for (int dist = 1; dist < top; ++dist) {
    for (int t : {dir_track - dist, dir_track + dist}) {
      if (t < 1 || t > top) continue;
      const int spt = disk_sectors_per_track(d, t);
      const int start = t == prev_t ? (prev_s + interleave) % spt : 0;
      for (int j = 0; j < spt; ++j) {
        const int s = (start + j) % spt;
        if (disk_bam_is_free(d, t, s) && disk_sector_read(d, t, s) != nullptr) {
          *out_t = t;
          *out_s = s;
          return true;
        }
      }
    }
  }
  return false;
}

// What a failed save must leave as it found it.
struct Backup {
  u8 data[DISK_DATA_CAPACITY];
  u8 gcr_stale, modified;
  u8 sector_dirty[sizeof DiskImage::sector_dirty];
};
Backup g_backup;

void backup_take(const DiskImage* d) {
  std::memcpy(g_backup.data, d->data, d->size);
  g_backup.gcr_stale = d->gcr_stale;
  g_backup.modified = d->modified;
  std::memcpy(g_backup.sector_dirty, d->sector_dirty, sizeof d->sector_dirty);
}

int backup_restore(DiskImage* d) {
  std::memcpy(d->data, g_backup.data, d->size);
  d->gcr_stale = g_backup.gcr_stale;
  d->modified = g_backup.modified;
  std::memcpy(d->sector_dirty, g_backup.sector_dirty, sizeof d->sector_dirty);
  return DOS_ERR_DISK_FULL;
}

} // namespace

int disk_write_file(DiskImage* d, const u8* name, int name_length, int replace, const u8* data,
                    std::size_t length) {
  if (d->write_protected) return DOS_ERR_WRITE_PROTECT;
  u8 padded[16];
  std::memset(padded, NAME_PAD, 16);
  if (name != nullptr && name_length > 0)
    std::memcpy(padded, name, static_cast<std::size_t>(name_length < 16 ? name_length : 16));
  const int dir_track = directory_track(d);
  const u8* header = disk_sector_read(d, dir_track, 0);
  if (header == nullptr) return DOS_ERR_DISK_FULL;

  // Everything is looked at before anything changes, so a refusal leaves
  // the disk untouched.
  static Walk walk;
  static BlockSet owned;
  std::memset(&owned, 0, sizeof owned);
  walk_directory(d, header, padded, &walk, &owned);
  if (walk.name_found && !replace) return DOS_ERR_FILE_EXISTS;
  const u64 need = length == 0 ? 1 : (u64(length) + DATA_PER_BLOCK - 1) / DATA_PER_BLOCK;
  if (need > MAX_BLOCKS) return DOS_ERR_DISK_FULL;

  // The blocks of every other file are off limits to the old file's chain,
  // so a chain cross-linked into another file stops where it joins it.
  static BlockSet none, scratch;
  std::memset(&none, 0, sizeof none);
  for (int i = 0; i < walk.count; ++i) {
    const u8* sec = disk_sector_read(d, walk.dirs[i].track, walk.dirs[i].sector);
    for (int k = 0; k < 8; ++k) {
      const u8* e = sec + 32 * k;
      if (e[2] == 0 || entry_has_name(e, padded)) continue;
      walk_chain(d, e[3], e[4], &none, &owned, [](int, int) {});
    }
  }

  backup_take(d);
  int target_t = -1, target_s = -1, target_k = -1;
  for (int i = 0; i < walk.count; ++i) {
    const int t = walk.dirs[i].track, s = walk.dirs[i].sector;
    for (int k = 0; k < 8; ++k) {
      const u8* e = disk_sector_read(d, t, s) + 32 * k;
      if (e[2] != 0 && !entry_has_name(e, padded)) continue;
      if (e[2] != 0) {
        std::memset(&scratch, 0, sizeof scratch);
        walk_chain(d, e[3], e[4], &owned, &scratch,
                   [d](int bt, int bs) { disk_bam_set(d, bt, bs, 0); });
        disk_sector_write(d, t, s)[32 * k + 2] = 0;
      }
      if (target_k < 0) {
        target_t = t;
        target_s = s;
        target_k = k;
      }
    }
  }

  if (target_k < 0) {
    const int n = disk_sectors_per_track(d, dir_track);
    if (n < 2 || walk.count == 0) return backup_restore(d);
    const DirSector last = walk.dirs[walk.count - 1];
    int fresh = -1;
    for (int k = 1; k < n && fresh < 0; ++k) {
      const int s = (last.sector + 3 * k) % n;
      if (s != 0 && disk_bam_is_free(d, dir_track, s)) fresh = s;
    }
    if (fresh < 0) return backup_restore(d);
    u8* sec = disk_sector_write(d, dir_track, fresh);
    if (sec == nullptr) return backup_restore(d);
    disk_bam_set(d, dir_track, fresh, 1);
    std::memset(sec, 0, 256);
    sec[1] = 0xFF;
    u8* prev = disk_sector_write(d, last.track, last.sector);
    prev[0] = static_cast<u8>(dir_track);
    prev[1] = static_cast<u8>(fresh);
    target_t = dir_track;
    target_s = fresh;
    target_k = 0;
  }

  int first_t = 0, first_s = 0, prev_t = 0, prev_s = 0;
  u8* prev = nullptr;
  std::size_t left = length;
  for (u64 b = 0; b < need; ++b) {
    int t, s;
    if (!find_free_block(d, prev_t, prev_s, &t, &s)) return backup_restore(d);
    disk_bam_set(d, t, s, 1);
    u8* block = disk_sector_write(d, t, s);
    std::memset(block, 0, 256);
    const std::size_t n = left < DATA_PER_BLOCK ? left : DATA_PER_BLOCK;
    if (n > 0) std::memcpy(block + 2, data + (length - left), n);
    block[1] = static_cast<u8>(n + 1);
    left -= n;
    if (prev != nullptr) {
      prev[0] = static_cast<u8>(t);
      prev[1] = static_cast<u8>(s);
    } else {
      first_t = t;
      first_s = s;
    }
    prev = block;
    prev_t = t;
    prev_s = s;
  }

  u8* e = disk_sector_write(d, target_t, target_s) + 32 * target_k;
  std::memset(e + 2, 0, 30);
  e[2] = TYPE_CLOSED_PRG;
  e[3] = static_cast<u8>(first_t);
  e[4] = static_cast<u8>(first_s);
  std::memcpy(e + 5, padded, 16);
  e[30] = static_cast<u8>(need);
  e[31] = static_cast<u8>(need >> 8);
  return DOS_OK;
}
