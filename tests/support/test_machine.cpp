#include "tests/support/test_machine.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

std::vector<u8> test_read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
}

std::unique_ptr<Machine> test_machine_new() {
  auto m = std::make_unique<Machine>();
  machine_init(m.get(), 44100);
  const std::string dir = VYN_TEST_ROM_DIR;
  auto basic = test_read_file(dir + "/basic.bin");
  auto kernal = test_read_file(dir + "/kernal.bin");
  auto chargen = test_read_file(dir + "/chargen.bin");
  if (basic.size() == 8192 && kernal.size() == 8192 && chargen.size() == 4096) {
    machine_install_roms(m.get(), basic.data(), kernal.data(), chargen.data());
    machine_reset(m.get());
  } else {
    ADD_FAILURE() << "test ROMs missing or of the wrong size in " << dir;
  }
  return m;
}

void test_poke(Machine* m, u16 addr, const std::vector<u8>& bytes) {
  for (u8 b : bytes) m->ram[addr++] = b;
}

void test_run_cycles(Machine* m, u64 n) {
  const u64 end = m->cycle + n;
  while (m->cycle < end) cpu_step(&m->cpu);
}
