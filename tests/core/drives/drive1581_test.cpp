// The 1581 around its controller: when it takes part, its memory map, the
// CIA's disk sensors and serial bus lines, the spindle, the 2 MHz clock
// against the C64's, the drive indicator, and snapshots of a running drive.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/drives/drive1581_batch.h"
#include "core/drives/iec.h"
#include "core/files/snapshot.h"
#include "tests/core/drives/drive1581_rig.h"

namespace {

// A ROM that only loops at $8000, with the reset vector pointing there.
std::vector<u8> loop_rom() {
  std::vector<u8> rom(DRIVE1581_ROM_SIZE, 0xEA);
  rom[0] = 0x4C;  // JMP $8000
  rom[1] = 0x00;
  rom[2] = 0x80;
  rom[0x7FFC] = 0x00;
  rom[0x7FFD] = 0x80;
  return rom;
}

void c64_port_a(Machine* m, bool atn, bool clk, bool data) {
  cia_write(m, &m->cia2, 2, 2, 0x3F);
  cia_write(m, &m->cia2, 2, 0, u8(0x03 | (atn ? 0x08 : 0) | (clk ? 0x10 : 0) | (data ? 0x20 : 0)));
}

// The drive's port B: DDR for the outputs, then the value.
void drive_port_b(Machine* m, u8 value) {
  drive1581_write(m, 0x4003, 0x1A);
  drive1581_write(m, 0x4001, value);
}

TEST(Drive1581, TakesPartOnlyWithItsRomAndAD81) {
  auto m = test_machine_new();
  const auto rom = loop_rom();
  const std::vector<u8> d81(819200, 0), d64(174848, 0);
  EXPECT_EQ(drive1581_set_rom(m.get(), rom.data()), 0);
  EXPECT_FALSE(drive1581_active(m.get())) << "no D81 yet";
  ASSERT_EQ(disk_attach(m.get(), d81.data(), d81.size()), 0);
  EXPECT_TRUE(drive1581_active(m.get()));
  EXPECT_TRUE(drive_any_active(m.get()));
  EXPECT_EQ(m->drive1581.cpu.pc, 0x8000) << "reset from the ROM's vector";
  ASSERT_EQ(disk_attach(m.get(), d64.data(), d64.size()), 0);
  EXPECT_FALSE(drive1581_active(m.get()));
  ASSERT_EQ(disk_attach(m.get(), d81.data(), d81.size()), 0);
  EXPECT_TRUE(drive1581_active(m.get()));
  disk_detach(m.get());
  EXPECT_TRUE(drive1581_active(m.get())) << "the type stays until another disk comes";
  EXPECT_EQ(drive1581_set_rom(m.get(), nullptr), -1);
  EXPECT_FALSE(drive_any_active(m.get()));
  EXPECT_EQ(drive_status(m.get()), 0u);
  // The machine runs it (late) while it takes part, and only then.
  const u64 before = m->drive1581.cycles;
  test_run_cycles(m.get(), 10000);
  drive1581_sync(m.get());
  EXPECT_EQ(m->drive1581.cycles, before);
  EXPECT_EQ(drive1581_set_rom(m.get(), rom.data()), 0);
  test_run_cycles(m.get(), 10000);
  drive1581_sync(m.get());
  EXPECT_GT(m->drive1581.cycles, before + 19000);
}

TEST(Drive1581, RunsTwoDriveCyclesPerMicrosecondInWholeInstructions) {
  for (u32 model : {MODEL_PAL, MODEL_NTSC}) {
    SCOPED_TRACE(model);
    auto m = test_machine_new();
    machine_set_model(m.get(), model);
    const auto rom = loop_rom();
    ASSERT_EQ(drive1581_set_rom(m.get(), rom.data()), 0);
    const std::vector<u8> d81(819200, 0);
    ASSERT_EQ(disk_attach(m.get(), d81.data(), d81.size()), 0);
    const u64 c0 = m->drive1581.cycles;
    const u64 n = m->clock_hz;  // one second
    for (u64 i = 0; i < n; ++i) drive1581_run(m.get());
    const u64 ran = m->drive1581.cycles - c0;
    // 2 MHz less the step's rounding (under one 65536th of a cycle per C64
    // cycle); whole JMPs of 3 cycles, at most one ahead.
    EXPECT_GE(ran, 2000000u - 20);
    EXPECT_LE(ran, 2000003u);
    EXPECT_EQ(ran % 3, 0u);
    EXPECT_EQ(m->drive1581.cpu.pc, 0x8000);
  }
}

TEST(Drive1581, MemoryMap) {
  FdcRig r;
  drive1581_write(r.m, 0x0123, 0x5A);
  EXPECT_EQ(drive1581_read(r.m, 0x2123), 0x5A) << "8 KB mirrored through $3FFF";
  EXPECT_EQ(r.d.ram[0x123], 0x5A);
  r.d.rom[0x1234] = 0x77;
  EXPECT_EQ(drive1581_read(r.m, 0x9234), 0x77);
  drive1581_write(r.m, 0x9234, 0x00);
  EXPECT_EQ(r.d.rom[0x1234], 0x77) << "ROM ignores writes";
  // The CIA repeats every 16 bytes through $5FFF, the controller every 4
  // through $7FFF.
  drive1581_write(r.m, 0x5FF4, 0x34);  // timer A latch low
  EXPECT_EQ(r.d.cia.ta_latch & 0xFF, 0x34);
  drive1581_write(r.m, 0x7FFE, 0x21);
  EXPECT_EQ(r.f.sector_reg, 0x21);
  EXPECT_EQ(drive1581_read(r.m, 0x600A), 0x21);
  EXPECT_EQ(drive1581_peek(r.m, 0x9234), 0x77);
  EXPECT_EQ(drive1581_peek(r.m, 0x0123), 0x5A);
  EXPECT_EQ(drive1581_peek(r.m, 0x6002), 0);
  EXPECT_EQ(drive1581_peek(r.m, 0x400D), 0);
  const u64 c = r.d.cycles;
  drive1581_peek(r.m, 0x0000);
  EXPECT_EQ(r.d.cycles, c) << "peek takes no cycle";
  drive1581_read(r.m, 0x0000);
  EXPECT_EQ(r.d.cycles, c + 1);
}

TEST(Drive1581, DiskSensorsOnPortAAndB) {
  struct Case {
    bool disk, write_protected;
    u8 not_ready, wp_sense;
  };
  for (const Case& c : {Case{false, false, 0x02, 0x40}, Case{false, true, 0x02, 0x40},
                        Case{true, false, 0x00, 0x40}, Case{true, true, 0x00, 0x00}}) {
    SCOPED_TRACE(testing::Message() << c.disk << c.write_protected);
    FdcRig r(c.write_protected, c.disk);
    drive1581_write(r.m, 0x4002, 0x00);
    drive1581_write(r.m, 0x4003, 0x00);
    const u8 a = drive1581_read(r.m, 0x4000);
    EXPECT_EQ(a & 0x02, c.not_ready);
    EXPECT_EQ(a & 0x18, 0) << "device 8";
    EXPECT_EQ(a & 0x80, 0) << "disk changed after the start";
    EXPECT_EQ(drive1581_read(r.m, 0x4001) & 0x40, c.wp_sense);
  }
  // A step with a D81 in clears the change; a new disk sets it again.
  FdcRig r;
  drive1581_write(r.m, 0x4002, 0x00);
  EXPECT_EQ(drive1581_read(r.m, 0x4000) & 0x80, 0);
  r.set(0, 0x5B);
  ASSERT_TRUE(r.wait());
  EXPECT_EQ(drive1581_read(r.m, 0x4000) & 0x80, 0x80);
  ASSERT_EQ(disk_attach(r.m, r.d81.data(), r.d81.size()), 0);
  EXPECT_EQ(drive1581_read(r.m, 0x4000) & 0x80, 0);
  // Without a disk a step leaves the sensor as it is.
  FdcRig empty(false, false);
  empty.set(0, 0x5B);
  ASSERT_TRUE(empty.wait());
  EXPECT_EQ(drive1581_read(empty.m, 0x4000) & 0x80, 0);
  // Outputs read back from the register, inputs from the lines.
  drive1581_write(r.m, 0x4002, 0x45);
  drive1581_write(r.m, 0x4000, 0xFF);
  EXPECT_EQ(drive1581_read(r.m, 0x4000), 0x45) << "ready (PA1 0), disk changed (PA7 0)";
}

TEST(Drive1581, TheDiskTurnsOnlyWithADiskAndTheMotorOn) {
  FdcRig r;
  r.motor(false);
  const u32 at = r.d.rotation;
  r.tick(1000);
  EXPECT_EQ(r.d.rotation, at);
  r.motor(true);  // one cycle
  r.tick(999);
  EXPECT_EQ(r.d.rotation, at + 1000);
  r.tick(DRIVE1581_REVOLUTION);
  EXPECT_EQ(r.d.rotation, at + 1000) << "one revolution is 400000 cycles";
  FdcRig empty(false, false);
  empty.tick(DRIVE1581_REVOLUTION);
  EXPECT_EQ(empty.d.rotation, 0u);
}

TEST(Drive1581, SerialBusLines) {
  auto m = test_machine_new();
  const auto rom = loop_rom();
  ASSERT_EQ(drive1581_set_rom(m.get(), rom.data()), 0);
  const std::vector<u8> d81(819200, 0);
  ASSERT_EQ(disk_attach(m.get(), d81.data(), d81.size()), 0);
  Drive1581& d = m->drive1581;
  drive_port_b(m.get(), 0x00);
  c64_port_a(m.get(), true, false, false);
  EXPECT_EQ(iec_lines(m.get()).data, 0) << "ATN with PB4 = 0 does not pull DATA";
  drive_port_b(m.get(), 0x10);
  EXPECT_EQ(iec_lines(m.get()).data, 1) << "the acknowledge bit answers ATN";
  EXPECT_EQ(iec_c64_port_a_input(m.get()) & 0x80, 0);
  c64_port_a(m.get(), false, false, false);
  EXPECT_EQ(iec_lines(m.get()).data, 0) << "nor without ATN";
  drive_port_b(m.get(), 0x02);
  EXPECT_EQ(iec_lines(m.get()).data, 1);
  drive_port_b(m.get(), 0x08);
  EXPECT_EQ(iec_lines(m.get()).clk, 1);
  EXPECT_EQ(iec_lines(m.get()).data, 0);
  EXPECT_EQ(iec_c64_port_a_input(m.get()), 0x80);
  // What the drive reads: ATN bit 7, CLK bit 2, DATA bit 0, asserted = 1.
  drive_port_b(m.get(), 0x00);
  c64_port_a(m.get(), true, true, false);
  EXPECT_EQ(drive1581_read(m.get(), 0x4001) & 0x85, 0x84);
  c64_port_a(m.get(), false, false, true);
  EXPECT_EQ(drive1581_read(m.get(), 0x4001) & 0x85, 0x01);

  // FLAG: once per ATN assertion, from either side's write.
  drive1581_read(m.get(), 0x400D);
  EXPECT_EQ(d.cia.icr & 0x10, 0);
  c64_port_a(m.get(), true, false, false);
  EXPECT_EQ(d.cia.icr & 0x10, 0x10);
  drive1581_read(m.get(), 0x400D);
  drive1581_read(m.get(), 0x0000);
  drive1581_read(m.get(), 0x0000);
  c64_port_a(m.get(), true, true, false);  // ATN stays on
  drive_port_b(m.get(), 0x08);
  EXPECT_EQ(d.cia.icr & 0x10, 0) << "not again while ATN stays on";
  c64_port_a(m.get(), false, false, false);
  EXPECT_EQ(d.cia.icr & 0x10, 0) << "not on release";
  // ATN seen first by the drive's own port B write.
  m->cia2.pra = 0x0B;
  drive_port_b(m.get(), 0x00);
  EXPECT_EQ(d.cia.icr & 0x10, 0x10);
}

TEST(Drive1581, IndicatorAndMotorFollowTheCia) {
  FdcRig r;
  const auto rom = loop_rom();
  ASSERT_EQ(drive1581_set_rom(r.m, rom.data()), 0);
  ASSERT_TRUE(drive1581_active(r.m));
  EXPECT_FALSE(drive_motor_on(r.m)) << "PA2 an input after the reset: pulled up, off";
  EXPECT_EQ(drive_status(r.m), 1u << 8);
  r.motor(true);
  EXPECT_TRUE(drive_motor_on(r.m));
  EXPECT_EQ(drive_status(r.m), 1u | 1u << 8);
  drive1581_write(r.m, 0x4000, u8(r.d.cia.pra | 0x40));
  r.d.cylinder = 39;
  EXPECT_EQ(drive_status(r.m), 3u | 40u << 8);
  r.motor(false);
  EXPECT_EQ(drive_status(r.m), 2u | 40u << 8);
}

TEST(Drive1581, ASnapshotOfARunningDriveGoesOnTheSame) {
  const auto d81 = pattern_d81();
  auto a = test_machine_new();
  const auto rom = drive1581_test_rom();
  ASSERT_EQ(rom.size(), DRIVE1581_ROM_SIZE);
  ASSERT_EQ(drive1581_set_rom(a.get(), rom.data()), 0);
  ASSERT_EQ(disk_attach(a.get(), d81.data(), d81.size()), 0);
  test_run_cycles(a.get(), 3000);
  drive1581_sync(a.get());
  // The controller in the middle of a read sector.
  a->drive1581.cia.pra &= u8(~0x04);
  drive1581_write(a.get(), 0x6002, 2);
  drive1581_write(a.get(), 0x6000, 0x88);
  test_run_cycles(a.get(), 30000);
  drive1581_sync(a.get());
  ASSERT_EQ(a->drive1581.fdc.state, FDC_READ_DATA);
  const u64 n = snapshot_save(a.get(), nullptr, 0);
  std::vector<u8> snap(n);
  ASSERT_EQ(snapshot_save(a.get(), snap.data(), n), n);
  auto b = test_machine_new();
  ASSERT_EQ(drive1581_set_rom(b.get(), rom.data()), 0);
  ASSERT_EQ(snapshot_load(b.get(), snap.data(), snap.size()), 0);
  EXPECT_TRUE(b->drive1581.active);
  EXPECT_EQ(b->drive1581.cpu.user, b.get());
  EXPECT_EQ(b->drive1581.cpu.cycle_ptr, &b->drive1581.cycles);
  auto target = test_machine_new();
  for (int i = 0; i < 20; ++i) {
    test_run_cycles(a.get(), 20000 + u64(i) * 777);
    test_run_cycles(b.get(), 20000 + u64(i) * 777);
    drive1581_sync(a.get());
    drive1581_sync(b.get());
    // Every point of the run passes the checks of a restored record.
    std::vector<u8> again(snapshot_save(a.get(), nullptr, 0));
    snapshot_save(a.get(), again.data(), again.size());
    ASSERT_EQ(snapshot_load(target.get(), again.data(), again.size()), 0) << i;
    ASSERT_EQ(std::memcmp(&a->drive1581.fdc, &b->drive1581.fdc, sizeof(Wd1772)), 0) << i;
    ASSERT_EQ(a->drive1581.cycles, b->drive1581.cycles);
    ASSERT_EQ(a->drive1581.cpu.pc, b->drive1581.cpu.pc);
  }
  // Without its ROM in the loading program the drive does not take part.
  auto c = test_machine_new();
  ASSERT_EQ(snapshot_load(c.get(), snap.data(), snap.size()), 0);
  EXPECT_FALSE(c->drive1581.active);
}

}  // namespace
