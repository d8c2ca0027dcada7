// Keyboard matrix as CIA 1 reads it, control-port lines, the key queue.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "core/cia/keyboard.h"
#include "core/machine/machine.h"

namespace {

// A position is row * 8 + column: SPACE is 7 * 8 + 4 = 60 and A is 1 * 8 + 2 = 10.
constexpr int SPACE = 60, RETURN = 1, CRSR_LR = 2, LSHIFT = 15, A_KEY = 10;

// Owns a whole Machine but runs no CPU: tests reach the matrix through CIA 1's registers and move
// the key queue on by calling frame().
struct Keyboard {
  std::unique_ptr<Machine> m = std::make_unique<Machine>();
  Keyboard() {
    cia_reset(&m->cia1);
    keyq_clear(m.get());
  }
  u8 rd(u8 reg) { return cia_read(m.get(), &m->cia1, 1, reg); }
  void wr(u8 reg, u8 v) { cia_write(m.get(), &m->cia1, 1, reg, v); }
  // The KERNAL's scan: port A drives one row low, port B reads the columns.
  u8 scan_row(int row) {
    // Port A becomes all outputs and port B all inputs. The directions stay set afterwards, so a
    // test can write port A itself after a scan.
    wr(2, 0xFF);
    wr(3, 0x00);
    wr(0, static_cast<u8>(~(1u << row)));
    return rd(1);
  }
  // Looks at the matrix directly, past the CIA. Here 1 means held, whereas a held key reads as 0
  // on a port.
  bool down(int pos) { return (m->key_matrix[pos >> 3] >> (pos & 7)) & 1; }
  void frame() {
    m->frame_count++;
    keyq_process(m.get());
  }
};

TEST(KeyboardMatrix, KernalScanSeesHeldKeys) {
  Keyboard k;
  matrix_set(k.m.get(), SPACE, 1);
  matrix_set(k.m.get(), A_KEY, 1);
  EXPECT_EQ(k.scan_row(7), 0xEF) << "SPACE: row 7, column 4";
  EXPECT_EQ(k.scan_row(1), 0xFB) << "A: row 1, column 2";
  EXPECT_EQ(k.scan_row(0), 0xFF);
  k.wr(0, 0x00);
  // A column is low if a held key in any selected row pulls it, so the two rows combine as 0xEF &
  // 0xFB = 0xEB.
  EXPECT_EQ(k.rd(1), 0xEB) << "all rows selected";
  matrix_set(k.m.get(), SPACE, 0);
  EXPECT_EQ(k.scan_row(7), 0xFF);
  matrix_set(k.m.get(), A_KEY, 1);
  matrix_clear(k.m.get());
  EXPECT_EQ(k.scan_row(1), 0xFF);
}

TEST(KeyboardMatrix, ReverseScanDrivesPortB) {
  Keyboard k;
  matrix_set(k.m.get(), SPACE, 1);
  k.wr(2, 0x00);
  k.wr(3, 0xFF);
  k.wr(1, static_cast<u8>(~0x10));
  EXPECT_EQ(k.rd(0), 0x7F) << "SPACE pulls row 7 when column 4 is driven low";
  // Column 0 has no held key on it, so no row is pulled low.
  k.wr(1, static_cast<u8>(~0x01));
  EXPECT_EQ(k.rd(0), 0xFF);
  k.wr(3, 0x00);  // column lines as inputs drive nothing
  k.wr(1, 0x00);
  EXPECT_EQ(k.rd(0), 0xFF);
}

TEST(KeyboardMatrix, PositionsOutsideTheMatrixAreIgnored) {
  for (int pos : {64, 100, 200, 254, 255, 1000, -1}) {
    Keyboard k;
    k.m->joystick[1] = 0x11;
    // A stray position would land in the rows' neighbours.
    const u8* window = k.m->key_matrix;
    // Position 1000 would be bit 0 of byte 125 counted from the first row, so the copy has to
    // reach well past the eight rows.
    u8 before[160];
    std::memcpy(before, window, sizeof before);
    matrix_set(k.m.get(), pos, 1);
    EXPECT_EQ(std::memcmp(before, window, sizeof before), 0) << pos;
  }
  Keyboard k;
  matrix_set(k.m.get(), 63, 1);
  EXPECT_EQ(k.m->key_matrix[7], 0x80);
}

TEST(ControlPorts, JoystickLinesPullPortsLow) {
  Keyboard k;
  machine_set_joystick(k.m.get(), 2, 0x7F);
  EXPECT_EQ(k.m->joystick[2], 0x7F);
  machine_set_joystick(k.m.get(), 1, 0xFF);
  EXPECT_EQ(k.m->joystick[1], 0x7F) << "seven lines only";
  // Only 1 and 2 are control ports; other numbers must leave the state alone.
  machine_set_joystick(k.m.get(), 0, 0x1F);
  machine_set_joystick(k.m.get(), 3, 0x1F);
  EXPECT_EQ(k.m->joystick[0], 0);
  // With both ports as inputs, a read shows just what the joysticks pull down: five lines low give
  // 0xE0.
  k.wr(2, 0x00);
  k.wr(3, 0x00);
  EXPECT_EQ(k.rd(0), 0xE0) << "port 2 on port A; the two paddle buttons are not on it";
  EXPECT_EQ(k.rd(1), 0xE0) << "port 1 on port B";
  machine_set_joystick(k.m.get(), 1, 0x10);
  machine_set_joystick(k.m.get(), 2, 0x00);
  EXPECT_EQ(k.rd(1), 0xEF);
  EXPECT_EQ(k.rd(0), 0xFF);
  // Joystick 1 and the keyboard share the lines: up on port 1 reads like
  // INST/DEL (row 0, column 0) while row 0 is scanned.
  machine_set_joystick(k.m.get(), 1, 0x01);
  EXPECT_EQ(k.scan_row(0), 0xFE);
}

TEST(ControlPorts, RestoreLine) {
  Keyboard k;
  // Any non-zero value counts as pressed and is stored as 1.
  machine_set_restore(k.m.get(), 5);
  EXPECT_EQ(k.m->restore_key, 1);
  machine_set_restore(k.m.get(), 0);
  EXPECT_EQ(k.m->restore_key, 0);
}

TEST(KeyQueue, QuickTapLastsThreeFrames) {
  Keyboard k;
  // 40 is the host's key code. A release names only that code, so the queue has to remember which
  // matrix position the press used.
  keyq_press(k.m.get(), 40, SPACE, 0);
  // The key has been down for less than three frames, so this release waits in the queue; applied
  // now, the tap could end before a keyboard scan saw it.
  keyq_release(k.m.get(), 40);
  EXPECT_TRUE(k.down(SPACE)) << "the press is applied at once";
  k.frame();
  EXPECT_TRUE(k.down(SPACE));
  k.frame();
  EXPECT_TRUE(k.down(SPACE));
  k.frame();
  EXPECT_FALSE(k.down(SPACE));
}

TEST(KeyQueue, OneChangePerFrameAndNoOvertaking) {
  Keyboard k;
  // "AA" typed faster than frames: press, release, press, release.
  keyq_press(k.m.get(), 30, A_KEY, 0);
  keyq_release(k.m.get(), 30);
  keyq_press(k.m.get(), 30, A_KEY, 0);
  keyq_release(k.m.get(), 30);
  std::vector<int> seen;
  for (int f = 0; f < 10; f++) {
    seen.push_back(k.down(A_KEY));
    k.frame();
  }
  // Each entry is taken before its frame() call. The first release lands in the third frame, the
  // second press waits one frame more so that a gap shows between the two letters, and that press
  // again holds for three frames.
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 1, 0, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(k.m->key_queue_count, 0);
}

TEST(KeyQueue, ReleaseAfterThreeFramesIsImmediate) {
  Keyboard k;
  keyq_press(k.m.get(), 7, RETURN, 255);
  k.frame();
  k.frame();
  k.frame();
  EXPECT_TRUE(k.down(RETURN));
  keyq_release(k.m.get(), 7);
  EXPECT_FALSE(k.down(RETURN));
  keyq_press(k.m.get(), 8, SPACE, 255);
  // The release above was applied in this same frame, so the press has to wait for the next one.
  EXPECT_FALSE(k.down(SPACE)) << "not in the frame of the release";
  k.frame();
  EXPECT_TRUE(k.down(SPACE));
  keyq_release(k.m.get(), 99);  // never pressed: nothing happens
  EXPECT_TRUE(k.down(SPACE));
}

TEST(KeyQueue, ShiftModes) {
  struct Case {
    // 0 keeps LEFT SHIFT up, 1 holds it down, and 255 follows the host's SHIFT.
    int shift_mode;
    int host_shift;
    bool lshift;
  };
  const Case cases[] = {
      {0, 0, false}, {0, 1, false}, {1, 0, true}, {1, 1, true}, {255, 0, false}, {255, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.shift_mode << " host " << c.host_shift);
    Keyboard k;
    keyq_set_host_shift(k.m.get(), c.host_shift);
    keyq_press(k.m.get(), 3, CRSR_LR, c.shift_mode);
    EXPECT_TRUE(k.down(CRSR_LR));
    EXPECT_EQ(k.down(LSHIFT), c.lshift);
    // Letting go of the host's SHIFT takes effect at once while the key is still held: mode 255
    // loses LEFT SHIFT, mode 1 keeps it.
    keyq_set_host_shift(k.m.get(), 0);
    EXPECT_EQ(k.down(LSHIFT), c.shift_mode == 1);
  }
  // Host SHIFT alone (no key) shows as LEFT SHIFT; a no-shift key held beside
  // a shifted one loses to the shifted one.
  Keyboard k;
  keyq_set_host_shift(k.m.get(), 1);
  EXPECT_TRUE(k.down(LSHIFT));
  keyq_press(k.m.get(), 1, CRSR_LR, 0);
  EXPECT_FALSE(k.down(LSHIFT));
  // No frame passes between these two presses, yet both apply: a press waits after a release, not
  // after another press.
  keyq_press(k.m.get(), 2, A_KEY, 1);
  EXPECT_TRUE(k.down(LSHIFT));
}

TEST(KeyQueue, FullQueueAndBadCodesDropEvents) {
  Keyboard k;
  // Held-back release keeps every later press waiting in the queue.
  keyq_press(k.m.get(), 0, SPACE, 0);
  keyq_release(k.m.get(), 0);
  // The waiting release already takes one of the 128 places, so 127 of these presses fit and the
  // last is dropped.
  for (int i = 0; i < 128; i++) keyq_press(k.m.get(), 1 + (i % 8), A_KEY, 0);
  EXPECT_EQ(k.m->key_queue_count, 128);
  const int head = k.m->key_queue_head;
  keyq_press(k.m.get(), 200, RETURN, 0);  // the 129th
  // A full queue drops releases as well as presses, and leaves both its count and its head
  // unchanged.
  keyq_release(k.m.get(), 5);
  EXPECT_EQ(k.m->key_queue_count, 128);
  EXPECT_EQ(k.m->key_queue_head, head);
  for (int i = 0; i < 40; i++) k.frame();
  EXPECT_EQ(k.m->key_queue_count, 0);
  EXPECT_EQ(k.m->key_slots[200].pressed, 0) << "the dropped press never arrives";

  Keyboard b;
  // Host codes run from 0 to 511. Those outside are ignored before they reach the queue or the
  // matrix.
  keyq_press(b.m.get(), 512, SPACE, 0);
  keyq_press(b.m.get(), -1, SPACE, 0);
  keyq_release(b.m.get(), 600);
  EXPECT_EQ(b.m->key_queue_count, 0);
  EXPECT_FALSE(b.down(SPACE));
  keyq_press(b.m.get(), 511, SPACE, 0);
  EXPECT_TRUE(b.down(SPACE));
}

TEST(KeyQueue, ClearReleasesEverything) {
  Keyboard k;
  // A non-zero count shows that the clear below leaves the machine's frame counter alone.
  k.m->frame_count = 500;
  keyq_set_host_shift(k.m.get(), 1);
  keyq_press(k.m.get(), 4, SPACE, 0);
  keyq_release(k.m.get(), 4);
  // This press queues behind the waiting release, so the clear has both a held key and pending
  // events to discard.
  keyq_press(k.m.get(), 5, A_KEY, 0);
  keyq_clear(k.m.get());
  EXPECT_EQ(k.m->frame_count, 500u);
  EXPECT_EQ(k.m->key_queue_count, 0);
  EXPECT_EQ(k.m->host_shift, 0);
  for (u8 row : k.m->key_matrix) EXPECT_EQ(row, 0);
  keyq_press(k.m.get(), 5, A_KEY, 0);
  EXPECT_TRUE(k.down(A_KEY)) << "a press right after a clear is applied at once";
}

TEST(AsciiToKey, Tables) {
  struct Case {
    // A Unicode code point: 163 is the pound sign and 960 is pi. Both 13 and 10 give RETURN.
    int ch;
    u8 pos, shift_mode;
  };
  const Case cases[] = {
      {'a', 10, 0}, {'z', 12, 0}, {'q', 62, 0}, {'A', 10, 1}, {'W', 9, 1},  {' ', 60, 0},
      {13, 1, 0},   {10, 1, 0},   {'0', 35, 0}, {'2', 59, 0}, {'"', 59, 1}, {'9', 32, 0},
      {')', 32, 1}, {'+', 40, 0}, {'=', 53, 0}, {'<', 47, 1}, {',', 47, 0}, {'[', 45, 1},
      {']', 50, 1}, {'_', 57, 0}, {'`', 57, 0}, {163, 48, 0}, {960, 54, 1}, {'^', 54, 0},
  };
  for (const Case& c : cases) {
    // No table row expects 0xAA, so an output left unwritten fails the checks below.
    u8 pos = 0xAA, shift = 0xAA;
    ASSERT_TRUE(ascii_to_key(c.ch, &pos, &shift)) << c.ch;
    EXPECT_EQ(pos, c.pos) << c.ch;
    EXPECT_EQ(shift, c.shift_mode) << c.ch;
  }
  u8 pos = 0, shift = 0;
  // The braces turn the characters into int, since the list in a range-for needs a single element
  // type.
  for (int ch : {int{'~'}, int{'{'}, 0, 127, int{'\\'}, 'z' + 1, 1000}) {
    EXPECT_FALSE(ascii_to_key(ch, &pos, &shift)) << ch;
  }
  // Every letter sits on its own key.
  bool used[64] = {};
  for (int ch = 'a'; ch <= 'z'; ch++) {
    ASSERT_TRUE(ascii_to_key(ch, &pos, &shift));
    // This has to stop the test before pos is used as an index into the 64 entries of used.
    ASSERT_LT(pos, 64);
    EXPECT_FALSE(used[pos]) << char(ch);
    used[pos] = true;
  }
}

}  // namespace
