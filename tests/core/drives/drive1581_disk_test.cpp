// The C64 reads and writes physical sectors of a D81 through the serial
// bus, the project's 1581 firmware doing the work in the drive: the CIA on
// the bus with its ATN interrupt, the motor and side lines, and the floppy
// controller's seek, read and write commands.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "tests/core/drives/drive1581_rig.h"
#include "tests/core/drives/drive_rig.h"

namespace {

constexpr u16 SECTOR_IN = 0xC200;   // 512 bytes
constexpr u16 SECTOR_OUT = 0xC600;  // 512 bytes
constexpr u16 STATUS = 0xCA00;
constexpr u16 COMMAND = 0xCA10;

std::unique_ptr<Machine> machine_1581(const std::vector<u8>& d81, bool write_protected = false) {
  auto m = test_machine_new();
  const auto rom = drive1581_test_rom();
  EXPECT_EQ(rom.size(), DRIVE1581_ROM_SIZE);
  if (rom.size() == DRIVE1581_ROM_SIZE) {
    EXPECT_EQ(drive1581_set_rom(m.get(), rom.data()), 0);
  }
  disk_set_write_protect(m.get(), write_protected);
  EXPECT_EQ(disk_attach(m.get(), d81.data(), d81.size()), 0);
  EXPECT_TRUE(drive1581_active(m.get()));
  return m;
}

HostScript command(Machine* m, char op, int cylinder, int side, int sector) {
  test_poke(m, COMMAND, {u8(op), u8(cylinder), u8(side), u8(sector)});
  return HostScript().listen(15).send(COMMAND, 4).unlisten();
}

HostScript& status(HostScript& s) { return s.talk(15).recv(STATUS, 1).untalk(); }

HostScript& fetch_sector(HostScript& s) {
  return s.talk(2).recv(SECTOR_IN, 0).recv(SECTOR_IN + 256, 0).untalk();
}

TEST(Drive1581Disk, C64ReadsASectorThroughTheBusAndWritesOneBack) {
  const auto d81 = pattern_d81();
  auto m = machine_1581(d81);
  ASSERT_TRUE(test_boot(m.get()));

  // The first sector of the directory cylinder, then one on the far side.
  const struct {
    int cylinder, side, sector;
  } reads[] = {{39, 0, 1}, {72, 1, 10}};
  for (const auto& r : reads) {
    SCOPED_TRACE(testing::Message() << r.cylinder << "/" << r.side << "/" << r.sector);
    HostScript read = command(m.get(), 'R', r.cylinder, r.side, r.sector);
    status(read);
    fetch_sector(read);
    m->ram[STATUS] = 0xEE;
    ASSERT_TRUE(host_run(m.get(), read, 60000000));
    EXPECT_EQ(m->ram[STATUS], 0);
    EXPECT_EQ(std::memcmp(m->ram + SECTOR_IN, d81.data() + d81_offset(r.cylinder, r.side, r.sector), 512), 0);
    EXPECT_EQ(m->drive1581.cylinder, r.cylinder);
    EXPECT_FALSE(drive_motor_on(m.get())) << "motor off after the job";
  }

  // Write cylinder 10, side 1, sector 3 with new bytes.
  std::vector<u8> fresh(512);
  for (int i = 0; i < 512; i++) fresh[i] = u8(255 - i * 3);
  test_poke(m.get(), SECTOR_OUT, fresh);
  HostScript write = HostScript().listen(2).send(SECTOR_OUT, 0).send(SECTOR_OUT + 256, 0).unlisten();
  test_poke(m.get(), COMMAND, {'W', 10, 1, 3});
  write.listen(15).send(COMMAND, 4).unlisten();
  ASSERT_TRUE(host_run(m.get(), write, 60000000));
  // The C64 leaves the bus alone while the drive works (it runs late, and
  // nothing brings it level but the export itself).
  test_run_cycles(m.get(), 600000);

  // The exported image differs in exactly that sector.
  const u8* out = nullptr;
  std::size_t len = 0;
  ASSERT_EQ(disk_export(m.get(), 0, &out, &len), 1);
  ASSERT_EQ(len, d81.size());
  const std::size_t w = d81_offset(10, 1, 3);
  EXPECT_EQ(std::memcmp(out + w, fresh.data(), 512), 0);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < len; i++)
    if (out[i] != d81[i] && (i < w || i >= w + 512)) ++differing;
  EXPECT_EQ(differing, 0u);
  HostScript done;
  status(done);
  m->ram[STATUS] = 0xEE;
  ASSERT_TRUE(host_run(m.get(), done, 60000000));
  EXPECT_EQ(m->ram[STATUS], 0);

  // And it reads back through the drive.
  HostScript back = command(m.get(), 'R', 10, 1, 3);
  status(back);
  fetch_sector(back);
  ASSERT_TRUE(host_run(m.get(), back, 60000000));
  EXPECT_EQ(m->ram[STATUS], 0);
  EXPECT_EQ(std::memcmp(m->ram + SECTOR_IN, fresh.data(), 512), 0);
}

TEST(Drive1581Disk, TheControllersErrorsReachTheC64) {
  const auto d81 = pattern_d81();
  // A write on a write-protected disk, a sector that does not exist, a
  // cylinder past the disk (the verify after the seek fails).
  const struct {
    bool write_protected;
    char op;
    int cylinder, sector;
    u8 status;
  } cases[] = {
      {true, 'W', 5, 2, 0x40},
      {false, 'R', 5, 11, 0x10},
      {false, 'R', 81, 1, 0x10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.op << " " << c.cylinder << "/" << c.sector);
    auto m = machine_1581(d81, c.write_protected);
    ASSERT_TRUE(test_boot(m.get()));
    HostScript s = command(m.get(), c.op, c.cylinder, 0, c.sector);
    status(s);
    ASSERT_TRUE(host_run(m.get(), s, 80000000));
    EXPECT_EQ(m->ram[STATUS], c.status);
    EXPECT_FALSE(disk_is_modified(m.get()));
    EXPECT_EQ(std::memcmp(m->disk.data, d81.data(), d81.size()), 0);
  }
}

}  // namespace
