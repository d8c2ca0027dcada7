#pragma once
// The 1541's GCR recording: sectors to bit cells and back, G64 files (raw
// GCR tracks) and P64 files (flux transitions, turned into the bits the
// drive's read circuit would see).
#include <cstddef>

#include "core/types.h"

struct Machine;
struct DiskImage;

// Bits of one revolution the flux conversion can hold (7928 bytes).
constexpr int GCR_TRACK_BITS = 63424;
// 16 MHz ticks per revolution at 300 rpm, the P64 time base.
constexpr u32 P64_TICKS_PER_REVOLUTION = 3200000;
constexpr u32 P64_MAX_PULSES = 63488;
// The largest G64 this writer makes: 84 records of 7928 bytes.
constexpr std::size_t G64_MAX_SIZE = 684 + 84 * 7930;

// 4-bit value -> 5-bit GCR code; 0xFF for a 5-bit code that is none.
extern const u8 GCR_ENCODE[16];
extern const u8 GCR_DECODE[32];

// The whole GCR view from the sector view (a D81 leaves it empty).
void disk_encode_gcr(DiskImage* d);
// The whole sector view from the GCR view; sectors not found keep their bytes.
void disk_decode_gcr(DiskImage* d);
// Track 1-42 into its whole-track slot; returns the position just after the
// last sector's data block.
int disk_encode_track(DiskImage* d, int track, u8 id1, u8 id2);
void disk_decode_track(DiskImage* d, int track);

// Fill d (not the Machine: attach stages the new disk and commits it only
// when the file was good). 0, or -1 for a malformed file.
int disk_load_g64(DiskImage* d, const u8* bytes, std::size_t length);
int disk_load_p64(DiskImage* d, const u8* bytes, std::size_t length);
// The disk as a G64 file in a buffer of the core's, valid until the next call.
void disk_write_g64(DiskImage* d, const u8** out, std::size_t* length);

// Rewrites the data blocks of the sectors marked in sector_dirty where the
// track holds them, leaving every other bit of the track as it is; tracks
// without any data are encoded afresh.
void disk_patch_gcr(DiskImage* d);

// The end of loading a track image: the geometry from the highest track
// with data (35 at least), the sector view cleared and decoded.
void gcr_finish_track_image(DiskImage* d, int max_track);

// One P64 track's flux transitions (positions in 16 MHz ticks within the
// revolution, increasing) as the bits the read circuit of a drive in speed
// zone `zone` produces; returns the bit count (at most GCR_TRACK_BITS).
int gcr_flux_to_bits(const u32* pulses, int count, int zone, u8* out);
