// Host time of saving and loading a snapshot, and its size, for the idle
// READY screen and for a machine whose 16 MB REU is full of data:
//   snapshot_bench [ROM folder]
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "core/expansion/reu.h"
#include "core/files/snapshot.h"
#include "core/machine/machine.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times saves of m and loads of the last saved bytes into target, a second machine, so that no
// load replaces the state being saved.
void measure(const char* what, Machine* m, Machine* target) {
  const int reps = 5;
  std::vector<u8> bytes;
  const auto t0 = Clock::now();
  for (int i = 0; i < reps; ++i) {
    // A call without a buffer gives the size, the next one fills the buffer. Both lie inside the
    // timed stretch, hence "two passes" in the output, and so does the allocation on the first
    // round.
    bytes.resize(snapshot_save(m, nullptr, 0));
    snapshot_save(m, bytes.data(), bytes.size());
  }
  const double save = std::chrono::duration<double>(Clock::now() - t0).count() / reps;
  const auto t1 = Clock::now();
  int ok = 0;
  // A load counts when it returns 0; a single failure leaves ok below reps and marks the printed
  // line, but the run goes on.
  for (int i = 0; i < reps; ++i) ok += snapshot_load(target, bytes.data(), bytes.size()) == 0;
  const double load = std::chrono::duration<double>(Clock::now() - t1).count() / reps;
  std::printf("%-32s save %7.1f ms (two passes)  load %7.1f ms  file %10zu bytes%s\n", what, save * 1e3,
              load * 1e3, bytes.size(), ok == reps ? "" : "  (LOAD FAILED)");
}

}  // namespace

int main(int argc, char** argv) {
  const BenchUsage usage = {"snapshot_bench", "[ROM folder]",
                            "the host time of saving and of loading a snapshot and its size, for the "
                            "idle READY screen and for a machine with a 16 MB REU full of data",
                            "  ROM folder   basic.bin, kernal.bin, chargen.bin (default the project's "
                            "test ROMs)\n"};
  const auto words = bench_args(argc, argv, usage, 1);
  const std::string dir = bench_rom_dir(words);
  const auto basic = bench_read_file(dir + "/basic.bin"), kernal = bench_read_file(dir + "/kernal.bin"),
             chargen = bench_read_file(dir + "/chargen.bin");
  // A file that cannot be opened is read as an empty vector, so the size check catches missing
  // ROMs too.
  if (basic.size() != 8192 || kernal.size() != 8192 || chargen.size() != 4096) {
    std::fprintf(stderr, "snapshot_bench: no ROMs in %s\n", dir.c_str());
    return 1;
  }
  std::printf("snapshot_bench: %s\n", usage.measures);
  auto m = std::make_unique<Machine>(), target = std::make_unique<Machine>();
  for (Machine* x : {m.get(), target.get()}) {
    machine_init(x, 44100);
    machine_install_roms(x, basic.data(), kernal.data(), chargen.data());
    machine_reset(x);
  }
  // Only m runs on to the prompt; target stays as reset until the first load.
  for (int i = 0; i < 150; ++i) machine_run_frame(m.get());
  measure("idle READY screen", m.get(), target.get());
  // 16384 KB, set after the first case so that the idle figures are taken before it.
  reu_set_size(m.get(), 16384);
  u32 v = 1;
  for (u32 i = 0; i < REU_MEM_SIZE; ++i) {
    // The fixed seed gives the same data on every run. The low bits of such a generator repeat
    // quickly, so bits 16 to 23 are stored: the first v is 1103527590, which gives the byte 198.
    v = v * 1103515245u + 12345u;
    m->reu.mem[i] = u8(v >> 16);
  }
  for (int i = 0; i < 10; ++i) machine_run_frame(m.get());
  measure("16 MB REU full of data", m.get(), target.get());
  return 0;
}
