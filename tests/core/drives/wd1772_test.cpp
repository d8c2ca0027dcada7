// The 1581's floppy controller on a D81 made by the test: the type I head
// commands with their step rates and verify, reading and writing sectors,
// read address, read and write track, force interrupt, and the errors (no
// disk, write protect, missing sector, lost data).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/core/drives/drive1581_rig.h"

namespace {

constexpr u32 REV = DRIVE1581_REVOLUTION;

// The cycles (counted from the command write, which is cycle 1) at which
// the head moved, until the command ended.
std::vector<u64> step_times(FdcRig& r, u8 command, u64 max = 4000000) {
  std::vector<u64> at;
  r.set(0, command);
  i32 cyl = r.d.cylinder;
  for (u64 c = 1; c < max && r.busy(); ++c) {
    r.tick(1);
    if (r.d.cylinder != cyl) at.push_back(c + 1);
    cyl = r.d.cylinder;
  }
  EXPECT_FALSE(r.busy());
  return at;
}

TEST(Wd1772, RestoreStepsOutAtTheProgrammedRate) {
  const struct {
    u8 rate;
    u64 cycles;
  } rates[] = {{0, 12000}, {1, 24000}, {2, 4000}, {3, 6000}};
  for (const auto& c : rates) {
    SCOPED_TRACE(int(c.rate));
    FdcRig r;
    r.d.cylinder = 5;
    r.set(1, 5);
    // Restore without spin-up: after the 32-cycle start the first step,
    // then one per step time; the register follows the track 0 sensor.
    const auto at = step_times(r, u8(0x08 | c.rate));
    ASSERT_EQ(at.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(at[i], 32 + i * c.cycles) << "step " << i;
    EXPECT_EQ(r.d.cylinder, 0);
    EXPECT_EQ(r.f.track_reg, 0);
    EXPECT_TRUE(r.f.intrq);
    const u8 s = r.reg(0);
    EXPECT_EQ(s & (FDC_TRACK0 | FDC_SEEK_ERROR | FDC_BUSY), FDC_TRACK0);
    EXPECT_FALSE(r.f.intrq) << "the status read clears INTRQ";
  }
  // At cylinder 0 it ends without a step, 32 cycles after the command.
  FdcRig r;
  r.set(1, 40);
  EXPECT_TRUE(step_times(r, 0x0B).empty());
  EXPECT_EQ(r.f.track_reg, 0);
}

TEST(Wd1772, SeekPastTheLastCylinderStopsTheHeadAndVerifyFails) {
  FdcRig r;
  r.set(3, 85);
  const auto at = step_times(r, 0x1B);  // seek, 3 ms, no verify
  EXPECT_EQ(r.f.track_reg, 85);
  EXPECT_EQ(r.d.cylinder, 82);
  EXPECT_EQ(at.size(), 82u);
  // Past cylinder 79 there is no format: one revolution of gap bytes.
  const auto track = r.read_bytes(0xE8);
  EXPECT_EQ(track, std::vector<u8>(6250, 0x4E));
  // Back to 40 with verify: the register was three ahead of the head, so
  // the head stops on 37 and the IDs there do not match the register.
  r.set(3, 40);
  r.set(0, 0x1F);
  ASSERT_TRUE(r.wait());
  EXPECT_EQ(r.d.cylinder, 37);
  EXPECT_NE(r.reg(0) & FDC_SEEK_ERROR, 0);
  // After a restore the same seek finds cylinder 40.
  r.set(0, 0x0B);
  ASSERT_TRUE(r.wait());
  r.set(3, 40);
  r.set(0, 0x1F);
  ASSERT_TRUE(r.wait());
  EXPECT_EQ(r.d.cylinder, 40);
  EXPECT_EQ(r.reg(0) & FDC_SEEK_ERROR, 0);
  // Out to 85 again with verify: cylinder 82 holds only gap bytes, so the
  // verify gives up at the sixth index pulse.
  r.set(3, 85);
  r.set(0, 0x1F);
  const u64 start = r.d.cycles;
  u32 pulses = 0;  // while verifying
  while (r.busy() && r.d.cycles - start < 10ull * REV) {
    const bool verifying = r.f.state == FDC_VERIFY;
    r.tick(1);
    if (verifying && r.d.rotation == 0) ++pulses;
  }
  EXPECT_FALSE(r.busy());
  EXPECT_EQ(pulses, 6u);
  EXPECT_EQ(r.d.rotation, 0u) << "it ends on the index pulse";
  EXPECT_NE(r.reg(0) & FDC_SEEK_ERROR, 0);
}

TEST(Wd1772, StepCommandsKeepTheirDirectionAndUpdateOnRequest) {
  FdcRig r;
  const struct {
    u8 command;
    i32 cylinder;
    u8 track;
  } steps[] = {
      {0x5B, 1, 1},  // step in, update
      {0x3B, 2, 2},  // step, same direction, update
      {0x4B, 3, 2},  // step in, no update
      {0x7B, 2, 1},  // step out, update
      {0x2B, 1, 1},  // step (out), no update
      {0x7B, 0, 0},  // step out, update
      {0x6B, 0, 0},  // step out at cylinder 0: the register goes to 0
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(int(s.command));
    r.set(0, s.command);
    ASSERT_TRUE(r.wait());
    EXPECT_EQ(r.d.cylinder, s.cylinder);
    EXPECT_EQ(r.f.track_reg, s.track);
  }
  r.set(1, 7);
  r.set(0, 0x6B);
  ASSERT_TRUE(r.wait());
  EXPECT_EQ(r.f.track_reg, 0) << "a step out at the stop sets the register";
}

TEST(Wd1772, ReadSectorGivesTheD81BytesWithAGoodCrc) {
  const struct {
    int cylinder, side, sector;
  } cases[] = {{39, 0, 1}, {0, 0, 1}, {0, 1, 10}, {79, 1, 5}, {12, 1, 7}};
  FdcRig r;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cylinder << "/" << c.side << "/" << c.sector);
    r.seek(c.cylinder);
    r.side(c.side);
    r.set(2, u8(c.sector));
    const auto got = r.read_bytes(0x88);
    ASSERT_EQ(got.size(), 512u);
    EXPECT_EQ(std::memcmp(got.data(), r.d81.data() + d81_offset(c.cylinder, c.side, c.sector), 512), 0);
    EXPECT_EQ(r.reg(0) & 0x7C, 0) << "no CRC error, nothing lost";
    EXPECT_EQ(r.f.sector_reg, c.sector);
  }
  EXPECT_FALSE(disk_is_modified(r.m));
}

TEST(Wd1772, MultipleSectorsReadOnUntilTheTrackEnds) {
  FdcRig r;
  r.seek(3);
  r.set(2, 9);
  const auto got = r.read_bytes(0x98);
  ASSERT_EQ(got.size(), 1024u);
  EXPECT_EQ(std::memcmp(got.data(), r.d81.data() + d81_offset(3, 0, 9), 1024), 0);
  EXPECT_EQ(r.f.sector_reg, 11);
  EXPECT_NE(r.reg(0) & FDC_NOT_FOUND, 0);
}

TEST(Wd1772, AMissingSectorEndsWithRecordNotFoundAtTheSixthIndexPulse) {
  const struct {
    int cylinder;
    u8 sector, track_reg;
  } cases[] = {{5, 11, 5}, {5, 0, 5}, {5, 3, 6}, {80, 1, 80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cylinder << " " << int(c.sector) << " " << int(c.track_reg));
    FdcRig r;
    r.d.cylinder = c.cylinder;
    r.set(1, c.track_reg);
    r.set(2, c.sector);
    r.d.rotation = 1000;
    r.set(0, 0x88);
    u32 pulses = 0;
    for (u64 i = 0; i < 8ull * REV && r.busy(); ++i) {
      r.tick(1);
      if (r.d.rotation == 0) ++pulses;
    }
    EXPECT_FALSE(r.busy());
    EXPECT_EQ(pulses, 6u);
    EXPECT_EQ(r.reg(0) & 0x7C, FDC_NOT_FOUND);
  }
}

TEST(Wd1772, LostDataIsFlaggedButTheTransferGoesOn) {
  FdcRig r;
  r.seek(20);
  r.set(2, 4);
  r.set(0, 0x88);
  ASSERT_TRUE(r.wait());
  EXPECT_EQ(r.reg(0) & 0x7C, FDC_LOST_DATA);
  EXPECT_EQ(r.f.data_reg, r.d81[d81_offset(20, 0, 4) + 511]) << "the last byte still arrived";
}

TEST(Wd1772, ReadAddressGivesTheIdFieldAndTheCylinderInTheSectorRegister) {
  FdcRig r;
  r.seek(33);
  r.side(1);
  const u32 at = 32 + 609 * 6 + 100;  // past the ID of sector 7
  r.d.rotation = at * 64;
  const auto id = r.read_bytes(0xC8);
  ASSERT_EQ(id.size(), 6u);
  EXPECT_EQ(id[0], 33);
  EXPECT_EQ(id[1], 1);
  EXPECT_EQ(id[2], 8) << "the next ID under the head";
  EXPECT_EQ(id[3], 2);
  EXPECT_EQ(crc_bitwise({0xA1, 0xA1, 0xA1, 0xFE, id[0], id[1], id[2], id[3], id[4], id[5]}), 0);
  EXPECT_EQ(r.f.sector_reg, 33);
  EXPECT_EQ(r.reg(0) & 0x7C, 0);
}

TEST(Wd1772, ReadTrackGivesTheWholeFormattedTrackFromTheIndex) {
  FdcRig r;
  r.seek(2);
  const auto t = r.read_bytes(0xE8);
  ASSERT_EQ(t.size(), 6250u);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(t[i], 0x4E) << i;
  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE(n + 1);
    const u8* s = t.data() + 32 + 609 * n;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(s[i], 0x00);
    EXPECT_EQ(std::vector<u8>(s + 12, s + 20), (std::vector<u8>{0xA1, 0xA1, 0xA1, 0xFE, 2, 0, u8(n + 1), 2}));
    EXPECT_EQ(crc_bitwise(std::vector<u8>(s + 12, s + 22)), 0) << "ID CRC";
    EXPECT_EQ(s[22], 0x4E);
    EXPECT_EQ(s[44], 0x00);
    EXPECT_EQ(std::vector<u8>(s + 56, s + 60), (std::vector<u8>{0xA1, 0xA1, 0xA1, 0xFB}));
    EXPECT_EQ(std::memcmp(s + 60, r.d81.data() + d81_offset(2, 0, n + 1), 512), 0);
    EXPECT_EQ(crc_bitwise(std::vector<u8>(s + 56, s + 574)), 0) << "data CRC";
    EXPECT_EQ(s[574], 0x4E);
  }
  for (int i = 32 + 6090; i < 6250; ++i) EXPECT_EQ(t[i], 0x4E) << i;
}

TEST(Wd1772, WriteSectorStoresTheBytesAndReadsBack) {
  FdcRig r;
  r.seek(10);
  r.side(1);
  r.set(2, 3);
  std::vector<u8> fresh(512);
  for (int i = 0; i < 512; ++i) fresh[i] = u8(255 - i * 3);
  EXPECT_EQ(r.write_bytes(0xA8, fresh), 512u);
  EXPECT_EQ(r.reg(0) & 0x7C, 0);
  EXPECT_TRUE(disk_is_modified(r.m));
  const std::size_t at = d81_offset(10, 1, 3);
  EXPECT_EQ(std::memcmp(r.m->disk.data + at, fresh.data(), 512), 0);
  for (std::size_t i = 0; i < r.d81.size(); i += 512)
    if (i != at) {
      ASSERT_EQ(std::memcmp(r.m->disk.data + i, r.d81.data() + i, 512), 0) << i;
    }
  r.set(2, 3);
  EXPECT_EQ(r.read_bytes(0x88), fresh);
  EXPECT_EQ(r.reg(0) & 0x7C, 0);
}

TEST(Wd1772, AWriteNotFedInTimeLosesData) {
  // No byte at all: the preamble gives up before the data mark.
  FdcRig r;
  r.seek(4);
  r.set(2, 2);
  r.set(0, 0xA8);
  ASSERT_TRUE(r.wait());
  EXPECT_EQ(r.reg(0) & 0x7C, FDC_LOST_DATA);
  EXPECT_FALSE(disk_is_modified(r.m)) << "nothing was written";
  // Only the first byte: the rest is written as zeros, with lost data.
  r.set(2, 2);
  r.set(0, 0xA8);
  while (r.busy() && !r.f.drq) r.tick(1);
  r.set(3, 0x77);
  ASSERT_TRUE(r.wait());
  EXPECT_EQ(r.reg(0) & 0x7C, FDC_LOST_DATA);
  const u8* s = r.m->disk.data + d81_offset(4, 0, 2);
  EXPECT_EQ(s[0], 0x77);
  for (int i = 1; i < 512; ++i) ASSERT_EQ(s[i], 0) << i;
}

TEST(Wd1772, WriteProtectRefusesWritesAfterTheStartDelay) {
  FdcRig r(true);
  const auto before = std::vector<u8>(r.m->disk.data, r.m->disk.data + 819200);
  r.seek(1);
  EXPECT_NE(r.reg(0) & FDC_WRITE_PROTECT, 0) << "type I status shows the tab";
  r.set(2, 1);
  r.set(0, 0xA8);
  r.tick(30);
  EXPECT_TRUE(r.busy());
  r.tick(1);
  EXPECT_FALSE(r.busy()) << "32 cycles with the command write";
  EXPECT_EQ(r.reg(0) & 0x7C, FDC_WRITE_PROTECT);
  // With spin-up the six index pulses come first; write track likewise.
  r.set(0, 0xF0);
  r.tick(5 * REV);
  EXPECT_TRUE(r.busy());
  ASSERT_TRUE(r.wait(2 * REV));
  EXPECT_EQ(r.reg(0) & 0x7C, FDC_WRITE_PROTECT);
  EXPECT_TRUE(r.f.spun_up);
  EXPECT_EQ(std::memcmp(r.m->disk.data, before.data(), before.size()), 0);
  EXPECT_FALSE(disk_is_modified(r.m));
}

TEST(Wd1772, WriteTrackFormatsSectorsFromTheMarks) {
  FdcRig r;
  r.seek(7);
  r.side(1);
  // A short format: gap, one ID for sector 4, its data field, gap.
  std::vector<u8> t(40, 0x4E);
  auto add = [&](std::initializer_list<u8> b) {
    for (u8 v : b) t.push_back(v);
  };
  add({0, 0, 0, 0xF5, 0xF5, 0xF5, 0xFE, 7, 1, 4, 2, 0xF7});
  t.insert(t.end(), 22, 0x4E);
  add({0, 0, 0xF5, 0xF5, 0xF5, 0xFB});
  for (int i = 0; i < 512; ++i) t.push_back(u8(i % 200));  // no 0xF5 (a mark)
  t.push_back(0xF7);
  t.resize(6250, 0x4E);
  EXPECT_GE(r.write_bytes(0xF8, t), 6250u);
  EXPECT_EQ(r.reg(0) & 0x7C, 0);
  const u8* s = r.m->disk.data + d81_offset(7, 1, 4);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(s[i], u8(i % 200)) << i;
  EXPECT_TRUE(disk_is_modified(r.m));
  // The other sectors of the track are as they were.
  EXPECT_EQ(std::memcmp(r.m->disk.data + d81_offset(7, 1, 3), r.d81.data() + d81_offset(7, 1, 3), 512), 0);
}

TEST(Wd1772, WithoutADiskACommandThatWaitsForTheDiskStaysBusy) {
  FdcRig r(false, false);
  EXPECT_EQ(r.reg(0) & FDC_WRITE_PROTECT, 0);
  r.set(2, 1);
  r.set(0, 0x80);  // read sector with spin-up: no index pulse ever comes
  r.tick(3 * REV);
  EXPECT_TRUE(r.busy());
  EXPECT_EQ(r.f.state, FDC_SPIN_UP);
  EXPECT_EQ(r.d.rotation, 0u);
  r.set(0, 0x88);
  EXPECT_EQ(r.f.command, 0x80) << "a command while busy is ignored";
  // Force interrupt stops it; the command byte stays, so the status still
  // reads as type II.
  r.set(0, 0xD0);
  EXPECT_FALSE(r.busy());
  EXPECT_EQ(r.f.command, 0x80);
  EXPECT_FALSE(r.f.intrq);
  // The head still moves without a disk.
  r.set(3, 3);
  r.set(0, 0x1B);
  ASSERT_TRUE(r.wait());
  EXPECT_EQ(r.d.cylinder, 3);
}

TEST(Wd1772, ForceInterruptWhileIdleClearsTheCommandAndCanRaiseIntrq) {
  FdcRig r;
  r.set(0, 0x0B);
  ASSERT_TRUE(r.wait());
  r.reg(0);
  r.set(0, 0xD8);
  EXPECT_TRUE(r.f.intrq);
  EXPECT_EQ(r.f.command, 0);
  EXPECT_FALSE(r.busy());
  r.set(0, 0xD0);
  EXPECT_FALSE(r.f.intrq);
  // While busy the registers but data do not take writes.
  r.set(3, 50);
  r.set(0, 0x18);
  r.set(1, 9);
  r.set(2, 9);
  EXPECT_EQ(r.f.track_reg, 0);
  EXPECT_EQ(r.f.sector_reg, 0);
  r.set(0, 0xD8);
  EXPECT_EQ(r.f.command, 0x18) << "a busy command keeps its command byte";
  EXPECT_TRUE(r.f.intrq);
}

TEST(Wd1772, TypeOneStatusShowsIndexSpinUpAndMotor) {
  FdcRig r;
  r.set(0, 0x03);  // restore with spin-up
  r.d.rotation = REV - 50;
  r.tick(50);
  EXPECT_EQ(r.d.rotation, 0u);
  EXPECT_NE(r.reg(0) & FDC_INDEX, 0);
  r.tick(DRIVE1581_INDEX_CYCLES);
  EXPECT_EQ(r.reg(0) & FDC_INDEX, 0);
  EXPECT_NE(r.reg(0) & FDC_MOTOR, 0);
  EXPECT_EQ(r.reg(0) & FDC_SPUN_UP, 0);
  EXPECT_EQ(r.f.state, FDC_SPIN_UP);
  ASSERT_TRUE(r.wait(6 * REV));
  EXPECT_NE(r.reg(0) & FDC_SPUN_UP, 0);
  // The motor bit drops after nine idle revolutions.
  r.tick(8 * REV);
  EXPECT_NE(r.reg(0) & FDC_MOTOR, 0);
  r.tick(REV);
  EXPECT_EQ(r.reg(0) & (FDC_MOTOR | FDC_SPUN_UP), 0);
  // With the spindle motor off (PA2 high) the disk stands still.
  r.motor(false);
  const u32 at = r.d.rotation;
  r.tick(1000);
  EXPECT_EQ(r.d.rotation, at);
}

}  // namespace
