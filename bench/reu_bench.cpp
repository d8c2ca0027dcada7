// Host cost of REU transfers of 64 KB (each type) on the idle machine, and of
// GeoRAM page accesses:
//   reu_bench [ROM folder]
// The ROM folder defaults to the project's test ROMs.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "core/expansion/reu.h"
#include "core/machine/machine.h"
#include "core/machine/memory.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
  const BenchUsage usage = {"reu_bench", "[ROM folder]",
                            "the host time of 64 KB REU transfers of each type and of GeoRAM page "
                            "accesses, on the idle machine",
                            "  ROM folder   basic.bin, kernal.bin, chargen.bin (default the "
                            "project's test ROMs)\n"};
  const auto words = bench_args(argc, argv, usage, 1);
  const std::string dir = bench_rom_dir(words);
  const auto basic = bench_read_file(dir + "/basic.bin"), kernal = bench_read_file(dir + "/kernal.bin"),
             chargen = bench_read_file(dir + "/chargen.bin");
  if (basic.size() != 8192 || kernal.size() != 8192 || chargen.size() != 4096) {
    std::fprintf(stderr, "reu_bench: no test ROMs in %s\n", dir.c_str());
    return 1;
  }
  bench_header(usage);
  auto m = std::make_unique<Machine>();
  machine_init(m.get(), 44100);
  machine_install_roms(m.get(), basic.data(), kernal.data(), chargen.data());
  reu_set_size(m.get(), 16384);
  machine_reset(m.get());
  for (int i = 0; i < 150; ++i) machine_run_frame(m.get());
  // All RAM on the C64 side, so that a verify of copied blocks runs to the end.
  m->port_ddr = 0x07;
  m->port_data = 0x00;
  m->port_pins = 0x00;
  pla_update(m.get());
  static const char* names[4] = {"stash (C64 to REU)", "fetch (REU to C64)", "swap", "verify"};
  for (int type = 0; type < 4; ++type) {
    const int reps = 20;
    u64 cycles = 0;
    const auto t0 = Clock::now();
    for (int r = 0; r < reps; ++r) {
      if (type == 3) {  // a verify of equal blocks runs to the end
        std::memcpy(m->reu.mem + (u32(r) << 16), m->ram + 0x0400, 0x10000 - 0x400);
        std::memcpy(m->reu.mem + (u32(r) << 16) + 0x10000 - 0x400, m->ram, 0x400);
      }
      // From $0400 up: the screen, BASIC and the free RAM; length 0 = 64 KB.
      reu_write(m.get(), 0xDF02, 0x00);
      reu_write(m.get(), 0xDF03, 0x04);
      reu_write(m.get(), 0xDF04, 0x00);
      reu_write(m.get(), 0xDF05, 0x00);
      reu_write(m.get(), 0xDF06, u8(r));
      reu_write(m.get(), 0xDF07, 0x00);
      reu_write(m.get(), 0xDF08, 0x00);
      reu_write(m.get(), 0xDF01, u8(0x90 | type));
      const u64 c0 = m->cycle;
      reu_dma_run(m.get());
      cycles += m->cycle - c0;
    }
    const double host = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("REU 64 KB %-20s %8.1f us per transfer (%.0f machine cycles, %.1f ns per byte)\n", names[type],
                host * 1e6 / reps, double(cycles) / reps, host * 1e9 / reps / 65536);
  }
  georam_set_size(m.get(), 4096);
  const int n = 1 << 22;
  const auto t0 = Clock::now();
  unsigned sum = 0;
  for (int i = 0; i < n; ++i) {
    if ((i & 255) == 0) georam_write(m.get(), 0xDFFF, u8(i >> 8));
    georam_write(m.get(), u16(0xDE00 | (i & 0xFF)), u8(i));
    sum += unsigned(georam_read(m.get(), u16(0xDE00 | ((i + 1) & 0xFF))));
  }
  const double host = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("GeoRAM window write + read             %8.2f ns per pair (checksum %u)\n", host * 1e9 / n, sum & 0xFF);
  return 0;
}
