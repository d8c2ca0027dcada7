#pragma once
// Sound output of the Linux program: a lock-free ring between the emulation
// (main thread) and the "vyn-audio" thread that feeds PulseAudio through its
// simple interface, loaded at run time.
#include <atomic>
#include <thread>

#include "core/types.h"

constexpr int PLAYBACK_RING_SIZE = 16384;
constexpr int PLAYBACK_MASK = PLAYBACK_RING_SIZE - 1;
constexpr int AUDIO_THREAD_BLOCK = 512;
// 2048 samples of 16 bits: what the stream is asked to keep buffered.
constexpr u32 AUDIO_TARGET_BYTES = 4096;

// One producer (the emulation) advances write, one consumer (the audio
// thread) advances read; one slot stays free, so at most 16383 samples wait.
struct PlaybackRing {
  i16 samples[PLAYBACK_RING_SIZE];
  std::atomic<int> write;
  std::atomic<int> read;
};

inline int playback_fill(int write, int read) { return (int)((u32)(write - read) & PLAYBACK_MASK); }
inline int playback_free(int write, int read) {
  return (int)((u32)(read - write - 1) & PLAYBACK_MASK);
}

void playback_reset(PlaybackRing* r);
int playback_count(const PlaybackRing* r);
// Emulation side: copies what fits, drops the rest; answers the count taken.
int playback_push(PlaybackRing* r, const i16* samples, int count);
// Audio side: takes up to 512 samples into block and fills the rest of it
// with the hold value (the last sample taken, kept across calls), so an
// underrun repeats the last level instead of clicking. Answers the count taken.
int playback_pull_block(PlaybackRing* r, i16 block[AUDIO_THREAD_BLOCK], i16* hold);

// The three entry points of libpulse-simple, called through plain pointers so
// the program needs neither the library nor its headers to start.
struct PulseSampleSpec {
  int format;
  u32 rate;
  u8 channels;
};
struct PulseBufferAttr {
  u32 maxlength, tlength, prebuf, minreq, fragsize;
};
using PulseSimpleNew = void* (*)(const char* server, const char* name, int dir, const char* dev,
                                 const char* stream_name, const PulseSampleSpec* ss,
                                 const void* map, const PulseBufferAttr* attr, int* error);
using PulseSimpleWrite = int (*)(void* s, const void* data, size_t bytes, int* error);
using PulseSimpleFree = void (*)(void* s);

struct AudioOutput {
  void* library;
  PulseSimpleNew pa_new;
  PulseSimpleWrite pa_write;
  PulseSimpleFree pa_free;
  void* stream;
  std::thread thread;
  std::atomic<int> stop;
  std::atomic<int> thread_ended;  // the server refused a write
  PlaybackRing ring;
};

// Loads the library (library_name, normally "libpulse-simple.so.0"), opens a
// 44100 Hz mono stream and starts the thread. false: no sound.
bool audio_open(AudioOutput* a, const char* library_name);
bool audio_active(const AudioOutput* a);
void audio_write(AudioOutput* a, const i16* samples, int count);
// Stops and joins the thread, frees the stream. The library stays loaded.
void audio_close(AudioOutput* a);
