#pragma once
// A machine of the given video standard on the free KERNAL and VYN BASIC
// (with the project's test character set), reset; null, with a failure,
// when the ROM images are missing or of the wrong size.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/machine/machine.h"
#include "tests/support/test_machine.h"

inline std::unique_ptr<Machine> free_roms_machine_new(u32 model = MODEL_PAL) {
  const auto basic = test_read_file(VYN_BUILTIN_BASIC);
  const auto kernal = test_read_file(std::string(VYN_BUILTIN_ROM_DIR) + "/kernal/kernal.bin");
  const auto chargen = test_read_file(std::string(VYN_TEST_ROM_DIR) + "/chargen.bin");
  if (basic.size() != 8192 || kernal.size() != 8192 || chargen.size() != 4096) {
    ADD_FAILURE() << "ROM images missing or of the wrong size";
    return nullptr;
  }
  auto m = std::make_unique<Machine>();
  machine_init(m.get(), 44100);
  machine_set_model(m.get(), model);
  machine_install_roms(m.get(), basic.data(), kernal.data(), chargen.data());
  machine_reset(m.get());
  return m;
}
