// Host cost of attaching the largest track images and of one sector write
// reaching the GCR tracks of a G64:
//   disk_bench
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_args.h"
#include "core/drives/disk.h"
#include "core/drives/gcr.h"
#include "core/machine/machine.h"
#include "tests/core/drives/disk_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

template <typename F>
double best_of(int reps, F f) {
  double best = 1e9;
  for (int i = 0; i < reps; ++i) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, seconds_since(t0));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const BenchUsage usage = {"disk_bench", "",
                            "the host time of attaching a G64 and a P64 of the largest size the "
                            "formats allow, and of one sector write patched into a G64's tracks",
                            ""};
  bench_args(argc, argv, usage, 0);
  bench_header(usage);
  auto m = std::make_unique<Machine>();
  machine_init(m.get(), 44100);

  // G64: all 84 half tracks full (666804 bytes), each a copy of an encoded
  // track so that the sector decoding has real work.
  auto d64 = make_d64(42);
  fill_pattern(&d64, 42);
  if (disk_attach(m.get(), d64.data(), d64.size()) != 0) return 1;
  std::vector<std::vector<u8>> slots(84);
  for (int h = 0; h < 84; ++h) {
    const int t = h / 2 + 1;
    slots[h].assign(m->disk.gcr[2 * (t - 1)], m->disk.gcr[2 * (t - 1)] + GCR_TRACK_CAPACITY);
  }
  const auto g64 = make_g64(slots);
  const double g64_s = best_of(5, [&] { disk_attach(m.get(), g64.data(), g64.size()); });
  std::printf("G64 attach, %zu bytes (84 half tracks of 7928):  %8.2f ms\n", g64.size(),
              g64_s * 1e3);

  // P64: 84 half tracks of flux as dense as a track holds (63488 pulses,
  // one about every cell) with a jitter of a few ticks, so that nearly every
  // pulse carries a new distance: the range decoder's worst case.
  std::mt19937 rng(64);
  std::vector<P64Chunk> chunks;
  std::size_t pulses = 0;
  for (int h = 2; h <= 85; ++h) {
    std::vector<u32> p;
    u32 pos = 20;
    while (pos < 3200000 && p.size() < P64_MAX_PULSES) {
      p.push_back(pos);
      pos += 48 + rng() % 5;
    }
    pulses += p.size();
    chunks.push_back(p64_track(h, p));
  }
  const auto p64 = make_p64(chunks);
  const double p64_s = best_of(3, [&] { disk_attach(m.get(), p64.data(), p64.size()); });
  std::printf("P64 attach, %zu bytes (84 half tracks, %zu pulses): %8.2f ms\n", p64.size(), pulses,
              p64_s * 1e3);

  // One sector written on a G64 disk, then brought to its track.
  if (disk_attach(m.get(), g64.data(), g64.size()) != 0) return 1;
  const int reps = 200;
  const auto t0 = Clock::now();
  for (int i = 0; i < reps; ++i) {
    u8* s = disk_sector_write(&m->disk, 1 + i % 35, i % 17);
    s[0] = static_cast<u8>(i);
    disk_sync_gcr(&m->disk);
  }
  std::printf("sector patch into a G64 track:                    %8.1f us\n",
              seconds_since(t0) / reps * 1e6);
  return 0;
}
