#pragma once
// Opening a file the user picked: decides by content and name what it is and
// hands it to the program, disk, tape, cartridge or snapshot loader.
#include <cstddef>

#include "core/types.h"

struct Machine;

// 0 on success; -1 for an unusable file, -2 for a cartridge of a hardware type
// that is not supported. On failure the machine is left as it was.
int machine_open_file(Machine* m, const char* name, const u8* data, std::size_t len,
                      bool autostart);
