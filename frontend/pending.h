#pragma once
// Operations of parts of the machine and of the program that are not built
// yet. Each one stands where the real call goes and does nothing (or answers
// "absent"); it is replaced by the real operation when that part arrives.
#include "core/types.h"

struct Machine;
struct FrontEnd;

// The 1581: no drive ROM can be installed yet, so it never runs.
inline int pending_drive1581_set_rom(Machine*, const u8* /*rom or null*/) { return -1; }


