#pragma once
// What vyn-headless leaves behind: the picture, the sound and the text screen.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/types.h"

struct Machine;

// The 384 x 272 ARGB framebuffer as an 8-bit RGB PNG. false when the file
// cannot be written.
bool headless_write_png(const std::string& path, const u32* framebuffer);

// Writes bytes as a whole file. false when it cannot be written completely.
bool headless_write_bytes(const std::string& path, const std::vector<u8>& bytes);

// A 44100 Hz mono 16-bit WAV file written as the run goes; the sizes in its
// header are filled in by wav_close.
struct WavFile {
  std::FILE* f = nullptr;
  std::uint64_t samples = 0;
  bool failed = false;
  int error = 0; // the system's reason for the first failure, when it gave one
};
bool wav_open(WavFile* w, const std::string& path);
void wav_append(WavFile* w, const i16* samples, int count);
// false when anything could not be written.
bool wav_close(WavFile* w);

// The 25 lines of the text screen the VIC-II shows, as ASCII, each line
// without its trailing blanks and ended by a line feed.
std::string headless_screen_text(Machine* m);
