/*
 * Keeps the state of up to eight joystick devices current and turns it into joystick bits.
 * joysticks_poll opens missing devices at intervals and drains the waiting events into each slot;
 * joysticks_bits then combines the stored buttons and axes without touching a device. A slot whose
 * fd is -1 is closed, and joysticks_init must set that up before the other calls.
 */
#include "shell/linux/joystick.h"

// Before the kernel headers, whose key-name macros clash with the key slots.
#include "frontend/input.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr u8 JS_TYPE_BUTTON = 1;
constexpr u8 JS_TYPE_AXIS = 2;
constexpr u8 JS_TYPE_INIT = 0x80;

// Clearing the state keeps a button held at the moment of unplugging from staying pressed. Closing
// a closed slot does no harm.
void slot_close(JoystickSlot* s) {
  if (s->fd >= 0) close(s->fd);
  s->fd = -1;
  s->buttons = 0;
  std::memset(s->axes, 0, sizeof s->axes);
}

// Finds which axis index carries each wanted code. A device reporting 0, 1, 2, 0x10, 0x11 gives
// the map 0, 1, 3, 4.
void slot_map_axes(JoystickSlot* s) {
  u8 count = 0;
  u8 map[64] = {};
  if (ioctl(s->fd, JSIOCGAXES, &count) < 0 || ioctl(s->fd, JSIOCGAXMAP, map) < 0) {
    // A driver that cannot say: the usual layout of stick and hat.
    const u8 usual[4] = {0, 1, 6, 7};
    std::memcpy(s->axis_map, usual, 4);
    return;
  }
  static constexpr u8 CODES[4] = {0x00, 0x01, 0x10, 0x11};  // X, Y, hat 0 X, hat 0 Y
  for (int i = 0; i < 4; i++) {
    s->axis_map[i] = AXIS_NONE;
    for (int k = 0; k < count && k < 64; k++) {
      if (map[k] == CODES[i]) {
        s->axis_map[i] = (u8)k;
        break;
      }
    }
  }
}

// Reads until the queue is empty, which relies on the O_NONBLOCK given at opening.
void slot_read(JoystickSlot* s) {
  for (;;) {
    js_event ev;
    ssize_t n = read(s->fd, &ev, sizeof ev);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      if (errno == EINTR) continue;
      slot_close(s);
      return;
    }
    if (n == 0) {
      // A joystick device never reports an end; a pipe standing in for one
      // does when its writer goes away, which is an unplug.
      slot_close(s);
      return;
    }
    if (n < (ssize_t)sizeof ev) return;
    // The driver reports the state at opening as events with the init bit; without the bit they
    // are handled like later changes.
    const u8 type = ev.type & (u8)~JS_TYPE_INIT;
    // The limits keep the shift inside 32 bits and, below, the index inside axes[64].
    if (type == JS_TYPE_BUTTON && ev.number <= 31) {
      if (ev.value != 0)
        s->buttons |= 1u << ev.number;
      else
        s->buttons &= ~(1u << ev.number);
    } else if (type == JS_TYPE_AXIS && ev.number <= 63) {
      s->axes[ev.number] = ev.value;
    }
  }
}

}  // namespace

void joysticks_init(Joysticks* j, const char* prefix) {
  std::memset(j, 0, sizeof *j);
  // Zero is a valid descriptor, so the cleared slots need -1 to count as closed.
  for (JoystickSlot& s : j->slot) s.fd = -1;
  std::snprintf(j->prefix, sizeof j->prefix, "%s", prefix && prefix[0] ? prefix : "/dev/input/js");
}

void joysticks_scan(Joysticks* j) {
  for (int i = 0; i < JOY_SLOTS; i++) {
    JoystickSlot* s = &j->slot[i];
    if (s->fd >= 0) continue;
    char path[300];
    std::snprintf(path, sizeof path, "%s%d", j->prefix, i);
    s->buttons = 0;
    std::memset(s->axes, 0, sizeof s->axes);
    s->fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (s->fd >= 0) slot_map_axes(s);
  }
}

void joysticks_read(Joysticks* j) {
  for (JoystickSlot& s : j->slot)
    if (s.fd >= 0) slot_read(&s);
}

void joysticks_poll(Joysticks* j, u64 now_us) {
  // Without scanned, a clock still below two seconds would delay the first scan.
  if (!j->scanned || now_us - j->last_scan_us > JOY_SCAN_INTERVAL_US) {
    joysticks_scan(j);
    j->scanned = 1;
    j->last_scan_us = now_us;
  }
  joysticks_read(j);
}

int joysticks_bits(const Joysticks* j) {
  int bits = 0;
  for (const JoystickSlot& s : j->slot)
    if (s.fd >= 0) bits |= input_linux_pad_bits(s.buttons, s.axes, s.axis_map);
  return bits;
}

void joysticks_close(Joysticks* j) {
  for (JoystickSlot& s : j->slot) slot_close(&s);
}
