// The cartridge types: power-on modes, and for each type a run of register
// accesses with the mode and the ROM slots the CPU sees after each.
#include <gtest/gtest.h>

#include "core/machine/memory.h"
#include "tests/core/expansion/cart_fixture.h"

namespace {

// Differs from -1, which the slot helpers return as a real result, and from every byte value a
// read can give.
constexpr int NONE = -2;  // not checked
enum : u8 { M8K = CART_MODE_8K, M16K = CART_MODE_16K, MOFF = CART_MODE_OFF, MULT = CART_MODE_ULTIMAX };

// One bus access and the state expected after it. Steps build on each other, since the machine is
// not reset between them unless the op is 'R'. For '-' and 'R' the address and value are unused.
struct Step {
  const char* what;
  char op;  // 'w' write, 'r' read (value: the byte expected, or NONE), '-' the state as it is, 'R' reset
  u16 addr;
  int value;
  u8 mode;
  int roml, romh;  // slots seen at $8000 and at $A000 (16K) / $E000 (Ultimax)
};

// Performs each step, then compares the mode, the PLA's cartridge bits and the visible slots. The
// slot checks are real bus reads, so on a type whose reads switch something they can change the
// state the next step starts from.
void run_steps(Machine* m, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.op == 'w') mem_write(m, s.addr, u8(s.value));
    if (s.op == 'R') machine_reset(m);
    if (s.op == 'r') {
      // The read is made even when its value is not checked, because on many types the access
      // itself is what switches the bank or mode.
      const u8 v = mem_read(m, s.addr);
      if (s.value != NONE) {
        EXPECT_EQ(int(v), s.value);
      }
    }
    EXPECT_EQ(int(m->cart.mode), int(s.mode));
    // Only the cartridge's bits are compared, so the rest of the PLA configuration does not
    // matter. An off cartridge must leave them all 0.
    const u8 pla = m->pla_config & PLA_CART_MASK;
    const u8 want = s.mode == M8K ? PLA_MODE_8K : s.mode == M16K ? PLA_MODE_16K : s.mode == MULT ? PLA_MODE_ULTIMAX : 0;
    EXPECT_EQ(pla, want);
    if (s.roml != NONE) {
      EXPECT_EQ(roml_slot_seen(m), s.roml);
    }
    if (s.romh != NONE) {
      // The ROMH helper does not test visibility, so steps in 8K or off mode give NONE here;
      // otherwise a RAM or BASIC byte would be decoded as a slot.
      EXPECT_EQ(romh_slot_seen(m, s.mode == MULT ? 0xE000 : 0xA000), s.romh);
    }
  }
}

struct TypeCase {
  const char* name;
  std::vector<u8> crt;
  std::vector<Step> steps;
};

// One 4 KB chip at $8000 and two 8 KB banks at $A000, tagged 1 and 3 because ROMH of bank b lands
// in slot b * 2 + 1.
std::vector<u8> zaxxon_crt() {
  CrtHeader h;
  h.type = CART_ZAXXON;
  h.game = true;
  return make_crt(h, {{0, 0x8000, tagged(0, 4096)}, {0, 0xA000, tagged(1, 8192)}, {1, 0xA000, tagged(3, 8192)}});
}

std::vector<TypeCase> type_cases() {
  std::vector<TypeCase> t;
  // $4F has bit 6 set as well; only bits 0-5 count, which leaves $0F, bank 15. The 16 banks show
  // up at both $8000 and $A000, so both slots are the same number.
  t.push_back({"Ocean 128K", make_banked_crt(CART_OCEAN, 16, false),
               {{"power-on 16K, the same bank at $A000", '-', 0, 0, M16K, 0, 0},
                {"bank 3", 'w', 0xDE00, 3, M16K, 3, 3},
                {"bank bits 0-5", 'w', 0xDE00, 0x4F, M16K, 15, 15},
                {"reset", 'R', 0, 0, M16K, 0, 0}}});
  // The same type with 64 banks starts in 8K instead, so the image size decides the mode.
  t.push_back({"Ocean 512K", make_banked_crt(CART_OCEAN, 64, false),
               {{"power-on 8K", '-', 0, 0, M8K, 0, NONE}, {"bank 63", 'w', 0xDE00, 0x3F, M8K, 63, NONE}}});
  // The bank number is scattered: $09 has 1 in bits 3-5 and bit 0 set, giving 1 + 8 = 9, while $10
  // has 2 in bits 3-5 and gives bank 2. $12 arrives while the cartridge is off and must not turn
  // it on.
  t.push_back({"Fun Play", make_banked_crt(CART_FUN_PLAY, 16, false),
               {{"power-on", '-', 0, 0, M8K, 0, NONE},
                {"bank 9: bits 3-5 and bit 0 as bank bit 3", 'w', 0xDE00, 0x09, M8K, 9, NONE},
                {"$86 switches off", 'w', 0xDE00, 0x86, MOFF, NONE, NONE},
                {"a value that keeps the mode", 'w', 0xDE00, 0x12, MOFF, NONE, NONE},
                {"back on, bank 2", 'w', 0xDE00, 0x10, M8K, 2, NONE}}});
  // Bits 0-1 are the bank, bit 2 switches off and bit 3 locks: $0B is bank 3 (slots 6 and 7) plus
  // the lock, after which the write of $00 changes nothing until a reset.
  t.push_back({"Super Games", make_banked_crt(CART_SUPER_GAMES, 4, true),
               {{"power-on", '-', 0, 0, M16K, 0, 1},
                {"IO1 ignored", 'w', 0xDE00, 2, M16K, 0, 1},
                {"bank 2", 'w', 0xDF00, 2, M16K, 4, 5},
                {"off, bank 1", 'w', 0xDF00, 0x05, MOFF, NONE, NONE},
                {"bank 3 and lock", 'w', 0xDF00, 0x0B, M16K, 6, 7},
                {"locked", 'w', 0xDF00, 0x00, M16K, 6, 7},
                {"reset unlocks", 'R', 0, 0, M16K, 0, 1},
                {"bank 1", 'w', 0xDF00, 1, M16K, 2, 3}}});
  t.push_back({"Simons' BASIC", make_banked_crt(CART_SIMONS_BASIC, 1, true),
               {{"power-on", '-', 0, 0, M16K, 0, 1},
                {"IO1 read: 8K", 'r', 0xDE00, NONE, M8K, 0, NONE},
                {"IO1 write: 16K", 'w', 0xDE00, 0, M16K, 0, 1}}});
  t.push_back({"Westermann", make_banked_crt(CART_WESTERMANN, 1, true),
               {{"power-on", '-', 0, 0, M16K, 0, 1}, {"IO2 read: 8K", 'r', 0xDF00, NONE, M8K, 0, NONE}}});
  // Reads of the I/O pages both switch the mode and return ROM. The offset is the address within 8
  // KB: $DE34 & $1FFF is $1E34. The first read still delivers its ROM byte although it turns the
  // cartridge off.
  t.push_back({"Final Cartridge", make_banked_crt(CART_FINAL_I, 1, true),
               {{"power-on", '-', 0, 0, M8K, 0, NONE},
                {"IO1 read: off, ROM at $1E00", 'r', 0xDE34, slot_tag(0, 0x1E34), MOFF, NONE, NONE},
                {"IO2 read: 16K, ROM at $1F00", 'r', 0xDF56, slot_tag(0, 0x1F56), M16K, 0, 1},
                {"IO1 write: off", 'w', 0xDE00, 0, MOFF, NONE, NONE},
                {"IO2 write: 16K", 'w', 0xDF00, 0, M16K, 0, 1}}});
  // The low address bits carry the bank, $25 being 37, and the written 0 is ignored. A read of the
  // same address goes to bank 0 instead.
  t.push_back({"C64 Game System", make_banked_crt(CART_C64GS, 64, false),
               {{"power-on", '-', 0, 0, M8K, 0, NONE},
                {"the bank from the address", 'w', 0xDE25, 0x00, M8K, 37, NONE},
                {"read: bank 0", 'r', 0xDE25, NONE, M8K, 0, NONE}}});
  t.push_back({"Warp Speed", make_banked_crt(CART_WARP_SPEED, 1, true),
               {{"power-on", '-', 0, 0, M16K, 0, 1},
                {"IO1 read: ROM at $1E00", 'r', 0xDE10, slot_tag(0, 0x1E10), M16K, 0, 1},
                {"IO2 read: ROM at $1F00", 'r', 0xDF10, slot_tag(0, 0x1F10), M16K, 0, 1},
                {"IO2 write: off", 'w', 0xDF00, 0, MOFF, NONE, NONE},
                {"IO1 write: on", 'w', 0xDE00, 0, M16K, 0, 1}}});
  // Here reads select the bank by address and writes are ignored, the reverse of the usual
  // register. After $DE07 the other steps must all leave bank 7 in place.
  t.push_back({"Dinamic", make_banked_crt(CART_DINAMIC, 16, false),
               {{"power-on", '-', 0, 0, M8K, 0, NONE},
                {"read $DE07: bank 7", 'r', 0xDE07, NONE, M8K, 7, NONE},
                {"registers above 15 do nothing", 'r', 0xDE20, NONE, M8K, 7, NONE},
                {"writes do nothing", 'w', 0xDE02, 2, M8K, 7, NONE}}});
  // ROML is left unchecked because the helper's own read of $8000 would select ROMH bank 0. The
  // $9000 read expects the byte of offset 0, as the 4 KB chip repeats in the upper half of ROML.
  t.push_back({"Zaxxon", zaxxon_crt(),
               {{"power-on", '-', 0, 0, M16K, NONE, 1},
                {"a read of $9xxx selects ROMH bank 1", 'r', 0x9000, slot_tag(0, 0), M16K, NONE, 3},
                {"a read of $8xxx selects ROMH bank 0", 'r', 0x8FFF, slot_tag(0, 0xFFF), M16K, NONE, 1}}});
  t.push_back({"Magic Desk 1 MB", make_banked_crt(CART_MAGIC_DESK, 128, false),
               {{"power-on", '-', 0, 0, M8K, 0, NONE},
                {"7 bank bits", 'w', 0xDE00, 0x45, M8K, 69, NONE},
                {"bit 7: off", 'w', 0xDE00, 0x80, MOFF, NONE, NONE},
                {"on again", 'w', 0xDE00, 0x7F, M8K, 127, NONE}}});
  // The same value as in the 1 MB case, but with 64 banks bit 6 drops out: $45 & $3F is 5 rather
  // than 69.
  t.push_back({"Magic Desk 512K", make_banked_crt(CART_MAGIC_DESK, 64, false),
               {{"6 bank bits", 'w', 0xDE00, 0x45, M8K, 5, NONE}}});
  t.push_back({"Comal 80", make_banked_crt(CART_COMAL80, 4, true),
               {{"power-on", '-', 0, 0, M16K, 0, 1},
                {"$41: 8K, bank 1", 'w', 0xDE00, 0x41, M8K, 2, NONE},
                {"bits 5-7 set: off", 'w', 0xDE00, 0xE2, MOFF, NONE, NONE},
                {"16K, bank 3", 'w', 0xDE00, 0x03, M16K, 6, 7}}});
  t.push_back({"Ross", make_banked_crt(CART_ROSS, 2, true),
               {{"power-on", '-', 0, 0, M16K, 0, 1},
                {"IO1 read: bank 1", 'r', 0xDE00, NONE, M16K, 2, 3},
                {"IO2 read: off", 'r', 0xDF00, NONE, MOFF, NONE, NONE},
                {"reset", 'R', 0, 0, M16K, 0, 1}}});
  // Switching off removes the ROM from $8000 only; the I/O pages go on showing its last two pages,
  // which the IO2 read after the switch-off checks.
  t.push_back({"Mach 5", make_banked_crt(CART_MACH5, 1, false),
               {{"power-on", '-', 0, 0, M8K, 0, NONE},
                {"IO1 read: ROM at $1E00", 'r', 0xDE99, slot_tag(0, 0x1E99), M8K, 0, NONE},
                {"IO2 write: off", 'w', 0xDF00, 0, MOFF, NONE, NONE},
                {"IO2 read: ROM at $1F00 still", 'r', 0xDF01, slot_tag(0, 0x1F01), MOFF, NONE, NONE},
                {"IO1 write: on", 'w', 0xDE00, 0, M8K, 0, NONE}}});
  // Bits 1-2 hold the bank, so $02 is bank 1 and $06 is bank 3. The register answers only in the
  // upper half of the IO1 page, from $DE80 to $DEFF.
  t.push_back({"Pagefox", make_banked_crt(CART_PAGEFOX, 4, true),
               {{"power-on", '-', 0, 0, M16K, 0, 1},
                {"$DE00-$DE7F do nothing", 'w', 0xDE00, 0x02, M16K, 0, 1},
                {"bank 1", 'w', 0xDE80, 0x02, M16K, 2, 3},
                {"bit 4: off", 'w', 0xDEFF, 0x10, MOFF, NONE, NONE},
                {"bank 3", 'w', 0xDE80, 0x06, M16K, 6, 7}}});
  t.push_back({"Epyx FastLoad", make_banked_crt(CART_EPYX_FASTLOAD, 1, false),
               {{"power-on", '-', 0, 0, M8K, 0, NONE},
                {"IO2 read: ROM at $1F00", 'r', 0xDF80, slot_tag(0, 0x1F80), M8K, 0, NONE}}});
  return t;
}

TEST(CartTypes, RegistersSwitchBanksAndModes) {
  for (const TypeCase& c : type_cases()) {
    SCOPED_TRACE(c.name);
    // A new machine per case, so a lock or bank left by one type cannot reach the next.
    auto m = cart_machine();
    ASSERT_EQ(cart_attach_crt(m.get(), c.crt.data(), c.crt.size()), 0);
    run_steps(m.get(), c.steps);
  }
}

TEST(CartTypes, EveryTypeStartsInItsPowerOnMode) {
  struct Case {
    u32 type;
    u8 mode;
    u8 vic_ultimax;
  } cases[] = {
      {CART_ACTION_REPLAY, M8K, 0}, {CART_FINAL_III, M16K, 0}, {CART_SIMONS_BASIC, M16K, 0},
      {CART_OCEAN, M16K, 0}, {CART_FUN_PLAY, M8K, 0}, {CART_SUPER_GAMES, M16K, 0},
      {CART_ATOMIC_POWER, M8K, 0}, {CART_EPYX_FASTLOAD, M8K, 0}, {CART_WESTERMANN, M16K, 0},
      {CART_FINAL_I, M8K, 0}, {CART_C64GS, M8K, 0}, {CART_WARP_SPEED, M16K, 0},
      {CART_DINAMIC, M8K, 0}, {CART_ZAXXON, M16K, 0}, {CART_MAGIC_DESK, M8K, 0},
      {CART_COMAL80, M16K, 0}, {CART_ROSS, M16K, 0}, {CART_EASYFLASH, MULT, 3},
      {CART_RETRO_REPLAY, M8K, 0}, {CART_MACH5, M8K, 0}, {CART_PAGEFOX, M16K, 0},
      {CART_DQBB, M8K, 0}, {CART_ISEPIC, MOFF, 0}, {CART_RAMCART, MOFF, 0},
  };
  // One machine serves all types, so each attach must also clear the bank, mode and NMI the
  // previous cartridge left.
  auto m = cart_machine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The header's lines are ignored by every type but the plain module.
    CrtHeader h;
    h.type = c.type;
    // EXROM inactive with GAME active is the Ultimax combination, so a type that followed the
    // header would not start in its own 8K, 16K or off mode.
    h.exrom = false;
    h.game = true;
    auto crt = make_crt(h, {{0, 0x8000, tagged(0, 8192)}});
    ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
    EXPECT_EQ(m->cart.mode, c.mode);
    EXPECT_EQ(m->cart.vic_ultimax, c.vic_ultimax);
    EXPECT_EQ(m->cart.bank, 0);
    EXPECT_TRUE(m->cart.active);
    EXPECT_FALSE(m->cart.nmi);
  }
}

TEST(CartTypes, EpyxFastLoadSwitchesOffWhenNotAccessedFor512Cycles) {
  auto m = cart_machine();
  auto crt = make_banked_crt(CART_EPYX_FASTLOAD, 1, false);
  ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  // Only while the cartridge is on does the cycle step tick it.
  EXPECT_TRUE(cart_ticking(m->cart));
  // Advances whole cycles until the counter reaches the target; a target already reached does
  // nothing.
  auto run_to = [&](u64 cycle) {
    while (m->cycle < cycle) machine_cycle(m.get());
  };
  // The cycle step ticks the cartridge before it counts the cycle: the tick
  // that sees the count past the deadline is the one of the 514th cycle.
  const u64 reset = m->cycle;
  // The tick of the 513th cycle sees a count of 512, not yet past the deadline; the next one sees
  // 513 and switches off.
  run_to(reset + 513);
  EXPECT_EQ(m->cart.mode, M8K);
  run_to(reset + 514);
  EXPECT_EQ(m->cart.mode, MOFF);
  EXPECT_FALSE(cart_ticking(m->cart));
  // An IO1 read charges it again and switches it on; ROML reads keep it on.
  mem_read(m.get(), 0xDE00);
  EXPECT_EQ(m->cart.mode, M8K);
  const u64 on = m->cycle;
  run_to(on + 400);
  // This read is also the recharge: it moves the switch-off from cycle 514 after the IO1 read to
  // 514 after this one, which the next two runs check.
  EXPECT_EQ(roml_slot_seen(m.get(), 0x8123), 0);
  run_to(on + 400 + 513);
  EXPECT_EQ(m->cart.mode, M8K);
  run_to(on + 400 + 514);
  EXPECT_EQ(m->cart.mode, MOFF);
  // Off, ROML reads give the C64's RAM and charge nothing.
  EXPECT_EQ(mem_read(m.get(), 0x8000), m->ram[0x8000]);
}

TEST(CartTypes, PagefoxRamReplacesBothRomAreas) {
  auto m = cart_machine();
  auto crt = make_banked_crt(CART_PAGEFOX, 4, true);
  ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  // Bit 3 selects RAM and bit 1 its half. ROML maps to the start of a 16 KB half and ROMH $2000
  // above it, so $A010 in the second half is $6010.
  mem_write(m.get(), 0xDE80, 0x08);  // RAM, first half
  mem_write(m.get(), 0x8010, 0x11);
  mem_write(m.get(), 0xA010, 0x22);
  mem_write(m.get(), 0xDE80, 0x0A);  // RAM, second half
  mem_write(m.get(), 0x8010, 0x33);
  mem_write(m.get(), 0xA010, 0x44);
  EXPECT_EQ(mem_read(m.get(), 0x8010), 0x33);
  EXPECT_EQ(mem_read(m.get(), 0xA010), 0x44);
  EXPECT_EQ(m->cart.ram[0x0010], 0x11);
  EXPECT_EQ(m->cart.ram[0x2010], 0x22);
  EXPECT_EQ(m->cart.ram[0x4010], 0x33);
  EXPECT_EQ(m->cart.ram[0x6010], 0x44);
  mem_write(m.get(), 0xDE80, 0x00);  // ROM again
  EXPECT_EQ(roml_slot_seen(m.get()), 0);
}

TEST(CartTypes, RamCartridges) {
  {
    SCOPED_TRACE("Double Quick Brown Box");
    auto m = cart_machine();
    auto crt = make_banked_crt(CART_DQBB, 1, false);
    ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
    EXPECT_EQ(mem_read(m.get(), 0x8000), m->cart.ram[0]);
    mem_write(m.get(), 0x8001, 0x5A);  // write switch off
    EXPECT_NE(m->cart.ram[1], 0x5A);
    // With writes off the byte passes through to the C64's own RAM beneath. The later write uses
    // $5B, so this $5A cannot satisfy its check.
    EXPECT_EQ(m->ram[0x8001], 0x5A);
    mem_write(m.get(), 0xDE00, 0x14);  // 16K, writes on
    EXPECT_EQ(m->cart.mode, M16K);
    mem_write(m.get(), 0x8001, 0x5B);
    mem_write(m.get(), 0xA002, 0x6C);
    EXPECT_EQ(mem_read(m.get(), 0x8001), 0x5B);
    EXPECT_EQ(mem_read(m.get(), 0xA002), 0x6C);
    EXPECT_EQ(m->cart.ram[0x2002], 0x6C);
    mem_write(m.get(), 0xDE00, 0x80);
    EXPECT_EQ(m->cart.mode, MOFF);
  }
  {
    SCOPED_TRACE("Isepic");
    auto m = cart_machine();
    auto crt = make_banked_crt(CART_ISEPIC, 1, false);
    ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
    // The page comes from the address, not the data, with bits 0 and 2 swapped: $DE02 gives page 2
    // and RAM $210, $DE05 gives page 5 and RAM $510. Reads and writes both select it.
    mem_write(m.get(), 0xDE02, 0);  // address bit 1: page bit 1
    mem_write(m.get(), 0xDF10, 0xA1);
    EXPECT_EQ(m->cart.ram[0x210], 0xA1);
    mem_read(m.get(), 0xDE05);  // bits 0 and 2: page bits 2 and 0
    mem_write(m.get(), 0xDF10, 0xA5);
    EXPECT_EQ(m->cart.ram[0x510], 0xA5);
    EXPECT_EQ(mem_read(m.get(), 0xDF10), 0xA5);
    // The RAM is reached through IO2 alone, so the mode stays off throughout.
    EXPECT_EQ(m->cart.mode, MOFF);
  }
  {
    SCOPED_TRACE("RamCart");
    auto m = cart_machine();
    ASSERT_EQ(reu_set_size(m.get(), 512), 0);  // an REU on the shared buffer is switched off
    // Both subtypes run on the same machine. The first has no second register, so it leaves the
    // loop body before the checks of the upper 64 KB.
    for (u8 subtype : {0, 1}) {
      auto crt = make_banked_crt(CART_RAMCART, 1, false, subtype);
      ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
      EXPECT_EQ(m->reu.size, 0u);
      EXPECT_EQ(m->georam.georam_size, 0u);
      mem_write(m.get(), 0xDE00, 0x03);
      // $DE00 holds the page shown at IO2: page 3 and offset $44 give $344 in the buffer shared
      // with the REU.
      mem_write(m.get(), 0xDF44, 0x77);
      EXPECT_EQ(m->reu.mem[0x344], 0x77);
      EXPECT_EQ(mem_read(m.get(), 0xDE00), 0x03);
      mem_write(m.get(), 0xDE01, 0xFF);
      if (subtype == 0) {
        EXPECT_EQ(m->cart.ctrl2, 0);
        continue;
      }
      // The second register (bank bit 0, bit 7) reads back with the bus
      // byte in the other bits.
      m->vic.last_bus = 0x3C;
      // Of the $FF written only bits 0 and 7 are kept, $81; the bus byte $3C fills the others, so
      // the read gives $BD.
      EXPECT_EQ(mem_read(m.get(), 0xDE01), 0x3C | 0x81);
      mem_write(m.get(), 0xDF44, 0x78);
      // Bank bit 0 adds $10000 to page 3's $344. The next check makes sure the byte in the first
      // 64 KB was not overwritten.
      EXPECT_EQ(m->reu.mem[0x10344], 0x78);
      EXPECT_EQ(m->reu.mem[0x344], 0x77);
    }
    // Fitting a RAM expansion takes the buffer back: the RamCart goes.
    EXPECT_EQ(georam_set_size(m.get(), 512), 0);
    EXPECT_FALSE(m->cart.present);
    // The size is passed in KB but stored in bytes.
    EXPECT_EQ(m->georam.georam_size, 512u * 1024);
    // Other cartridges stay with an expansion.
    auto crt = make_banked_crt(CART_OCEAN, 2, false);
    ASSERT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
    // Ocean does not use the shared buffer, so the REU can be fitted without removing it.
    EXPECT_EQ(reu_set_size(m.get(), 512), 0);
    EXPECT_TRUE(m->cart.present);
  }
}

}  // namespace
