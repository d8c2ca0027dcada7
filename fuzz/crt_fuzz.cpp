// libFuzzer target: the CRT cartridge loader. A refused file must leave the
// machine exactly as it was; an accepted one is exercised through the
// cartridge's areas and registers (with the input's bytes as the values),
// saved as a CRT again, and that image must load.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/expansion/cartridge.h"
#include "core/machine/machine.h"
#include "core/machine/memory.h"
#include "fuzz/fuzz_machine.h"

namespace {

// Register writes and area accesses driven by the file's own bytes.
void exercise(Machine* m, const std::uint8_t* data, std::size_t size) {
  static const u16 ADDRS[] = {0xDE00, 0xDE01, 0xDE02, 0xDE80, 0xDF00, 0xDFFF, 0x8000, 0x9FFF,
                              0xA000, 0xBFFF, 0xE000, 0xFFFF, 0x8555, 0x82AA, 0xE555, 0xE2AA};
  for (std::size_t i = 0; i + 1 < size && i < 512; i += 2) {
    const u16 addr = ADDRS[data[i] & 15];
    if (data[i] & 0x10) mem_write(m, addr, data[i + 1]);
    else mem_read(m, u16(addr + (data[i + 1] & 0x3F)));
    if ((data[i] & 0xE0) == 0xE0) cart_freeze(m);
    if ((data[i] & 0xE0) == 0xC0) {
      for (int k = 0; k < 64; ++k) machine_cycle(m);
    }
    (void)cart_vic_read(m, u16(0x3000 | data[i + 1]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzMachines* s = fuzz_machines();
  Machine* m = s->m;
  const int r = cart_attach_crt(m, data, size);
  if (r < 0) {
    if (!fuzz_machine_unchanged(s)) {
      std::fprintf(stderr, "refused input (%d) changed the machine\n", r);
      std::abort();
    }
    return 0;
  }
  (void)cart_name(m);
  exercise(m, data, size);
  std::vector<u8> saved;
  if (cart_save_crt(m, &saved) != 1 || cart_attach_crt(m, saved.data(), saved.size()) != 0) {
    std::fprintf(stderr, "the saved image of an accepted cartridge does not load\n");
    std::abort();
  }
  fuzz_machine_restore(s);
  return 0;
}
