#pragma once
// VYN's free system ROMs, compiled into the programs: used when no
// Commodore ROM folder is found or chosen.
#include "core/types.h"

struct BuiltinRoms {
  const u8* basic;    // 8192 bytes; null while the build has no BASIC of its own
  const u8* kernal;   // 8192 bytes
  const u8* chargen;  // 4096 bytes
};

const BuiltinRoms& builtin_roms();
