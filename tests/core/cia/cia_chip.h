#pragma once
// A lone CIA on the bench: its own ticks, register access as the CPU makes it
// (after the tick of the same cycle), and a machine behind it for the ports.
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "core/cia/cia.h"
#include "core/machine/machine.h"

enum : int { CIA_OLD = 0, CIA_NEW = 1 };

struct CiaChip {
  std::unique_ptr<Machine> machine = std::make_unique<Machine>();
  Cia6526 c{};
  int index = 3;  // ports with nothing wired beyond the chip's own registers

  explicit CiaChip(int new_model = CIA_OLD) {
    cia_set_model(&c, new_model);
    cia_reset(&c);
  }
  void tick(int n = 1) {
    for (int i = 0; i < n; i++) cia_cycle(&c);
  }
  u8 rd(u8 reg) { return cia_read(machine.get(), &c, index, reg); }
  void wr(u8 reg, u8 v) { cia_write(machine.get(), &c, index, reg, v); }
  u16 timer(int t) {
    const u8 base = t == 0 ? 4 : 6;
    const u8 lo = rd(base);
    return static_cast<u16>(lo | (rd(static_cast<u8>(base + 1)) << 8));
  }
  void set_latch(int t, u16 v) {
    const u8 base = t == 0 ? 4 : 6;
    wr(base, static_cast<u8>(v));
    wr(static_cast<u8>(base + 1), static_cast<u8>(v >> 8));
  }
  // Counter readings after each of the next n ticks.
  std::vector<u16> timer_trace(int t, int n) {
    std::vector<u16> out;
    for (int i = 0; i < n; i++) {
      tick();
      out.push_back(timer(t));
    }
    return out;
  }
};

// The chip's own state: the record, counters caught up, without its padding
// bytes and without the steady-stretch fields, which depend on how the chip
// was ticked.
inline bool cia_same_state(Cia6526 a, Cia6526 b) {
  cia_sync(&a);
  cia_sync(&b);
  constexpr size_t head = offsetof(Cia6526, icr_clear) + 1;
  constexpr size_t tail = offsetof(Cia6526, sp_pipe);
  constexpr size_t end = offsetof(Cia6526, tod_div) + 1;
  return std::memcmp(&a, &b, head) == 0 &&
         std::memcmp(reinterpret_cast<const u8*>(&a) + tail, reinterpret_cast<const u8*>(&b) + tail,
                     end - tail) == 0;
}
