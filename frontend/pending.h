#pragma once
// Operations of parts of the machine and of the program that are not built
// yet. Each one stands where the real call goes and does nothing (or answers
// "absent"); it is replaced by the real operation when that part arrives.
#include "core/types.h"

struct Machine;
struct FrontEnd;


