#pragma once
// The idle pass's two paces: by the wave-out buffers still queued, or by the
// performance counter when there is no sound.
#include "core/types.h"

constexpr int WAVE_BUFFERS = 8;
constexpr int WAVE_BUFFER_SAMPLES = 1024;
// About 70 ms of sound queued ahead of the device.
constexpr int WAVE_PENDING_LIMIT = 3071;
constexpr int CLOCK_STALL_FRAMES = 5;

// Samples not yet played: the staged ones plus a full buffer for each header
// the device has not marked done.
inline int wave_pending_samples(int staged, const bool done[WAVE_BUFFERS]) {
  int n = staged;
  for (int i = 0; i < WAVE_BUFFERS; i++)
    if (!done[i]) n += WAVE_BUFFER_SAMPLES;
  return n;
}

// The first header the device is done with, -1 when all are still playing.
inline int wave_free_header(const bool done[WAVE_BUFFERS]) {
  for (int i = 0; i < WAVE_BUFFERS; i++)
    if (done[i]) return i;
  return -1;
}

// Without sound: whether a frame is due at counter value now. When it is,
// the deadline moves on by one frame period (whole ticks); a loop that
// stalled (a window dragged for seconds) more than five frames behind starts
// again from the present instead of racing to catch up.
inline bool clock_frame_due(i64 now, i64* deadline, double period) {
  if (now < *deadline) return false;
  *deadline += (i64)period;
  if (now - *deadline > CLOCK_STALL_FRAMES * (i64)period) *deadline = now;
  return true;
}
