#pragma once
// The debug cartridge convention of C64 test programs: a write to $D7FF ends
// the run with the written value. The machine reports it through three
// fields; this build may predate them, so they are reached through these
// helpers.
#include "core/machine/machine.h"

template <class M>
constexpr bool debug_cart_available() {
  return requires(M& m) {
    m.debug_cart;
    m.debug_cart_hit;
    m.debug_cart_value;
  };
}

template <class M>
void debug_cart_enable(M* m, bool on) {
  if constexpr (debug_cart_available<M>()) m->debug_cart = on ? 1 : 0;
}

// True when the program wrote to $D7FF; *value is the byte written.
template <class M>
bool debug_cart_written(const M* m, int* value) {
  if constexpr (debug_cart_available<M>()) {
    if (!m->debug_cart_hit) return false;
    *value = m->debug_cart_value;
    return true;
  } else {
    (void)m;
    (void)value;
    return false;
  }
}
