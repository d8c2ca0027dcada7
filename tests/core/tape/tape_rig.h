#pragma once
// Helpers of the datasette tests: TAP files made in the test, the cassette
// lines driven through the 6510 port, and pulses seen at CIA 1's FLAG.
#include <cstring>
#include <vector>

#include "core/machine/machine.h"
#include "core/machine/memory.h"
#include "core/tape/tape.h"

// A TAP file; length_field < 0 writes the true length of data.
inline std::vector<u8> make_tap(u8 version, const std::vector<u8>& data, long long length_field = -1) {
  std::vector<u8> f(TAP_HEADER_SIZE + data.size(), 0);
  std::memcpy(f.data(), "C64-TAPE-RAW", 12);
  f[12] = version;
  const u32 n = length_field < 0 ? u32(data.size()) : u32(length_field);
  for (int i = 0; i < 4; ++i) f[16 + i] = u8(n >> (8 * i));
  for (std::size_t i = 0; i < data.size(); ++i) f[TAP_HEADER_SIZE + i] = data[i];
  return f;
}

// The KERNAL's direction register ($2F: bits 0-3 and 5 outputs), then the
// data register: bit 5 low runs the motor, bit 3 is the write line.
inline void drive_port(Machine* m, bool motor, bool write_high) {
  port_write(m, 0, 0x2F);
  port_write(m, 1, u8(0x07 | (motor ? 0 : 0x20) | (write_high ? 0x08 : 0)));
}

inline void run_machine_cycles(Machine* m, u64 n) {
  for (u64 i = 0; i < n; ++i) machine_cycle(m);
}

// Runs n machine cycles and returns, for each FLAG pulse, the cycle of the
// step that signalled it, counted from `from`. The flag is taken away again
// after each one, so every pulse is seen.
inline std::vector<u64> collect_pulses(Machine* m, u64 n, u64 from) {
  std::vector<u64> at;
  for (u64 i = 0; i < n; ++i) {
    machine_cycle(m);
    if (m->cia1.icr & 0x10) {
      at.push_back(m->cycle - 1 - from);
      m->cia1.icr &= u8(~0x10);
    }
  }
  return at;
}

// The gaps between successive entries of a list of pulse times (the first
// gap counted from 0).
inline std::vector<u64> gaps_of(const std::vector<u64>& at) {
  std::vector<u64> g;
  u64 last = 0;
  for (u64 t : at) {
    g.push_back(t - last);
    last = t;
  }
  return g;
}
