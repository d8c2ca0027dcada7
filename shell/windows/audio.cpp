/*
 * Collects samples of any length into fixed blocks and queues them on the wave-out device without
 * blocking. wave_write fills the staging block, and submit copies a full one into a buffer whose
 * header carries WHDR_DONE. That flag, set by the driver without a callback, is the sole record of
 * which buffers are free.
 */
#include "shell/windows/audio.h"

#include <cstring>

namespace {

void done_flags(const WaveOut* w, bool done[WAVE_BUFFERS]) {
  for (int i = 0; i < WAVE_BUFFERS; i++) done[i] = (w->headers[i].dwFlags & WHDR_DONE) != 0;
}

// The staged block to the first buffer the device has finished with.
void submit(WaveOut* w) {
  bool done[WAVE_BUFFERS];
  done_flags(w, done);
  const int i = wave_free_header(done);
  // Emptied before the check below, so that a dropped block also makes room and wave_write can go
  // on.
  w->staged = 0;
  if (i < 0) return;  // all eight still playing: this block is dropped
  WAVEHDR* h = &w->headers[i];
  if (h->dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(w->device, h, sizeof *h);
  h->dwFlags = 0;
  std::memcpy(w->buffers[i], w->staging, sizeof w->staging);
  h->lpData = reinterpret_cast<LPSTR>(w->buffers[i]);
  h->dwBufferLength = sizeof w->buffers[i];
  waveOutPrepareHeader(w->device, h, sizeof *h);
  waveOutWrite(w->device, h, sizeof *h);
}

}  // namespace

bool wave_open(WaveOut* w) {
  std::memset(w, 0, sizeof *w);
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = 44100;
  f.nAvgBytesPerSec = 88200;
  f.nBlockAlign = 2;
  f.wBitsPerSample = 16;
  if (waveOutOpen(&w->device, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    w->device = nullptr;
    return false;
  }
  for (int i = 0; i < WAVE_BUFFERS; i++) {
    w->headers[i].lpData = reinterpret_cast<LPSTR>(w->buffers[i]);
    w->headers[i].dwBufferLength = sizeof w->buffers[i];
    // Marked done but not prepared: submit finds the buffer free and skips the unprepare on first
    // use.
    w->headers[i].dwFlags = WHDR_DONE;
  }
  return true;
}

void wave_close(WaveOut* w) {
  if (!w->device) return;
  // The reset hands back the buffers still queued; a header cannot be unprepared while the device
  // holds it.
  waveOutReset(w->device);
  for (WAVEHDR& h : w->headers)
    if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(w->device, &h, sizeof h);
  waveOutClose(w->device);
  w->device = nullptr;
}

int wave_pending(const WaveOut* w) {
  bool done[WAVE_BUFFERS];
  done_flags(w, done);
  return wave_pending_samples(w->staged, done);
}

void wave_write(WaveOut* w, const i16* samples, int count) {
  if (!w->device) return;
  while (count > 0) {
    // With 1000 samples staged and 100 to write, 24 complete the block, which is submitted, and
    // the other 76 start the next.
    int n = WAVE_BUFFER_SAMPLES - w->staged;
    if (n > count) n = count;
    std::memcpy(w->staging + w->staged, samples, (size_t)n * sizeof *samples);
    w->staged += n;
    samples += n;
    count -= n;
    if (w->staged < WAVE_BUFFER_SAMPLES) return;
    submit(w);
  }
}
