// The machine on the project's test ROMs (boot, typing, the BASIC commands
// the autostart relies on) and the KERNAL hook's idle detection.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/machine/kernal.h"
#include "core/machine/machine.h"
#include "core/machine/memory.h"
#include "tests/support/test_machine.h"

namespace {

TEST(KernalRom, BootsToReadyAndWaitsInTheEditorLoop) {
  auto m = test_machine_new();
  EXPECT_TRUE(kernal_is_standard(m.get()));
  // Idle detection stays quiet while the start-up runs (its PAL/NTSC test
  // alone takes more than a frame) and until READY. is on the screen.
  machine_run_frame(m.get());
  EXPECT_EQ(m->kernal_idle_cycle, 0u);
  EXPECT_NE(test_screen_line(m.get(), 2), "READY.");
  for (int frames = 0; m->kernal_idle_cycle == 0 && frames < 300; ++frames)
    machine_run_frame(m.get());
  ASSERT_NE(m->kernal_idle_cycle, 0u);
  EXPECT_EQ(test_screen_line(m.get(), 0), "VYN TEST BASIC");
  EXPECT_EQ(test_screen_line(m.get(), 2), "READY.");
  EXPECT_EQ(m->ram[0xD6], 3);  // cursor row
  EXPECT_EQ(m->ram[0xD3], 0);  // cursor column
  EXPECT_EQ(m->ram[0xD1] | (m->ram[0xD2] << 8), 0x0400 + 3 * 40);
  // The set-up the start-up leaves: port, VIC-II, colours, keyboard buffer.
  EXPECT_EQ(m->port_ddr, 0x2F);
  EXPECT_EQ(m->port_data, 0x37);
  EXPECT_EQ(mem_read(m.get(), 0xD011) & 0x7F, 0x1B);
  EXPECT_EQ(mem_read(m.get(), 0xD016), 0xC8);
  EXPECT_EQ(mem_read(m.get(), 0xD018), 0x14 | 0x01);
  EXPECT_EQ(mem_read(m.get(), 0xD020), 0xFE);
  EXPECT_EQ(mem_read(m.get(), 0xD021), 0xF6);
  EXPECT_EQ(m->ram[0x0286], 14);
  EXPECT_EQ(m->ram[0x0289], 10);
  EXPECT_EQ(m->ram[0x02A6], 1);  // PAL found
  EXPECT_EQ(m->ram[0x0400 + 24 * 40], 0x20);
  EXPECT_EQ(m->color_ram[999], 14);
  // From now on the idle cycle follows the counter while the editor waits.
  const u64 idle = m->kernal_idle_cycle;
  machine_run_frame(m.get());
  EXPECT_GT(m->kernal_idle_cycle, idle);
  EXPECT_LE(m->cycle - m->kernal_idle_cycle, 200u);
}

TEST(KernalRom, FindsTheVideoStandardAndRunsTheSixtyHertzInterrupt) {
  struct Case {
    u32 model;
    int frames_per_second;
    u8 pal_flag;
  };
  for (const Case& c : {Case{MODEL_PAL, 50, 1}, Case{MODEL_NTSC, 60, 0}, Case{MODEL_NTSC_OLD, 61, 0}}) {
    SCOPED_TRACE(c.model);
    auto m = test_machine_new();
    machine_set_model(m.get(), c.model);
    ASSERT_TRUE(test_boot(m.get()));
    EXPECT_EQ(m->ram[0x02A6], c.pal_flag);
    const u32 jiffies = m->ram[0xA2] | (m->ram[0xA1] << 8);
    for (int i = 0; i < c.frames_per_second; ++i) machine_run_frame(m.get());
    const u32 later = m->ram[0xA2] | (m->ram[0xA1] << 8);
    // About one second: 60 ticks of CIA 1 timer A.
    EXPECT_GE(later - jiffies, 59u);
    EXPECT_LE(later - jiffies, 61u);
  }
}

TEST(KernalRom, TypedKeysAppearOnTheScreen) {
  auto m = test_machine_new();
  ASSERT_TRUE(test_boot(m.get()));
  ASSERT_TRUE(test_type(m.get(), "HELLO, 64"));
  EXPECT_EQ(test_screen_line(m.get(), 3), "HELLO, 64");
  EXPECT_EQ(m->ram[0xD3], 9);
  EXPECT_EQ(m->color_ram[3 * 40], 14);
}

TEST(KernalRom, ChroutHandlesClearColourAndReverse) {
  auto m = test_machine_new();
  ASSERT_TRUE(test_boot(m.get()));
  // CLR, "A", red, reverse on, "B", RETURN through $FFD2.
  const u8 text[] = {0x93, 'A', 0x1C, 0x12, 'B', 0x0D};
  std::vector<u8> prog;
  for (u8 c : text) prog.insert(prog.end(), {0xA9, c, 0x20, 0xD2, 0xFF});  // LDA #c; JSR $FFD2
  prog.push_back(0x60);
  test_poke(m.get(), 0xC000, prog);
  ASSERT_TRUE(test_type(m.get(), "SYS49152\r"));
  EXPECT_EQ(m->ram[0x0400], 0x01);
  EXPECT_EQ(m->color_ram[0], 14);
  EXPECT_EQ(m->ram[0x0401], 0x82);
  EXPECT_EQ(m->color_ram[1], 2);
  EXPECT_EQ(test_screen_line(m.get(), 1), "READY.");
}

TEST(KernalRom, TheScreenScrollsAtTheBottom) {
  auto m = test_machine_new();
  ASSERT_TRUE(test_boot(m.get()));
  ASSERT_TRUE(test_type(m.get(), "TOP\r"));  // row 3, with ?SYNTAX  ERROR and READY. below
  m->color_ram[3 * 40] = 7;
  // Empty lines only move the cursor: from row 6 down to the bottom and 3
  // rows further.
  ASSERT_TRUE(test_type(m.get(), std::string(18 + 3, '\r')));
  EXPECT_EQ(m->ram[0xD6], 24);
  EXPECT_EQ(test_screen_line(m.get(), 0), "TOP");
  EXPECT_EQ(m->color_ram[0], 7);  // colour RAM scrolls along
  EXPECT_EQ(test_screen_line(m.get(), 1), "?SYNTAX  ERROR");
  EXPECT_EQ(test_screen_line(m.get(), 24), "");
}

TEST(KernalRom, BasicCommands) {
  struct Case {
    const char* name;
    const char* line;
    const char* reply;  // the screen row below the typed line
    u8 marker;          // expected at $C100 afterwards
  };
  const Case cases[] = {
      {"SYS calls the address", "SYS49152\r", "READY.", 0x42},
      {"SYS with spaces", "SYS 49152 \r", "READY.", 0x42},
      {"RUN without a program", "RUN\r", "READY.", 0x00},
      {"unknown command", "LIST\r", "?SYNTAX  ERROR", 0x00},
      {"SYS without a number", "SYS\r", "?SYNTAX  ERROR", 0x00},
      {"SYS with trailing junk", "SYS49152X\r", "?SYNTAX  ERROR", 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = test_machine_new();
    ASSERT_TRUE(test_boot(m.get()));
    test_poke(m.get(), 0xC000, {0xA9, 0x42, 0x8D, 0x00, 0xC1, 0x60});  // LDA #$42; STA $C100; RTS
    m->ram[0xC100] = 0;
    ASSERT_TRUE(test_type(m.get(), c.line));
    EXPECT_EQ(test_screen_line(m.get(), 4), c.reply);
    EXPECT_EQ(m->ram[0xC100], c.marker);
  }
}

TEST(KernalRom, RunStartsASysLineProgram) {
  auto m = test_machine_new();
  ASSERT_TRUE(test_boot(m.get()));
  // 10 SYS 2062, then at 2062: LDA #$99; STA $C100; RTS
  test_poke(m.get(), 0x0801, {0x0C, 0x08, 0x0A, 0x00, 0x9E, 0x20, 0x32, 0x30, 0x36, 0x32, 0x00, 0x00,
                              0x00, 0xA9, 0x99, 0x8D, 0x00, 0xC1, 0x60});
  ASSERT_TRUE(test_type(m.get(), "RUN\r"));
  EXPECT_EQ(m->ram[0xC100], 0x99);
  EXPECT_EQ(test_screen_line(m.get(), 4), "READY.");
}

TEST(KernalRom, TheKeyboardIsScannedThroughCia1) {
  auto m = test_machine_new();
  ASSERT_TRUE(test_boot(m.get()));
  // 'A' is port A line 1, port B line 2; LEFT SHIFT port A 1, port B 7.
  const int key_a = 1 * 8 + 2, shift = 1 * 8 + 7;
  m->key_matrix[key_a / 8] |= u8(1 << (key_a % 8));
  for (int i = 0; i < 3; ++i) machine_run_frame(m.get());
  m->key_matrix[key_a / 8] = 0;
  for (int i = 0; i < 3; ++i) machine_run_frame(m.get());
  m->key_matrix[1] = u8((1 << (key_a % 8)) | (1 << (shift % 8)));
  for (int i = 0; i < 3; ++i) machine_run_frame(m.get());
  m->key_matrix[1] = 0;
  for (int i = 0; i < 3; ++i) machine_run_frame(m.get());
  // One character per press, no auto-repeat; shifted A is PETSCII $C1,
  // screen code $41.
  EXPECT_EQ(m->ram[0x0400 + 3 * 40], 0x01);
  EXPECT_EQ(m->ram[0x0400 + 3 * 40 + 1], 0x41);
  EXPECT_EQ(m->ram[0xD3], 2);
}

TEST(KernalHook, IdleDetectionOnlyWhileTheKernalRomIsVisible) {
  struct Case {
    const char* name;
    u8 port_data;
    bool exrom_low, game_low;
    u16 pc;
    bool idle;
  };
  const Case cases[] = {
      {"first byte of the loop", 0x37, false, false, 0xE5CD, true},
      {"last byte of the loop", 0x37, false, false, 0xE5D4, true},
      {"just before", 0x37, false, false, 0xE5CC, false},
      {"just after", 0x37, false, false, 0xE5D5, false},
      {"RAM at $E000", 0x35, false, false, 0xE5CD, false},
      {"BASIC banked out only", 0x36, false, false, 0xE5CD, true},
      {"16K cartridge", 0x37, true, true, 0xE5CD, true},
      {"Ultimax: ROMH at $E000", 0x37, false, true, 0xE5CD, false},
  };
  auto m = test_machine_new();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m->kernal_idle_cycle = 0;
    m->cart.exrom = c.exrom_low;
    m->cart.game = c.game_low;
    mem_write(m.get(), 0x0000, 0x2F);
    mem_write(m.get(), 0x0001, c.port_data);
    m->cpu.pc = c.pc;
    m->cycle += 1000;
    EXPECT_EQ(kernal_trap(m.get()), 0);
    EXPECT_EQ(m->kernal_idle_cycle, c.idle ? m->cycle : 0u);
  }
}

TEST(KernalHook, CodeInRamAtTheLoopAddressIsNotTheEditor) {
  auto m = test_machine_new();
  ASSERT_TRUE(test_boot(m.get()));
  // Interrupts off (their vectors would be RAM too), RAM at $E000-$FFFF, and
  // a loop at $E5CD: JMP $E5CD.
  m->cpu.p |= CPU_I;
  test_poke(m.get(), 0xE5CD, {0x4C, 0xCD, 0xE5});
  mem_write(m.get(), 0x0001, 0x35);
  m->cpu.pc = 0xE5CD;
  const u64 idle = m->kernal_idle_cycle;
  test_run_cycles(m.get(), 10000);
  EXPECT_EQ(m->cpu.pc, 0xE5CD);
  EXPECT_EQ(m->kernal_idle_cycle, idle);
}

TEST(KernalHook, StandardKernalNeedsBothDispatchPoints) {
  auto m = test_machine_new();
  ASSERT_TRUE(kernal_is_standard(m.get()));
  for (u16 a : {0xF4A5, 0xF4A6, 0xF5ED, 0xF5EE}) {
    SCOPED_TRACE(a);
    const u8 keep = m->kernal_rom[a - 0xE000];
    m->kernal_rom[a - 0xE000] = 0xEA;
    EXPECT_FALSE(kernal_is_standard(m.get()));
    m->kernal_rom[a - 0xE000] = keep;
  }
  EXPECT_TRUE(kernal_is_standard(m.get()));
}

}  // namespace
