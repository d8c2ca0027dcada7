// Serial port in output mode, clocked by timer A underflows.
#include <gtest/gtest.h>

#include "tests/core/cia/cia_chip.h"

namespace {

// Timer A running with `latch` and the port set to output.
CiaChip serial_out_chip(u16 latch) {
  CiaChip chip;
  chip.set_latch(0, latch);
  chip.tick(2);
  chip.wr(14, 0x41);
  chip.tick(7);
  return chip;
}

struct ShiftTrace {
  std::vector<int> events;  // ticks at which the half-bit count changed
  std::vector<int> count_one;  // ticks at which the count became 1
  std::vector<int> irqs;    // ticks at which ICR bit 3 was raised
  std::vector<int> bits;    // data bit on SP at each falling CNT edge
};

// Runs `ticks` ticks; `sdr_at` >= 0 writes `sdr` to the port before that tick.
ShiftTrace run_serial(CiaChip& chip, int ticks, int sdr_at = -1, u8 sdr = 0) {
  ShiftTrace tr;
  u8 count = chip.c.sr_count;
  u8 cnt = chip.c.cnt_high;
  for (int i = 0; i < ticks; i++) {
    if (i == sdr_at) chip.wr(12, sdr);
    chip.tick();
    if (chip.c.sr_count != count) tr.events.push_back(i);
    if (chip.c.sr_count == 1 && count != 1) tr.count_one.push_back(i);
    if (cnt && !chip.c.cnt_high) tr.bits.push_back((chip.c.sr >> 8) & 1);
    if (chip.rd(13) & 0x08) tr.irqs.push_back(i);
    count = chip.c.sr_count;
    cnt = chip.c.cnt_high;
  }
  return tr;
}

TEST(CiaSerial, OutputByteTiming) {
  CiaChip chip = serial_out_chip(3);
  chip.wr(12, 0xA6);
  chip.tick();
  EXPECT_EQ(chip.c.sr_count, 0);
  chip.tick();
  EXPECT_EQ(chip.c.sr_count, 16) << "loaded two ticks after the SDR write";

  const ShiftTrace tr = run_serial(chip, 100);
  ASSERT_EQ(tr.events.size(), 16u) << "sixteen half-bits, then the port rests";
  for (size_t i = 1; i < tr.events.size(); i++) {
    EXPECT_EQ(tr.events[i] - tr.events[i - 1], 4) << "one half-bit per timer A underflow";
  }
  ASSERT_EQ(tr.count_one.size(), 1u);
  EXPECT_EQ(tr.count_one[0], tr.events[14]) << "the fifteenth clock event";
  ASSERT_EQ(tr.irqs.size(), 1u);
  EXPECT_EQ(tr.irqs[0], tr.events[14] + 2);
  EXPECT_LT(tr.irqs[0], tr.events[15]) << "the interrupt comes before the last shift";
  EXPECT_EQ(tr.bits, (std::vector<int>{1, 0, 1, 0, 0, 1, 1, 0})) << "most significant bit first";
  EXPECT_EQ(chip.c.sr_count, 0);
  EXPECT_EQ(chip.c.cnt_high, 1);
}

TEST(CiaSerial, SecondByteFollowsWithoutGap) {
  CiaChip chip = serial_out_chip(2);
  chip.wr(12, 0xF0);
  chip.tick(2);
  const ShiftTrace tr = run_serial(chip, 140, 10, 0x5A);  // while the first byte shifts
  ASSERT_EQ(tr.irqs.size(), 2u);
  EXPECT_EQ(tr.irqs[1] - tr.irqs[0], 16 * 3) << "one byte time apart";
  for (size_t i = 1; i < tr.events.size(); i++) EXPECT_EQ(tr.events[i] - tr.events[i - 1], 3);
  EXPECT_EQ(tr.events.size(), 32u);
  EXPECT_EQ(tr.bits, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0}));
}

TEST(CiaSerial, NoShiftWithoutOutputModeOrTimer) {
  {
    CiaChip chip;  // input mode: an SDR write only stores the byte
    chip.set_latch(0, 2);
    chip.tick(2);
    chip.wr(14, 0x01);
    chip.wr(12, 0x33);
    EXPECT_TRUE(run_serial(chip, 80).events.empty());
    EXPECT_EQ(chip.rd(12), 0x33);
  }
  {
    CiaChip chip;  // output mode, timer A stopped: loaded but never clocked
    chip.wr(14, 0x40);
    chip.wr(12, 0x33);
    const ShiftTrace tr = run_serial(chip, 80);
    EXPECT_EQ(tr.events.size(), 1u);
    EXPECT_EQ(chip.c.sr_count, 16);
    EXPECT_TRUE(tr.irqs.empty());
  }
}

TEST(CiaSerial, DirectionSwitchMidByteEndsIt) {
  CiaChip chip = serial_out_chip(3);
  chip.wr(12, 0xFF);
  chip.tick(2 + 4 * 5);
  ASSERT_GE(chip.c.sr_count, 2);
  ASSERT_LE(chip.c.sr_count, 14);
  chip.wr(14, 0x01);  // to input, timer A keeps running
  EXPECT_EQ(chip.c.sr_count, 0);
  const ShiftTrace tr = run_serial(chip, 60);
  EXPECT_TRUE(tr.events.empty()) << "the aborted byte is not shifted further";
  ASSERT_EQ(tr.irqs.size(), 1u) << "the aborted byte still interrupts";
  EXPECT_LE(tr.irqs[0], 3);
}

}  // namespace
