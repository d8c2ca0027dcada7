#pragma once
// Running the whole machine for a stretch of emulated time and printing its
// speed: shared by the benchmarks that run the machine.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "core/machine/machine.h"

// The two words of these benchmarks: the ROM folder (default
// $VYN_TEST_ROM_DIR, else the build's tests/roms) and the emulated seconds
// per case (default 20).
inline std::string bench_rom_dir(const std::vector<std::string>& words) {
  std::string dir = VYN_TEST_ROM_DIR;
  if (const char* env = std::getenv("VYN_TEST_ROM_DIR")) dir = env;
  if (!words.empty()) dir = words[0];
  return dir;
}
inline double bench_seconds(const BenchUsage& usage, const std::vector<std::string>& words) {
  return words.size() < 2 ? 20.0 : bench_number(usage, words[1], "number of seconds", 0.1, 1e5);
}

inline std::vector<u8> bench_read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
}

// Runs whole frames for `seconds` of emulated time; returns host seconds.
inline double bench_run_emulated(Machine* m, double seconds, u64* cycles_out) {
  using Clock = std::chrono::steady_clock;
  const int frames = static_cast<int>(seconds * machine_frame_rate(m) + 0.5);
  const u64 c0 = m->cycle;
  const auto t0 = Clock::now();
  for (int i = 0; i < frames; i++) machine_run_frame(m);
  const double host = std::chrono::duration<double>(Clock::now() - t0).count();
  *cycles_out = m->cycle - c0;
  return host;
}

inline void bench_report(const char* what, const Machine* m, u64 cycles, double host) {
  const double emulated = static_cast<double>(cycles) / m->clock_hz;
  std::printf("%-44s %7.2f emulated s/host s  (%6.1f ns per cycle, %.1f M cycles/s)\n", what,
              emulated / host, host * 1e9 / static_cast<double>(cycles),
              static_cast<double>(cycles) / host / 1e6);
}
