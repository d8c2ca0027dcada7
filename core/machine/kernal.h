#pragma once
// The KERNAL hook: the CPU asks it before each instruction fetched from
// $E000 upwards. It records when the screen editor waits for a key and hands
// the KERNAL's LOAD and SAVE device-dispatch points to the disk traps.
#include "core/machine/machine.h"

constexpr u16 KERNAL_WAIT_FIRST = 0xE5CD;
constexpr u16 KERNAL_WAIT_LAST = 0xE5D4;
constexpr u16 KERNAL_LOAD_DISPATCH = 0xF4A5;
constexpr u16 KERNAL_SAVE_DISPATCH = 0xF5ED;

// 0: the CPU runs the instruction; 1: a trap did the rest of the routine.
int kernal_trap(Machine* m);
// The KERNAL holds the usual code at the LOAD and SAVE dispatch points.
bool kernal_is_standard(const Machine* m);
