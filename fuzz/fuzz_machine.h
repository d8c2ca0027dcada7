#pragma once
// The fuzz targets' machines: one to work on and a copy of it as it was
// before every input, both made once (two records of this size do not
// belong on the stack).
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
    st.m = static_cast<Machine*>(std::calloc(1, sizeof(Machine)));
    st.reference = static_cast<Machine*>(std::calloc(1, sizeof(Machine)));
    if (st.m == nullptr || st.reference == nullptr) std::abort();
    machine_init(st.m, 44100);
    std::memcpy(st.reference, st.m, sizeof(Machine));
    return st;
  }();
  return &s;
}

// The machine is exactly as it was before the input.
inline bool fuzz_machine_unchanged(const FuzzMachines* s) {
  return std::memcmp(s->m, s->reference, sizeof(Machine)) == 0;
}

inline void fuzz_machine_restore(FuzzMachines* s) { std::memcpy(s->m, s->reference, sizeof(Machine)); }
