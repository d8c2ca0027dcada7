// The free KERNAL boots the machine on every video standard and runs the
// screen editor. It is run here with the project's test BASIC, so that the
// KERNAL is tested on its own.
#include <cstdio>

#include <gtest/gtest.h>

#include "core/machine/kernal.h"
#include "roms/builtin_roms.h"
#include "tests/builtin_roms/kernal/builtin_machine.h"
#include "tests/support/test_machine.h"

namespace {

struct Standard {
  u32 model;
  const char* name;
  u8 pal_flag;
  u16 timer;  // CIA 1 timer A latch: the 60 Hz interrupt
};

class KernalBoot : public ::testing::TestWithParam<Standard> {};

TEST_P(KernalBoot, ReachesReadyWithThe60HzInterrupt) {
  const Standard& s = GetParam();
  auto m = kernal_machine_new(s.model);
  int frames = 0;
  while (frames < 300 && m->kernal_idle_cycle == 0) {
    machine_run_frame(m.get());
    ++frames;
  }
  ASSERT_NE(m->kernal_idle_cycle, 0u) << s.name;
  std::printf("[ figure ] free KERNAL, %s: %d frames to READY\n", s.name, frames);
  EXPECT_EQ(test_screen_line(m.get(), 2), "READY.");
  EXPECT_EQ(m->ram[0x02A6], s.pal_flag);
  EXPECT_EQ(m->cia1.ta_latch, s.timer);
  // The documented defaults: screen page, text colour, memory limits, the
  // default IRQ handler and keyboard decoder, the tape buffer pointer.
  EXPECT_EQ(m->ram[0x0288], 0x04);
  EXPECT_EQ(m->ram[0x0286], 14);
  EXPECT_EQ(m->ram[0x0281] | m->ram[0x0282] << 8, 0x0800);
  EXPECT_EQ(m->ram[0x0283] | m->ram[0x0284] << 8, 0xA000);
  EXPECT_EQ(m->ram[0x0314] | m->ram[0x0315] << 8, 0xEA31);
  EXPECT_EQ(m->ram[0x028F] | m->ram[0x0290] << 8, 0xEB48);
  EXPECT_EQ(m->ram[0xB2] | m->ram[0xB3] << 8, 0x033C);
  // The jiffy clock runs at 60 Hz on every standard.
  const u32 t0 = m->ram[0xA2] | m->ram[0xA1] << 8;
  const int frames_per_second = int(machine_frame_rate(m.get()) + 0.5);
  for (int i = 0; i < frames_per_second; ++i) machine_run_frame(m.get());
  const u32 t1 = m->ram[0xA2] | m->ram[0xA1] << 8;
  EXPECT_NEAR(double(t1 - t0), 60.0, 1.5);
}

INSTANTIATE_TEST_SUITE_P(Standards, KernalBoot,
                         ::testing::Values(Standard{MODEL_PAL, "Pal", 1, 16421},
                                           Standard{MODEL_NTSC, "Ntsc", 0, 17045},
                                           Standard{MODEL_NTSC_OLD, "NtscOld", 0, 17045}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(KernalBoot, TheWholeBuiltInSetReachesReady) {
  const Standard& s = GetParam();
  const BuiltinRoms& roms = builtin_roms();
  auto m = builtin_set_machine_new(s.model);
  int frames = 0;
  while (frames < 300 && m->kernal_idle_cycle == 0) {
    machine_run_frame(m.get());
    ++frames;
  }
  ASSERT_NE(m->kernal_idle_cycle, 0u) << s.name;
  std::printf("[ figure ] built-in ROMs, %s: %d frames to READY\n", s.name, frames);
  bool ready = false;
  for (int r = 0; r < 25; ++r) ready |= test_screen_line(m.get(), r) == "READY.";
  EXPECT_TRUE(ready);
  // The KERNAL's share of its 8 KB: what is not the $AA filler of the gaps.
  if (s.model == MODEL_PAL) {
    int used = 0;
    for (int i = 0; i < 8192; ++i) used += roms.kernal[i] != 0xAA;
    std::printf("[ figure ] free KERNAL: about %d of 8192 bytes used\n", used);
  }
}

TEST(FreeKernal, CarriesTheBytesTheTrapsAndIdleDetectionLookFor) {
  auto m = kernal_machine_new(MODEL_PAL);
  EXPECT_TRUE(kernal_is_standard(m.get()));
}

}  // namespace
