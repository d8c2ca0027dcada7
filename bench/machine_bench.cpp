// Speed of the whole machine (CPU, VIC-II, both CIAs, SID) in emulated
// seconds per host second, on the project's test ROMs:
//   machine_bench [rom folder] [seconds to emulate]
// The ROM folder defaults to $VYN_TEST_ROM_DIR, else the build's tests/roms.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "bench/bench_run.h"
#include "core/cia/cia.h"
#include "core/machine/machine.h"
#include "core/machine/memory.h"
#include "core/tape/tape.h"
#include "core/vic/vic.h"

namespace {

// Eight 24 x 21 sprites spread over the text window, each with its own
// colour, multicolour and expansion mix, written as a program would.
void eight_sprites(Machine* m) {
  for (int i = 0; i < 64; i++) m->ram[0x0340 + i] = static_cast<u8>(i * 29 + 7);
  for (int k = 0; k < 8; k++) {
    m->ram[0x07F8 + k] = 0x0D;  // data at $0340
    vic_write(m, static_cast<u8>(2 * k), static_cast<u8>(40 + 34 * k));
    vic_write(m, static_cast<u8>(2 * k + 1), static_cast<u8>(60 + 20 * k));
    vic_write(m, static_cast<u8>(0x27 + k), static_cast<u8>(k + 1));
  }
  vic_write(m, 0x1C, 0x55);
  vic_write(m, 0x1D, 0x0F);
  vic_write(m, 0x17, 0xF0);
  vic_write(m, 0x15, 0xFF);
}

// A tape of pulses as a loader sees them (three lengths, 344 to 664
// cycles), longer than any run here, put in with PLAY down and the motor
// started as the KERNAL starts it.
void start_tape(Machine* m) {
  std::vector<u8> tap(20 + TAPE_MAX_PULSES);
  const char magic[] = "C64-TAPE-RAW";
  for (int i = 0; i < 12; i++) tap[i] = static_cast<u8>(magic[i]);
  tap[12] = 1;
  tap[18] = 0x40;  // 4 MB
  const u8 lengths[3] = {0x2B, 0x3F, 0x53};
  for (u32 i = 0; i < TAPE_MAX_PULSES; i++) tap[20 + i] = lengths[(i * 7 + i / 5) % 3];
  tape_insert(m, tap.data(), tap.size(), false);
  port_write(m, 1, m->port_data & 0xDF);
}

}  // namespace

int main(int argc, char** argv) {
  const BenchUsage usage = {
      "machine_bench", "[ROM folder] [seconds to emulate]",
      "the speed of the whole PAL machine (CPU, VIC-II, both CIAs, SID) in emulated seconds per "
      "host second, on the project's test ROMs",
      "  ROM folder          basic.bin, kernal.bin, chargen.bin (default $VYN_TEST_ROM_DIR,\n"
      "                      else the build's tests/roms)\n"
      "  seconds to emulate  per case (default 20)\n"};
  const auto words = bench_args(argc, argv, usage, 2);
  const std::string dir = bench_rom_dir(words);
  const double seconds = bench_seconds(usage, words);

  const auto basic = bench_read_file(dir + "/basic.bin");
  const auto kernal = bench_read_file(dir + "/kernal.bin");
  const auto chargen = bench_read_file(dir + "/chargen.bin");
  if (basic.size() != 8192 || kernal.size() != 8192 || chargen.size() != 4096) {
    std::fprintf(stderr, "machine_bench: no test ROMs in %s\n", dir.c_str());
    return 1;
  }
  bench_header(usage);
  auto m = std::make_unique<Machine>();
  machine_init(m.get(), 44100);
  machine_install_roms(m.get(), basic.data(), kernal.data(), chargen.data());
  machine_reset(m.get());

  u64 cycles = 0;
  bench_run_emulated(m.get(), 2.0, &cycles);  // boot to the READY prompt
  double host = bench_run_emulated(m.get(), seconds, &cycles);
  bench_report("PAL, test ROM idle screen", m.get(), cycles, host);

  eight_sprites(m.get());
  host = bench_run_emulated(m.get(), seconds, &cycles);
  bench_report("PAL, idle screen + eight sprites, bad lines", m.get(), cycles, host);

  // For comparison: the same picture with every chip stepped in full in
  // every cycle (no quiet stretches, no deferred VIC-II cycles).
  m->quiet_off = 1;
  host = bench_run_emulated(m.get(), seconds / 4, &cycles);
  bench_report("  the same, every cycle stepped in full", m.get(), cycles, host);

  m->quiet_off = 0;
  vic_write(m.get(), 0x15, 0x00);
  start_tape(m.get());
  host = bench_run_emulated(m.get(), seconds, &cycles);
  bench_report("PAL, idle screen, a tape playing", m.get(), cycles, host);

  // Every pulse interrupts through CIA 1's FLAG, as the KERNAL's loader has it.
  cia_write(m.get(), &m->cia1, 1, 0x0D, 0x90);
  host = bench_run_emulated(m.get(), seconds, &cycles);
  bench_report("  the same, an interrupt at every pulse", m.get(), cycles, host);
  return 0;
}
