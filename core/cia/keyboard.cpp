// Keyboard matrix, control-port lines and the frame-based key queue.
#include "core/cia/keyboard.h"

#include "core/machine/machine.h"
#include "core/vic/vic.h"

namespace {

constexpr int LEFT_SHIFT_POS = 15;
constexpr int KEY_SLOTS = 512;
constexpr int KEY_QUEUE_SIZE = 128;
// A press stays in the matrix for three frames, so that the KERNAL's 60 Hz
// scan sees it at least twice on PAL and NTSC alike.
constexpr u32 KEY_MIN_FRAMES = 2;

// Indexed by letter minus 'a'. The low three bits of a position are the port B bit and the rest is
// the port A row, so 'a' at 10 is row 1, bit 2.
constexpr u8 LETTER_POS[26] = {10, 28, 20, 18, 14, 21, 26, 29, 33, 34, 37, 42, 36,
                               39, 38, 41, 62, 17, 13, 22, 30, 31, 9,  23, 25, 12};

struct CharKey {
  int ch;
  u8 pos;
  // 0 keeps the host's shift out of the matrix, 1 presses left shift along with the key, and any
  // other value leaves shift to the host.
  u8 shift_mode;
};

constexpr CharKey CHAR_KEYS[] = {
    {' ', 60, 0}, {13, 1, 0},    {10, 1, 0},   {'0', 35, 0}, {'1', 56, 0}, {'2', 59, 0},
    {'3', 8, 0},  {'4', 11, 0},  {'5', 16, 0}, {'6', 19, 0}, {'7', 24, 0}, {'8', 27, 0},
    {'9', 32, 0}, {'!', 56, 1},  {'"', 59, 1}, {'#', 8, 1},  {'$', 11, 1}, {'%', 16, 1},
    {'&', 19, 1}, {'\'', 24, 1}, {'(', 27, 1}, {')', 32, 1}, {'+', 40, 0}, {'-', 43, 0},
    {'*', 49, 0}, {'/', 55, 0},  {'=', 53, 0}, {':', 45, 0}, {';', 50, 0}, {',', 47, 0},
    {'.', 44, 0}, {'@', 46, 0},  {'^', 54, 0}, {'<', 47, 1}, {'>', 44, 1}, {'?', 55, 1},
    {'[', 45, 1}, {']', 50, 1},  {'_', 57, 0}, {'`', 57, 0}, {163, 48, 0}, {960, 54, 1},
};
static_assert(sizeof(CHAR_KEYS) / sizeof(CHAR_KEYS[0]) == 42);

bool key_release_held_back(const Machine* m) {
  for (const KeySlot& s : m->key_slots) {
    if (s.pressed && s.release_pending) return true;
  }
  return false;
}

// Does no bounds check, so callers must pass keyq_accepts first. The tail wraps: head 120 with 10
// queued writes entry 130 % 128 = 2.
void keyq_append(Machine* m, int code, u8 pos, u8 is_press, u8 shift_mode) {
  KeyEvent& e = m->key_queue[(m->key_queue_head + m->key_queue_count) % KEY_QUEUE_SIZE];
  e.code = static_cast<u16>(code);
  e.pos = pos;
  e.is_press = is_press;
  e.shift_mode = shift_mode;
  m->key_queue_count++;
}

// The unsigned cast also turns away negative codes, as the code later indexes key_slots directly.
// With a full queue the new event is dropped.
bool keyq_accepts(const Machine* m, int code) {
  return static_cast<unsigned>(code) < KEY_SLOTS && m->key_queue_count < KEY_QUEUE_SIZE;
}

}  // namespace

void matrix_set(Machine* m, int pos, int down) {
  // Only 64 switches exist; anything else (255 = no key) is no key at all.
  if (static_cast<unsigned>(pos) >= 64) return;
  const u8 bit = static_cast<u8>(1u << (pos & 7));
  if (down)
    m->key_matrix[pos >> 3] |= bit;
  else
    m->key_matrix[pos >> 3] &= static_cast<u8>(~bit);
}

void matrix_clear(Machine* m) {
  for (u8& row : m->key_matrix) row = 0;
}

u8 cia1_port_a_value(Machine* m) {
  const Cia6526& c = m->cia1;
  // Input bits float high. Joystick 2 then pulls its lines low even against a high output.
  u8 a = static_cast<u8>((~c.ddra | c.pra) & ~(m->joystick[2] & 0x1F));
  // The matrix conducts both ways: a port B output at 0 pulls down the row of any pressed key on
  // that line.
  const u8 driven_low = c.ddrb & static_cast<u8>(~c.prb);
  if (driven_low) {
    for (int r = 0; r < 8; r++) {
      if (m->key_matrix[r] & driven_low) a &= static_cast<u8>(~(1u << r));
    }
  }
  return a;
}

u8 cia1_port_b_value(Machine* m) {
  const Cia6526& c = m->cia1;
  u8 b = static_cast<u8>(~c.ddrb | c.prb);
  // Rows are taken after joystick 2 and the matrix have acted on port A, so a row pulled low from
  // there is scanned too. With port A at 0xFD and only 'a' down, row 1 clears bit 2 and b goes
  // from 0xFF to 0xFB.
  const u8 a = cia1_port_a_value(m);
  for (int r = 0; r < 8; r++) {
    if (!(a & (1u << r))) b &= static_cast<u8>(~m->key_matrix[r]);
  }
  return static_cast<u8>(b & ~(m->joystick[1] & 0x1F));
}

void machine_set_joystick(Machine* m, int port, int bits) {
  if (port != 1 && port != 2) return;
  m->joystick[port] = static_cast<u8>(bits & 0x7F);
  if (port == 1) vic_lightpen_input(m, (cia1_port_b_value(m) & 0x10) == 0);
}

void machine_set_restore(Machine* m, int down) {
  machine_quiet_end(m);  // the NMI line is looked at again from the next cycle
  m->restore_key = down != 0;
}

void keyq_press(Machine* m, int code, int pos, int shift_mode) {
  if (!keyq_accepts(m, code)) return;
  keyq_append(m, code, static_cast<u8>(pos), 1, static_cast<u8>(shift_mode));
  keyq_process(m);
}

void keyq_release(Machine* m, int code) {
  if (!keyq_accepts(m, code)) return;
  keyq_append(m, code, 0, 0, 0);
  keyq_process(m);
}

void keyq_set_host_shift(Machine* m, int down) {
  m->host_shift = down != 0;
  keyq_process(m);
}

void keyq_clear(Machine* m) {
  for (KeySlot& s : m->key_slots) s = KeySlot{};
  for (KeyEvent& e : m->key_queue) e = KeyEvent{};
  m->key_queue_head = 0;
  m->key_queue_count = 0;
  m->host_shift = 0;
  // Any frame but the current one will do, so that a press queued right after the clear is not put
  // off.
  m->last_key_change_frame = m->frame_count - 1;
  matrix_clear(m);
}

void keyq_process(Machine* m) {
  const u32 now = m->frame_count;
  for (KeySlot& s : m->key_slots) {
    // A key pressed in frame 100 and released early stays down through 102 and goes up at 103. The
    // unsigned difference stays right when the frame counter wraps.
    if (s.pressed && s.release_pending && now - s.press_frame > KEY_MIN_FRAMES) {
      s.pressed = s.release_pending = 0;
      m->last_key_change_frame = now;
    }
  }

  while (m->key_queue_count > 0) {
    const KeyEvent& e = m->key_queue[m->key_queue_head];
    KeySlot& s = m->key_slots[e.code];
    if (e.is_press) {
      // A press never overtakes a release still held back, and never lands
      // in the frame of the previous change.
      if (key_release_held_back(m) || now == m->last_key_change_frame) break;
      // Presses do not update last_key_change_frame, so several can land in one frame and form a
      // chord. Only a release makes the next press wait for a later frame.
      s.pos = e.pos;
      s.press_frame = now;
      s.shift_mode = e.shift_mode;
      s.pressed = 1;
      s.release_pending = 0;
    } else if (s.pressed) {
      if (now - s.press_frame <= KEY_MIN_FRAMES) {
        // The event is used up here; the loop at the top of a later call finishes the release.
        s.release_pending = 1;
      } else {
        s.pressed = 0;
        m->last_key_change_frame = now;
      }
    }
    m->key_queue_head = (m->key_queue_head + 1) % KEY_QUEUE_SIZE;
    m->key_queue_count--;
  }

  // Rebuilding from the slots keeps a position down while another code still holds it, such as '1'
  // and '!' on 56. It also wipes whatever was put in with matrix_set directly.
  matrix_clear(m);
  bool need_shift = false, no_shift = false;
  for (const KeySlot& s : m->key_slots) {
    if (!s.pressed) continue;
    matrix_set(m, s.pos, 1);
    if (s.shift_mode == 1) need_shift = true;
    if (s.shift_mode == 0) no_shift = true;
  }
  // A key that needs shift wins over one that forbids it, as there is a single matrix for both.
  if (need_shift || (m->host_shift && !no_shift)) matrix_set(m, LEFT_SHIFT_POS, 1);
}

// On false the output parameters are left untouched.
bool ascii_to_key(int ch, u8* out_pos, u8* out_shift_mode) {
  if (ch >= 'a' && ch <= 'z') {
    *out_pos = LETTER_POS[ch - 'a'];
    *out_shift_mode = 0;
    return true;
  }
  if (ch >= 'A' && ch <= 'Z') {
    *out_pos = LETTER_POS[ch - 'A'];
    *out_shift_mode = 1;
    return true;
  }
  for (const CharKey& k : CHAR_KEYS) {
    if (k.ch == ch) {
      *out_pos = k.pos;
      *out_shift_mode = k.shift_mode;
      return true;
    }
  }
  return false;
}
