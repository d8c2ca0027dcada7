// libFuzzer target: snapshot_load. A rejected input must leave the machine
// exactly as it was; an accepted one must run. Seeds are real snapshots of
// this build (their fingerprint is the build's own), written at start-up
// into the folder named by VYN_FUZZ_SEED_DIR when it is set.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/snapshot.h"
#include "core/machine/machine.h"
#include "fuzz/fuzz_machine.h"

namespace {

void write_seed(Machine* m, const std::string& path) {
  std::vector<u8> b(snapshot_save(m, nullptr, 0));
  snapshot_save(m, b.data(), b.size());
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
}

void run_cycles(Machine* m, u64 n) {
  const u64 end = m->cycle + n;
  while (m->cycle < end && !m->cpu.jammed) cpu_step(&m->cpu);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzMachines* s = fuzz_machines();
  const char* dir = std::getenv("VYN_FUZZ_SEED_DIR");
  if (dir == nullptr) return 0;
  auto* m = static_cast<Machine*>(std::malloc(sizeof(Machine)));
  if (m == nullptr) return 0;
  std::memcpy(m, s->reference, sizeof(Machine));
  m->cpu.user = m;
  m->cpu.cycle_ptr = &m->cycle;
  machine_reset(m);
  write_seed(m, std::string(dir) + "/reset.vyn");
  // A loop in RAM that keeps the VIC-II, a CIA timer and the SID busy.
  const u8 prog[] = {0xA9, 0x1B, 0x8D, 0x11, 0xD0, 0xA9, 0x11, 0x8D, 0x0E, 0xDC, 0xEE, 0x20, 0xD0,
                     0xEE, 0x01, 0xD4, 0xA9, 0x21, 0x8D, 0x04, 0xD4, 0x4C, 0x0A, 0x10};
  std::memcpy(m->ram + 0x1000, prog, sizeof prog);
  m->cpu.pc = 0x1000;
  run_cycles(m, 30000);
  write_seed(m, std::string(dir) + "/running.vyn");
  std::free(m);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzMachines* s = fuzz_machines();
  Machine* m = s->m;
  if (snapshot_load(m, data, size) < 0) {
    if (!fuzz_machine_unchanged(s)) {
      std::fprintf(stderr, "rejected snapshot changed the machine\n");
      std::abort();
    }
    return 0;
  }
  run_cycles(m, 2000);
  fuzz_machine_restore(s);
  return 0;
}
