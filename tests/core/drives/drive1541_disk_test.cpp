// The C64 reads and writes sectors of a D64 through the serial bus, the
// project's drive firmware doing the work in the drive: head steps, SYNC,
// GCR, byte ready, write mode.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "core/drives/disk.h"
#include "tests/core/drives/drive_rig.h"

namespace {

constexpr u16 SECTOR_IN = 0xC300;
constexpr u16 SECTOR_OUT = 0xC400;
constexpr u16 STATUS = 0xC500;
constexpr u16 COMMAND = 0xC510;

// A 35-track D64 whose every byte says where it is.
std::vector<u8> make_d64() {
  std::vector<u8> d64(174848);
  for (size_t i = 0; i < d64.size(); i++) d64[i] = u8(i * 7 + (i >> 8) * 13);
  const size_t bam = 357 * 256;  // track 18 sector 0
  d64[bam + 0xA2] = 'Q';
  d64[bam + 0xA3] = '7';
  return d64;
}

size_t offset_of(int track, int sector) {
  size_t s = 0;
  for (int t = 1; t < track; t++) s += t <= 17 ? 21 : t <= 24 ? 19 : t <= 30 ? 18 : 17;
  return (s + sector) * 256;
}

HostScript command(Machine* m, char op, int track, int sector) {
  test_poke(m, COMMAND, {u8(op), u8(track), u8(sector)});
  return HostScript().listen(15).send(COMMAND, 3).unlisten();
}

HostScript& status(HostScript& s) { return s.talk(15).recv(STATUS, 1).untalk(); }

TEST(Drive1541Disk, C64ReadsASectorThroughTheBusAndWritesOneBack) {
  auto m = drive_machine_new();
  const auto d64 = make_d64();
  ASSERT_EQ(disk_attach(m.get(), d64.data(), d64.size()), 0);
  ASSERT_TRUE(test_boot(m.get()));

  // Read track 17 sector 20: the last sector of the fastest zone.
  HostScript read = command(m.get(), 'R', 17, 20);
  status(read).talk(2).recv(SECTOR_IN, 0).untalk();
  ASSERT_TRUE(host_run(m.get(), read, 40000000));
  EXPECT_EQ(m->ram[STATUS], 0);
  const size_t at = offset_of(17, 20);
  EXPECT_EQ(std::memcmp(m->ram + SECTOR_IN, d64.data() + at, 256), 0);
  EXPECT_FALSE(drive_motor_on(m.get())) << "motor off after the job";

  // Write track 25 sector 3 (another zone) with new bytes.
  std::vector<u8> fresh(256);
  for (int i = 0; i < 256; i++) fresh[i] = u8(255 - i * 3);
  test_poke(m.get(), SECTOR_OUT, fresh);
  HostScript write = HostScript().listen(2).send(SECTOR_OUT, 0).unlisten();
  test_poke(m.get(), COMMAND, {'W', 25, 3});
  write.listen(15).send(COMMAND, 3).unlisten();
  status(write);
  ASSERT_TRUE(host_run(m.get(), write, 40000000));
  EXPECT_EQ(m->ram[STATUS], 0);
  EXPECT_TRUE(disk_is_modified(m.get()));

  // The image differs in exactly that sector.
  const u8* out = nullptr;
  std::size_t len = 0;
  ASSERT_EQ(disk_export(m.get(), 1, &out, &len), 1);
  ASSERT_EQ(len, d64.size());
  const size_t w = offset_of(25, 3);
  EXPECT_EQ(std::memcmp(out + w, fresh.data(), 256), 0);
  size_t differing = 0;
  for (size_t i = 0; i < len; i++)
    if (out[i] != d64[i] && (i < w || i >= w + 256)) ++differing;
  EXPECT_EQ(differing, 0u);

  // And the drive reads it back.
  HostScript again = command(m.get(), 'R', 25, 3);
  status(again).talk(2).recv(SECTOR_IN, 0).untalk();
  ASSERT_TRUE(host_run(m.get(), again, 40000000));
  EXPECT_EQ(m->ram[STATUS], 0);
  EXPECT_EQ(std::memcmp(m->ram + SECTOR_IN, fresh.data(), 256), 0);
}

TEST(Drive1541Disk, WriteProtectedDiskRefusesTheWrite) {
  auto m = drive_machine_new();
  const auto d64 = make_d64();
  disk_set_write_protect(m.get(), 1);
  ASSERT_EQ(disk_attach(m.get(), d64.data(), d64.size()), 0);
  ASSERT_TRUE(test_boot(m.get()));
  test_run_cycles(m.get(), 700000);  // past the disk-change sequence
  HostScript write = command(m.get(), 'W', 1, 0);
  status(write);
  ASSERT_TRUE(host_run(m.get(), write, 20000000));
  EXPECT_EQ(m->ram[STATUS], 4);
  EXPECT_FALSE(disk_is_modified(m.get()));
}

// A sector read with the drive run late and with it run in lockstep: the
// two machines end in the same state.
TEST(Drive1541Disk, LateDriveReadingMatchesLockstep) {
  auto late = drive_machine_new();
  auto step = drive_machine_new();
  step->drive1541.lockstep = 1;
  const auto d64 = make_d64();
  for (Machine* m : {late.get(), step.get()}) {
    ASSERT_TRUE(test_boot(m));
    ASSERT_EQ(disk_attach(m, d64.data(), d64.size()), 0);
    HostScript read = command(m, 'R', 20, 7);
    status(read).talk(2).recv(SECTOR_IN, 0).untalk();
    ASSERT_TRUE(host_run(m, read, 40000000));
    EXPECT_EQ(m->ram[STATUS], 0);
  }
  EXPECT_EQ(std::memcmp(late->ram + SECTOR_IN, d64.data() + offset_of(20, 7), 256), 0);
  while (late->cycle < step->cycle) test_run_cycles(late.get(), 1);
  while (step->cycle < late->cycle) test_run_cycles(step.get(), 1);
  ASSERT_EQ(late->cycle, step->cycle);
  drive1541_sync(late.get());
  drive1541_sync(step.get());
  const Drive1541& a = late->drive1541;
  const Drive1541& b = step->drive1541;
  // Everything but the switch itself and the CPU's wiring.
  EXPECT_EQ(std::memcmp(&a, &b, offsetof(Drive1541, lockstep)), 0);
  EXPECT_EQ(a.synced, b.synced);
  EXPECT_EQ(std::memcmp(&a.cpu, &b.cpu, offsetof(Cpu65xx, read)), 0);
  EXPECT_EQ(std::memcmp(late->ram, step->ram, sizeof late->ram), 0);
}

}  // namespace
