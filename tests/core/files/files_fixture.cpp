/*
 * Builds the inputs and comparisons the program-file tests work with: a bare machine, byte images
 * of PRG, P00 and T64 files, and whole-record snapshots. The file builders nest, since a PRG image
 * can be wrapped into a P00. They check nothing, so a test can also build malformed files with
 * them.
 */
#include "tests/core/files/files_fixture.h"

#include <algorithm>

std::unique_ptr<Machine> bare_machine() {
  auto m = std::make_unique<Machine>();
  machine_init(m.get(), 44100);
  return m;
}

// The copy takes in padding and pointer values as they stand, so compare it with the same machine
// object later.
std::vector<u8> machine_bytes(const Machine* m) {
  std::vector<u8> b(sizeof(Machine));
  std::memcpy(b.data(), m, sizeof(Machine));
  return b;
}

bool machine_equals(const Machine* m, const std::vector<u8>& before) {
  return before.size() == sizeof(Machine) && std::memcmp(m, before.data(), sizeof(Machine)) == 0;
}

std::vector<u8> make_prg(u16 addr, const std::vector<u8>& body) {
  std::vector<u8> p(2 + body.size());
  // Low byte first: $C000 is stored as $00 $C0.
  p[0] = static_cast<u8>(addr);
  p[1] = static_cast<u8>(addr >> 8);
  std::copy(body.begin(), body.end(), p.begin() + 2);
  return p;
}

std::vector<u8> make_p00(const std::vector<u8>& prg) {
  // "C64File", a zero, the 16-byte C64 name, a zero and the REL record size.
  std::vector<u8> f(26 + prg.size(), 0);
  std::memcpy(f.data(), "C64File", 7);
  std::memcpy(f.data() + 8, "GAME", 4);
  std::copy(prg.begin(), prg.end(), f.begin() + 26);
  return f;
}

std::vector<u8> make_t64(const std::vector<T64Entry>& entries, u16 slots, std::size_t data_offset,
                         const std::vector<u8>& payload) {
  std::vector<u8> f(64, 0);
  const char sig[] = "C64S tape image file";
  std::memcpy(f.data(), sig, sizeof sig - 1);
  f[32] = 0x00;
  f[33] = 0x02; // version
  f[34] = static_cast<u8>(slots);
  f[35] = static_cast<u8>(slots >> 8);
  // The slot count comes from the caller and may differ from the number of entries written.
  f[36] = static_cast<u8>(entries.size());
  for (const T64Entry& e : entries) {
    u8 d[32] = {};
    d[0] = e.type;
    d[1] = 0x82;
    d[2] = static_cast<u8>(e.start);
    d[3] = static_cast<u8>(e.start >> 8);
    d[4] = static_cast<u8>(e.end);
    d[5] = static_cast<u8>(e.end >> 8);
    for (int i = 0; i < 4; ++i) d[8 + i] = static_cast<u8>(e.offset >> (8 * i));
    f.insert(f.end(), d, d + 32);
  }
  // One entry ends the directory at 64 + 32 = 96, so a data_offset of 128 adds 32 zeros. A
  // data_offset inside the directory cuts nothing; the payload then follows the directory.
  if (f.size() < data_offset) f.resize(data_offset, 0);
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}

std::string ram_text(const Machine* m, u16 addr, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(&m->ram[addr]), n);
}
