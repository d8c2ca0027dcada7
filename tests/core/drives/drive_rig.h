#pragma once
// A machine with the project's own 1541 firmware installed, and the serial
// bus host program on the C64 side.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/drives/drive1541_batch.h"
#include "core/drives/iec.h"
#include "core/machine/machine.h"
#include "tests/support/test_machine.h"

inline std::vector<u8> drive_test_rom() {
  return test_read_file(std::string(VYN_TEST_ROM_DIR) + "/testdrive1541.bin");
}

// A machine whose 1541 runs the given ROM (the test firmware by default).
inline std::unique_ptr<Machine> drive_machine_new(const std::vector<u8>& rom = drive_test_rom()) {
  auto m = test_machine_new();
  EXPECT_EQ(rom.size(), DRIVE1541_ROM_SIZE);
  if (rom.size() == DRIVE1541_ROM_SIZE) {
    EXPECT_EQ(drive1541_set_rom(m.get(), rom.data()), 0);
  }
  return m;
}

// Script steps of the host program (programs/iec_host.s).
struct HostScript {
  std::vector<u8> bytes;
  HostScript& listen(u8 sa) { return add({1, sa}); }
  HostScript& send(u16 addr, int n) { return add({2, u8(n), u8(addr), u8(addr >> 8)}); }
  HostScript& unlisten() { return add({3}); }
  HostScript& talk(u8 sa) { return add({4, sa}); }
  HostScript& recv(u16 addr, int n) { return add({5, u8(n), u8(addr), u8(addr >> 8)}); }
  HostScript& untalk() { return add({6}); }
  HostScript& add(std::initializer_list<u8> b) {
    bytes.insert(bytes.end(), b);
    return *this;
  }
};

inline constexpr u16 HOST_DONE = 0xC0FF;

// Boots the C64, starts the host program on the script and runs until it
// reports the end (at most max_cycles). Returns whether it got there.
inline bool host_run(Machine* m, HostScript script, u64 max_cycles) {
  const auto prg = test_read_file(std::string(DRIVE_PROGRAM_DIR) + "/iec_host.bin");
  if (!test_boot(m)) return false;
  script.add({0});
  test_poke(m, 0x1000, prg);
  test_poke(m, 0xC000, script.bytes);
  m->ram[HOST_DONE] = 0;
  m->cpu.pc = 0x1000;
  const u64 end = m->cycle + max_cycles;
  while (m->ram[HOST_DONE] != 1 && m->cycle < end) test_run_cycles(m, 2000);
  drive1541_sync(m);
  if (m->ram[HOST_DONE] != 1) {
    const IecLines l = iec_lines(m);
    ADD_FAILURE() << "host stopped at script byte " << int(m->ram[0xF0]) << ", C64 pc $" << std::hex
                  << m->cpu.pc << ", drive pc $" << m->drive1541.cpu.pc << ", lines atn " << int(l.atn)
                  << " clk " << int(l.clk) << " data " << int(l.data);
  }
  return m->ram[HOST_DONE] == 1;
}
