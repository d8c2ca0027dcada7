#pragma once
// Linux joystick devices ("/dev/input/js0" to "js7"): opened by a scan every
// two seconds, read without blocking on every tick, dropped when they fail.
#include "core/types.h"

constexpr int JOY_SLOTS = 8;
constexpr u64 JOY_SCAN_INTERVAL_US = 2000000;
constexpr u8 AXIS_NONE = 255;

struct JoystickSlot {
  int fd;
  u32 buttons;       // bit n: button n pressed
  i16 axes[64];
  u8 axis_map[4];    // axis index of X, Y, hat X, hat Y, or AXIS_NONE
};

struct Joysticks {
  JoystickSlot slot[JOY_SLOTS];
  u64 last_scan_us;
  u8 scanned;
  char prefix[256];  // device path without its number
};

// prefix: the device path before the number; null or empty for "/dev/input/js".
void joysticks_init(Joysticks* j, const char* prefix);
void joysticks_scan(Joysticks* j);
void joysticks_read(Joysticks* j);
// Scans when due (the first call always does), then reads every open device.
void joysticks_poll(Joysticks* j, u64 now_us);
// The JOY_* bits of all open devices, ORed.
int joysticks_bits(const Joysticks* j);
void joysticks_close(Joysticks* j);
