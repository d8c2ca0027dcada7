#pragma once
// Operations of parts of the machine and of the program that are not built
// yet. Each one stands where the real call goes and does nothing (or answers
// "absent"); it is replaced by the real operation when that part arrives.
#include "core/types.h"

struct Machine;
struct FrontEnd;


// Single-game copies: the own executable is not read yet (no chunk list, so
// never single-game mode), and a payload cannot be opened.
inline void pending_game_container_read(FrontEnd*) {}
inline bool pending_game_payload_open(FrontEnd*) { return false; }
inline void pending_game_apply_conf(FrontEnd*) {}

