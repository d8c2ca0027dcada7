// CRT files and the cartridge port: the loader's rules, refused files leaving
// the machine alone, the lines and areas of the plain modules, the VIC-II's
// Ultimax view, reset, detach and the opener's dispatch.
#include <gtest/gtest.h>

#include "core/files/open_file.h"
#include "core/machine/memory.h"
#include "core/vic/vic.h"
#include "tests/core/expansion/cart_fixture.h"

namespace {

// One machine serves all three cases, so each attach also has to replace the mapping the previous
// cartridge left behind.
TEST(CartCrt, PlainModulesMapTheirRomByTheHeaderLines) {
  auto m = cart_machine();
  struct Case {
    const char* what;
    bool exrom, game;
    u8 pla_mode;
    int at_8000, at_a000, at_e000;  // slot seen, -1 for the C64's own
  } cases[] = {
      {"8K", true, false, PLA_MODE_8K, 0, -1, -1},
      {"16K", true, true, PLA_MODE_16K, 0, 1, -1},
      {"Ultimax", false, true, PLA_MODE_ULTIMAX, 0, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CrtHeader h;
    h.exrom = c.exrom;
    h.game = c.game;
    // Every image carries two 8 KB chips. In the 8K case the one at $A000 is loaded as slot 1 but
    // must stay hidden behind BASIC. Without EXROM the second chip is addressed at $E000, which is
    // also slot 1.
    auto crt = make_crt(h, {{0, 0x8000, tagged(0, 8192)}, {0, c.exrom ? u16(0xA000) : u16(0xE000), tagged(1, 8192)}});
    ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
    EXPECT_EQ(m->pla_config & PLA_CART_MASK, c.pla_mode);
    EXPECT_EQ(roml_slot_seen(m.get()), c.at_8000);
    // The last byte of the $8000-$9FFF window must come from the same slot as its first.
    EXPECT_EQ(roml_slot_seen(m.get(), 0x9FFF), c.at_8000);
    if (c.at_a000 >= 0) {
      EXPECT_EQ(romh_slot_seen(m.get(), 0xA000), c.at_a000);
    } else if (c.pla_mode != PLA_MODE_ULTIMAX) {
      // Ultimax is excluded because $A000 is unmapped there and gives the open bus value, not
      // BASIC.
      EXPECT_EQ(mem_read(m.get(), 0xA000), m->basic_rom[0]);
    }
    if (c.at_e000 >= 0) {
      EXPECT_EQ(romh_slot_seen(m.get(), 0xFFFF), c.at_e000);
    } else {
      EXPECT_EQ(mem_read(m.get(), 0xE000), m->kernal_rom[0]);
    }
    // The RAM below stays writable through the ROM areas outside Ultimax.
    const u8 before = m->ram[0x8123];
    // The XOR makes the written value differ from the old one whatever the RAM held, so a lost
    // write and a stored one can be told apart.
    mem_write(m.get(), 0x8123, u8(before ^ 0x5A));
    EXPECT_EQ(m->ram[0x8123], c.pla_mode != PLA_MODE_ULTIMAX ? u8(before ^ 0x5A) : before);
    EXPECT_EQ(m->cart.vic_ultimax, c.pla_mode == PLA_MODE_ULTIMAX ? 3 : 0);
  }
}

TEST(CartCrt, UltimaxShowsRomhToTheVicInEveryBank) {
  auto m = cart_machine();
  CrtHeader h;
  h.exrom = false;
  h.game = true;
  auto crt = make_crt(h, {{0, 0xE000, tagged(1, 8192)}});
  ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  m->ram[0x3000] = 0x42;
  m->ram[0x1000] = 0x43;
  for (u8 bank = 0; bank < 4; ++bank) {
    SCOPED_TRACE(int(bank));
    // Both bank bits must be outputs for pra to drive them. The lines select the bank inverted:
    // bank 0 needs 3 in pra, bank 1 needs 2.
    m->cia2.ddra = 3;
    m->cia2.pra = u8(~bank & 3);
    // $3000-$3FFF of the VIC-II's bank is ROMH's upper half; no character
    // ROM in Ultimax mode.
    EXPECT_EQ(vic_fetch(m.get(), 0x3000), slot_tag(1, 0x1000));
    EXPECT_EQ(vic_fetch(m.get(), 0x3FFF), slot_tag(1, 0x1FFF));
    // The phi2 fetch path has to see ROMH as well: $3ABC lies $0ABC into the upper half, so offset
    // $1ABC.
    EXPECT_EQ(vic_fetch_phi2(m.get(), 0x3ABC), slot_tag(1, 0x1ABC));
    // In banks 0 and 2 the character ROM would normally cover this address. Here RAM must show
    // through, for bank 2 the byte at $9000.
    EXPECT_EQ(vic_fetch(m.get(), 0x1000), m->ram[bank * 0x4000 + 0x1000]);
  }
  // Open bus in the unmapped Ultimax areas.
  m->vic.last_bus = 0x77;
  EXPECT_EQ(mem_read(m.get(), 0x4000), 0x77);
  EXPECT_EQ(mem_read(m.get(), 0xA000), 0x77);
}

TEST(CartCrt, ChipPiecesLandInTheirSlotsAndShortOnesAreMirroredOnlyWhenTheyFit) {
  auto m = cart_machine();
  CrtHeader h;
  h.header_length = 0;  // read as $40
  // A 4 KB chip at $8000, a 4 KB chip at $B000 (the upper half of its
  // slot), a 6 KB piece at the end of a 14 KB chip of bank 1.
  auto crt = make_crt(h, {{0, 0x8000, tagged(0, 4096)},
                          {0, 0xB000, tagged(1, 4096, 0x1000)},
                          {1, 0x8000, tagged(2, 14336)}});
  ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  const Cartridge& c = m->cart;
  // The count is the highest slot filled plus one. Bank 1 starts at slot 2 and its 14 KB chip runs
  // over into slot 3, which gives 4.
  EXPECT_EQ(c.slot_count, 4u);
  EXPECT_EQ(c.rom[0x0123], slot_tag(0, 0x123));
  EXPECT_EQ(c.rom[0x1123], slot_tag(0, 0x123));  // mirrored
  EXPECT_EQ(c.rom[8192 + 0x1123], slot_tag(1, 0x1123));
  EXPECT_EQ(c.rom[8192 + 0x0123], slot_tag(1, 0x1123));  // mirrored down
  EXPECT_EQ(c.rom[2 * 8192 + 0x1FFF], slot_tag(2, 0x1FFF));
  // The 6 KB piece fills the low 6 KB of slot 3 and is not mirrored.
  EXPECT_EQ(c.rom[3 * 8192 + 0x17FF], slot_tag(3, 0x17FF));
  // 14336 - 8192 = 6144 = $1800, so this is the first byte past the chip's data. It keeps the $FF
  // fill, as do slots no chip reached.
  EXPECT_EQ(c.rom[3 * 8192 + 0x1800], 0xFF);
  EXPECT_EQ(c.rom[4 * 8192], 0xFF);
}

TEST(CartCrt, BanksBeyondTheRomAreIgnoredAndReadFF) {
  auto m = cart_machine();
  CrtHeader h;
  h.type = CART_SUPER_GAMES;  // 16 KB banks: bank 200 is slot 400
  auto crt = make_crt(h, {{200, 0x8000, tagged(0, 8192)}});
  // The only chip falls outside the ROM array, so nothing is loaded and the file is refused. With
  // a usable chip beside it, the stray one is just dropped and does not raise slot_count.
  EXPECT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), -1);
  crt = make_crt(h, {{0, 0x8000, tagged(0, 8192)}, {200, 0x8000, tagged(0, 8192)}});
  ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  EXPECT_EQ(m->cart.slot_count, 1u);
  // Setting the bank directly stands for a program selecting one that was never loaded. Both
  // halves, slots 400 and 401, must read $FF and not run past the array.
  cart_set_bank(&m->cart, 200);
  EXPECT_EQ(cart_read_roml(m.get(), 0x8000), 0xFF);
  EXPECT_EQ(cart_read_romh(m.get(), 0xA000), 0xFF);
}

TEST(CartCrt, NameFallsBackToTheTypeName) {
  auto m = cart_machine();
  EXPECT_EQ(cart_name(m.get()), nullptr);
  CrtHeader h;
  h.type = CART_OCEAN;
  auto crt = make_crt(h, {{0, 0x8000, tagged(0, 8192)}});
  ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  EXPECT_STREQ(cart_name(m.get()), "Ocean");
  // A full field has no terminating zero in the file, so the stored copy needs room for one more
  // byte.
  h.name = std::string(32, 'N');  // all 32 bytes used: still terminated
  crt = make_crt(h, {{0, 0x8000, tagged(0, 8192)}});
  ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  EXPECT_EQ(std::string(cart_name(m.get())), std::string(32, 'N'));
}

TEST(CartCrt, RefusedFilesLeaveTheMachineAndTheAttachedCartridgeAsTheyWere) {
  auto m = cart_machine();
  CrtHeader h;
  h.game = true;
  const auto good = make_crt(h, {{0, 0x8000, tagged(0, 16384)}});
  ASSERT_EQ(cart_attach_crt(m.get(), good.data(), good.size()), 0);
  // A few cycles in, so that a stray reset would show.
  m->cycle += 1234;
  m->ram[0x0400] = 0x99;

  // CRT header and packet fields are big-endian, hence the high byte first.
  auto set32 = [](std::vector<u8>& f, std::size_t at, u32 v) {
    f[at] = u8(v >> 24); f[at + 1] = u8(v >> 16); f[at + 2] = u8(v >> 8); f[at + 3] = u8(v);
  };
  struct Case {
    const char* what;
    std::vector<u8> file;
    int result;
  };
  std::vector<Case> cases;
  // One byte short of the 64-byte header.
  cases.push_back({"63 bytes", std::vector<u8>(good.begin(), good.begin() + 63), -1});
  auto bad_sig = good;
  bad_sig[15] = 'X';
  cases.push_back({"signature", bad_sig, -1});
  auto unsupported = good;
  unsupported[0x17] = 2;  // a type this build does not know
  cases.push_back({"unsupported type", unsupported, -2});
  cases.push_back({"no CHIP packet", std::vector<u8>(good.begin(), good.begin() + 64), -1});
  auto header_past = good;
  set32(header_past, 0x10, u32(good.size() + 1));
  cases.push_back({"header length past the end", header_past, -1});
  auto header_huge = good;
  // In 32 bits this plus a 16-byte packet header is 0, so a bounds check done by plain addition
  // would let it pass.
  set32(header_huge, 0x10, 0xFFFFFFF0u);
  cases.push_back({"header length that wraps", header_huge, -1});
  auto short_packet = good;
  // $44 is the length field of the first packet, which starts at $40. The length counts the
  // packet's own 16-byte header, so 15 cannot even cover that.
  set32(short_packet, 0x44, 15);
  cases.push_back({"packet length below 16", short_packet, -1});
  auto zero_packet = good;
  set32(zero_packet, 0x44, 0);
  cases.push_back({"packet length 0 (no progress)", zero_packet, -1});
  auto packet_past = good;
  // size - 64 is all that follows the file header; one more byte reaches past the end.
  set32(packet_past, 0x44, u32(good.size() - 64 + 1));
  cases.push_back({"packet length past the end", packet_past, -1});
  auto packet_wrap = good;
  set32(packet_wrap, 0x44, 0xFFFFFFFFu);
  cases.push_back({"packet length that wraps", packet_wrap, -1});
  auto image_past = good;
  image_past[0x4E] = 0x40;  // $4000 bytes claimed, packet holds them
  // The claimed size becomes $4001, one byte more than the 16384 present.
  image_past[0x4F] = 0x01;
  cases.push_back({"image past the end", image_past, -1});
  auto truncated = good;
  truncated.resize(truncated.size() - 100);
  cases.push_back({"truncated image", truncated, -1});
  // A good first packet followed by a broken one: refused as a whole.
  auto second_bad = good;
  auto chip = make_chip(1, 0x8000, tagged(2, 8192));
  // The second packet's length of 8 is below its header size. The first packet is valid, so the
  // loader must check the whole file before it changes the machine.
  set32(chip, 4, 8);
  second_bad.insert(second_bad.end(), chip.begin(), chip.end());
  cases.push_back({"broken second packet", second_bad, -1});

  // Taken once, after the cycle and RAM changes, so damage done by any case also shows in those
  // that follow.
  const auto before = machine_bytes(m.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cart_attach_crt(m.get(), c.file.data(), c.file.size()), c.result);
    EXPECT_TRUE(machine_bytes(m.get()) == before);
    // The opener must pass on the loader's result unchanged and leave the machine equally
    // untouched.
    EXPECT_EQ(machine_open_file(m.get(), "x.crt", c.file.data(), c.file.size(), true), c.result);
    EXPECT_TRUE(machine_bytes(m.get()) == before);
  }
  EXPECT_EQ(cart_attach_crt(m.get(), nullptr, 0), -1);
}

TEST(CartCrt, TrailingBytesAfterThePacketsEndTheScan) {
  auto m = cart_machine();
  auto crt = make_crt(CrtHeader{}, {{0, 0x8000, tagged(0, 8192)}});
  // These 17 bytes are enough for a packet header but lack the CHIP mark, so the scan stops
  // without an error. Cutting 5 leaves 12, too few for a header.
  crt.insert(crt.end(), {'J', 'U', 'N', 'K', 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  crt.resize(crt.size() - 5);  // fewer than 16 bytes left over
  EXPECT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
}

TEST(CartCrt, AttachResetsIntoTheCartridgeAndDetachGivesTheMachineBack) {
  auto m = cart_machine();
  // The module's reset vector at $FFFC in Ultimax mode: a loop at $E000.
  std::vector<u8> rom(8192, 0xEA);
  rom[0] = 0x4C;  // JMP $E000
  rom[1] = 0x00;
  rom[2] = 0xE0;
  // $FFFC lies $1FFC into the 8 KB that start at $E000.
  rom[0x1FFC] = 0x00;
  rom[0x1FFD] = 0xE0;
  CrtHeader h;
  h.exrom = false;
  h.game = true;
  auto crt = make_crt(h, {{0, 0xE000, rom}});
  // The name has no .crt ending, so the opener has to recognise the file by its contents.
  ASSERT_EQ(machine_open_file(m.get(), "game.bin", crt.data(), crt.size(), true), 0);
  for (int i = 0; i < 20; ++i) cpu_step(&m->cpu);
  // The bounds span the three bytes of the JMP. A reset through the KERNAL's vector would leave
  // the PC elsewhere.
  EXPECT_GE(m->cpu.pc, 0xE000);
  EXPECT_LE(m->cpu.pc, 0xE002);
  cart_detach(m.get());
  EXPECT_FALSE(m->cart.present);
  EXPECT_EQ(m->pla_config & PLA_CART_MASK, 0);
  EXPECT_EQ(m->cart.vic_ultimax, 0);
  EXPECT_EQ(mem_read(m.get(), 0xFFFC), m->kernal_rom[0x1FFC]);
}

TEST(CartCrt, RomAndRamSurviveResetsAndTheRamStartsWithItsPattern) {
  auto m = cart_machine();
  auto crt = make_banked_crt(CART_ACTION_REPLAY, 4, false);
  ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  const u8 expect[8] = {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF};
  EXPECT_EQ(std::memcmp(m->cart.ram, expect, 8), 0);
  // The fill is inverted in the second page: $00, $FF here where the first page starts $FF, $00.
  EXPECT_EQ(m->cart.ram[0x100], 0x00);
  EXPECT_EQ(m->cart.ram[0x101], 0xFF);
  // The pattern has $00 at this offset, so a reset that filled the RAM again would be noticed.
  m->cart.ram[5] = 0x12;
  machine_reset(m.get());
  EXPECT_EQ(m->cart.ram[5], 0x12);
  // Slot 6 is the low half of bank 3, the last of the four banks.
  EXPECT_EQ(m->cart.rom[3 * 2 * 8192], slot_tag(6, 0));
}

TEST(CartCrt, SavedImageLoadsBackToTheSameCartridge) {
  auto m = cart_machine();
  auto crt = make_banked_crt(CART_MAGIC_DESK, 5, false);
  ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  std::vector<u8> saved;
  ASSERT_EQ(cart_save_crt(m.get(), &saved), 1);
  auto n = cart_machine();
  ASSERT_EQ(cart_attach_crt(n.get(), saved.data(), saved.size()), 0);
  EXPECT_EQ(n->cart.type, u32(CART_MAGIC_DESK));
  EXPECT_EQ(n->cart.slot_count, 5u);
  // The whole array is compared, so the $FF fill behind the five loaded slots has to match too.
  EXPECT_EQ(std::memcmp(n->cart.rom, m->cart.rom, sizeof m->cart.rom), 0);
  cart_detach(m.get());
  // With no cartridge attached there is nothing to save, which gives 0 where a written image gave
  // 1.
  EXPECT_EQ(cart_save_crt(m.get(), &saved), 0);
}

}  // namespace
