#include "core/files/program.h"

#include <cstring>

#include "core/files/autostart.h"
#include "core/machine/machine.h"

namespace {

constexpr u16 BASIC_START = 0x0801;

u16 le16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

u32 le32(const u8* p) {
  return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) |
         (static_cast<u32>(p[2]) << 16) | (static_cast<u32>(p[3]) << 24);
}

void set_pointer(Machine* m, u16 zp, u32 value) {
  m->ram[zp] = static_cast<u8>(value);
  m->ram[zp + 1] = static_cast<u8>(value >> 8);
}

// The load itself, on a load address and the bytes behind it. The end is
// computed in 32 bits: a + n reaches $10000 for a program that ends at $FFFF.
void load_body(Machine* m, u16 addr, const u8* body, std::size_t n) {
  const std::size_t room = 0x10000u - addr;
  if (n > room) n = room;
  if (n > 0) std::memcpy(&m->ram[addr], body, n);
  const u32 end = static_cast<u32>(addr) + static_cast<u32>(n);
  set_pointer(m, 0xAE, end & 0xFFFF); // KERNAL: end of the loaded data
  if (addr == BASIC_START) {
    // BASIC's variables, arrays and the end of arrays all start behind the
    // program, as after a LOAD from BASIC.
    set_pointer(m, 0x2D, end);
    set_pointer(m, 0x2F, end);
    set_pointer(m, 0x31, end);
  }
}

// body holds n bytes; the caller has checked 1 <= n <= 65536.
void attach_body(Machine* m, u16 addr, const u8* body, std::size_t n, bool autostart) {
  if (!autostart) {
    load_body(m, addr, body, n);
    return;
  }
  m->autostart_prg[0] = static_cast<u8>(addr);
  m->autostart_prg[1] = static_cast<u8>(addr >> 8);
  std::memcpy(&m->autostart_prg[2], body, n);
  m->autostart_prg_len = static_cast<u32>(n + 2);
  machine_reset(m);
  m->autostart_kind = AUTOSTART_PRG;
}

} // namespace

int prg_load(Machine* m, const u8* data, std::size_t len) {
  if (data == nullptr || len < 2 || len > PRG_MAX_LEN) return -1;
  load_body(m, le16(data), data + 2, len - 2);
  return 0;
}

int prg_attach(Machine* m, const u8* data, std::size_t len, bool autostart) {
  if (data == nullptr || len < 3 || len > PRG_MAX_LEN) return -1;
  attach_body(m, le16(data), data + 2, len - 2, autostart);
  return 0;
}

int t64_attach(Machine* m, const u8* data, std::size_t len, bool autostart) {
  constexpr std::size_t DIR_START = 64;
  constexpr std::size_t ENTRY_SIZE = 32;
  if (data == nullptr || len < 96 || std::memcmp(data, "C64", 3) != 0) return -1;
  std::size_t slots = le16(data + 34);
  if (slots == 0) slots = 1;
  // The last entry looked at is the slot count's, and only entries that lie
  // whole in the file: an archive may end right after its last entry's data.
  const std::size_t last = ENTRY_SIZE * slots + ENTRY_SIZE;
  for (std::size_t off = DIR_START; off <= last && off + ENTRY_SIZE <= len; off += ENTRY_SIZE) {
    const u8* e = data + off;
    const u64 offset = le32(e + 8);
    if (e[0] != 1 || offset >= len) continue;
    const u16 start = le16(e + 2);
    const u16 end = le16(e + 4);
    const u64 avail = len - offset;
    // Many archives carry a wrong end address (often $0000 or one past the
    // data); then everything from the data offset on is the program.
    u64 n = avail;
    if (start < end && static_cast<u64>(end - start) <= avail) n = end - start;
    if (n > 0x10000u - start) n = 0x10000u - start;
    attach_body(m, start, data + offset, static_cast<std::size_t>(n), autostart);
    return 0;
  }
  return -1;
}
