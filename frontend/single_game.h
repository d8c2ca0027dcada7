#pragma once
// Single-game copies seen from the front end: reading the program's own file
// at start-up, taking the game, its configuration and its ROMs from it, and
// making a new copy (command 144).
#include <optional>
#include <string>
#include <vector>

#include "core/types.h"

// The program's own file (FrontEndPaths::own_executable) into
// FrontEnd::own_file, and from its chunk list: single_game, the game's name
// and title, the payload, carries_roms and the carried ROMs. Nothing is set
// when the file cannot be read or has no chunk list.
void frontend_game_container_read();
// Unseals the payload in place; false when it is damaged.
bool frontend_game_payload_open();
// The carried configuration into the FrontEnd for this run (nothing is
// written to the settings file).
void frontend_game_apply_conf();
// Command 144.
void frontend_make_single_game();

// A file read whole, however large, in blocks; none when it cannot be read.
std::optional<std::vector<u8>> frontend_read_own_file(const std::string& path);
