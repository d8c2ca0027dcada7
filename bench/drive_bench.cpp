// Speed of the whole PAL machine with a drive on the bus, running the
// project's own drive firmware, in emulated seconds per host second:
//   drive_bench [ROM folder] [seconds to emulate]
// Cases: no drive (for comparison); the 1541 idle (motor off, its CPU
// waiting for ATN) and reading a track without pause (motor on, the head
// reading bits, its CPU in its read loop); the same two for the 1581 with a
// D81 (its CPU waiting for ATN; the controller reading the track over and
// over, the CPU taking every byte). The C64 side sends the commands with
// the bus host program built with the tests.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "bench/bench_run.h"
#include "core/drives/disk.h"
#include "core/drives/drive1541_batch.h"
#include "core/machine/machine.h"

namespace {

// The host program sends the command on channel 15 (LISTEN, the bytes,
// UNLISTEN) and waits; the drive's motor comes on when it starts.
bool start_reading(Machine* m, const std::vector<u8>& host, const std::vector<u8>& command) {
  for (size_t i = 0; i < host.size(); i++) m->ram[0x1000 + i] = host[i];
  const u8 script[] = {1, 15, 2, u8(command.size()), 0x00, 0xC1, 3, 0};
  for (size_t i = 0; i < sizeof script; i++) m->ram[0xC000 + i] = script[i];
  for (size_t i = 0; i < command.size(); i++) m->ram[0xC100 + i] = command[i];
  m->ram[0xC0FF] = 0;
  m->cpu.pc = 0x1000;
  for (int i = 0; i < 200 && !drive_motor_on(m); i++) machine_run_frame(m);
  if (!drive_motor_on(m)) {
    std::fprintf(stderr, "drive_bench: the drive did not start reading\n");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const BenchUsage usage = {
      "drive_bench", "[ROM folder] [seconds to emulate]",
      "the speed of the whole PAL machine with the 1541 or the 1581 on the serial bus (none, "
      "idle, reading a track) in emulated seconds per host second, on the project's test ROMs "
      "and drive firmware",
      "  ROM folder          basic.bin, kernal.bin, chargen.bin, testdrive1541.bin,\n"
      "                      testdrive1581.bin (default $VYN_TEST_ROM_DIR, else the\n"
      "                      build's tests/roms)\n"
      "  seconds to emulate  per case (default 20)\n"};
  const auto words = bench_args(argc, argv, usage, 2);
  const std::string dir = bench_rom_dir(words);
  const double seconds = bench_seconds(usage, words);

  const auto basic = bench_read_file(dir + "/basic.bin");
  const auto kernal = bench_read_file(dir + "/kernal.bin");
  const auto chargen = bench_read_file(dir + "/chargen.bin");
  const auto drive = bench_read_file(dir + "/testdrive1541.bin");
  const auto drive81 = bench_read_file(dir + "/testdrive1581.bin");
  const auto host = bench_read_file(VYN_DRIVE_PROGRAM_DIR "/iec_host.bin");
  if (basic.size() != 8192 || kernal.size() != 8192 || chargen.size() != 4096 ||
      drive.size() != 16384 || drive81.size() != 32768 || host.empty()) {
    std::fprintf(stderr, "drive_bench: no test ROMs in %s or no %s\n", dir.c_str(),
                 VYN_DRIVE_PROGRAM_DIR "/iec_host.bin");
    return 1;
  }
  bench_header(usage);
  auto m = std::make_unique<Machine>();
  machine_init(m.get(), 44100);
  machine_install_roms(m.get(), basic.data(), kernal.data(), chargen.data());
  machine_reset(m.get());

  u64 cycles = 0;
  bench_run_emulated(m.get(), 2.0, &cycles);
  double t = bench_run_emulated(m.get(), seconds, &cycles);
  bench_report("PAL idle screen, no drive", m.get(), cycles, t);

  drive1541_set_rom(m.get(), drive.data());
  std::vector<u8> d64(174848, 0x00);
  disk_attach(m.get(), d64.data(), d64.size());
  bench_run_emulated(m.get(), 2.0, &cycles);
  t = bench_run_emulated(m.get(), seconds, &cycles);
  bench_report("  1541 idle (motor off, waiting for ATN)", m.get(), cycles, t);

  // LISTEN 8, channel 15, "C" 18 0, UNLISTEN: the firmware reads track 18
  // until the next ATN; the C64 waits in a loop of its own.
  if (!start_reading(m.get(), host, {'C', 18, 0})) return 1;
  t = bench_run_emulated(m.get(), seconds, &cycles);
  bench_report("  1541 reading a track continuously", m.get(), cycles, t);
  if (!drive_motor_on(m.get())) std::fprintf(stderr, "drive_bench: the drive stopped reading\n");

  // The 1581 takes over with a D81; reset, so the C64 and the drive start
  // afresh.
  drive1581_set_rom(m.get(), drive81.data());
  std::vector<u8> d81(819200, 0x00);
  disk_attach(m.get(), d81.data(), d81.size());
  machine_reset(m.get());
  bench_run_emulated(m.get(), 2.0, &cycles);
  t = bench_run_emulated(m.get(), seconds, &cycles);
  bench_report("  1581 idle (motor off, waiting for ATN)", m.get(), cycles, t);
  // "C" 39 0: cylinder 39, side 0, read track after track.
  if (!start_reading(m.get(), host, {'C', 39, 0, 0})) return 1;
  t = bench_run_emulated(m.get(), seconds, &cycles);
  bench_report("  1581 reading a track continuously", m.get(), cycles, t);
  if (!drive_motor_on(m.get())) std::fprintf(stderr, "drive_bench: the drive stopped reading\n");
  return 0;
}
