#pragma once
// Disk images made by the tests: blank formatted D64 and D81 files, G64
// and P64 files written from parts.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/drives/disk.h"
#include "core/drives/gcr.h"
#include "core/machine/machine.h"
#include "tests/core/files/files_fixture.h"

// A freshly formatted disk as CBM DOS leaves it: header and BAM with every
// block free but the directory track's first two, an empty directory
// sector. tracks 35, 40 or 42; with_errors appends an all-ones error table.
std::vector<u8> make_d64(int tracks = 35, bool with_errors = false, const char* name = "TEST DISK",
                         u8 id1 = 'I', u8 id2 = 'D');
std::vector<u8> make_d81(bool with_errors = false);

// Sectors of every track filled with a pattern that names track, sector
// and byte, kept clear of the header and BAM sector.
void fill_pattern(std::vector<u8>* image, int tracks);

// Offset of (track, sector) in a 1541 sector image.
std::size_t d64_offset(int track, int sector);

// A G64 with the given slots (empty vector: no record) and n entries.
std::vector<u8> make_g64(const std::vector<std::vector<u8>>& slots, int entries = 84);

// A P64 file from chunks (identifier of four bytes, data).
struct P64Chunk {
  std::string id;
  std::vector<u8> data;
};
std::vector<u8> make_p64(const std::vector<P64Chunk>& chunks, u32 version = 0);
// An "HTP" chunk of half track h with these flux transitions (16 MHz
// positions), range-coded as the format does; strengths (one per pulse)
// default to full strength.
P64Chunk p64_track(int half_track, const std::vector<u32>& positions,
                   const std::vector<u32>& strengths = {});

// A formatted D64 (or D81) with these program files (name, load address and
// data) written by the DOS file writer, exported as the image file.
std::vector<u8> make_disk_with_files(const std::vector<std::pair<std::string, std::vector<u8>>>& files,
                                     bool d81 = false);
