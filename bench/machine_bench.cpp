// Speed of the whole machine (CPU, VIC-II, both CIAs, SID) in emulated
// seconds per host second, on the project's test ROMs:
//   machine_bench [rom folder] [seconds to emulate]
// The ROM folder defaults to $VYN_TEST_ROM_DIR, else the build's tests/roms.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "core/cia/cia.h"
#include "core/machine/machine.h"
#include "core/machine/memory.h"
#include "core/tape/tape.h"
#include "core/vic/vic.h"

namespace {

std::vector<u8> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
}

using Clock = std::chrono::steady_clock;

// Runs whole frames for `seconds` of emulated time; returns host seconds.
double run_emulated(Machine* m, double seconds, u64* cycles_out) {
  const int frames = static_cast<int>(seconds * machine_frame_rate(m) + 0.5);
  const u64 c0 = m->cycle;
  const auto t0 = Clock::now();
  for (int i = 0; i < frames; i++) machine_run_frame(m);
  const double host = std::chrono::duration<double>(Clock::now() - t0).count();
  *cycles_out = m->cycle - c0;
  return host;
}

void report(const char* what, const Machine* m, u64 cycles, double host) {
  const double emulated = static_cast<double>(cycles) / m->clock_hz;
  std::printf("%-44s %7.2f emulated s/host s  (%6.1f ns per cycle, %.1f M cycles/s)\n", what, emulated / host,
              host * 1e9 / static_cast<double>(cycles), static_cast<double>(cycles) / host / 1e6);
}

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
  std::string dir = VYN_TEST_ROM_DIR;
  if (const char* env = std::getenv("VYN_TEST_ROM_DIR")) dir = env;
  if (!words.empty()) dir = words[0];
  const double seconds = words.size() < 2 ? 20.0 : bench_number(usage, words[1], "number of seconds", 0.1, 1e5);

  const auto basic = read_file(dir + "/basic.bin");
  const auto kernal = read_file(dir + "/kernal.bin");
  const auto chargen = read_file(dir + "/chargen.bin");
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
  run_emulated(m.get(), 2.0, &cycles);  // boot to the READY prompt
  double host = run_emulated(m.get(), seconds, &cycles);
  report("PAL, test ROM idle screen", m.get(), cycles, host);

  eight_sprites(m.get());
  host = run_emulated(m.get(), seconds, &cycles);
  report("PAL, idle screen + eight sprites, bad lines", m.get(), cycles, host);

  // For comparison: the same picture with every chip stepped in full in
  // every cycle (no quiet stretches, no deferred VIC-II cycles).
  m->quiet_off = 1;
  host = run_emulated(m.get(), seconds / 4, &cycles);
  report("  the same, every cycle stepped in full", m.get(), cycles, host);

  m->quiet_off = 0;
  vic_write(m.get(), 0x15, 0x00);
  start_tape(m.get());
  host = run_emulated(m.get(), seconds, &cycles);
  report("PAL, idle screen, a tape playing", m.get(), cycles, host);

  // Every pulse interrupts through CIA 1's FLAG, as the KERNAL's loader has it.
  cia_write(m.get(), &m->cia1, 1, 0x0D, 0x90);
  host = run_emulated(m.get(), seconds, &cycles);
  report("  the same, an interrupt at every pulse", m.get(), cycles, host);
  return 0;
}
