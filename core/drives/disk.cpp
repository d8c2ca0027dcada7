/*
 * Keeps the inserted disk's sector view and GCR view in step and gives sector, BAM and whole-image
 * access to it. Sector accessors first decode the tracks if the sectors are stale; write access
 * marks the GCR view stale, which disk_sync_gcr later settles. Attach, detach, export and the
 * write-protect switch call drive_sync before they touch the disk, because the emulated drive runs
 * late and must finish its past against the old state.
 */
#include "core/drives/disk.h"

#include <cstring>
#include <initializer_list>

#include "core/drives/drive1581_batch.h"
#include "core/drives/drives.h"
#include "core/drives/gcr.h"
#include "core/machine/machine.h"

namespace {

constexpr int D81_SECTORS = 40;
constexpr int D81_TRACKS = 80;
constexpr int BAM_TRACKS_1541 = 35;

// The index may be the -1 of disk_sector_index. A size of 0, as after a detach, makes every sector
// absent.
bool sector_exists(const DiskImage* d, int index) {
  return index >= 0 && (static_cast<u64>(index) + 1) * 256 <= d->size;
}

int max_data_track(const DiskImage* d) { return d->is_d81 ? D81_TRACKS : BAM_TRACKS_1541; }

// One bit per linear sector: index 357 (track 18 sector 0) sets bit 5 of byte 44. A D81 has no
// bits here.
void mark_dirty(DiskImage* d, int index) {
  if (!d->is_d81 && index < DISK_MAX_1541_SECTORS)
    d->sector_dirty[index >> 3] = static_cast<u8>(d->sector_dirty[index >> 3] | (1u << (index & 7)));
}

// The track's BAM entry as it stands, without opening the sector for
// writing; null where the track has none.
const u8* bam_entry_peek(DiskImage* d, int track) {
  if (track < 1 || track > max_data_track(d)) return nullptr;
  if (!d->is_d81) {
    const u8* bam = disk_sector_read(d, 18, 0);
    return bam ? bam + 4 * track : nullptr;
  }
  const u8* bam = disk_sector_read(d, 40, track <= 40 ? 1 : 2);
  return bam ? bam + 16 + 6 * ((track - 1) % 40) : nullptr;
}

// A 1541 entry has three bitmap bytes after the count, hence 24 bits, even though no track has
// more than 21 sectors. A D81 entry has five, for 40.
bool bam_sector_in_entry(const DiskImage* d, int sector) {
  return sector >= 0 && sector < (d->is_d81 ? D81_SECTORS : 24);
}

void signal_disk_change(Machine* m) {
  drive1541_disk_changed(m);
  drive1581_disk_changed(m);
}

// The drive a disk is for becomes the active type; a drive that takes over
// starts from its power-on state.
void select_drive(Machine* m) {
  drive_set_type(m, m->disk.is_d81 ? DRIVE_TYPE_1581 : DRIVE_TYPE_1541);
  signal_disk_change(m);
}

struct SizeForm {
  u32 size;
  i32 tracks;
  i32 error_info;
};

// Each geometry appears without and with one error byte per sector: 683 sectors give 683 * 256 =
// 174848, or 175531 with the error bytes. The largest size equals DISK_DATA_CAPACITY, so a matched
// file fits in data.
constexpr SizeForm SECTOR_IMAGE_SIZES[] = {
    {174848, 35, 0}, {175531, 35, 1}, {196608, 40, 0}, {197376, 40, 1},
    {205312, 42, 0}, {206114, 42, 1}, {819200, 80, 0}, {822400, 80, 1},
};

const SizeForm* sector_image_form(std::size_t length) {
  for (const SizeForm& f : SECTOR_IMAGE_SIZES)
    if (f.size == length) return &f;
  return nullptr;
}

// A track image is built here and copied into the Machine only when the
// whole file proved good, so a rejected file leaves the inserted disk (and
// every other byte of the Machine) as it was.
DiskImage g_stage;

} // namespace

int disk_attach(Machine* m, const u8* bytes, std::size_t length) {
  if (bytes == nullptr) return -1;
  DiskImage* d = &m->disk;
  const bool g64 = length > 11 && std::memcmp(bytes, "GCR-1541", 8) == 0;
  const bool p64 = length > 11 && std::memcmp(bytes, "P64-1541", 8) == 0;
  if (g64 || p64) {
    // The stage starts as a copy of the current disk, so fields a loader leaves alone keep their
    // values when it is copied back.
    std::memcpy(static_cast<void*>(&g_stage), d, sizeof g_stage);
    g_stage.attached = 0;
    const int r = g64 ? disk_load_g64(&g_stage, bytes, length)
                      : disk_load_p64(&g_stage, bytes, length);
    if (r != 0) return -1;
    drive_sync(m);  // the late-running drive sees the old disk up to now
    std::memcpy(static_cast<void*>(d), &g_stage, sizeof *d);
  } else {
    const SizeForm* f = sector_image_form(length);
    // The size is checked before drive_sync, since even catching up the drive would change the
    // Machine for a rejected file.
    if (f == nullptr) return -1;
    drive_sync(m);
    d->attached = 0;
    d->is_d81 = f->tracks == D81_TRACKS;
    d->kind = d->is_d81 ? DISK_KIND_D81 : DISK_KIND_D64;
    d->track_count = f->tracks;
    d->has_error_info = f->error_info;
    std::memcpy(d->data, bytes, length);
    d->size = static_cast<u32>(length);
    disk_encode_gcr(d);
  }
  d->attached = 1;
  // Both views count as current from here, and marks left by the previous disk must not carry over
  // to this one.
  d->sectors_stale = 0;
  d->gcr_stale = 0;
  d->modified = 0;
  std::memset(d->sector_dirty, 0, sizeof d->sector_dirty);
  select_drive(m);
  return 0;
}

void disk_detach(Machine* m) {
  drive_sync(m);
  DiskImage* d = &m->disk;
  d->attached = 0;
  d->kind = DISK_KIND_NONE;
  d->size = 0;
  std::memset(d->track_len, 0, sizeof d->track_len);
  d->modified = 0;
  signal_disk_change(m);
}

int disk_export(Machine* m, int form, const u8** out, std::size_t* length) {
  drive_sync(m);  // what the late-running drive has written up to now
  DiskImage* d = &m->disk;
  if (!d->attached) return 0;
  // The form numbers are the DISK_KIND_* values, so the kind serves directly as the form.
  if (form == 0) form = d->kind;
  if (form == DISK_KIND_TRACKS) {
    if (d->is_d81) return 0;
    disk_write_g64(d, out, length);
  } else if (form == DISK_KIND_D64 || form == DISK_KIND_D81) {
    disk_sync_sectors(d);
    *out = d->data;
    *length = d->size;
  } else {
    return 0;
  }
  // Reached only on success; a refused form leaves the disk marked as modified.
  d->modified = 0;
  return 1;
}

bool disk_is_modified(const Machine* m) { return m->disk.attached && m->disk.modified; }

void disk_set_write_protect(Machine* m, int flag) {
  drive_sync(m);  // the drive's sensor saw the old setting up to now
  m->disk.write_protected = flag != 0;
}

int disk_sectors_per_track(const DiskImage* d, int track) {
  if (d->is_d81) return D81_SECTORS;
  return DISK_ZONE_SECTORS[disk_speed_zone(track)];
}

// On a 1541 disk the sectors of all lower tracks are summed, as zones differ: track 18 sector 0 is
// 17 * 21 = 357. On a D81, track 40 sector 1 is 39 * 40 + 1 = 1561.
int disk_sector_index(const DiskImage* d, int track, int sector) {
  if (track < 1 || track > d->track_count || sector < 0) return -1;
  if (d->is_d81) {
    if (sector >= D81_SECTORS || track > D81_TRACKS) return -1;
    return (track - 1) * D81_SECTORS + sector;
  }
  if (track > 42 || sector >= disk_sectors_per_track(d, track)) return -1;
  int index = sector;
  for (int t = 1; t < track; ++t) index += disk_sectors_per_track(d, t);
  return index;
}

const u8* disk_sector_read(DiskImage* d, int track, int sector) {
  disk_sync_sectors(d);
  const int i = disk_sector_index(d, track, sector);
  return sector_exists(d, i) ? d->data + i * 256 : nullptr;
}

// The marks are made before the caller stores anything, so merely asking for the pointer makes the
// disk count as modified. Use disk_sector_read to look.
u8* disk_sector_write(DiskImage* d, int track, int sector) {
  disk_sync_sectors(d);
  const int i = disk_sector_index(d, track, sector);
  if (!sector_exists(d, i)) return nullptr;
  d->gcr_stale = 1;
  d->modified = 1;
  mark_dirty(d, i);
  return d->data + i * 256;
}

u8* disk_bam_entry(DiskImage* d, int track) {
  if (track < 1 || track > max_data_track(d)) return nullptr;
  if (!d->is_d81) {
    u8* bam = disk_sector_write(d, 18, 0);
    return bam ? bam + 4 * track : nullptr;
  }
  // Sector 1 of track 40 covers tracks 1-40 and sector 2 covers 41-80, each with 6-byte entries
  // from offset 16; track 41 is thus the first entry of sector 2.
  u8* bam = disk_sector_write(d, 40, track <= 40 ? 1 : 2);
  return bam ? bam + 16 + 6 * ((track - 1) % 40) : nullptr;
}

// Sector 10 is bit 2 of e[2], as e[0] is the count. Tracks without an entry report 0, as if
// allocated.
int disk_bam_is_free(DiskImage* d, int track, int sector) {
  const u8* e = bam_entry_peek(d, track);
  if (e == nullptr || !bam_sector_in_entry(d, sector)) return 0;
  return (e[1 + sector / 8] >> (sector % 8)) & 1;
}

void disk_bam_set(DiskImage* d, int track, int sector, int allocate) {
  if (!bam_sector_in_entry(d, sector)) return;
  const u8* peek = bam_entry_peek(d, track);
  if (peek == nullptr) return;
  const bool free_now = (peek[1 + sector / 8] >> (sector % 8)) & 1;
  // A block already in the wanted state returns here, so the count does not move twice and the
  // disk is not marked as modified.
  if (free_now == (allocate == 0)) return;
  u8* e = disk_bam_entry(d, track);
  const u8 bit = static_cast<u8>(1u << (sector % 8));
  // The count follows the bit but never wraps, whatever a damaged BAM held.
  if (allocate) {
    e[1 + sector / 8] = static_cast<u8>(e[1 + sector / 8] & ~bit);
    if (e[0] > 0) e[0] = static_cast<u8>(e[0] - 1);
  } else {
    e[1 + sector / 8] = static_cast<u8>(e[1 + sector / 8] | bit);
    if (e[0] < 255) e[0] = static_cast<u8>(e[0] + 1);
  }
}

u8* disk_d81_sector(Machine* m, int cylinder, int side, int sector) {
  DiskImage* d = &m->disk;
  if (!d->attached || !d->is_d81) return nullptr;
  if (cylinder < 0 || cylinder >= 80 || side < 0 || side > 1 || sector < 1 || sector > 10)
    return nullptr;
  // A cylinder is one logical track, with side 1 in its upper half: cylinder 39, side 1, sector 1
  // gives 790 * 512 = 404480, the start of track 40 sector 20.
  const u32 offset = static_cast<u32>((cylinder * 20 + side * 10 + sector - 1) * 512);
  if (offset + 512 > d->size) return nullptr;
  return d->data + offset;
}

void disk_sync_sectors(DiskImage* d) {
  if (d->sectors_stale) disk_decode_gcr(d);
}

void disk_sync_gcr(DiskImage* d) {
  if (!d->gcr_stale) return;
  if (d->kind == DISK_KIND_TRACKS) disk_patch_gcr(d);
  else disk_encode_gcr(d);
}

bool disk_image_valid(const DiskImage* d) {
  if (d->size > DISK_DATA_CAPACITY || d->kind < DISK_KIND_NONE || d->kind > DISK_KIND_D81) return false;
  // A track count of 0 is accepted along with the attachable geometries.
  if (d->track_count != 0 && d->track_count != 35 && d->track_count != 40 && d->track_count != 42 &&
      d->track_count != 80)
    return false;
  for (i32 f : {d->is_d81, d->attached, d->has_error_info, d->write_protected})
    if (f != 0 && f != 1) return false;
  if (d->sectors_stale > 1 || d->gcr_stale > 1 || d->modified > 1) return false;
  for (u16 len : d->track_len)
    if (len > GCR_TRACK_CAPACITY) return false;
  return true;
}
