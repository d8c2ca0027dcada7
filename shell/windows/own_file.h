#pragma once
// The running program's own file: its folder, and its bytes (a single-game
// copy carries its game and ROMs at the end of the executable).
#include <string>

// The module file name (at most 260 characters) cut at its last "\".
std::wstring win_program_folder();
// The running executable's full name (at most 260 characters); empty when
// it is longer.
std::wstring win_module_file_name();
