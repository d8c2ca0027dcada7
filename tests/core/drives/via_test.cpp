// The 6522 tick by tick: timer periods and their one-tick edges, the shift
// register's timer mode, control-line handshakes, latching and the
// interrupt registers. The tick counts were worked out by hand from the
// chip's documented counter behaviour (a latch of N runs N + 2 ticks from
// reload to reload; timer 2 idles in the tick after its start).
#include <gtest/gtest.h>

#include <vector>

#include "core/drives/via.h"

namespace {

struct Via {
  Via6522 v;
  Via() { via_reset(&v); }
  void wr(u8 reg, u8 value) { via_write(&v, reg, value); }
  u8 rd(u8 reg) { return via_read(&v, reg); }
  void tick(int n = 1) {
    for (int i = 0; i < n; i++) via_tick(&v);
  }
  // Ticks (1-based, counted from now) in which `flag` rises; the flag is
  // cleared through IFR after each rise.
  std::vector<int> flag_ticks(u8 flag, int n) {
    std::vector<int> out;
    for (int i = 1; i <= n; i++) {
      tick();
      if (v.ifr & flag) {
        out.push_back(i);
        wr(13, flag);
      }
    }
    return out;
  }
};

struct TimerCase {
  const char* name;
  u8 acr;
  u8 timer;       // 1 or 2
  u16 start;      // latch (timer 1) or counter (timer 2) written
  int ticks;
  std::vector<int> flags;
};

class ViaTimer : public ::testing::TestWithParam<TimerCase> {};

TEST_P(ViaTimer, FlagRisesAtTheWorkedOutTicks) {
  const TimerCase& c = GetParam();
  Via via;
  via.wr(11, c.acr);
  if (c.timer == 1) {
    via.wr(4, u8(c.start));
    via.wr(5, u8(c.start >> 8));
  } else {
    via.wr(8, u8(c.start));
    via.wr(9, u8(c.start >> 8));
  }
  const u8 flag = c.timer == 1 ? VIA_IFR_T1 : VIA_IFR_T2;
  EXPECT_EQ(via.flag_ticks(flag, c.ticks), c.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViaTimer,
    ::testing::Values(
        // Latch 5: reload, 5 down to 0, $FFFF: a flag every 7 ticks.
        TimerCase{"t1_free_running_latch5", 0x40, 1, 5, 30, {7, 14, 21, 28}},
        TimerCase{"t1_one_shot_latch5", 0x00, 1, 5, 30, {7}},
        TimerCase{"t1_free_running_latch0", 0x40, 1, 0, 8, {2, 4, 6, 8}},
        TimerCase{"t1_free_running_latch300", 0x40, 1, 300, 700, {302, 604}},
        // Timer 2 waits one tick, counts 3, 2, 1, 0 and rises as it leaves 0.
        TimerCase{"t2_one_shot_3", 0x00, 2, 3, 70000, {5}},
        // Shift register under timer 2: $0102 counts 2, 1, 0 in the low
        // byte, reloads it from the latch (2) with the high byte at 0, and
        // rises when both are 0: ticks 2-4, 5-7.
        TimerCase{"t2_eight_bit_under_sr", 0x04, 2, 0x0102, 20, {7}},
        TimerCase{"t2_eight_bit_sr_out_free", 0x10, 2, 0x0002, 20, {4}},
        // Counting PB6 pulses, the system clock does not move it.
        TimerCase{"t2_pulse_counting_ignores_clock", 0x20, 2, 3, 100, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Via, TimerOneCounterShowsFFFFForOneTickThenTheLatch) {
  Via via;
  via.wr(11, 0x40);
  via.wr(4, 3);
  via.wr(5, 0);
  std::vector<u16> seen;
  for (int i = 0; i < 11; i++) {
    via.tick();
    seen.push_back(via.v.t1_counter);
  }
  EXPECT_EQ(seen, (std::vector<u16>{3, 2, 1, 0, 0xFFFF, 3, 2, 1, 0, 0xFFFF, 3}));
  // The counter bytes as registers 4 and 5 give them.
  EXPECT_EQ(via_peek(&via.v, 4), 3);
  EXPECT_EQ(via_peek(&via.v, 5), 0);
}

TEST(Via, TimerTwoHoldsInTheTickAfterItsStart) {
  Via via;
  via.wr(8, 0x10);
  via.wr(9, 0x00);
  via.tick();
  EXPECT_EQ(via.v.t2_counter, 0x10);
  via.tick();
  EXPECT_EQ(via.v.t2_counter, 0x0F);
  // Restarting it holds it again.
  via.wr(9, 0x00);
  via.tick();
  EXPECT_EQ(via.v.t2_counter, 0x10);
}

TEST(Via, TimerTwoCountsFallingPb6EdgesOnly) {
  Via via;
  via.wr(11, 0x20);
  via.wr(8, 2);
  via.wr(9, 0);
  via.tick(3);
  via_set_pb6(&via.v, 0);
  EXPECT_EQ(via.v.t2_counter, 1);
  via_set_pb6(&via.v, 0);  // no edge
  via_set_pb6(&via.v, 1);  // rising: not counted
  EXPECT_EQ(via.v.ifr & VIA_IFR_T2, 0);
  via_set_pb6(&via.v, 0);
  EXPECT_EQ(via.v.t2_counter, 0);
  EXPECT_NE(via.v.ifr & VIA_IFR_T2, 0);
  // Once per start.
  via.wr(13, VIA_IFR_T2);
  for (int i = 0; i < 3; i++) {
    via_set_pb6(&via.v, 1);
    via_set_pb6(&via.v, 0);
  }
  EXPECT_EQ(via.v.ifr & VIA_IFR_T2, 0);
}

TEST(Via, Pb7FollowsTimerOneWhenTheAcrAsksForIt) {
  Via via;
  via.wr(2, 0x80);  // PB7 an output holding 0 in ORB
  via.wr(11, 0xC0);
  via.wr(4, 2);
  via.wr(5, 0);  // the write sets PB7 low
  std::vector<int> pb7;
  for (int i = 0; i < 9; i++) {
    pb7.push_back(via.rd(0) >> 7);
    via.tick();
  }
  // Period 4: it goes high in the tick the counter passes 0 (the 4th).
  EXPECT_EQ(pb7, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 0}));
  via.wr(11, 0x40);
  EXPECT_EQ(via.rd(0) >> 7, 0);  // ORB again
}

TEST(Via, ReadingTheLowCounterAcknowledgesOnlyItsOwnTimer) {
  Via via;
  via.wr(4, 0);
  via.wr(5, 0);
  via.tick(2);
  ASSERT_NE(via.v.ifr & VIA_IFR_T1, 0);
  via.rd(5);
  EXPECT_NE(via.v.ifr & VIA_IFR_T1, 0);
  via.rd(4);
  EXPECT_EQ(via.v.ifr & VIA_IFR_T1, 0);
  // Register 7 writes the latch and clears the flag without a restart.
  via.wr(11, 0x40);
  via.wr(5, 0);
  via.tick(2);
  via.wr(7, 0x12);
  EXPECT_EQ(via.v.ifr & VIA_IFR_T1, 0);
  EXPECT_EQ(via.v.t1_latch, 0x1200);
  EXPECT_EQ(via.v.t1_counter, 0xFFFF);
}

TEST(Via, InterruptRegistersAndTheIrqLine) {
  Via via;
  via_set_ca1(&via.v, 0);  // PCR bit 0 = 0: the falling edge is active
  EXPECT_EQ(via.rd(13), VIA_IFR_CA1);  // flagged, not enabled: bit 7 clear
  EXPECT_EQ(via.v.irq, 0);
  via.wr(14, 0x80 | VIA_IFR_CA1 | VIA_IFR_T1);
  EXPECT_EQ(via.rd(14), 0x80 | VIA_IFR_CA1 | VIA_IFR_T1);
  EXPECT_EQ(via.rd(13), 0x80 | VIA_IFR_CA1);
  EXPECT_EQ(via.v.irq, 1);
  via.wr(14, VIA_IFR_CA1);  // bit 7 clear: disable
  EXPECT_EQ(via.v.irq, 0);
  EXPECT_EQ(via.rd(14), 0x80 | VIA_IFR_T1);
  via.wr(14, 0xFF);
  via.wr(4, 0);
  via.wr(5, 0);
  via.tick(2);
  EXPECT_EQ(via.rd(13), 0x80 | VIA_IFR_CA1 | VIA_IFR_T1);
  via.wr(13, 0x7F);
  EXPECT_EQ(via.rd(13), 0);
  EXPECT_EQ(via.v.irq, 0);
}

TEST(Via, Ca1EdgesFollowThePcr) {
  Via via;
  via_set_ca1(&via.v, 1);  // held high, set high again
  EXPECT_EQ(via.v.ifr, 0);
  via.wr(12, 0x00);
  via_set_ca1(&via.v, 0);
  EXPECT_EQ(via.v.ifr, VIA_IFR_CA1);
  via.rd(1);
  via_set_ca1(&via.v, 1);  // rising while the falling one is selected
  EXPECT_EQ(via.v.ifr, 0);
  via.wr(12, 0x01);
  via_set_ca1(&via.v, 0);
  EXPECT_EQ(via.v.ifr, 0);
  via_set_ca1(&via.v, 1);
  EXPECT_EQ(via.v.ifr, VIA_IFR_CA1);
  // Register 15 reads port A without acknowledging.
  via.rd(15);
  EXPECT_EQ(via.v.ifr, VIA_IFR_CA1);
  via.rd(1);
  EXPECT_EQ(via.v.ifr, 0);
}

TEST(Via, SecondControlLinesInInputModes) {
  struct Case {
    u8 pcr;
    bool c2_rising;
    bool independent;
  };
  for (const Case c : {Case{0x00, false, false}, Case{0x02, false, true}, Case{0x04, true, false},
                       Case{0x06, true, true}}) {
    SCOPED_TRACE(int(c.pcr));
    Via via;
    via.wr(12, u8(c.pcr | c.pcr << 4));  // CA2 and CB2 alike
    const int active = c.c2_rising ? 1 : 0;
    via_set_ca2(&via.v, 1 - active);
    via_set_cb2(&via.v, 1 - active);
    via.wr(13, 0x7F);
    via_set_ca2(&via.v, active);
    via_set_cb2(&via.v, active);
    EXPECT_EQ(via.v.ifr, VIA_IFR_CA2 | VIA_IFR_CB2);
    via.rd(1);
    via.wr(0, 0);
    const u8 left = c.independent ? (VIA_IFR_CA2 | VIA_IFR_CB2) : 0;
    EXPECT_EQ(via.v.ifr, left);
  }
}

TEST(Via, Ca2HandshakeAndPulseOnPortAAccess) {
  Via via;
  via.wr(12, 0x08);  // handshake
  EXPECT_EQ(via_ca2_out(&via.v), 1);
  via.rd(1);
  EXPECT_EQ(via_ca2_out(&via.v), 0);
  via.tick(5);
  EXPECT_EQ(via_ca2_out(&via.v), 0);  // until the data is taken
  via_set_ca1(&via.v, 0);
  EXPECT_EQ(via_ca2_out(&via.v), 1);
  via.wr(15, 0);  // no handshake through register 15
  EXPECT_EQ(via_ca2_out(&via.v), 1);

  via.wr(12, 0x0A);  // pulse
  via.wr(1, 0x55);
  EXPECT_EQ(via_ca2_out(&via.v), 0);
  via.tick();
  EXPECT_EQ(via_ca2_out(&via.v), 1);

  via.wr(12, 0x0C);
  EXPECT_EQ(via_ca2_out(&via.v), 0);
  EXPECT_FALSE(via_so_enabled(&via.v));
  via.wr(12, 0x0E);
  EXPECT_EQ(via_ca2_out(&via.v), 1);
  EXPECT_TRUE(via_so_enabled(&via.v));
}

TEST(Via, Cb2HandshakeOnPortBWritesOnly) {
  Via via;
  via.wr(12, 0x80);
  via.rd(0);
  EXPECT_EQ(via_cb2_out(&via.v), 1);
  via.wr(0, 0x12);
  EXPECT_EQ(via_cb2_out(&via.v), 0);
  via_set_cb1(&via.v, 0);  // PCR bit 4 = 0: falling
  EXPECT_EQ(via_cb2_out(&via.v), 1);
  EXPECT_EQ(via.v.ifr, VIA_IFR_CB1);

  via.wr(12, 0xA0);
  via.wr(0, 0x12);
  EXPECT_EQ(via_cb2_out(&via.v), 0);
  via.tick();
  EXPECT_EQ(via_cb2_out(&via.v), 1);

  via.wr(12, 0xC0);
  EXPECT_FALSE(via_read_mode(&via.v));
  via.wr(12, 0xE0);
  EXPECT_TRUE(via_read_mode(&via.v));
}

TEST(Via, PortsMixOutputsAndPinsAndLatchOnTheControlEdge) {
  Via via;
  via.wr(3, 0xF0);
  via.wr(1, 0xA5);
  via.v.pins_a = 0x3C;
  EXPECT_EQ(via.rd(1), 0xAC);
  via.wr(2, 0x0F);
  via.wr(0, 0x5A);
  via.v.pins_b = 0xC3;
  EXPECT_EQ(via.rd(0), 0xCA);

  via.wr(11, 0x03);  // latch both ports
  via_set_ca1(&via.v, 0);
  via_set_cb1(&via.v, 0);
  via.v.pins_a = 0x00;
  via.v.pins_b = 0x00;
  EXPECT_EQ(via.rd(1), 0xAC);
  EXPECT_EQ(via.rd(0), 0xCA);
  via.wr(11, 0x00);
  EXPECT_EQ(via.rd(1), 0xA0);
  EXPECT_EQ(via.rd(0), 0x0A);
}

TEST(Via, ResetStateAndTheShiftRegister) {
  Via via;
  EXPECT_EQ(via.v.t1_counter, 0xFFFF);
  EXPECT_EQ(via.v.t1_latch, 0xFFFF);
  EXPECT_EQ(via.v.t2_counter, 0xFFFF);
  EXPECT_EQ(via.v.ca1_level, 1);
  EXPECT_EQ(via.v.pb7_out, 0x80);
  EXPECT_EQ(via.rd(14), 0x80);
  via.wr(10, 0x6B);
  via.tick(20);
  EXPECT_EQ(via.rd(10), 0x6B);
  EXPECT_EQ(via.v.ifr, 0);
}

}  // namespace
