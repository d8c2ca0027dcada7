// The C64 and the drive's firmware talking over the serial bus, the drive
// run late and run in lockstep.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/core/drives/drive_rig.h"

namespace {

constexpr u16 OUT = 0xC100;
constexpr u16 IN = 0xC200;

HostScript echo_script() {
  return HostScript().listen(3).send(OUT, 1).unlisten().talk(3).recv(IN, 1).untalk();
}

TEST(Drive1541Bus, ListenAndTalkOneByteEachWay) {
  auto m = drive_machine_new();
  m->ram[OUT] = 0x5C;
  ASSERT_TRUE(test_boot(m.get()));
  m->ram[OUT] = 0x5C;
  ASSERT_TRUE(host_run(m.get(), echo_script(), 3000000));
  EXPECT_EQ(m->drive1541.ram[0x07], 0x5C) << "the drive took the byte";
  EXPECT_EQ(m->ram[IN], 0xA3) << "and answered it inverted";
  // Back at rest: nobody holds a line.
  const IecLines l = iec_lines(m.get());
  test_run_cycles(m.get(), 20000);
  drive1541_sync(m.get());
  const IecLines r = iec_lines(m.get());
  EXPECT_EQ(r.atn | r.clk | r.data, 0) << int(l.clk) << int(l.data);
}

// The same exchange with the drive brought level in every C64 cycle: every
// byte of both machines agrees.
TEST(Drive1541Bus, LateDriveMatchesLockstep) {
  auto late = drive_machine_new();
  auto step = drive_machine_new();
  step->drive1541.lockstep = 1;
  for (Machine* m : {late.get(), step.get()}) {
    ASSERT_TRUE(test_boot(m));
    m->ram[OUT] = 0x96;
  }
  HostScript s = echo_script();
  s.listen(3).send(OUT, 1).unlisten().talk(3).recv(IN + 1, 1).untalk();
  ASSERT_TRUE(host_run(late.get(), s, 6000000));
  ASSERT_TRUE(host_run(step.get(), s, 6000000));
  EXPECT_EQ(late->ram[IN + 1], 0x69);
  // Equal C64 time, then equal drives.
  while (late->cycle < step->cycle) test_run_cycles(late.get(), 1);
  while (step->cycle < late->cycle) test_run_cycles(step.get(), 1);
  ASSERT_EQ(late->cycle, step->cycle);
  drive1541_sync(late.get());
  drive1541_sync(step.get());
  const Drive1541& a = late->drive1541;
  const Drive1541& b = step->drive1541;
  EXPECT_EQ(a.cycles, b.cycles);
  EXPECT_EQ(std::memcmp(a.ram, b.ram, sizeof a.ram), 0);
  EXPECT_EQ(std::memcmp(&a.via1, &b.via1, sizeof a.via1), 0);
  EXPECT_EQ(std::memcmp(&a.via2, &b.via2, sizeof a.via2), 0);
  EXPECT_EQ(a.cpu.pc, b.cpu.pc);
  EXPECT_EQ(a.run_acc, b.run_acc);
  EXPECT_EQ(std::memcmp(late->ram, step->ram, sizeof late->ram), 0);
}

}  // namespace
