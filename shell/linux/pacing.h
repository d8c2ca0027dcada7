#pragma once
// How many frames one 2 ms tick runs when no sound output paces the
// emulation: the monotonic clock sets a deadline per frame.
#include "core/types.h"

constexpr int CLOCK_FRAMES_PER_TICK = 3;
constexpr int AUDIO_FRAMES_PER_TICK = 6;
constexpr int AUDIO_RING_TARGET = 2048;
constexpr int STALL_FRAMES = 5;

// now and *deadline in microseconds (deadline 0: none yet). Answers the
// number of frames due now (0..3) and moves the deadline past them. After a
// stall of more than five frames the deadline jumps to the present instead of
// racing to catch up.
inline int clock_frames_due(u64 now, u64* deadline, u64 period) {
  if (*deadline == 0 || (i64)(now - *deadline) > (i64)(STALL_FRAMES * period)) *deadline = now;
  int n = 0;
  while (n < CLOCK_FRAMES_PER_TICK && (i64)(now - *deadline) >= 0) {
    n++;
    *deadline += period;
  }
  return n;
}

// Paced by the sound output: another frame runs while the ring holds fewer
// than 2048 samples, at most six per tick.
inline bool audio_wants_frame(int ring_count, int frames_run) {
  return frames_run < AUDIO_FRAMES_PER_TICK && ring_count < AUDIO_RING_TARGET;
}
