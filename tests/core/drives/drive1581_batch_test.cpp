// The late-running 1581 against the one run in every C64 cycle: the same
// serial bus conversation (a sector read, a sector written) leaves both
// machines the same at every point.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "core/drives/drive1581_batch.h"
#include "tests/core/drives/drive1581_rig.h"
#include "tests/core/drives/drive_rig.h"

namespace {

std::unique_ptr<Machine> machine_1581(const std::vector<u8>& d81, bool lockstep) {
  auto m = test_machine_new();
  const auto rom = drive1581_test_rom();
  EXPECT_EQ(rom.size(), DRIVE1581_ROM_SIZE);
  if (rom.size() == DRIVE1581_ROM_SIZE) {
    EXPECT_EQ(drive1581_set_rom(m.get(), rom.data()), 0);
  }
  EXPECT_EQ(disk_attach(m.get(), d81.data(), d81.size()), 0);
  m->drive1581.lockstep = lockstep;
  return m;
}

// Start the host program on the script without waiting for it.
void host_start(Machine* m, HostScript script) {
  const auto prg = test_read_file(std::string(DRIVE_PROGRAM_DIR) + "/iec_host.bin");
  script.add({0});
  test_poke(m, 0x1000, prg);
  test_poke(m, 0xC000, script.bytes);
  m->ram[HOST_DONE] = 0;
  m->cpu.pc = 0x1000;
}

// The drive's emulated state: everything from the CIA up to the flags that
// say how it is run.
constexpr std::size_t DRIVE_STATE = offsetof(Drive1581, lockstep);

TEST(Drive1581Batch, RunningLateGivesTheSameRunAsEveryCycle) {
  const auto d81 = pattern_d81();
  auto late = machine_1581(d81, false);
  auto each = machine_1581(d81, true);
  ASSERT_TRUE(test_boot(late.get()));
  ASSERT_TRUE(test_boot(each.get()));
  ASSERT_EQ(late->cycle, each->cycle);

  std::vector<u8> fresh(512);
  for (int i = 0; i < 512; i++) fresh[i] = u8(i * 5 + 1);
  HostScript s;
  for (Machine* m : {late.get(), each.get()}) {
    test_poke(m, 0xC200, fresh);
    test_poke(m, 0xCA10, {'R', 20, 1, 6, 'W', 21, 0, 2});
  }
  s.listen(15).send(0xCA10, 4).unlisten().talk(15).recv(0xCA00, 1).untalk();
  s.talk(2).recv(0xC600, 0).recv(0xC700, 0).untalk();
  s.listen(2).send(0xC200, 0).send(0xC300, 0).unlisten();
  s.listen(15).send(0xCA14, 4).unlisten().talk(15).recv(0xCA01, 1).untalk();
  host_start(late.get(), s);
  host_start(each.get(), s);

  u32 rng = 7;
  int checks = 0;
  while (late->ram[HOST_DONE] != 1 && late->cycle < 60000000) {
    rng = rng * 1103515245u + 12345u;
    const u64 n = 1 + (rng >> 16) % 3000;
    test_run_cycles(late.get(), n);
    test_run_cycles(each.get(), n);
    ASSERT_EQ(late->cycle, each->cycle);
    drive1581_sync(late.get());
    ASSERT_EQ(each->drive1581.synced, each->cycle) << "lockstep keeps it level";
    ASSERT_EQ(std::memcmp(&late->drive1581, &each->drive1581, DRIVE_STATE), 0) << "at cycle " << late->cycle;
    ASSERT_EQ(std::memcmp(late->ram, each->ram, sizeof late->ram), 0) << "at cycle " << late->cycle;
    ++checks;
  }
  ASSERT_EQ(late->ram[HOST_DONE], 1);
  EXPECT_GT(checks, 100);
  EXPECT_EQ(late->ram[0xCA00], 0);
  EXPECT_EQ(late->ram[0xCA01], 0);
  EXPECT_EQ(std::memcmp(late->ram + 0xC600, d81.data() + d81_offset(20, 1, 6), 512), 0);
  EXPECT_EQ(std::memcmp(late->disk.data + d81_offset(21, 0, 2), fresh.data(), 512), 0);
  EXPECT_EQ(std::memcmp(late->disk.data, each->disk.data, d81.size()), 0);
}

}  // namespace
