#pragma once
// Opening a file the user picked: decides by content and name what it is and
// hands it to the program, disk, tape, cartridge or snapshot loader.
#include <cstddef>

#include "core/types.h"

struct Machine;

// What machine_open_file takes a file for, by content and name.
enum : int {
  FILE_KIND_PRG = 0,
  FILE_KIND_P00 = 1,
  FILE_KIND_T64 = 2,
  FILE_KIND_DISK = 3,
  FILE_KIND_TAPE = 4,
  FILE_KIND_CARTRIDGE = 5,
  FILE_KIND_SNAPSHOT = 6,
};
int machine_file_kind(const char* name, const u8* data, std::size_t len);

// 0 on success; -1 for an unusable file, -2 for a cartridge of a hardware type
// that is not supported. On failure the machine is left as it was.
int machine_open_file(Machine* m, const char* name, const u8* data, std::size_t len,
                      bool autostart);
