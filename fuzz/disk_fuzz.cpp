// libFuzzer target: disk_attach on all four forms. The first input byte
// picks the form: a G64 or P64 (the signature put in front of the rest), or
// a D64/D81 of the size the second byte picks, with the rest of the input
// laid over its directory track and error bytes. A refused file must leave
// the machine exactly as it was. An accepted disk is read, written to as
// the KERNAL's SAVE does, and exported in every form; a G64 export must
// attach again and export byte for byte the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/drives/disk.h"
#include "core/machine/machine.h"
#include "fuzz/fuzz_machine.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

constexpr std::size_t SIZES[8] = {174848, 175531, 196608, 197376, 205312, 206114, 819200, 822400};
constexpr std::size_t ERRORS[8] = {0, 683, 0, 768, 0, 802, 0, 3200};

std::vector<u8> g_file;

// The directory track's first sector in a sector image of this size.
std::size_t directory_offset(std::size_t size) {
  return size >= 819200 ? (39 * 40) * 256 : 357 * 256;
}

void exercise(Machine* m, const u8* extra, std::size_t n) {
  DiskImage* d = &m->disk;
  for (int t = 0; t <= 81; t += 3)
    for (int s = 0; s < 42; s += 5) {
      const u8* r = disk_sector_read(d, t, s);
      if (r != nullptr) check(r >= d->data && r + 256 <= d->data + d->size, "sector outside");
    }
  std::vector<u8> before(d->data, d->data + d->size);
  const u8 was_modified = d->modified;
  const u8* name = n > 0 ? extra : nullptr;
  const int name_len = n > 0 ? extra[0] % 20 : 0;
  const int replace = n > 1 ? extra[1] & 1 : 0;
  const std::size_t len = n > 2 ? std::size_t(extra[2]) * 97 : 0;
  static u8 payload[256 * 97];
  const int r = disk_write_file(d, name_len <= int(n) ? name : nullptr, name_len, replace, payload, len);
  check(r == 0 || r == 26 || r == 63 || r == 72, "an unknown DOS error");
  if (r != 0) {
    check(std::memcmp(before.data(), d->data, d->size) == 0, "a refused save changed the disk");
    check(d->modified == was_modified, "a refused save marked the disk");
  }
  for (int c = 0; c < 80; c += 7) disk_d81_sector(m, c, c & 1, 1 + c % 10);

  const u8* out = nullptr;
  std::size_t out_len = 0;
  for (int form = 0; form <= 3; ++form) {
    if (!disk_export(m, form, &out, &out_len)) continue;
    if (form == 1 || form == 3) check(out_len == d->size, "a sector export of the wrong size");
  }
  if (!disk_export(m, 2, &out, &out_len)) return;
  g_file.assign(out, out + out_len);
  check(disk_attach(m, g_file.data(), g_file.size()) == 0, "an exported G64 is refused");
  check(disk_export(m, 2, &out, &out_len) == 1, "a G64 export fails");
  check(out_len == g_file.size() && std::memcmp(out, g_file.data(), out_len) == 0,
        "a G64 does not export as it was attached");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  FuzzMachines* s = fuzz_machines();
  Machine* m = s->m;
  const u8 form = data[0] % 5;
  const u8 pick = data[1];
  const u8* rest = data + 2;
  const std::size_t n = size - 2;
  if (form == 0 || form == 1) {
    g_file.assign(form == 0 ? "GCR-1541" : "P64-1541", (form == 0 ? "GCR-1541" : "P64-1541") + 8);
    g_file.insert(g_file.end(), rest, rest + n);
  } else if (form == 2) {
    // The rest as it is: a size of its own, a signature of its own.
    g_file.assign(rest, rest + n);
  } else {
    // Form 3: the directory track; form 4: the error bytes, then the
    // directory track.
    const std::size_t image = SIZES[pick % 8];
    const std::size_t errors = ERRORS[pick % 8];
    g_file.assign(image, 0);
    std::size_t used = 0;
    if (form == 4 && errors != 0) {
      used = std::min(n, errors);
      std::memcpy(g_file.data() + image - errors, rest, used);
    }
    const std::size_t dir = directory_offset(image);
    std::memcpy(g_file.data() + dir, rest + used, std::min(n - used, image - errors - dir));
  }
  const int r = disk_attach(m, g_file.data(), g_file.size());
  if (r < 0) {
    check(fuzz_machine_unchanged(s), "a refused disk changed the machine");
    return 0;
  }
  check(m->disk.attached == 1, "an attached disk is not in the drive");
  exercise(m, rest, n);
  fuzz_machine_restore(s);
  return 0;
}
