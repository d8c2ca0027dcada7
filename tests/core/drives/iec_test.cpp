// The serial bus line equations and the ATN interrupt into the 1541.
#include <gtest/gtest.h>

#include "core/cia/cia.h"
#include "core/drives/disk.h"
#include "core/drives/iec.h"
#include "tests/core/drives/drive_rig.h"

namespace {

// C64 outputs through CIA 2 port A: bit 3 ATN, 4 CLK, 5 DATA (1 pulls).
void c64_out(Machine* m, bool atn, bool clk, bool data) {
  cia_write(m, &m->cia2, 2, 2, 0x3F);
  cia_write(m, &m->cia2, 2, 0, u8(0x03 | (atn ? 0x08 : 0) | (clk ? 0x10 : 0) | (data ? 0x20 : 0)));
}

// The drive's VIA 1 port B outputs: bit 1 DATA, 3 CLK, 4 ATN acknowledge.
void drive_out(Machine* m, bool data, bool clk, bool ack) {
  Via6522& v = m->drive1541.via1;
  v.ddrb = 0x1A;
  v.orb = u8((data ? 0x02 : 0) | (clk ? 0x08 : 0) | (ack ? 0x10 : 0));
}

struct LineCase {
  bool c_atn, c_clk, c_data;  // C64 pulls
  bool d_data, d_clk, d_ack;  // drive pulls / acknowledges
  u8 atn, clk, data;          // resulting lines (1 = low)
};

TEST(IecBus, LineEquationsWithThe1541) {
  const LineCase cases[] = {
      // Nobody pulls.
      {0, 0, 0, 0, 0, 0, 0, 0, 0},
      // Either side pulls CLK or DATA.
      {0, 1, 0, 0, 0, 0, 0, 1, 0},
      {0, 0, 0, 0, 1, 0, 0, 1, 0},
      {0, 0, 1, 0, 0, 0, 0, 0, 1},
      {0, 0, 0, 1, 0, 0, 0, 0, 1},
      {0, 1, 1, 1, 1, 0, 0, 1, 1},
      // ATN asserted and not acknowledged: the drive's gates pull DATA.
      {1, 0, 0, 0, 0, 0, 1, 0, 1},
      {1, 1, 0, 0, 0, 0, 1, 1, 1},
      // Acknowledged: DATA is the drive's own again.
      {1, 0, 0, 0, 0, 1, 1, 0, 0},
      {1, 0, 0, 1, 0, 1, 1, 0, 1},
      {1, 1, 1, 0, 0, 1, 1, 1, 1},
      // ATN gone while the acknowledge is still up: DATA pulled.
      {0, 0, 0, 0, 0, 1, 0, 0, 1},
      {0, 1, 0, 0, 1, 1, 0, 1, 1},
  };
  auto m = drive_machine_new();
  for (const LineCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "C64 " << c.c_atn << c.c_clk << c.c_data << " drive "
                                      << c.d_data << c.d_clk << c.d_ack);
    drive_out(m.get(), c.d_data, c.d_clk, c.d_ack);
    c64_out(m.get(), c.c_atn, c.c_clk, c.c_data);
    const IecLines l = iec_lines(m.get());
    EXPECT_EQ(l.atn, c.atn);
    EXPECT_EQ(l.clk, c.clk);
    EXPECT_EQ(l.data, c.data);
    // What CIA 2 reads: bit 7 DATA in, bit 6 CLK in, 1 = released.
    const u8 pa = cia_read(m.get(), &m->cia2, 2, 0);
    EXPECT_EQ(pa >> 7, c.data ? 0 : 1);
    EXPECT_EQ((pa >> 6) & 1, c.clk ? 0 : 1);
    EXPECT_EQ(pa & 0x3F, 0x03 | (c.c_atn ? 0x08 : 0) | (c.c_clk ? 0x10 : 0) | (c.c_data ? 0x20 : 0));
    // And VIA 1 port B's input pins.
    const u8 pins = iec_1541_pins_b(m.get());
    EXPECT_EQ(pins & 0x85, (c.atn << 7) | (c.clk << 2) | c.data);
    EXPECT_EQ(pins & 0x7A, 0x1A) << "outputs read 1, the address switches 0 (device 8)";
  }
}

TEST(IecBus, WithoutADriveTheC64SeesItsOwnOutputs) {
  auto m = test_machine_new();
  ASSERT_FALSE(drive_any_active(m.get()));
  c64_out(m.get(), false, false, true);
  EXPECT_EQ(cia_read(m.get(), &m->cia2, 2, 0) & 0xC0, 0x40);
  c64_out(m.get(), true, true, false);
  EXPECT_EQ(cia_read(m.get(), &m->cia2, 2, 0) & 0xC0, 0x80);
  // The drive's outputs do not reach a bus it is not on.
  drive_out(m.get(), true, true, false);
  EXPECT_EQ(cia_read(m.get(), &m->cia2, 2, 0) & 0xC0, 0x80);
}

TEST(IecBus, AtnEdgesReachVia1Ca1) {
  auto m = drive_machine_new();
  Via6522& v = m->drive1541.via1;
  via_write(&v, 12, 0x01);  // rising CA1: ATN asserted
  via_write(&v, 14, 0x82);
  via_write(&v, 13, 0x7F);
  c64_out(m.get(), false, false, false);
  EXPECT_EQ(v.ifr & VIA_IFR_CA1, 0);
  c64_out(m.get(), true, false, false);
  EXPECT_NE(v.ifr & VIA_IFR_CA1, 0);
  EXPECT_EQ(v.irq, 1);
  via_read(&v, 1);
  // Still asserted, another write: no new edge. Released: the falling edge
  // is not the selected one.
  c64_out(m.get(), true, true, false);
  c64_out(m.get(), false, true, false);
  EXPECT_EQ(v.ifr & VIA_IFR_CA1, 0);
  // ATN through the data direction register: an input bit reads as 1.
  cia_write(m.get(), &m->cia2, 2, 0, 0x03);
  cia_write(m.get(), &m->cia2, 2, 2, 0x37);
  EXPECT_EQ(iec_lines(m.get()).atn, 1);
  EXPECT_NE(v.ifr & VIA_IFR_CA1, 0);
}

TEST(IecBus, TheDriveTakesPartOnlyWithItsRomAndAs1541) {
  auto m = test_machine_new();
  EXPECT_FALSE(drive1541_active(m.get()));
  const auto rom = drive_test_rom();
  ASSERT_EQ(rom.size(), DRIVE1541_ROM_SIZE);
  EXPECT_EQ(drive1541_set_rom(m.get(), rom.data()), 0);
  EXPECT_TRUE(drive1541_active(m.get()));
  EXPECT_TRUE(drive_any_active(m.get()));
  drive_set_type(m.get(), DRIVE_TYPE_1581);
  EXPECT_FALSE(drive1541_active(m.get()));
  drive_set_type(m.get(), DRIVE_TYPE_1541);
  EXPECT_TRUE(drive1541_active(m.get()));
  EXPECT_EQ(m->drive1541.half_track, 36) << "initialised when it became active";
  EXPECT_EQ(drive1541_set_rom(m.get(), nullptr), -1);
  EXPECT_FALSE(drive_any_active(m.get()));
  EXPECT_EQ(drive_status(m.get()), 0u);
}

// The disk picks the drive: a D81 takes the 1541 off the bus, a D64 puts it
// back, started afresh.
TEST(IecBus, AttachedDiskSwitchesTheActiveDrive) {
  auto m = drive_machine_new();
  m->drive1541.half_track = 60;
  const std::vector<u8> d81(819200, 0), d64(174848, 0);
  ASSERT_EQ(disk_attach(m.get(), d81.data(), d81.size()), 0);
  EXPECT_EQ(m->drive_type, DRIVE_TYPE_1581);
  EXPECT_FALSE(drive1541_active(m.get()));
  c64_out(m.get(), true, false, false);
  EXPECT_EQ(iec_lines(m.get()).data, 0) << "no 1541 to answer ATN";
  ASSERT_EQ(disk_attach(m.get(), d64.data(), d64.size()), 0);
  EXPECT_TRUE(drive1541_active(m.get()));
  EXPECT_EQ(m->drive1541.half_track, 36) << "initialised as it took over";
  EXPECT_EQ(m->drive1541.disk_change_timer, DRIVE1541_DISK_CHANGE);
  // Another D64: same drive type, no new start, but a disk change.
  m->drive1541.half_track = 50;
  ASSERT_EQ(disk_attach(m.get(), d64.data(), d64.size()), 0);
  EXPECT_EQ(m->drive1541.half_track, 50);
}

}  // namespace
