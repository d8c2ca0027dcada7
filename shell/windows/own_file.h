#pragma once
// The running program's own file: its folder, and its bytes (a single-game
// copy carries its game and ROMs at the end of the executable).
#include <string>
#include <vector>

#include "core/types.h"

// The module file name (at most 260 characters) cut at its last "\".
std::wstring win_program_folder();
// The executable read whole through its module file name; empty when it
// cannot be read.
std::vector<u8> win_read_own_executable();
