// Host time of the SID per emulated second: sid_clock run for one second of
// PAL machine cycles in a few typical situations.
//   sid_bench [scene number] [measured seconds]
// With a scene number only that scene runs (for instruction counts under a
// profiler); the default is every scene, best of five seconds each.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/bench_args.h"
#include "core/sid/sid.h"

namespace {

constexpr u32 PAL_CLOCK = 985248;

// Sets up one voice completely. The 16-bit frequency is split over two registers, so 0x1CD6 goes
// out as 0xD6, then 0x1C.
void voice(Sid* s, int v, u16 freq, u8 control, u8 ad, u8 sr) {
  // Each voice owns seven consecutive registers, so voice 2 starts at 14.
  const u8 b = u8(v * 7);
  sid_write(s, b + 0, u8(freq));
  sid_write(s, b + 1, u8(freq >> 8));
  // Pulse width 0x0800 is half of the 12-bit range, a square wave.
  sid_write(s, b + 2, 0x00);
  sid_write(s, b + 3, 0x08);
  sid_write(s, b + 5, ad);
  sid_write(s, b + 6, sr);
  // Control goes last: every value used here has the gate bit set, so the envelope starts with its
  // rates already written.
  sid_write(s, b + 4, control);
}

struct Scene {
  const char* name;
  int model;
  void (*setup)(Sid*);
};

void silent(Sid*) {}

void three_voices(Sid* s) {
  voice(s, 0, 0x1CD6, 0x41, 0x09, 0xA9);
  voice(s, 1, 0x0E6B, 0x21, 0x22, 0x84);
  voice(s, 2, 0x3A00, 0x11, 0x00, 0xF0);
  // Full resonance with voices 0 and 1 routed through the filter and voice 2 past it, then
  // low-pass at full volume.
  sid_write(s, 0x16, 0x60);
  sid_write(s, 0x17, 0xF3);
  sid_write(s, 0x18, 0x1F);
}

void noise_combined(Sid* s) {
  voice(s, 0, 0x2000, 0x81, 0x00, 0xF0);
  voice(s, 1, 0x0800, 0x71, 0x00, 0xF0);
  // 0x55 is pulse and triangle with ring modulation, plus the gate.
  voice(s, 2, 0x4000, 0x55, 0x00, 0xF0);
  sid_write(s, 0x18, 0x0F);
}

// 6581 combined sawtooths, whose outputs drag their accumulators.
void combined_saws(Sid* s) {
  voice(s, 0, 0x1CD6, 0x61, 0x09, 0xA9);
  voice(s, 1, 0x0E6B, 0x31, 0x22, 0x84);
  voice(s, 2, 0x3A00, 0x71, 0x00, 0xF0);
  sid_write(s, 0x16, 0x60);
  sid_write(s, 0x17, 0xF3);
  sid_write(s, 0x18, 0x1F);
}

}  // namespace

int main(int argc, char** argv) {
  const Scene scenes[] = {
      {"silent, 6581", 0, silent},
      {"three voices filtered, 6581", 0, three_voices},
      {"three voices filtered, 8580", 1, three_voices},
      {"noise, combined waves, ring, 6581", 0, noise_combined},
      {"combined sawtooths filtered, 6581", 0, combined_saws},
  };
  constexpr int SCENES = int(sizeof scenes / sizeof scenes[0]);
  std::string details = "  scene number     run only that scene (default all):\n";
  for (int i = 0; i < SCENES; i++)
    details += "                     " + std::to_string(i) + " " + scenes[i].name + "\n";
  details += "  measured seconds best of this many emulated seconds (default 5)\n";
  // usage keeps only the pointer from c_str(), so details must stay alive and unchanged while
  // usage is in use.
  const BenchUsage usage = {"sid_bench", "[scene number] [measured seconds]",
                            "the host time of the SID (sid_clock) per emulated second of PAL cycles, "
                            "in typical sound scenes",
                            details.c_str()};
  const auto words = bench_args(argc, argv, usage, 2);
  const int only = words.empty() ? -1 : int(bench_count(usage, words[0], "scene number", 0, SCENES - 1));
  const int rounds = words.size() < 2 ? 5 : int(bench_count(usage, words[1], "number of seconds", 1, 1000));
  bench_header(usage);
  auto sid = std::make_unique<Sid>();
  i16 buf[2048];
  int index = -1;
  for (const Scene& sc : scenes) {
    // The increment must come first so that skipped scenes are counted too; only = -1 lets every
    // scene run.
    if (++index != only && only >= 0) continue;
    *sid = Sid{};
    // Set after the Sid{} assignment, which would overwrite both fields.
    sid->model = sc.model;
    sid->clock_hz = PAL_CLOCK;
    sid_reset(sid.get(), 44100);
    sc.setup(sid.get());
    // One warm-up second, then the best of the measured seconds.
    double best = 1e9;
    long samples = 0;
    // Runs rounds + 1 passes on the same chip state; round 0 is the warm-up.
    for (int round = 0; round <= rounds; round++) {
      const auto t0 = std::chrono::steady_clock::now();
      for (u32 n = 0; n < PAL_CLOCK; n++) {
        sid_clock(sid.get());
        // Drains the samples every 1024 cycles, 963 times per round, inside the timed stretch.
        if ((n & 1023) == 0) samples += sid_audio_read_ring(sid.get(), buf, 2048);
      }
      const auto t1 = std::chrono::steady_clock::now();
      const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
      if (round > 0 && ms < best) best = ms;
    }
    // For example, 98.5 ms gives about 100 ns per cycle and 10x real time.
    std::printf("%-36s %7.2f ms per emulated second (%.2f ns/cycle, %.0fx real time)\n", sc.name,
                best, best * 1e6 / PAL_CLOCK, 1000.0 / best);
    (void)samples;
  }
  return 0;
}
