// Start-up, ROM installation, model settings and the reset sequence.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/machine/machine.h"
#include "tests/support/test_machine.h"

namespace {

// Checks the state a machine has after power-up, after a reset and after a model change, and what
// ROM installation accepts. Most tests start from the ready-made test machine, while those on
// initialisation and first ROM installation build a bare Machine and call machine_init themselves.
// The reset tests first set fields to non-zero values or let cycles pass, so that a field the
// reset kept can be told from one it cleared.
TEST(MachineReset, PowerUpPatternsAndResetVector) {
  auto m = test_machine_new();
  const u8 low[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
  const u8 high[8] = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(m->ram[0x0000 + i], low[i]) << i;
    EXPECT_EQ(m->ram[0x8008 + i], low[i]) << i;
    EXPECT_EQ(m->ram[0x4000 + i], high[i]) << i;
    EXPECT_EQ(m->ram[0xFFF8 + i], high[i]) << i;
  }
  // The start value is (3 + 7 * i) & 15: for i = 2 that is 17 & 15 = 1, and for the last cell 7164
  // & 15 = 12.
  const u8 colours[6] = {3, 10, 1, 8, 15, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m->color_ram[i], colours[i]) << i;
  EXPECT_EQ(m->color_ram[1023], (3 + 7 * 1023) & 15);
  // The KERNAL ROM starts at $E000, so offset $1FFC is the reset vector at $FFFC, low byte first.
  const u16 vector = u16(m->kernal_rom[0x1FFC] | (m->kernal_rom[0x1FFD] << 8));
  EXPECT_EQ(m->cpu.pc, vector);
  EXPECT_EQ(m->pla_config, 0x07);  // all port lines inputs: ROMs and I/O in
}

TEST(MachineReset, KeepsTheCycleCounterAndSettingsAndClearsRunState) {
  auto m = test_machine_new();
  machine_set_cia_model(m.get(), 1);
  test_run_cycles(m.get(), 5000);
  m->joystick[2] = 0x10;
  m->autostart_kind = 1;
  m->debug_cart = 1;
  m->debug_cart_hit = 1;
  m->restore_key = 1;
  m->pot_read_seen = 1;
  m->type_count = 3;
  m->kernal_idle_cycle = 77;
  m->tod_divider = 123;
  const u64 before = m->cycle;
  machine_reset(m.get());
  // The cycle counter runs on through a reset, and reset_cycle notes when it happened. Settings
  // and held inputs stay; latched events, pending typing and dividers go back to zero.
  EXPECT_EQ(m->cycle, before);
  EXPECT_EQ(m->reset_cycle, before);
  EXPECT_EQ(m->joystick[2], 0x10);
  EXPECT_EQ(m->autostart_kind, 1u);
  EXPECT_EQ(m->debug_cart, 1);
  EXPECT_EQ(m->debug_cart_hit, 0);
  EXPECT_EQ(m->restore_key, 0);
  EXPECT_EQ(m->pot_read_seen, 0);
  EXPECT_EQ(m->type_count, 0);
  EXPECT_EQ(m->kernal_idle_cycle, 0u);
  EXPECT_EQ(m->tod_divider, 0u);
  EXPECT_EQ(m->cia1.new_model, 1);
  EXPECT_EQ(m->cia2.new_model, 1);
}

TEST(MachineReset, ModelsClocksAndFrameRates) {
  struct Case {
    u32 requested, model, clock;
    double rate;
  };
  // The rate is the clock divided by the cycles per frame: 312 lines of 63 for PAL, 263 of 65 for
  // NTSC, 262 of 64 for the old NTSC chip. For PAL that is 985248 / 19656 = 50.12. An unknown
  // model number such as 5 becomes NTSC.
  const Case cases[] = {
      {0, MODEL_PAL, 985248, 50.124542124542124},
      {1, MODEL_NTSC, 1022727, 59.82608949985376},
      {2, MODEL_NTSC_OLD, 1022727, 60.9927838740458},
      {5, MODEL_NTSC, 1022727, 59.82608949985376},
  };
  auto m = test_machine_new();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    // Moves the counter on, so that the reset_cycle of the previous case cannot satisfy the check
    // below.
    test_run_cycles(m.get(), 100);
    const u64 before = m->cycle;
    machine_set_model(m.get(), c.requested);
    EXPECT_EQ(m->model, c.model);
    EXPECT_EQ(m->clock_hz, c.clock);
    EXPECT_EQ(m->sid.clock_hz, c.clock);
    EXPECT_DOUBLE_EQ(machine_frame_rate(m.get()), c.rate);
    EXPECT_EQ(m->reset_cycle, before);  // the model change ends in a reset
  }
}

TEST(MachineReset, InitWiresTheCpuAndStartsPal) {
  auto m = std::make_unique<Machine>();
  machine_init(m.get(), 48000);
  // The CPU holds pointers into its own Machine and counts directly in m->cycle. A Machine must
  // therefore stay at its address after machine_init.
  EXPECT_EQ(m->cpu.user, m.get());
  EXPECT_EQ(m->cpu.cycle_ptr, &m->cycle);
  EXPECT_EQ(m->cpu.hook_min_pc, 0xE000);
  EXPECT_NE(m->cpu.read, nullptr);
  EXPECT_NE(m->cpu.write, nullptr);
  EXPECT_NE(m->cpu.peek, nullptr);
  EXPECT_NE(m->cpu.hook, nullptr);
  EXPECT_EQ(m->model, MODEL_PAL);
  EXPECT_EQ(m->clock_hz, 985248u);
  EXPECT_EQ(m->sid.sample_rate, 48000u);
  EXPECT_EQ(m->roms_loaded, 0u);
  EXPECT_EQ(m->palette[0], 0xFF000000u);
  // Colours are stored as $AARRGGBB with full alpha; blue is $35, $28, $79.
  EXPECT_EQ(m->palette[6], 0xFF352879u);
  EXPECT_EQ(m->palette[14], 0xFF6C5EB5u);
  EXPECT_EQ(m->palette[15], 0xFF959595u);
  EXPECT_EQ(machine_framebuffer(m.get()), m->framebuffer);
}

TEST(MachineReset, InstallRomsNeedsAllThreeImages) {
  auto m = test_machine_new();
  std::vector<u8> basic(8192, 1), kernal(8192, 2), chargen(4096, 3);
  const u8 old_kernal = m->kernal_rom[0];
  EXPECT_EQ(machine_install_roms(m.get(), basic.data(), nullptr, chargen.data()), -1);
  EXPECT_EQ(machine_install_roms(m.get(), nullptr, kernal.data(), chargen.data()), -1);
  EXPECT_EQ(machine_install_roms(m.get(), basic.data(), kernal.data(), nullptr), -1);
  // A refused call must not copy the images it did get, and the ROMs installed before stay marked
  // as loaded.
  EXPECT_EQ(m->kernal_rom[0], old_kernal);
  EXPECT_EQ(m->roms_loaded, 1u);

  auto fresh = std::make_unique<Machine>();
  machine_init(fresh.get(), 44100);
  EXPECT_EQ(machine_install_roms(fresh.get(), nullptr, kernal.data(), chargen.data()), -1);
  EXPECT_EQ(fresh->roms_loaded, 0u);
  EXPECT_EQ(machine_install_roms(fresh.get(), basic.data(), kernal.data(), chargen.data()), 0);
  EXPECT_EQ(fresh->roms_loaded, 1u);
  // The last byte of each image shows that the full 8, 8 and 4 KB were copied.
  EXPECT_EQ(fresh->basic_rom[8191], 1);
  EXPECT_EQ(fresh->kernal_rom[8191], 2);
  EXPECT_EQ(fresh->char_rom[4095], 3);
}

TEST(MachineReset, SoundIsActiveOnlyWithVolumeAndAnEnvelope) {
  auto m = test_machine_new();
  m->sid.mode_vol = 0x00;
  for (SidVoice& v : m->sid.voice) v.env_counter = 0;
  m->sid.voice[1].env_counter = 0x80;
  EXPECT_FALSE(machine_sound_active(m.get()));  // an envelope, but volume 0
  m->sid.voice[1].env_counter = 0;
  // The volume is the low nibble, here 15; the upper bits belong to the filter.
  m->sid.mode_vol = 0x1F;
  EXPECT_FALSE(machine_sound_active(m.get()));  // volume, but every voice silent
  m->sid.voice[2].env_counter = 1;
  EXPECT_TRUE(machine_sound_active(m.get()));
  // Voice 3 still has its envelope at 1, so only the zero volume can make this silent.
  m->sid.mode_vol = 0x70;  // filter bits only, volume 0
  EXPECT_FALSE(machine_sound_active(m.get()));
}

}  // namespace
