/*
 * Carries samples from the emulation through a ring to a PulseAudio stream. audio_write pushes
 * without waiting, while a thread started by audio_open pulls fixed blocks and hands them to a
 * blocking write. The ring's two atomic indices divide the buffer between the sides, so neither
 * takes a lock. audio_close has to stop and join that thread before it frees the stream.
 */
#include "shell/linux/audio.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstring>

namespace {

constexpr int PA_STREAM_PLAYBACK = 1;
constexpr int PA_SAMPLE_S16LE = 3;

// thread_ended is set on either way out of the loop, a requested stop as well as a refused write.
void audio_thread_main(AudioOutput* a) {
  i16 block[AUDIO_THREAD_BLOCK];
  i16 hold = 0;
  while (!a->stop.load(std::memory_order_acquire)) {
    playback_pull_block(&a->ring, block, &hold);
    int error = 0;
    // Blocks until the server takes the block: this paces the thread.
    if (a->pa_write(a->stream, block, sizeof block, &error) < 0) break;
  }
  a->thread_ended.store(1, std::memory_order_release);
}

}  // namespace

// Plain setup with no coordination between the sides, so it belongs before the thread starts, as
// in audio_open.
void playback_reset(PlaybackRing* r) {
  std::memset(r->samples, 0, sizeof r->samples);
  r->write.store(0);
  r->read.store(0);
}

int playback_count(const PlaybackRing* r) {
  return playback_fill(r->write.load(std::memory_order_acquire),
                       r->read.load(std::memory_order_acquire));
}

// Copies in two pieces because the room may wrap. With w = 16380 and n = 10, four samples fill
// slots 16380 to 16383, six fill slots 0 to 5, and write becomes 6.
int playback_push(PlaybackRing* r, const i16* samples, int count) {
  // This side alone moves write, so a relaxed load is enough. Acquiring read pairs with the
  // reader's release.
  const int w = r->write.load(std::memory_order_relaxed);
  const int rd = r->read.load(std::memory_order_acquire);
  int n = playback_free(w, rd);
  if (count < n) n = count;
  if (n <= 0) return 0;
  const int first = n < PLAYBACK_RING_SIZE - w ? n : PLAYBACK_RING_SIZE - w;
  std::memcpy(r->samples + w, samples, (size_t)first * sizeof(i16));
  std::memcpy(r->samples, samples + first, (size_t)(n - first) * sizeof(i16));
  // The samples are in place before the reader can see the new index.
  r->write.store((w + n) & PLAYBACK_MASK, std::memory_order_release);
  return n;
}

int playback_pull_block(PlaybackRing* r, i16 block[AUDIO_THREAD_BLOCK], i16* hold) {
  const int w = r->write.load(std::memory_order_acquire);
  const int rd = r->read.load(std::memory_order_relaxed);
  int n = playback_fill(w, rd);
  if (n > AUDIO_THREAD_BLOCK) n = AUDIO_THREAD_BLOCK;
  const int first = n < PLAYBACK_RING_SIZE - rd ? n : PLAYBACK_RING_SIZE - rd;
  std::memcpy(block, r->samples + rd, (size_t)first * sizeof(i16));
  std::memcpy(block + first, r->samples, (size_t)(n - first) * sizeof(i16));
  // Copied out before the writer may reuse the slots.
  r->read.store((rd + n) & PLAYBACK_MASK, std::memory_order_release);
  if (n > 0) *hold = block[n - 1];
  // With 500 samples waiting, the last 12 places repeat sample 499; with none, the whole block is
  // the level kept from an earlier call.
  for (int i = n; i < AUDIO_THREAD_BLOCK; i++) block[i] = *hold;
  return n;
}

bool audio_open(AudioOutput* a, const char* library_name) {
  a->stream = nullptr;
  a->stop.store(0);
  a->thread_ended.store(0);
  playback_reset(&a->ring);
  // The handle outlives audio_close, so a later open reuses it and ignores library_name.
  if (!a->library) a->library = dlopen(library_name, RTLD_NOW);
  if (!a->library) return false;
  a->pa_new = reinterpret_cast<PulseSimpleNew>(dlsym(a->library, "pa_simple_new"));
  a->pa_write = reinterpret_cast<PulseSimpleWrite>(dlsym(a->library, "pa_simple_write"));
  a->pa_free = reinterpret_cast<PulseSimpleFree>(dlsym(a->library, "pa_simple_free"));
  if (!a->pa_new || !a->pa_write || !a->pa_free) return false;

  PulseSampleSpec spec{PA_SAMPLE_S16LE, 44100, 1};
  // (u32)-1 leaves a field to the server's default.
  PulseBufferAttr attr{(u32)-1, AUDIO_TARGET_BYTES, (u32)-1, (u32)-1, (u32)-1};
  int error = 0;
  a->stream = a->pa_new(nullptr, "VYN", PA_STREAM_PLAYBACK, nullptr, "Commodore 64", &spec,
                        nullptr, &attr, &error);
  if (!a->stream) return false;
  // The thread uses a->stream at once, so it starts after the stream is known to exist.
  a->thread = std::thread(audio_thread_main, a);
  pthread_setname_np(a->thread.native_handle(), "vyn-audio");
  return true;
}

bool audio_active(const AudioOutput* a) { return a->stream != nullptr; }

void audio_write(AudioOutput* a, const i16* samples, int count) {
  if (a->stream) playback_push(&a->ring, samples, count);
}

void audio_close(AudioOutput* a) {
  if (!a->stream) return;
  a->stop.store(1, std::memory_order_release);
  if (a->thread.joinable()) a->thread.join();
  a->pa_free(a->stream);
  a->stream = nullptr;
}
