#pragma once
// Snapshots: the whole Machine record in one file, with the parts that belong
// to the running program left out and the rest run-length encoded.
#include <cstddef>

#include "core/types.h"

struct Machine;

constexpr u32 SNAPSHOT_VERSION = 1;
constexpr std::size_t SNAPSHOT_HEADER_SIZE = 32;

// Encodes the machine into buffer, writing only below capacity, and returns
// the size the snapshot needs (call with capacity 0 first). Brings the
// machine's deferred chips up to date first; nothing the program can see
// changes.
u64 snapshot_save(Machine* m, u8* buffer, u64 capacity);
bool snapshot_is_snapshot(const u8* data, u64 len);
// 0, or -1 with the machine untouched: a header, stream or record that this
// build cannot take, or any field out of its range.
int snapshot_load(Machine* m, const u8* data, u64 len);

// The largest snapshot this build can write: the header and the worst case
// of the run encoding over the whole record.
u64 snapshot_max_size();
u32 snapshot_fingerprint();

// The checks and the recomputation a restored record goes through (also for
// tests): whether every field that indexes a table or memory or bounds a loop
// is in range, and the state the chips derive from the rest.
bool snapshot_record_valid(const Machine* m);
void snapshot_record_derive(Machine* m);
