#pragma once
// Sound through the multimedia wave-out device: 44100 Hz, 16-bit mono, in
// eight buffers of 1024 samples that the device plays by itself. Nothing
// waits for it: a finished block with no buffer free is dropped.
#include <windows.h>
#include <mmsystem.h>

#include "core/types.h"
#include "shell/windows/pacing.h"

struct WaveOut {
  HWAVEOUT device;  // null: no sound
  WAVEHDR headers[WAVE_BUFFERS];
  i16 buffers[WAVE_BUFFERS][WAVE_BUFFER_SAMPLES];
  i16 staging[WAVE_BUFFER_SAMPLES];
  int staged;
};

// false when no device could be opened (the program then runs silently).
bool wave_open(WaveOut* w);
void wave_close(WaveOut* w);
// Queued samples not yet played (staged ones included).
int wave_pending(const WaveOut* w);
void wave_write(WaveOut* w, const i16* samples, int count);
