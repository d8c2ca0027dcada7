// The 1541's disk mechanism driven through its own bus: every access is one
// drive cycle, as the CPU's would be.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/core/drives/drive_rig.h"

namespace {

struct Rig {
  std::unique_ptr<Machine> m = drive_machine_new();
  Drive1541& d = m->drive1541;
  DiskImage& disk = m->disk;
  Rig() {
    wr(2, 0x6F);  // stepper, motor, LED, zone out
    wr(0, 0x00);
  }
  void wr(u8 reg, u8 v) { drive1541_write(m.get(), u16(0x1C00 + reg), v); }
  u8 rd(u8 reg) { return drive1541_read(m.get(), u16(0x1C00 + reg)); }
  // n drive cycles of RAM reads.
  void run(u64 n) {
    for (u64 i = 0; i < n; i++) drive1541_read(m.get(), 0x0000);
  }
  void phase(u8 p) { wr(0, u8((d.via2.orb & ~3) | p)); }
  void motor(u8 zone) { wr(0, u8((d.via2.orb & 0x03) | 0x04 | zone << 5)); }
  // A disk in the drive whose slot holds `len` bytes of `fill`.
  void track(u32 slot, u32 len, u8 fill) {
    disk.attached = 1;
    disk.track_len[slot] = u16(len);
    std::memset(disk.gcr[slot], fill, len);
  }
};

TEST(Drive1541Mechanism, StepperMovesHalfTracksAndStopsAtTheEnds) {
  Rig r;
  ASSERT_EQ(r.d.half_track, 36);
  for (u8 p : {1, 2, 3, 0}) r.phase(p);
  EXPECT_EQ(r.d.half_track, 40) << "four steps inward";
  for (u8 p : {3, 2}) r.phase(p);
  EXPECT_EQ(r.d.half_track, 38);
  r.phase(0);
  EXPECT_EQ(r.d.half_track, 38) << "two phases at once do not move it";
  EXPECT_EQ(r.d.step_phase, 0);
  r.d.half_track = 85;
  r.phase(1);
  EXPECT_EQ(r.d.half_track, 85);
  EXPECT_EQ(r.d.step_phase, 1) << "the phase is taken at the stop";
  r.phase(0);
  EXPECT_EQ(r.d.half_track, 84);
  r.d.half_track = 2;
  r.phase(3);
  EXPECT_EQ(r.d.half_track, 2);
  r.phase(0);
  EXPECT_EQ(r.d.half_track, 3);
  EXPECT_EQ(drive_status(r.m.get()) >> 8, 1u);
}

TEST(Drive1541Mechanism, BitsPerRevolutionByTrackAndZone) {
  struct Case {
    u32 len;  // 0: empty half track
    u8 zone;
    u32 half;  // bits after 100000 cycles
  };
  for (const Case c : {Case{7692, 3, 30768}, Case{6250, 0, 25000}, Case{0, 3, 30769},
                       Case{0, 0, 25000}, Case{0, 1, 26666}}) {
    SCOPED_TRACE(::testing::Message() << c.len << " zone " << int(c.zone));
    Rig r;
    r.d.half_track = 2;
    if (c.len) r.track(0, c.len, 0x55);
    r.motor(c.zone);
    r.d.bit_pos = 0;
    r.d.rot_acc = 0;
    r.run(100000);
    EXPECT_EQ(r.d.bit_pos, c.half);
    r.run(100000);
    EXPECT_EQ(r.d.bit_pos, 0u) << "one revolution in 200000 cycles";
  }
}

TEST(Drive1541Mechanism, MotorOffReadsNothing) {
  Rig r;
  r.track(34, 7142, 0xFF);
  r.d.bit_pos = 1234;
  r.run(5000);
  EXPECT_EQ(r.d.bit_pos, 1234u);
  EXPECT_EQ(r.d.sync, 0);
  EXPECT_EQ(r.rd(0) & 0x80, 0x80);
}

TEST(Drive1541Mechanism, HeadKeepsItsAngleAcrossTracks) {
  Rig r;
  r.d.half_track = 2;
  r.track(0, 7692, 0x55);
  r.track(1, 7142, 0x55);
  r.d.step_phase = 0;
  r.wr(0, 0x60);  // zone 3, motor off
  r.d.bit_pos = 30768;
  r.phase(1);
  EXPECT_EQ(r.d.half_track, 3);
  EXPECT_EQ(r.d.bit_pos, 28568u);
}

// Bits from byte 0 of slot 0 on: the head at the start of `pattern`.
Rig& read_rig(Rig& r, const std::vector<u8>& pattern) {
  r.d.half_track = 2;
  r.track(0, 7692, 0x55);
  std::memcpy(r.disk.gcr[0], pattern.data(), pattern.size());
  r.d.bit_pos = 0;
  r.d.rot_acc = 0;
  r.d.ones = 0;
  r.d.bit_count = 0;
  r.motor(3);
  return r;
}

TEST(Drive1541Mechanism, TenOnesMakeSyncNineDoNot) {
  // 0x55 0x7F 0xC0: a 0 then nine 1 bits; 0x55 0x7F 0xE0: ten.
  for (const auto& [second, want] : {std::pair{u8(0xC0), 0}, std::pair{u8(0xE0), 1}}) {
    Rig r;
    read_rig(r, {0x55, 0x7F, second, 0x00});
    int seen = 0;
    for (int i = 0; i < 120; i++) {
      r.run(1);
      seen |= r.d.sync;
    }
    EXPECT_EQ(seen, want) << int(second);
  }
}

TEST(Drive1541Mechanism, FirstByteAfterSyncAndByteReadyTiming) {
  Rig r;
  // SYNC (16 ones), then 0x52, 0x94, 0x25 with its first 0 bit as bit 7.
  read_rig(r, {0xFF, 0xFF, 0x52, 0x94, 0x25});
  r.wr(12, 0xEE);  // CA2 high: byte ready reaches SO
  r.d.cpu.p = 0;
  std::vector<u8> latched;
  std::vector<u64> at;
  for (u64 c = 1; c <= 200 && latched.size() < 4; c++) {
    r.run(1);
    if (r.d.via2.ifr & VIA_IFR_CA1) {
      latched.push_back(r.d.read_latch);
      at.push_back(c);
      r.d.via2.ifr = 0;
      EXPECT_NE(r.d.cpu.p & CPU_V, 0) << "SO set V";
      r.d.cpu.p = 0;
    }
  }
  // The first eight 1 bits make a byte before the run is long enough to be
  // a SYNC; then the 0 after the SYNC starts the next byte.
  EXPECT_EQ(latched, (std::vector<u8>{0xFF, 0x52, 0x94, 0x25}));
  ASSERT_EQ(at.size(), 4u);
  // n bits have passed after the cycle that brings 61536 x cycles to
  // n x 200000: 8 bits in cycle 27, 24 in 79, 32 in 105, 40 in 131. The two
  // register writes after the motor started turned the disk for two of them.
  EXPECT_EQ(at[0], 25u);
  EXPECT_EQ(at[1], 77u);
  EXPECT_EQ(at[2], 103u);
  EXPECT_EQ(at[3], 129u);
  EXPECT_EQ(r.d.so_count, 4u);

  // CA2 held low: the byte keeps coming, SO stays quiet.
  r.wr(12, 0xEC);
  r.run(60);
  EXPECT_EQ(r.d.cpu.p & CPU_V, 0);
  EXPECT_NE(r.d.via2.ifr & VIA_IFR_CA1, 0);
}

TEST(Drive1541Mechanism, WritesBitsAndReadsThemBack) {
  Rig r;
  r.d.half_track = 20;  // empty slot 18
  r.disk.attached = 1;
  r.wr(3, 0xFF);
  r.wr(1, 0xFF);
  r.wr(12, 0xCE);  // CB2 low: write
  r.motor(3);
  r.run(200);  // SYNC bytes
  r.wr(1, 0x5A);
  r.run(400);
  EXPECT_EQ(r.disk.track_len[18], 7692) << "zone 3 lays down a full track";
  EXPECT_TRUE(r.disk.modified);
  EXPECT_TRUE(r.disk.sectors_stale);
  // Read it back from the start of the track.
  r.wr(12, 0xEE);
  r.wr(3, 0x00);
  r.d.bit_pos = 0;
  r.d.ones = 0;
  std::vector<u8> bytes;
  for (int i = 0; i < 1500 && bytes.size() < 4; i++) {
    r.run(1);
    if (r.d.via2.ifr & VIA_IFR_CA1) {
      r.d.via2.ifr = 0;
      if (!bytes.empty() || r.d.read_latch == 0x5A) bytes.push_back(r.d.read_latch);
    }
  }
  EXPECT_EQ(bytes, (std::vector<u8>{0x5A, 0x5A, 0x5A, 0x5A}));
}

TEST(Drive1541Mechanism, WriteProtectedDiskKeepsItsBitsButBytesStillComeReady) {
  Rig r;
  r.d.half_track = 2;
  r.track(0, 7692, 0x55);
  r.disk.write_protected = 1;
  r.disk.modified = 0;
  r.wr(3, 0xFF);
  r.wr(1, 0x00);
  r.wr(12, 0xCE);
  r.motor(3);
  int ready = 0;
  for (int i = 0; i < 270; i++) {
    r.run(1);
    if (r.d.via2.ifr & VIA_IFR_CA1) {
      ++ready;
      r.d.via2.ifr = 0;
    }
  }
  EXPECT_EQ(ready, 10);
  EXPECT_EQ(r.disk.gcr[0][0], 0x55);
  EXPECT_EQ(r.disk.gcr[0][5], 0x55);
  EXPECT_FALSE(r.disk.modified);
}

TEST(Drive1541Mechanism, EmptyHalfTrackReadsNoise) {
  Rig r;
  r.d.half_track = 51;
  r.motor(2);
  int changes = 0;
  u8 last = r.d.read_latch;
  for (int i = 0; i < 20000; i++) {
    r.run(1);
    if (r.d.read_latch != last) ++changes;
    last = r.d.read_latch;
  }
  EXPECT_GT(changes, 100) << "bytes keep coming from the noise";
}

TEST(Drive1541Mechanism, DiskChangeSequenceOfTheWriteProtectSense) {
  Rig r;
  r.disk.attached = 1;
  drive1541_disk_changed(r.m.get());
  auto wp = [&] { return (r.rd(0) >> 4) & 1; };
  r.run(299999);
  EXPECT_EQ(wp(), 0) << "dark while the disk slides in";
  EXPECT_EQ(wp(), 1);
  r.run(299998);
  EXPECT_EQ(wp(), 1);
  r.disk.write_protected = 1;
  EXPECT_EQ(wp(), 0) << "then the disk's own notch";
  r.disk.write_protected = 0;
  EXPECT_EQ(wp(), 1);
  r.disk.attached = 0;
  r.disk.write_protected = 1;
  EXPECT_EQ(wp(), 1) << "no disk: the light reaches the sensor";
}

TEST(Drive1541Mechanism, StatusAndMotor) {
  Rig r;
  EXPECT_FALSE(drive_motor_on(r.m.get()));
  r.wr(0, 0x0C);
  EXPECT_TRUE(drive_motor_on(r.m.get()));
  EXPECT_EQ(drive_status(r.m.get()), 3u | 18u << 8);
  r.wr(0, 0x08);
  EXPECT_EQ(drive_status(r.m.get()), 2u | 18u << 8);
}

// A drive ROM of a few bytes: LDA $1800 at $C000, then a loop.
std::vector<u8> lda_rom() {
  std::vector<u8> rom(DRIVE1541_ROM_SIZE, 0xEA);
  const u8 code[] = {0xAD, 0x00, 0x18, 0x4C, 0x03, 0xC0};
  std::memcpy(rom.data(), code, sizeof code);
  rom[0x3FFC] = 0x00;
  rom[0x3FFD] = 0xC0;
  return rom;
}

TEST(Drive1541Run, TooEarlyVia1AccessIsAbortedAndReplayed) {
  auto m = drive_machine_new(lda_rom());
  Drive1541& d = m->drive1541;
  ASSERT_EQ(d.run_step, 66517);  // PAL
  const u64 c0 = d.cycles;
  // C64 cycle 1: three cycles of LDA $1800 fit, the fourth would be more
  // than half a cycle ahead of the C64.
  drive1541_run(m.get());
  EXPECT_EQ(d.cycles - c0, 3u);
  EXPECT_EQ(d.cpu.pc, 0xC000) << "the instruction is undone";
  EXPECT_EQ(d.in_progress, 1);
  EXPECT_EQ(d.run_acc, 66517 - 3 * 65536);
  drive1541_run(m.get());
  EXPECT_EQ(d.cycles - c0, 3u) << "still in debt";
  // Third C64 cycle: the replayed fetches take no time, the read does.
  d.via1.ddrb = 0;
  drive1541_run(m.get());
  EXPECT_EQ(d.cycles - c0, 4u);
  EXPECT_EQ(d.cpu.pc, 0xC003);
  EXPECT_EQ(d.in_progress, 0);
  EXPECT_EQ(d.cpu.a, iec_1541_pins_b(m.get()));
}

// State from outside (a damaged snapshot, a test) that points past the
// drive's tables is taken back into range where it is next used.
TEST(Drive1541Run, OutOfRangeStateStaysInsideTheTables) {
  Rig r;
  r.track(0, 7692, 0x55);
  r.d.half_track = 200;
  r.d.bit_pos = 0xFFFFFF00u;
  r.d.step_phase = 77;
  r.motor(3);
  r.run(1000);
  EXPECT_LT(r.d.bit_pos, 61538u);
  r.phase(1);
  EXPECT_GE(r.d.half_track, 2);
  EXPECT_LE(r.d.half_track, 85);
  EXPECT_LE(r.d.step_phase, 3);
  r.d.half_track = -7;
  r.d.bit_pos = 0xFFFFFFF0u;
  r.run(1000);
  EXPECT_LT(r.d.bit_pos, 61538u);
  EXPECT_EQ(drive_status(r.m.get()) >> 8, 1u);
  // A replay log position past the log: the replayed reads give 0.
  r.d.log_count = 200;
  r.d.replay_pos = 30;
  EXPECT_EQ(drive1541_read(r.m.get(), 0x0000), 0);
  EXPECT_EQ(r.d.replay_pos, 31);
}

}  // namespace
