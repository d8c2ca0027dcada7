// The deck: inserting TAP files (and refusing bad ones), the buttons, and a
// tape opened as a file, with and without autostart.
#include <gtest/gtest.h>

#include "core/files/autostart.h"
#include "core/files/open_file.h"
#include "tests/core/tape/tape_rig.h"
#include "tests/support/test_machine.h"

namespace {

// Copies the object representation of the whole machine, padding included, so a later comparison
// notices a change in any field without the test naming it. The copy is independent of the
// machine, which may go on running.
std::vector<u8> machine_bytes(const Machine* m) {
  const u8* p = reinterpret_cast<const u8*>(m);
  return std::vector<u8>(p, p + sizeof *m);
}

// The bytes must come from machine_bytes on this same machine. Two separate machines could differ
// in padding or stored addresses alone.
bool machine_equals(const Machine* m, const std::vector<u8>& bytes) {
  return std::memcmp(m, bytes.data(), bytes.size()) == 0;
}

TEST(TapeInsert, MalformedFilesAreRefusedWithTheMachineUnchanged) {
  auto tap = make_tap(1, {1, 2, 3});
  auto wrong_magic = tap;
  // Byte 11 is the last of the signature, right before the version byte at 12, so a check of only
  // the leading characters would let this file through.
  wrong_magic[11] = 'X';
  std::vector<u8> over(TAPE_MAX_PULSES + 1, 0x30);
  const struct {
    const char* what;
    std::vector<u8> file;
  } cases[] = {
      {"shorter than the header", std::vector<u8>(tap.begin(), tap.begin() + 19)},
      {"empty", {}},
      {"wrong signature", wrong_magic},
      {"more than 4 MB of pulses", make_tap(1, over)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto m = test_machine_new();
    const auto old = make_tap(0, {7, 7});
    // A valid tape goes in first, so a refusal that had already ejected or overwritten it would
    // show up in the comparison.
    ASSERT_EQ(tape_insert(m.get(), old.data(), old.size(), false), 0);
    m->cycle = 12345;
    const auto before = machine_bytes(m.get());
    EXPECT_EQ(tape_insert(m.get(), c.file.data(), c.file.size(), true), -1);
    EXPECT_TRUE(machine_equals(m.get(), before)) << "a refused tape changed the machine";
    EXPECT_EQ(tape_insert(m.get(), nullptr, 100, false), -1);
  }
}

// The header's length field is taken up to the bytes the file holds.
TEST(TapeInsert, LengthFromTheHeaderCappedAtTheFile) {
  // The third argument of make_tap overrides the header's length field. The expected length is the
  // smaller of that field and the bytes after the header: 1000 against 3 gives 3, and 2 against 4
  // gives 2. The 4 MB limit applies to the result, so a field of 0xFFFFFFFF with two bytes present
  // is still accepted.
  const struct {
    const char* what;
    std::vector<u8> file;
    u32 length;
  } cases[] = {
      {"length field beyond the file", make_tap(1, {1, 2, 3}, 1000), 3},
      {"length field beyond 4 MB, few bytes present", make_tap(1, {1, 2}, 0xFFFFFFFF), 2},
      {"length field shorter than the data", make_tap(1, {1, 2, 3, 4}, 2), 2},
      {"no pulse data", make_tap(0, {}), 0},
      {"exactly 4 MB", make_tap(0, std::vector<u8>(TAPE_MAX_PULSES, 0x11)), TAPE_MAX_PULSES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto m = test_machine_new();
    EXPECT_EQ(tape_insert(m.get(), c.file.data(), c.file.size(), false), 0);
    EXPECT_EQ(m->tape.length, c.length);
    EXPECT_EQ(std::memcmp(m->tape.pulses, c.file.data() + TAP_HEADER_SIZE, c.length), 0);
    EXPECT_EQ(m->tape.tap_version, c.file[12]);
    EXPECT_EQ(m->tape.inserted, 1);
    EXPECT_EQ(m->tape.playing, 1) << "a tape goes in with PLAY down";
    EXPECT_EQ(m->tape.recording, 0);
  }
}

// A new tape starts from its beginning, whatever the old one was doing.
TEST(TapeInsert, ReplacesTheTapeInTheDeck) {
  auto m = test_machine_new();
  const auto a = make_tap(1, {10, 10, 10, 10});
  ASSERT_EQ(tape_insert(m.get(), a.data(), a.size(), false), 0);
  drive_port(m.get(), true, false);
  // An entry of 10 lasts 80 cycles, so after 100 the first pulse has been given and the second
  // entry is under way. The new tape must discard both that position and the partial countdown.
  run_machine_cycles(m.get(), 100);
  tape_control(m.get(), TAPE_RECORD);
  const auto b = make_tap(1, {50});
  ASSERT_EQ(tape_insert(m.get(), b.data(), b.size(), false), 0);
  EXPECT_EQ(m->tape.position, 0u);
  EXPECT_EQ(m->tape.recording, 0);
  EXPECT_EQ(m->tape.moving, 1) << "the motor was left running";
  // Left set, this flag would be taken for a pulse of the new tape.
  m->cia1.icr &= u8(~0x10);  // the old tape's pulse
  // The motor is already on, so the new entry counts from the insertion: 50 * 8 = 400 cycles.
  EXPECT_EQ(gaps_of(collect_pulses(m.get(), 1000, m->cycle)), std::vector<u64>{400});
}

TEST(TapeDeck, Buttons) {
  auto m = test_machine_new();
  Datasette& t = m->tape;
  tape_control(m.get(), TAPE_PLAY);
  EXPECT_EQ(t.playing, 0) << "PLAY on an empty deck";
  tape_control(m.get(), 7);
  EXPECT_EQ(t.inserted, 0) << "no such button";

  // A cycle other than zero shows that RECORD stamps last_edge_cycle with the current time.
  m->cycle = 5000;
  tape_control(m.get(), TAPE_RECORD);
  EXPECT_EQ(t.inserted, 1) << "RECORD on an empty deck puts in a blank tape";
  EXPECT_EQ(t.tap_version, 1);
  EXPECT_EQ(t.length, 0u);
  EXPECT_EQ(t.playing, 1);
  EXPECT_EQ(t.recording, 1);
  EXPECT_EQ(t.last_edge_cycle, 5000u);
  EXPECT_TRUE(tape_is_playing(m.get()));

  tape_control(m.get(), TAPE_PLAY);
  EXPECT_EQ(t.recording, 0);
  EXPECT_EQ(t.playing, 1);
  tape_control(m.get(), TAPE_STOP);
  EXPECT_FALSE(tape_is_playing(m.get()));
  EXPECT_EQ(t.inserted, 1);

  // Planted values give REWIND something to clear. No cycle runs before it, so the deck never
  // tries to read an entry at position 3 of an empty tape.
  t.position = 3;
  t.countdown = 77;
  tape_control(m.get(), TAPE_PLAY);
  tape_control(m.get(), TAPE_REWIND);
  EXPECT_EQ(t.position, 0u);
  EXPECT_EQ(t.countdown, 0u);
  EXPECT_EQ(t.playing, 0);

  std::vector<u8> out;
  EXPECT_EQ(tape_save(m.get(), &out), TAPE_SAVE_OK);
  EXPECT_EQ(out, make_tap(1, {}));
  tape_eject(m.get());
  EXPECT_EQ(t.inserted, 0);
  EXPECT_EQ(t.playing, 0);
  EXPECT_EQ(t.length, 0u);
  EXPECT_EQ(tape_save(m.get(), &out), TAPE_SAVE_NONE);
}

// The tape's part of the file dispatch, and autostart kind 3: the machine is
// reset, PLAY is down, and LOAD and RUN are typed once BASIC waits.
TEST(TapeOpen, ByNameOrContentWithAndWithoutAutostart) {
  const auto tap = make_tap(1, {20, 20});
  for (const char* name : {"GAME.TAP", "game.prg", "tape"}) {
    SCOPED_TRACE(name);
    auto m = test_machine_new();
    m->cycle = 777;
    // A pending autostart of another kind is planted to show that a plain open leaves it alone.
    m->autostart_kind = AUTOSTART_DISK;
    ASSERT_EQ(machine_open_file(m.get(), name, tap.data(), tap.size(), false), 0);
    EXPECT_EQ(m->tape.inserted, 1);
    EXPECT_EQ(m->tape.length, 2u);
    EXPECT_EQ(m->autostart_kind, AUTOSTART_DISK) << "no autostart: nothing replaced";
    EXPECT_NE(m->reset_cycle, 777u);
  }
  auto m = test_machine_new();
  m->cycle = 900;
  ASSERT_EQ(machine_open_file(m.get(), "game.tap", tap.data(), tap.size(), true), 0);
  EXPECT_EQ(m->reset_cycle, 900u);
  EXPECT_EQ(m->autostart_kind, AUTOSTART_TAPE);
  EXPECT_TRUE(tape_is_playing(m.get()));
  // The kind returns to none once the command is typed; the limit of 300 frames keeps a failure
  // from looping forever.
  for (int i = 0; i < 300 && m->autostart_kind != AUTOSTART_NONE; ++i) machine_run_frame(m.get());
  ASSERT_EQ(m->autostart_kind, AUTOSTART_NONE) << "the KERNAL was never seen waiting";
  // $0277 is the KERNAL's keyboard buffer and $C6 the number of characters waiting in it, which
  // gives the string its length.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m->ram + 0x0277), m->ram[0xC6]), "LOAD\r");
  // A .tap name that is no tape is refused, not taken as a program.
  const auto before = machine_bytes(m.get());
  // Nineteen bytes are one short of the header. Autostart is requested, so the unchanged machine
  // also proves that the file is checked before any reset.
  EXPECT_EQ(machine_open_file(m.get(), "x.tap", tap.data(), 19, true), -1);
  EXPECT_TRUE(machine_equals(m.get(), before));
}

}  // namespace
