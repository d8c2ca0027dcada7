#pragma once
// Game controllers: XInput pads (the library loaded at run time) and the
// multimedia joysticks, minus those XInput already serves.
#include <windows.h>
#include <mmsystem.h>
#include <xinput.h>

#include "core/types.h"

constexpr int MM_JOYSTICKS_MAX = 16;

struct MmJoystick {
  UINT id;
  JOYCAPSW caps;
};

struct Joysticks {
  DWORD(WINAPI* xinput_get_state)(DWORD, XINPUT_STATE*);  // null: no XInput library
  MmJoystick list[MM_JOYSTICKS_MAX];
  int count;
};

// XInput from "xinput1_4.dll", "xinput1_3.dll" or "xinput9_1_0.dll", the
// first that has XInputGetState (the library stays loaded).
void joysticks_load_xinput(Joysticks* j);
// The multimedia joystick list afresh.
void joysticks_enumerate(Joysticks* j);
// The JOY_* bits of every controller ORed; a multimedia joystick whose read
// fails is dropped until the next enumeration.
int joysticks_bits(Joysticks* j);

// Whether a joystick name (its first 31 characters, in any case) holds
// "xbox": such a pad is read through XInput only.
bool mm_joystick_is_xbox(const wchar_t* name);
// Drops entry i: the last entry takes its place.
void mm_joystick_drop(MmJoystick* list, int* count, int i);
