#pragma once
// The one inserted disk, in two views at once: the sector view (a D64 or D81
// file's bytes, 256-byte logical sectors from track 1 sector 0), which the
// KERNAL traps and the 1581 use, and the GCR view (84 half-track slots of
// raw 1541 bit cells), under the 1541's head. The conversions between them
// are in gcr.h.
#include <cstddef>

#include "core/types.h"

struct Machine;

constexpr u32 DISK_DATA_CAPACITY = 822400; // a D81 with its 3200 error bytes
constexpr int DISK_HALF_TRACKS = 84;
constexpr int GCR_TRACK_CAPACITY = 7928;
constexpr int DISK_MAX_1541_SECTORS = 802; // 42 tracks

enum : i32 {
  DISK_KIND_NONE = 0,
  DISK_KIND_D64 = 1,    // 1541 sector image
  DISK_KIND_TRACKS = 2, // G64 or P64
  DISK_KIND_D81 = 3,
};

// CBM DOS error numbers of the file writer.
enum : int {
  DOS_OK = 0,
  DOS_ERR_WRITE_PROTECT = 26,
  DOS_ERR_FILE_EXISTS = 63,
  DOS_ERR_DISK_FULL = 72,
};

// Which drive the disk in the slot is for; the Machine keeps it in
// drive_type and the bus puts only that drive on the line.
enum : u8 {
  DRIVE_TYPE_1541 = 0,
  DRIVE_TYPE_1581 = 1,
};

struct DiskImage {
  u8 data[DISK_DATA_CAPACITY]; // sector view, error bytes included
  u32 size;                    // valid bytes in data
  i32 track_count;             // 35, 40, 42; 80 for a D81
  i32 kind;                    // DISK_KIND_*
  i32 is_d81;
  i32 attached;
  i32 has_error_info; // one error byte per sector after the sector data
  i32 write_protected; // the slot's setting: attach and detach keep it
  u8 sectors_stale;    // the GCR view changed since the sectors were decoded
  u8 gcr_stale;        // the sectors changed since the GCR view was built
  u8 modified;         // changed since attached or last exported
  u16 track_len[DISK_HALF_TRACKS]; // GCR bytes in each slot; 0 = empty
  // Slot h is track h/2 + 1, odd slots the half track above it.
  u8 gcr[DISK_HALF_TRACKS][GCR_TRACK_CAPACITY];
  // Sectors written since the GCR view was last brought up to date, one bit
  // per 1541 sector index. On a disk that came as tracks (G64, P64) only
  // these sectors' data blocks are rewritten in the GCR view, so whatever
  // else the tracks hold (half tracks, odd formats, protection) stays.
  u8 sector_dirty[(DISK_MAX_1541_SECTORS + 7) / 8];
};

// Geometry of the 1541 formats by speed zone (3 for tracks 1-17, down to 0
// for tracks 31-42).
constexpr int DISK_ZONE_SECTORS[4] = {17, 18, 19, 21};
constexpr int DISK_ZONE_TRACK_LEN[4] = {6250, 6666, 7142, 7692};
constexpr int DISK_ZONE_GAP[4] = {13, 16, 21, 12};

// Speed zone of a 1541 track (1-42; any track above 30 is zone 0).
inline int disk_speed_zone(int track) {
  return track <= 17 ? 3 : track <= 24 ? 2 : track <= 30 ? 1 : 0;
}

// Attaches a disk image: G64 or P64 by their signature, otherwise D64 or D81
// by exact size. 0, or -1 for an unusable file; a rejected file leaves the
// Machine's bytes exactly as they were (the previous disk stays inserted).
// Picks the drive the disk is for and signals the disk change to both.
int disk_attach(Machine* m, const u8* bytes, std::size_t length);
// Takes the disk out; the sector bytes and the geometry fields stay.
void disk_detach(Machine* m);
// form 0: as attached (its kind); 1 or 3: the sector image; 2: G64. 1 with
// *out/*length set to bytes owned by the core (valid until the next export),
// 0 when there is nothing to export. Clears modified on success.
int disk_export(Machine* m, int form, const u8** out, std::size_t* length);
bool disk_is_modified(const Machine* m);
void disk_set_write_protect(Machine* m, int flag);

int disk_sectors_per_track(const DiskImage* d, int track);
// Linear sector number of (track, sector), or -1 outside the geometry.
int disk_sector_index(const DiskImage* d, int track, int sector);
// The sector's 256 bytes, or null when it does not exist in the image. Both
// decode a stale sector view first; the write form marks the disk changed.
const u8* disk_sector_read(DiskImage* d, int track, int sector);
u8* disk_sector_write(DiskImage* d, int track, int sector);

// The track's BAM entry (free count, then the bitmap), opened for writing,
// or null (a 1541 track above 35, or no BAM sector).
u8* disk_bam_entry(DiskImage* d, int track);
// 1 when the BAM marks the sector free. Looks only: the disk stays unmodified.
int disk_bam_is_free(DiskImage* d, int track, int sector);
// Allocates (allocate != 0) or frees a block, keeping the free count.
void disk_bam_set(DiskImage* d, int track, int sector, int allocate);

// Stores a program file as CBM DOS does: name without prefix, replace for
// "@", data with its load address. DOS_OK or a DOS_ERR_*; on an error
// nothing on the disk changes.
int disk_write_file(DiskImage* d, const u8* name, int name_length, int replace, const u8* data,
                    std::size_t length);

// The 1581 controller's 512-byte physical sector (cylinder 0-79, side 0-1,
// sector 1-10) of an attached D81, or null.
u8* disk_d81_sector(Machine* m, int cylinder, int side, int sector);

// The record holds nothing the operations here could not work with: sizes
// and lengths within their buffers, flags 0 or 1 (for a restored snapshot).
bool disk_image_valid(const DiskImage* d);

// Brings one view up to date from the other when it is stale.
void disk_sync_sectors(DiskImage* d);
void disk_sync_gcr(DiskImage* d);
