// libFuzzer target: machine_open_file on program and tape files. The first input byte
// picks the file name and the autostart request, the rest is the file. A
// rejected file must leave the machine exactly as it was; an accepted one is
// also run through the autostart load.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/files/autostart.h"
#include "core/files/open_file.h"
#include "core/machine/machine.h"
#include "fuzz/fuzz_machine.h"

namespace {

const char* const NAMES[] = {"game.prg", "GAME.P00", "game.t64", "GAME.T64", "game", "a.seq", "GAME.TAP"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  FuzzMachines* s = fuzz_machines();
  Machine* m = s->m;
  const std::uint8_t sel = data[0];
  const char* name = NAMES[(sel & 0x7F) % (sizeof NAMES / sizeof NAMES[0])];
  const bool autostart = (sel & 0x80) != 0;

  const int r = machine_open_file(m, name, data + 1, size - 1, autostart);
  if (r < 0) {
    if (!fuzz_machine_unchanged(s)) {
      std::fprintf(stderr, "rejected input (%d) changed the machine\n", r);
      std::abort();
    }
    return 0;
  }
  if (m->autostart_kind != AUTOSTART_NONE) {
    // Pretend the KERNAL has just been seen waiting for a key, so that the
    // frame step loads the kept image and types its command.
    m->cycle += 1;
    m->kernal_idle_cycle = m->cycle;
    autostart_frame(m);
  }
  fuzz_machine_restore(s);
  return 0;
}
