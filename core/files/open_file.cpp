/*
 * Works out what kind of file a byte image is and passes it to the loader for that kind.
 * machine_open_file asks machine_file_kind for the kind and returns the chosen loader's result
 * unchanged. The classification only reads: it tests signatures, name endings and lengths in a
 * fixed order, so the first match wins and a PRG is what remains. It does not prove the contents
 * usable; that is left to the loader, which can still refuse them.
 */
#include "core/files/open_file.h"

#include <cstring>

#include "core/drives/disk.h"
#include "core/expansion/cartridge.h"
#include "core/files/autostart.h"
#include "core/files/program.h"
#include "core/files/snapshot.h"
#include "core/machine/machine.h"

namespace {

// Only the name is folded to lower case, so ext must be given in lower case. A null name matches
// nothing, which leaves the decision to the content.
bool name_ends_with(const char* name, const char* ext) {
  if (name == nullptr) return false;
  const std::size_t n = std::strlen(name);
  const std::size_t e = std::strlen(ext);
  if (n < e) return false;
  for (std::size_t i = 0; i < e; ++i) {
    char c = name[n - e + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ext[i]) return false;
  }
  return true;
}

// The length is tested first so that memcmp stays inside a short file. n is passed in because a
// magic may contain a zero byte, as "C64File\0" does.
bool starts_with(const u8* data, std::size_t len, const char* magic, std::size_t n) {
  return len >= n && std::memcmp(data, magic, n) == 0;
}

bool is_disk_name(const char* name) {
  return name_ends_with(name, ".d64") || name_ends_with(name, ".d81") ||
         name_ends_with(name, ".g64") || name_ends_with(name, ".p64");
}

// Exact sizes only: 683 sectors of 256 bytes make 174848, and one error byte per sector makes
// 175531.
bool is_disk_size(std::size_t len) {
  switch (len) {
  case 174848: case 175531: // 35 tracks, without and with error bytes
  case 196608: case 197376: // 40 tracks
  case 205312: case 206114: // 42 tracks
  case 819200: case 822400: // 1581
    return true;
  default:
    return false;
  }
}

// The disk goes into drive 8 first; only a disk that attached resets the
// machine for LOAD"*",8,1.
int disk_open(Machine* m, const u8* data, std::size_t len, bool autostart) {
  if (disk_attach(m, data, len) < 0) return -1;
  if (autostart) {
    machine_reset(m);
    m->autostart_kind = AUTOSTART_DISK;
  }
  return 0;
}

int p00_attach(Machine* m, const u8* data, std::size_t len, bool autostart) {
  constexpr std::size_t HEADER = 26; // "C64File", zero, the name, the REL record size
  // Also refuses short files: below 29 bytes the unsigned subtraction wraps to a huge value. The
  // longest accepted file, 65564 bytes, leaves 65538 behind the header, which is PRG_MAX_LEN.
  if (len - 29 > 65535) return -1;
  return prg_attach(m, data + HEADER, len - HEADER, autostart);
}

} // namespace

int machine_file_kind(const char* name, const u8* data, std::size_t len) {
  static const u8 EMPTY[1] = {0};
  if (data == nullptr) data = EMPTY;
  const bool crt = name_ends_with(name, ".crt");
  const bool tap = name_ends_with(name, ".tap");
  const bool t64 = name_ends_with(name, ".t64");

  if (snapshot_is_snapshot(data, len)) return FILE_KIND_SNAPSHOT;
  if (is_disk_name(name)) return FILE_KIND_DISK;
  // Every signature tested below needs at least 8 bytes, so here the name alone decides.
  if (len < 8) {
    if (crt) return FILE_KIND_CARTRIDGE;
    if (tap) return FILE_KIND_TAPE;
    return t64 ? FILE_KIND_T64 : FILE_KIND_PRG;
  }
  if (starts_with(data, len, "GCR-1541", 8) || starts_with(data, len, "P64-1541", 8)) return FILE_KIND_DISK;
  if (crt) return FILE_KIND_CARTRIDGE;
  if (len < 16) {
    if (tap) return FILE_KIND_TAPE;
    if (len < 12) return t64 ? FILE_KIND_T64 : FILE_KIND_PRG;
  } else {
    // Tested before the .tap ending, so a cartridge image under a tape name still opens as a
    // cartridge.
    if (starts_with(data, len, "C64 CARTRIDGE   ", 16)) return FILE_KIND_CARTRIDGE;
    if (tap) return FILE_KIND_TAPE;
  }
  if (starts_with(data, len, "C64-TAPE-RAW", 12)) return FILE_KIND_TAPE;
  if (t64) return FILE_KIND_T64;

  const bool p00 = starts_with(data, len, "C64File\0", 8);
  if (len < 64) {
    if (len < 29) return FILE_KIND_PRG;
    if (p00) return FILE_KIND_P00;
  } else {
    if (data[0] == 'C' && data[1] == '6' && data[2] == '4' && (data[3] == ' ' || data[3] == 'S'))
      return FILE_KIND_T64;
    if (p00) return FILE_KIND_P00;
  }
  // The size comes last, as the weakest evidence. No loadable PRG is lost to it, since even the
  // smallest listed size is far above PRG_MAX_LEN.
  if (is_disk_size(len)) return FILE_KIND_DISK;
  return FILE_KIND_PRG;
}

int machine_open_file(Machine* m, const char* name, const u8* data, std::size_t len,
                      bool autostart) {
  static const u8 EMPTY[1] = {0};
  if (data == nullptr) {
    if (len != 0) return -1;
    data = EMPTY;
  }
  switch (machine_file_kind(name, data, len)) {
  case FILE_KIND_SNAPSHOT: return snapshot_load(m, data, len);
  case FILE_KIND_DISK: return disk_open(m, data, len, autostart);
  case FILE_KIND_CARTRIDGE: return cart_attach_crt(m, data, len);
  case FILE_KIND_TAPE: return tape_insert(m, data, len, autostart);
  case FILE_KIND_T64: return t64_attach(m, data, len, autostart);
  case FILE_KIND_P00: return p00_attach(m, data, len, autostart);
  default: return prg_attach(m, data, len, autostart);
  }
}
