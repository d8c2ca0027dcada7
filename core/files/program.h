#pragma once
// Program files: PRG (load address and data), P00 (a PRG behind a 26-byte
// header) and T64 tape archives (the first program entry).
#include <cstddef>

#include "core/types.h"

struct Machine;

constexpr std::size_t PRG_MAX_LEN = 65538; // load address + 64 KB

// Copies a PRG image into RAM at its load address, cut at $FFFF, and sets the
// KERNAL's end-of-load pointer (and BASIC's variable pointers for a $0801
// program). Returns -1 without touching anything unless 2 <= len <= 65538:
// the image may come from a restored machine record, not only from a file.
int prg_load(Machine* m, const u8* data, std::size_t len);

// -1 for fewer than 3 or more than 65538 bytes. With autostart the image is
// kept, the machine reset and the load left to autostart_frame; without, it is
// loaded at once. 0 on success.
int prg_attach(Machine* m, const u8* data, std::size_t len, bool autostart);

// The first usable program entry of a T64 archive, through prg_attach.
// -1 when the archive is malformed or holds no usable entry.
int t64_attach(Machine* m, const u8* data, std::size_t len, bool autostart);
