#pragma once
// The two machines a fuzz target works with: the one the input goes to and a
// copy of it as it was before every input, to prove that a refused input
// changed nothing and to start the next input from the same state.
#include <cstdlib>
#include <cstring>

#include "core/machine/machine.h"

struct FuzzMachines {
  Machine* m;
  Machine* reference;
};

inline FuzzMachines* fuzz_machines() {
  static FuzzMachines s = [] {
    FuzzMachines st{};
    // Two machines of this size do not belong on the stack.
    st.m = static_cast<Machine*>(std::calloc(1, sizeof(Machine)));
    st.reference = static_cast<Machine*>(std::calloc(1, sizeof(Machine)));
    if (st.m == nullptr || st.reference == nullptr) std::abort();
    machine_init(st.m, 44100);
    std::memcpy(st.reference, st.m, sizeof(Machine));
    return st;
  }();
  return &s;
}
