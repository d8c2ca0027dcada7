/*
 * Builds machines for the tests, either from ROM images read from disk or from the compiled-in
 * set; both paths install the ROMs before the reset, and without usable ROMs they record a failure
 * and return the machine without that reset.
 */
#include "tests/builtin_roms/kernal/builtin_machine.h"

#include <gtest/gtest.h>

#include "roms/builtin_roms.h"
#include "tests/support/test_machine.h"

std::unique_ptr<Machine> kernal_machine_new(u32 model) {
  auto m = std::make_unique<Machine>();
  machine_init(m.get(), 44100);
  machine_set_model(m.get(), model);
  const std::string test_dir = VYN_TEST_ROM_DIR;
  auto basic = test_read_file(test_dir + "/basic.bin");
  auto kernal = test_read_file(std::string(VYN_BUILTIN_ROM_DIR) + "/kernal/kernal.bin");
  auto chargen = test_read_file(test_dir + "/chargen.bin");
  // machine_install_roms receives bare pointers without lengths, so a short image, say 8191 bytes
  // of BASIC, has to be stopped here.
  if (basic.size() == 8192 && kernal.size() == 8192 && chargen.size() == 4096) {
    machine_install_roms(m.get(), basic.data(), kernal.data(), chargen.data());
    machine_reset(m.get());
  } else {
    // Non-fatal, because gtest's fatal assertions cannot be used in a function that returns a
    // value.
    ADD_FAILURE() << "ROM images missing or of the wrong size";
  }
  return m;
}

std::unique_ptr<Machine> builtin_set_machine_new(u32 model) {
  const BuiltinRoms& roms = builtin_roms();
  auto m = std::make_unique<Machine>();
  machine_init(m.get(), 44100);
  machine_set_model(m.get(), model);
  if (roms.basic == nullptr) {
    // ADD_FAILURE does not leave the function; the return below keeps the null BASIC from being
    // installed.
    ADD_FAILURE() << "the build has no built-in BASIC";
    return m;
  }
  machine_install_roms(m.get(), roms.basic, roms.kernal, roms.chargen);
  machine_reset(m.get());
  return m;
}
