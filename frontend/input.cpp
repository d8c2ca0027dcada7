/*
 * Turns host key events and controller readings into C64 key presses, joystick bits, RESTORE
 * changes and commands for the shell. The input_ functions that hold the key rules work on an
 * InputConfig snapshot and an InputState record, and describe what should happen to the Machine as
 * an InputEffect, which input_apply carries out. The frontend_ functions wrap them: they build the
 * snapshot, copy the state out of the single FrontEnd, run the rule, store the state back and only
 * then apply the effect. Joystick keys merely change joy_bits; frontend_port_value passes those
 * bits, merged with the gamepad's, to the Machine.
 */
#include "frontend/input.h"

#include <cstdio>
#include <cstring>

#include "core/cia/keyboard.h"
#include "core/machine/machine.h"
#include "frontend/frontend.h"

namespace {

// C64 matrix positions.
constexpr int POS_INST_DEL = 0;
constexpr int POS_RETURN = 1;
constexpr int POS_CRSR_LR = 2;
constexpr int POS_F7 = 3;
constexpr int POS_F1 = 4;
constexpr int POS_F3 = 5;
constexpr int POS_F5 = 6;
constexpr int POS_CRSR_UD = 7;
constexpr int POS_CLR_HOME = 51;
constexpr int POS_CTRL = 58;
constexpr int POS_COMMODORE = 61;
constexpr int POS_RUN_STOP = 63;

// Shift mode for keys that neither force Shift on (1) nor off (0), such as Return and RUN/STOP.
constexpr int SHIFT_AS_HOST = 255;

// X key codes, used as indexes into InputState::key_down. HOST_KEY_SHIFT stands for both Shift
// keys, so only the codes can tell which one is still down.
constexpr int LINUX_LEFT_SHIFT = 50;
constexpr int LINUX_RIGHT_SHIFT = 62;

// Matched by host key identity rather than hardware code, and only after the user's own key
// assignments have had their turn.
struct SpecialKey {
  int key;
  int pos;
  int shift;
};

// The C64 has one key for each cursor pair: up and left are the shifted
// halves, so they force Shift, while down and right force it off.
constexpr SpecialKey SPECIAL_KEYS[] = {
    {HOST_KEY_BACKSPACE, POS_INST_DEL, SHIFT_AS_HOST},
    {HOST_KEY_DELETE, POS_INST_DEL, SHIFT_AS_HOST},
    {HOST_KEY_RETURN, POS_RETURN, SHIFT_AS_HOST},
    {HOST_KEY_KP_ENTER, POS_RETURN, SHIFT_AS_HOST},
    {HOST_KEY_HOME, POS_CLR_HOME, SHIFT_AS_HOST},
    {HOST_KEY_LEFT, POS_CRSR_LR, 1},
    {HOST_KEY_UP, POS_CRSR_UD, 1},
    {HOST_KEY_RIGHT, POS_CRSR_LR, 0},
    {HOST_KEY_DOWN, POS_CRSR_UD, 0},
    {HOST_KEY_INSERT, POS_INST_DEL, 1},
    {HOST_KEY_F1, POS_F1, 0},
    {HOST_KEY_F2, POS_F1, 1},
    {HOST_KEY_F3, POS_F3, 0},
    {HOST_KEY_F4, POS_F3, 1},
    {HOST_KEY_F5, POS_F5, 0},
    {HOST_KEY_F6, POS_F5, 1},
    {HOST_KEY_F7, POS_F7, 0},
    {HOST_KEY_F8, POS_F7, 1},
};

// Windows codes are scan codes with 0x100 added for extended keys, Linux codes are X key codes. A
// diagonal key carries two direction bits at once.
struct KeypadKey {
  int windows_code;
  int linux_code;
  int bits;
};

constexpr KeypadKey KEYPAD[] = {
    {0x48, 80, JOY_UP},
    {0x50, 88, JOY_DOWN},
    {0x4B, 83, JOY_LEFT},
    {0x4D, 85, JOY_RIGHT},
    {0x47, 79, JOY_UP | JOY_LEFT},
    {0x49, 81, JOY_UP | JOY_RIGHT},
    {0x4F, 87, JOY_DOWN | JOY_LEFT},
    {0x51, 89, JOY_DOWN | JOY_RIGHT},
    {0x52, 90, JOY_FIRE},
    {0x53, 91, JOY_FIRE2},
    {0x11D, 105, JOY_FIRE},  // right Ctrl
};

struct KeysymName {
  u32 keysym;
  int key;
};

// Left and right Shift, and likewise left and right Ctrl, share one identity here.
constexpr KeysymName KEYSYMS[] = {
    {0xFFBE, HOST_KEY_F1},     {0xFFBF, HOST_KEY_F2},       {0xFFC0, HOST_KEY_F3},
    {0xFFC1, HOST_KEY_F4},     {0xFFC2, HOST_KEY_F5},       {0xFFC3, HOST_KEY_F6},
    {0xFFC4, HOST_KEY_F7},     {0xFFC5, HOST_KEY_F8},       {0xFFC6, HOST_KEY_F9},
    {0xFFC7, HOST_KEY_F10},    {0xFFC8, HOST_KEY_F11},      {0xFFC9, HOST_KEY_F12},
    {0xFF0D, HOST_KEY_RETURN}, {0xFF8D, HOST_KEY_KP_ENTER}, {0xFF08, HOST_KEY_BACKSPACE},
    {0xFFFF, HOST_KEY_DELETE}, {0xFF50, HOST_KEY_HOME},     {0xFF51, HOST_KEY_LEFT},
    {0xFF52, HOST_KEY_UP},     {0xFF53, HOST_KEY_RIGHT},    {0xFF54, HOST_KEY_DOWN},
    {0xFF63, HOST_KEY_INSERT}, {0xFF13, HOST_KEY_PAUSE},    {0xFF67, HOST_KEY_MENU},
    {0xFFE1, HOST_KEY_SHIFT},  {0xFFE2, HOST_KEY_SHIFT},    {0xFFE3, HOST_KEY_CTRL},
    {0xFFE4, HOST_KEY_CTRL},   {0xFF1B, HOST_KEY_ESCAPE},
};

struct FixedName {
  u32 keysym;
  const char* name;
};

// Searched before the character itself is used, so Space gets a readable name although the
// character path accepts only values above 32.
constexpr FixedName FIXED_NAMES[] = {
    {0xFF52, "\xE2\x86\x91"}, {0xFF54, "\xE2\x86\x93"}, {0xFF51, "\xE2\x86\x90"},
    {0xFF53, "\xE2\x86\x92"}, {0xFFE3, "L-Ctrl"},       {0xFFE4, "R-Ctrl"},
    {0xFFE1, "L-Shift"},      {0xFFE2, "R-Shift"},      {0xFFE9, "L-Alt"},
    {0xFFEA, "R-Alt"},        {0xFE03, "AltGr"},        {0xFF1B, "Esc"},
    {0xFF55, "PgUp"},         {0xFF56, "PgDn"},         {0xFF09, "Tab"},
    {0x0020, "Space"},        {0xFF0D, "Enter"},        {0xFF08, "Backspace"},
    {0xFFEB, "Super"},        {0xFFE5, "Caps Lock"},
};

// Zero means something in these three fields (RESTORE up, Shift off, matrix position 0, which is
// INST/DEL), so a merely zeroed result would press and release things. The key counts as consumed
// unless a rule says otherwise.
InputResult result_none() {
  InputResult r{};
  r.answer.consumed = 1;
  r.effect.restore = INPUT_NO_CHANGE;
  r.effect.host_shift = INPUT_NO_CHANGE;
  r.effect.press_pos = INPUT_NO_CHANGE;
  return r;
}

InputResult result_command(int command, int release_all) {
  InputResult r = result_none();
  r.answer.command = command;
  r.answer.release_all = (u8)release_all;
  return r;
}

// Takes either case, so Shift or Caps Lock does not disable a shortcut: for 's' it accepts 0x73
// and 0x73 - 0x61 + 0x41 = 0x53.
bool is_letter(u32 ch, char lower) { return ch == (u32)lower || ch == (u32)(lower - 'a' + 'A'); }

bool linux_shift_held(const InputState* st) {
  return st->key_down[LINUX_LEFT_SHIFT] || st->key_down[LINUX_RIGHT_SHIFT];
}

// Step 1 of a press: the program's own shortcuts. Returns true when the key
// is one of them.
bool shortcut(const InputConfig* cfg, const InputKey* ev, int repeat, InputResult* r) {
  int cmd = 0;
  int release = 0;
  if (ev->key == HOST_KEY_F12) {
    cmd = 104;
  } else if (ev->alt && (ev->key == HOST_KEY_RETURN || ev->key == HOST_KEY_KP_ENTER)) {
    cmd = 145;
  } else if (ev->alt && is_letter(ev->ch, 's')) {
    cmd = 101;
    release = cfg->platform == INPUT_LINUX;
  } else if (ev->alt && is_letter(ev->ch, 'l')) {
    cmd = 102;
    release = cfg->platform == INPUT_LINUX;
  } else if (ev->key == HOST_KEY_F9) {
    cmd = 119;
  } else if (ev->key == HOST_KEY_F10) {
    cmd = 134;
  } else if (ev->key == HOST_KEY_F11) {
    cmd = 133;
  } else if (ev->key == HOST_KEY_PAUSE) {
    cmd = 137;
  } else if (ev->key == HOST_KEY_MENU && cfg->platform == INPUT_LINUX) {
    *r = result_none();
    // The Menu key is consumed in every case, but asks for the popup only on its first press and
    // while none is open.
    r->answer.popup = (u8)(!repeat && !cfg->popup_open);
    return true;
  } else if (ev->ctrl && is_letter(ev->ch, 'o') && !cfg->single_game) {
    // The open dialog takes the keyboard, so held keys would never see
    // their release; repeats are not filtered here.
    *r = result_command(100, cfg->platform == INPUT_LINUX);
    return true;
  } else {
    return false;
  }
  *r = repeat ? result_none() : result_command(cmd, release);
  // True for a repeat as well, whose result carries no command: holding F11 issues its command
  // once, and the repeats still do not reach the C64 rules.
  return true;
}

}  // namespace

int input_key_from_keysym(u32 keysym) {
  for (const KeysymName& k : KEYSYMS)
    if (k.keysym == keysym) return k.key;
  return HOST_KEY_OTHER;
}

// Returns 0 when the code is no joystick key. The user's five keys count only while the keyboard
// joystick is on; the keypad works regardless. Second fire is left out here because its rule
// depends on more than the code.
int input_joystick_key_bits(const InputConfig* cfg, int code) {
  // In the order of the first five key slots, so the index of a matching slot picks its bit.
  static constexpr int SLOT_BITS[5] = {JOY_UP, JOY_DOWN, JOY_LEFT, JOY_RIGHT, JOY_FIRE};
  if (cfg->keyboard_joystick) {
    for (int i = 0; i < 5; i++)
      if (cfg->keys[i] == code) return SLOT_BITS[i];
  }
  for (const KeypadKey& k : KEYPAD) {
    if (cfg->platform == INPUT_WINDOWS) {
      // The keypad's own keys are the non-extended codes; the cursor block
      // shares their scan codes with the extended flag set.
      if (k.windows_code == code && (code < 256 || code == 0x11D)) return k.bits;
    } else if (k.linux_code == code) {
      return k.bits;
    }
  }
  return 0;
}

// The order of the rules decides what a key does when several fit: shortcuts, second fire,
// joystick, RESTORE, assigned keys, special keys, Shift, and last the typed character. Each rule
// that fits returns at once.
InputResult input_key_down(InputState* st, const InputConfig* cfg, const InputKey* ev) {
  const int code = ev->code;
  // Only the X keyboard's codes have a flag; larger codes (other display
  // servers) are never treated as repeats.
  const bool has_flag = cfg->platform == INPUT_LINUX && code >= 0 && code < 256;
  int repeat = ev->repeat;
  if (has_flag) {
    // The old flag must be read before it is set: a press of a key that is already down is a
    // repeat.
    repeat = st->key_down[code];
    st->key_down[code] = 1;
  }

  InputResult r = result_none();
  // A shortcut replaces the whole result, this code included. That does no harm, since its effect
  // neither presses nor releases anything.
  r.effect.code = code;
  if (shortcut(cfg, ev, repeat, &r)) return r;

  // Until the running program has read the pots, this key is treated like any other and can still
  // type.
  if (cfg->keyboard_joystick && code == cfg->keys[KEY_FIRE2] && cfg->pot_read_seen) {
    st->joy_bits |= JOY_FIRE2;
    // Remembered so that the release clears the bit even if the settings have changed while the
    // key was held.
    st->second_fire_held = 1;
    return r;
  }
  if (int bits = input_joystick_key_bits(cfg, code)) {
    st->joy_bits |= (u8)bits;
    return r;
  }
  if (code == cfg->keys[KEY_RESTORE]) {
    r.effect.restore = 1;
    return r;
  }
  // Joystick bits and RESTORE may be set again without effect on the state, but from here on a
  // repeat would queue another C64 key press.
  if (repeat) return r;

  // Codes of 512 and more have no key queue slot.
  const bool queueable = code >= 0 && code < 512;
  int pos = INPUT_NO_CHANGE;
  int shift = SHIFT_AS_HOST;
  if (code == cfg->keys[KEY_RUNSTOP]) {
    pos = POS_RUN_STOP;
  } else if (code == cfg->keys[KEY_CTRL]) {
    pos = POS_CTRL;
  } else if (code == cfg->keys[KEY_COMMODORE]) {
    // AltGr arrives as Ctrl followed by Alt. Without this test, typing an AltGr character would
    // also press the Commodore key when that is assigned to this Ctrl.
    if (cfg->platform == INPUT_WINDOWS && ev->altgr_ctrl) return r;
    pos = POS_COMMODORE;
  }
  if (pos == INPUT_NO_CHANGE) {
    for (const SpecialKey& s : SPECIAL_KEYS) {
      if (s.key == ev->key) {
        pos = s.pos;
        shift = s.shift;
        break;
      }
    }
  }
  if (pos != INPUT_NO_CHANGE) {
    // A code without a slot is consumed but not pressed, because input_key_up asks for a release
    // only for codes 0 to 511 and the key would stay down.
    if (queueable) {
      r.effect.press_pos = pos;
      r.effect.press_shift = shift;
    }
    return r;
  }

  if (ev->key == HOST_KEY_SHIFT) {
    r.effect.host_shift = 1;
    return r;
  }
  if (ev->key == HOST_KEY_CTRL && cfg->platform == INPUT_WINDOWS) return r;
  // Applies to whatever key gets this far with Alt held. Its down flag is taken back because the
  // toolkit now owns the key: should the release not arrive here, the next press would wrongly
  // count as a repeat.
  if (cfg->platform == INPUT_LINUX && ev->alt && !cfg->single_game) {
    // Alt with a letter belongs to the menu bar's access keys.
    if (has_flag) st->key_down[code] = 0;
    r.answer.consumed = 0;
    return r;
  }

  // Windows leaves the character to the keyboard layout: the character
  // message that follows says which one it is.
  if (cfg->platform == INPUT_WINDOWS) {
    // frontend_key_down keeps the code of such a key as pending, and frontend_key_char later
    // presses the C64 key under that code.
    r.answer.typed = (u8)queueable;
    return r;
  }
  u8 cpos = 0, cshift = 0;
  // A character with no C64 key leaves the result as it is: consumed, with nothing pressed.
  if (queueable && ev->ch != 0 && ascii_to_key((int)ev->ch, &cpos, &cshift)) {
    r.effect.press_pos = cpos;
    r.effect.press_shift = cshift;
  }
  return r;
}

InputResult input_key_up(InputState* st, const InputConfig* cfg, const InputKey* ev) {
  const int code = ev->code;
  const bool linux_flags = cfg->platform == INPUT_LINUX;
  // Cleared before Shift is looked up, so a Shift key being released no longer counts as held.
  if (linux_flags && code >= 0 && code < 256) st->key_down[code] = 0;
  const bool shift_held = linux_flags ? linux_shift_held(st) : ev->shift_held != 0;

  InputResult r = result_none();
  r.effect.code = code;
  // Tests the remembered press, not the present settings, so the bit cannot stick when the
  // keyboard joystick is switched off during the hold.
  if (st->second_fire_held && code == cfg->keys[KEY_FIRE2]) {
    st->joy_bits &= (u8)~JOY_FIRE2;
    st->second_fire_held = 0;
    // The second fire key may itself be a Shift key, and this early return skips the general Shift
    // rule below.
    if (!shift_held) r.effect.host_shift = 0;
    return r;
  }
  if (int bits = input_joystick_key_bits(cfg, code)) {
    st->joy_bits &= (u8)~bits;
    return r;
  }
  if (code == cfg->keys[KEY_RESTORE]) {
    r.effect.restore = 0;
    return r;
  }
  // Shift goes off only with the last Shift key: with codes 50 and 62 both down, releasing 50
  // changes nothing.
  if (ev->key == HOST_KEY_SHIFT && !shift_held) r.effect.host_shift = 0;
  // The release goes by code alone, so the slot is let go even if Shift or the layout now gives
  // the key another character.
  r.effect.release = (u8)(code >= 0 && code < 512);
  return r;
}

// A key still physically held counts as a new press at its next key event on Linux, since its flag
// is gone.
void input_release_all(InputState* st) {
  st->joy_bits = 0;
  st->second_fire_held = 0;
  std::memset(st->key_down, 0, sizeof st->key_down);
}

// Host Shift is set before the press, so the queue already knows it when a key arrives that
// follows the host's Shift.
void input_apply(Machine* m, const InputEffect* e) {
  if (e->restore != INPUT_NO_CHANGE) machine_set_restore(m, e->restore);
  if (e->host_shift != INPUT_NO_CHANGE) keyq_set_host_shift(m, e->host_shift);
  if (e->press_pos != INPUT_NO_CHANGE) keyq_press(m, e->code, e->press_pos, e->press_shift);
  if (e->release) keyq_release(m, e->code);
}

void input_focus_lost(InputState* st, Machine* m) {
  input_release_all(st);
  keyq_clear(m);
  machine_set_restore(m, 0);
}

// Any value other than 1 means port 2, and 3 - port is the other one. Clearing that one keeps a
// direction from sticking in the old port after a swap.
void input_port_value(Machine* m, int joystick_port, int bits) {
  int port = joystick_port == 1 ? 1 : 2;
  machine_set_joystick(m, port, bits);
  machine_set_joystick(m, 3 - port, 0);
}

// axis_map holds two x/y pairs, and either pair can steer. An index of 64 or more lies outside
// axes and leaves that axis out. Values from -16000 to 16000 are the dead zone, so x = -20000
// gives left and x = 9000 nothing.
int input_linux_pad_bits(u32 buttons, const i16 axes[64], const u8 axis_map[4]) {
  int bits = 0;
  for (int pair = 0; pair < 2; pair++) {
    u8 xi = axis_map[pair * 2];
    u8 yi = axis_map[pair * 2 + 1];
    if (xi < 64) {
      if (axes[xi] < -16000) bits |= JOY_LEFT;
      if (axes[xi] > 16000) bits |= JOY_RIGHT;
    }
    if (yi < 64) {
      if (axes[yi] < -16000) bits |= JOY_UP;
      if (axes[yi] > 16000) bits |= JOY_DOWN;
    }
  }
  if (buttons & (1u << 0 | 1u << 3)) bits |= JOY_FIRE;
  if (buttons & (1u << 1)) bits |= JOY_FIRE2;
  if (buttons & (1u << 2)) bits |= JOY_FIRE3;
  return bits;
}

int input_xinput_bits(u16 buttons, i16 stick_x, i16 stick_y) {
  int bits = 0;
  // XInput's y axis grows upwards, the reverse of the Linux axes above.
  if ((buttons & 0x0001) || stick_y > 16000) bits |= JOY_UP;
  if ((buttons & 0x0002) || stick_y < -16000) bits |= JOY_DOWN;
  if ((buttons & 0x0004) || stick_x < -16000) bits |= JOY_LEFT;
  if ((buttons & 0x0008) || stick_x > 16000) bits |= JOY_RIGHT;
  if (buttons & (0x1000 | 0x4000)) bits |= JOY_FIRE;  // A, X
  if (buttons & 0x2000) bits |= JOY_FIRE2;            // B
  if (buttons & 0x8000) bits |= JOY_FIRE3;            // Y
  return bits;
}

int input_mmjoy_bits(u32 x, u32 y, u32 x_min, u32 x_max, u32 y_min, u32 y_max, int has_pov,
                     u32 pov, u32 buttons) {
  int bits = 0;
  if (x_min < x_max) {
    // The outer quarters of the range count as a direction. For 0 to 65535, q is 16383: left below
    // 16383, right above 49152. An axis whose minimum is not below its maximum is ignored.
    u32 q = (x_max - x_min) / 4;
    if (x < x_min + q) bits |= JOY_LEFT;
    if (x > x_max - q) bits |= JOY_RIGHT;
  }
  if (y_min < y_max) {
    u32 q = (y_max - y_min) / 4;
    if (y < y_min + q) bits |= JOY_UP;
    if (y > y_max - q) bits |= JOY_DOWN;
  }
  // The hat angle is in hundredths of a degree, clockwise from up; the centred value 65535 fails
  // the range test.
  if (has_pov && pov <= 35999) {
    // Eight sectors of about 45 degrees, each centred on its direction. Up wraps around zero,
    // hence the two-sided test; 4500 gives up and right, 9000 right alone.
    if (pov <= 2249 || pov >= 33751) bits |= JOY_UP;
    else if (pov <= 6750) bits |= JOY_UP | JOY_RIGHT;
    else if (pov <= 11249) bits |= JOY_RIGHT;
    else if (pov <= 15750) bits |= JOY_DOWN | JOY_RIGHT;
    else if (pov <= 20249) bits |= JOY_DOWN;
    else if (pov <= 24750) bits |= JOY_DOWN | JOY_LEFT;
    else if (pov <= 29249) bits |= JOY_LEFT;
    else bits |= JOY_UP | JOY_LEFT;
  }
  if (buttons & 2u) bits |= JOY_FIRE2;
  if (buttons & 4u) bits |= JOY_FIRE3;
  // Every button but the second and third is plain fire: a mask of 8 gives JOY_FIRE, a mask of 6
  // only the other two.
  if (buttons & ~6u) bits |= JOY_FIRE;
  return bits;
}

void input_linux_key_name(int code, u32 keysym, u32 upper, const char* gdk_name, char* out,
                          int out_size) {
  if (out_size <= 0) return;
  // Counts the terminating zero, so at most 63 bytes of name are written.
  const int limit = out_size < 64 ? out_size : 64;
  out[0] = 0;
  if (keysym != 0) {
    for (const FixedName& f : FIXED_NAMES) {
      if (f.keysym == keysym) {
        std::snprintf(out, (size_t)limit, "%s", f.name);
        return;
      }
    }
    // Leaves out control characters, the space, surrogates and values beyond Unicode, none of
    // which would make a usable label.
    if (upper > 32 && upper <= 0x10FFFF && !(upper >= 0xD800 && upper <= 0xDFFF)) {
      char u[5] = {};
      // Encoded as UTF-8 by hand; the zeroed fifth byte ends even the longest form. For example
      // 0xC4 becomes 0xC3 0x84.
      if (upper < 0x80) {
        u[0] = (char)upper;
      } else if (upper < 0x800) {
        u[0] = (char)(0xC0 | (upper >> 6));
        u[1] = (char)(0x80 | (upper & 0x3F));
      } else if (upper < 0x10000) {
        u[0] = (char)(0xE0 | (upper >> 12));
        u[1] = (char)(0x80 | ((upper >> 6) & 0x3F));
        u[2] = (char)(0x80 | (upper & 0x3F));
      } else {
        u[0] = (char)(0xF0 | (upper >> 18));
        u[1] = (char)(0x80 | ((upper >> 12) & 0x3F));
        u[2] = (char)(0x80 | ((upper >> 6) & 0x3F));
        u[3] = (char)(0x80 | (upper & 0x3F));
      }
      // Used only if it fits whole, as snprintf could otherwise cut it in the middle of a
      // character.
      if ((int)std::strlen(u) < limit) {
        std::snprintf(out, (size_t)limit, "%s", u);
        return;
      }
    }
    if (gdk_name && gdk_name[0]) {
      // Cut at a whole UTF-8 character.
      int n = (int)std::strlen(gdk_name);
      if (n > limit - 1) {
        // Byte n is the first one dropped. While it is a continuation byte, its character began
        // earlier, so the cut moves back to that start.
        n = limit - 1;
        while (n > 0 && ((u8)gdk_name[n] & 0xC0) == 0x80) n--;
      }
      std::memcpy(out, gdk_name, (size_t)n);
      out[n] = 0;
      return;
    }
  }
  // Last resort when the key has no value or no name was found: the bare hardware code, such as
  // "#94".
  std::snprintf(out, (size_t)limit, "#%d", code);
}

namespace {

// Built afresh for each event, so changed settings and a first pot read take effect with the next
// key.
InputConfig frontend_input_config(bool popup_open) {
  const FrontEnd* fe = frontend();
  InputConfig cfg{};
#ifdef _WIN32
  cfg.platform = INPUT_WINDOWS;
#else
  cfg.platform = INPUT_LINUX;
#endif
  cfg.keyboard_joystick = fe->keyboard_joystick;
  cfg.single_game = fe->single_game;
  cfg.pot_read_seen = machine_pot_read_seen(frontend_machine());
  cfg.popup_open = popup_open;
  for (int i = 0; i < KEY_SLOTS; i++) cfg.keys[i] = fe->keys[i];
  return cfg;
}

InputState frontend_input_state() {
  const FrontEnd* fe = frontend();
  InputState st{};
  st.joy_bits = fe->joy_bits;
  st.second_fire_held = fe->second_fire_held;
  // Sized by the InputState array, the smaller of the two, so the copy stays inside both.
  std::memcpy(st.key_down, fe->key_down, sizeof st.key_down);
  return st;
}

void frontend_store_input_state(const InputState& st) {
  FrontEnd* fe = frontend();
  fe->joy_bits = st.joy_bits;
  fe->second_fire_held = st.second_fire_held != 0;
  std::memcpy(fe->key_down, st.key_down, sizeof st.key_down);
}

}  // namespace

InputAnswer frontend_key_down(const InputKey* ev, bool popup_open) {
  InputConfig cfg = frontend_input_config(popup_open);
  InputState st = frontend_input_state();
  InputResult r = input_key_down(&st, &cfg, ev);
  // Must come before the release below, which loads the state again and clears it; storing
  // afterwards would bring the held keys back.
  frontend_store_input_state(st);
  // A new press replaces a character key whose character never came.
  frontend()->pending_char_key = r.answer.typed ? ev->code : 0;
  input_apply(frontend_machine(), &r.effect);
  if (r.answer.release_all) frontend_release_all_input();
  return r.answer;
}

void frontend_key_up(const InputKey* ev) {
  InputConfig cfg = frontend_input_config(false);
  InputState st = frontend_input_state();
  InputResult r = input_key_up(&st, &cfg, ev);
  frontend_store_input_state(st);
  input_apply(frontend_machine(), &r.effect);
}

void frontend_key_char(u32 ch) {
  FrontEnd* fe = frontend();
  const int code = fe->pending_char_key;
  // Forgotten before any test, so one key press yields at most one character, even when that
  // character has no C64 key.
  fe->pending_char_key = 0;
  u8 pos = 0, shift = 0;
  // Code 0 means no key is pending. The upper limit keeps the character from turning negative in
  // the cast to int.
  if (code > 0 && code < 512 && ch != 0 && ch <= 0x7FFFFFFF && ascii_to_key((int)ch, &pos, &shift))
    keyq_press(frontend_machine(), code, pos, shift);
}

void frontend_release_all_input() {
  InputState st = frontend_input_state();
  input_focus_lost(&st, frontend_machine());
  frontend_store_input_state(st);
  // A character message still on its way must not press a key after everything has been let go.
  frontend()->pending_char_key = 0;
}

void frontend_focus_lost() { frontend_release_all_input(); }

int frontend_joystick_key_bits(int code) {
  InputConfig cfg = frontend_input_config(false);
  return input_joystick_key_bits(&cfg, code);
}

void frontend_port_value(int gamepad_bits) {
  const FrontEnd* fe = frontend();
  // Keyboard and gamepad are merged, so either can hold a direction; 0x7F keeps just the seven
  // JOY_ bits.
  input_port_value(frontend_machine(), fe->joystick_port, (gamepad_bits | fe->joy_bits) & 0x7F);
}
