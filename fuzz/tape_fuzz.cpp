// libFuzzer target: tape_insert on TAP files. The first input byte picks the
// autostart request, the rest is the file. A refused file must leave the
// machine exactly as it was. An accepted one is played with the motor on
// for a stretch, recorded on for a few edges, saved, and the saved file must
// insert again as the same tape.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/machine/machine.h"
#include "core/machine/memory.h"
#include "core/tape/tape.h"
#include "fuzz/fuzz_machine.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  FuzzMachines* s = fuzz_machines();
  Machine* m = s->m;
  const bool autostart = (data[0] & 1) != 0;
  const int r = tape_insert(m, data + 1, size - 1, autostart);
  if (r < 0) {
    check(fuzz_machine_unchanged(s), "a refused tape changed the machine");
    return 0;
  }
  const Datasette& t = m->tape;
  check(t.length <= TAPE_MAX_PULSES && t.length <= size - 1 - TAP_HEADER_SIZE, "length beyond the file");

  std::vector<u8> first;
  check(tape_save(m, &first) == TAPE_SAVE_OK, "an inserted tape saves");

  // Play a stretch with the motor on: every entry kind is read.
  port_write(m, 0, 0x2F);
  port_write(m, 1, 0x07);
  for (int i = 0; i < 20000 && t.moving; ++i) machine_cycle(m);
  check(t.position <= t.length, "position beyond the data");

  // A few edges from wherever the tape stands, short and long.
  tape_control(m, TAPE_RECORD);
  const u64 gaps[] = {100, 5000, 7, 2047};
  for (u64 g : gaps) {
    m->cycle += g;
    port_write(m, 1, 0x0F);
    port_write(m, 1, 0x07);
  }
  check(t.length <= TAPE_MAX_PULSES && t.position <= t.length, "recording past the tape");

  std::vector<u8> saved;
  const int sr = tape_save(m, &saved);
  check(sr == TAPE_SAVE_OK || sr == TAPE_SAVE_TRUNCATED, "a recorded tape saves");
  const u32 length = t.length;
  const u8 version = t.tap_version;
  check(tape_insert(m, saved.data(), saved.size(), false) == 0, "a saved tape inserts again");
  check(t.length == length && t.tap_version == version, "the saved tape is the same tape");
  check(saved.size() == first.size() || t.tap_version != 0, "version 0 stays only when unchanged");

  fuzz_machine_restore(s);
  return 0;
}
