/*
 * Feeds hand-made key events and controller readings to the input functions and checks their
 * results, with no window and no machine. A key test fills an InputConfig, an InputState that
 * starts at zero and an InputKey, and passes them to input_key_down and input_key_up. The result
 * has two halves: the answer tells the shell what to do, such as run a command, and the effect
 * says what changes on the C64 keyboard. Held keys and joystick bits stay in the InputState
 * between calls, so the order of calls within a test matters. The tests for joystick keys,
 * controllers and key names call functions that get all they need as arguments and use no such
 * state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/input.h"

namespace {

// X key values used below.
constexpr u32 XK_RETURN = 0xFF0D, XK_KP_ENTER = 0xFF8D, XK_BACKSPACE = 0xFF08, XK_DELETE = 0xFFFF,
              XK_HOME = 0xFF50, XK_LEFT = 0xFF51, XK_UP = 0xFF52, XK_RIGHT = 0xFF53,
              XK_DOWN = 0xFF54, XK_INSERT = 0xFF63, XK_F1 = 0xFFBE, XK_F2 = 0xFFBF,
              XK_F7 = 0xFFC4, XK_F8 = 0xFFC5, XK_F9 = 0xFFC6, XK_F10 = 0xFFC7, XK_F11 = 0xFFC8,
              XK_F12 = 0xFFC9, XK_PAUSE = 0xFF13, XK_MENU = 0xFF67, XK_SHIFT_L = 0xFFE1,
              XK_SHIFT_R = 0xFFE2, XK_CONTROL_L = 0xFFE3, XK_CONTROL_R = 0xFFE4,
              XK_ESCAPE = 0xFF1B, XK_TAB = 0xFF09, XK_PAGE_UP = 0xFF55, XK_KP_HOME = 0xFF95;

// Everything not set here is zero, so single-game mode, an open popup and a program that reads the
// pot lines are off until a test turns them on.
InputConfig linux_config(bool keyboard_joystick) {
  InputConfig cfg{};
  cfg.platform = INPUT_LINUX;
  cfg.keyboard_joystick = keyboard_joystick;
  for (int i = 0; i < KEY_SLOTS; i++) cfg.keys[i] = LINUX_DEFAULT_KEYS[i];
  return cfg;
}

InputKey key(int code, u32 keysym, u32 ch = 0, bool alt = false, bool ctrl = false) {
  InputKey k{};
  k.code = code;
  k.key = input_key_from_keysym(keysym);
  // X key values below 0x100 are the Latin-1 characters themselves, so 'a' gives its own
  // character, while F12 (0xFFC9) gives 0. A character passed in ch takes precedence.
  k.ch = ch ? ch : (keysym < 0x100 ? keysym : 0);
  k.alt = alt;
  k.ctrl = ctrl;
  return k;
}

// "No change" needs a value of its own because 0 means something in these fields: position 0 is
// the DEL key, and host_shift 0 lets the C64 Shift go.
constexpr int NONE = INPUT_NO_CHANGE;

// One key press with its expected outcome. The event is described by code, keysym, alt and ctrl,
// and joystick turns the keyboard joystick on.
struct PressCase {
  const char* what;
  int code;
  u32 keysym;
  u8 alt, ctrl, joystick;
  // Expected.
  u8 consumed;
  // 0 means that the key runs no command.
  int command;
  int pos, shift;   // key queue press
  int host_shift;
  int restore;
  int joy_bits;
};

// Linux hardware codes of a PC keyboard: Esc 9, Tab 23, a 38, s 39, o 32,
// l 46, Return 36, left Ctrl 37, left Shift 50, right Shift 62, cursor keys
// 111/113/114/116, Page Up 112, Home 110, Insert 118, Delete 119,
// Backspace 22, F1 67, F12 96, keypad 7 79, keypad 5 84, keypad Enter 104.
const PressCase PRESS_CASES[] = {
    {"F12 resets", 96, XK_F12, 0, 0, 0, 1, 104, NONE, 0, NONE, NONE, 0},
    {"Alt+F12 resets too", 96, XK_F12, 1, 0, 0, 1, 104, NONE, 0, NONE, NONE, 0},
    {"Alt+Return full screen", 36, XK_RETURN, 1, 0, 0, 1, 145, NONE, 0, NONE, NONE, 0},
    {"Alt+keypad Enter full screen", 104, XK_KP_ENTER, 1, 0, 0, 1, 145, NONE, 0, NONE, NONE, 0},
    {"Alt+s snapshot", 39, 's', 1, 0, 0, 1, 101, NONE, 0, NONE, NONE, 0},
    {"Alt+S snapshot", 39, 'S', 1, 0, 0, 1, 101, NONE, 0, NONE, NONE, 0},
    {"Alt+l load snapshot", 46, 'l', 1, 0, 0, 1, 102, NONE, 0, NONE, NONE, 0},
    {"F9 freeze", 75, XK_F9, 0, 0, 0, 1, 119, NONE, 0, NONE, NONE, 0},
    {"F10 max speed", 76, XK_F10, 0, 0, 0, 1, 134, NONE, 0, NONE, NONE, 0},
    {"F11 keyboard joystick", 95, XK_F11, 0, 0, 0, 1, 133, NONE, 0, NONE, NONE, 0},
    {"Pause", 127, XK_PAUSE, 0, 0, 0, 1, 137, NONE, 0, NONE, NONE, 0},
    {"Ctrl+O opens", 32, 'o', 0, 1, 0, 1, 100, NONE, 0, NONE, NONE, 0},
    {"Return", 36, XK_RETURN, 0, 0, 0, 1, 0, 1, 255, NONE, NONE, 0},
    {"keypad Enter", 104, XK_KP_ENTER, 0, 0, 0, 1, 0, 1, 255, NONE, NONE, 0},
    {"Backspace", 22, XK_BACKSPACE, 0, 0, 0, 1, 0, 0, 255, NONE, NONE, 0},
    {"Delete", 119, XK_DELETE, 0, 0, 0, 1, 0, 0, 255, NONE, NONE, 0},
    {"Home", 110, XK_HOME, 0, 0, 0, 1, 0, 51, 255, NONE, NONE, 0},
    {"Insert is shifted DEL", 118, XK_INSERT, 0, 0, 0, 1, 0, 0, 1, NONE, NONE, 0},
    {"cursor up forces Shift", 111, XK_UP, 0, 0, 0, 1, 0, 7, 1, NONE, NONE, 0},
    {"cursor down without Shift", 116, XK_DOWN, 0, 0, 0, 1, 0, 7, 0, NONE, NONE, 0},
    {"cursor left forces Shift", 113, XK_LEFT, 0, 0, 0, 1, 0, 2, 1, NONE, NONE, 0},
    {"cursor right without Shift", 114, XK_RIGHT, 0, 0, 0, 1, 0, 2, 0, NONE, NONE, 0},
    {"F1", 67, XK_F1, 0, 0, 0, 1, 0, 4, 0, NONE, NONE, 0},
    {"F2 is shifted F1", 68, XK_F2, 0, 0, 0, 1, 0, 4, 1, NONE, NONE, 0},
    {"F7", 73, XK_F7, 0, 0, 0, 1, 0, 3, 0, NONE, NONE, 0},
    {"F8 is shifted F7", 74, XK_F8, 0, 0, 0, 1, 0, 3, 1, NONE, NONE, 0},
    {"Esc is RUN/STOP", 9, XK_ESCAPE, 0, 0, 0, 1, 0, 63, 255, NONE, NONE, 0},
    {"Tab is CTRL", 23, XK_TAB, 0, 0, 0, 1, 0, 58, 255, NONE, NONE, 0},
    {"left Ctrl is Commodore", 37, XK_CONTROL_L, 0, 1, 0, 1, 0, 61, 255, NONE, NONE, 0},
    {"left Ctrl fires with the keyboard joystick", 37, XK_CONTROL_L, 0, 1, 1, 1, 0, NONE, 0, NONE,
     NONE, JOY_FIRE},
    {"cursor up steers with the keyboard joystick", 111, XK_UP, 0, 0, 1, 1, 0, NONE, 0, NONE, NONE,
     JOY_UP},
    {"Page Up is RESTORE", 112, XK_PAGE_UP, 0, 0, 0, 1, 0, NONE, 0, NONE, 1, 0},
    {"left Shift", 50, XK_SHIFT_L, 0, 0, 0, 1, 0, NONE, 0, 1, NONE, 0},
    {"left Shift stays Shift while the pot lines are unread", 50, XK_SHIFT_L, 0, 0, 1, 1, 0, NONE,
     0, 1, NONE, 0},
    {"keypad 7 is up and left", 79, XK_KP_HOME, 0, 0, 0, 1, 0, NONE, 0, NONE, NONE,
     JOY_UP | JOY_LEFT},
    {"keypad 0 fires", 90, 0xFF9E, 0, 0, 0, 1, 0, NONE, 0, NONE, NONE, JOY_FIRE},
    {"keypad point is the second button", 91, 0xFF9F, 0, 0, 0, 1, 0, NONE, 0, NONE, NONE,
     JOY_FIRE2},
    {"right Ctrl fires", 105, XK_CONTROL_R, 0, 1, 0, 1, 0, NONE, 0, NONE, NONE, JOY_FIRE},
    {"keypad 5 is nothing", 84, 0xFF9D, 0, 0, 0, 1, 0, NONE, 0, NONE, NONE, 0},
    {"Alt+a is left to the menus", 38, 'a', 1, 0, 0, 0, 0, NONE, 0, NONE, NONE, 0},
    {"a types A", 38, 'a', 0, 0, 0, 1, 0, 10, 0, NONE, NONE, 0},
    {"A types shifted A", 38, 'A', 0, 0, 0, 1, 0, 10, 1, NONE, NONE, 0},
    {"quote is shifted 2", 48, '"', 0, 0, 0, 1, 0, 59, 1, NONE, NONE, 0},
    {"Ctrl+a types A (with the Commodore key held elsewhere)", 38, 'a', 0, 1, 0, 1, 0, 10, 0, NONE,
     NONE, 0},
    {"a key without a C64 character", 49, 0x00B0, 0, 0, 0, 1, 0, NONE, 0, NONE, NONE, 0},
};

TEST(InputKeyPress, HostKeysGiveTheirC64KeysAndCommands) {
  for (const PressCase& c : PRESS_CASES) {
    SCOPED_TRACE(c.what);
    // Config and state are new for each row, so no key or joystick bit from an earlier row can
    // turn this press into a repeat.
    InputConfig cfg = linux_config(c.joystick);
    InputState st{};
    InputKey ev = key(c.code, c.keysym, 0, c.alt, c.ctrl);
    InputResult r = input_key_down(&st, &cfg, &ev);
    EXPECT_EQ(r.answer.consumed, c.consumed);
    EXPECT_EQ(r.answer.command, c.command);
    EXPECT_EQ(r.effect.press_pos, c.pos);
    if (c.pos != NONE) {
      EXPECT_EQ(r.effect.press_shift, c.shift);
    }
    EXPECT_EQ(r.effect.host_shift, c.host_shift);
    EXPECT_EQ(r.effect.restore, c.restore);
    EXPECT_EQ(st.joy_bits, c.joy_bits);
    // Pressing a key must never ask for one to be let go; that belongs to input_key_up.
    EXPECT_FALSE(r.effect.release);
  }
}

// Commands 100, 101 and 102 open a file dialog that takes the keyboard, so the key-ups may never
// arrive here and held input has to be released at once. The reset on F12 opens nothing and leaves
// held keys alone.
TEST(InputKeyPress, ShortcutsReleaseInputOnlyWhereADialogTakesTheKeyboard) {
  InputConfig cfg = linux_config(false);
  struct {
    u32 ch;
    u8 alt, ctrl;
    int command;
    u8 release_all;
  } cases[] = {{'s', 1, 0, 101, 1}, {'L', 1, 0, 102, 1}, {'O', 0, 1, 100, 1}};
  for (auto& c : cases) {
    InputState st{};
    // The hardware code is 40 in all three cases, so the shortcut can only be found by its
    // character. Capital L and O have to work like the small letters.
    InputKey ev = key(40, c.ch, c.ch, c.alt, c.ctrl);
    InputResult r = input_key_down(&st, &cfg, &ev);
    EXPECT_EQ(r.answer.command, c.command);
    EXPECT_EQ(r.answer.release_all, c.release_all);
  }
  InputState st{};
  InputKey f12 = key(96, XK_F12);
  EXPECT_EQ(input_key_down(&st, &cfg, &f12).answer.release_all, 0);
}

// All presses share one state and, up to the last step, no key is released, so every second press
// of a key is an auto-repeat.
TEST(InputKeyPress, AutoRepeatIsFilteredExceptForRestoreJoystickAndCtrlO) {
  InputConfig cfg = linux_config(true);
  InputState st{};
  InputKey a = key(38, 'a');
  EXPECT_EQ(input_key_down(&st, &cfg, &a).effect.press_pos, 10);
  InputResult again = input_key_down(&st, &cfg, &a);
  EXPECT_EQ(again.effect.press_pos, NONE) << "a held key is not pressed again";
  // The repeat types nothing but is still consumed, so the shell does not pass it on elsewhere.
  EXPECT_TRUE(again.answer.consumed);

  InputKey f12 = key(96, XK_F12);
  EXPECT_EQ(input_key_down(&st, &cfg, &f12).answer.command, 104);
  EXPECT_EQ(input_key_down(&st, &cfg, &f12).answer.command, 0) << "no second reset while held";

  InputKey restore = key(112, XK_PAGE_UP);
  EXPECT_EQ(input_key_down(&st, &cfg, &restore).effect.restore, 1);
  EXPECT_EQ(input_key_down(&st, &cfg, &restore).effect.restore, 1);

  InputKey up = key(111, XK_UP);
  input_key_down(&st, &cfg, &up);
  // The bit is cleared by hand while the key is still down, so it can only come back if the repeat
  // sets it again.
  st.joy_bits = 0;
  input_key_down(&st, &cfg, &up);
  EXPECT_EQ(st.joy_bits, JOY_UP);

  InputKey ctrl_o = key(32, 'o', 'o', false, true);
  input_key_down(&st, &cfg, &ctrl_o);
  EXPECT_EQ(input_key_down(&st, &cfg, &ctrl_o).answer.command, 100);

  // After the release the same key types again.
  input_key_up(&st, &cfg, &a);
  EXPECT_EQ(input_key_down(&st, &cfg, &a).effect.press_pos, 10);
}

TEST(InputKeyPress, CtrlOInSingleGameModeGoesToTheC64) {
  InputConfig cfg = linux_config(false);
  // Single-game mode drops the Ctrl+O shortcut, so the key goes to the C64 as a plain O at
  // position 38.
  cfg.single_game = 1;
  InputState st{};
  InputKey ev = key(32, 'o', 'o', false, true);
  InputResult r = input_key_down(&st, &cfg, &ev);
  EXPECT_EQ(r.answer.command, 0);
  EXPECT_EQ(r.effect.press_pos, 38);  // O
}

TEST(InputKeyPress, AltInSingleGameModeStillTypes) {
  InputConfig cfg = linux_config(false);
  cfg.single_game = 1;
  InputState st{};
  // Outside single-game mode Alt+a is left to the menus and not consumed; here it types A as if
  // Alt were not held.
  InputKey ev = key(38, 'a', 'a', true, false);
  InputResult r = input_key_down(&st, &cfg, &ev);
  EXPECT_TRUE(r.answer.consumed);
  EXPECT_EQ(r.effect.press_pos, 10);
}

TEST(InputKeyPress, AltKeyLeftToTheMenusForgetsItsDownFlag) {
  InputConfig cfg = linux_config(false);
  InputState st{};
  InputKey ev = key(41, 'f', 'f', true, false);
  EXPECT_FALSE(input_key_down(&st, &cfg, &ev).answer.consumed);
  EXPECT_EQ(st.key_down[41], 0);
  ev.alt = 0;
  EXPECT_EQ(input_key_down(&st, &cfg, &ev).effect.press_pos, 21) << "not taken as a repeat";
}

// Windows leaves characters to the keyboard layout: a character key is only
// marked as typed, and the character message after it says what it types.
TEST(InputKeyPress, WindowsCharacterKeysWaitForTheirCharacter) {
  InputConfig cfg{};
  cfg.platform = INPUT_WINDOWS;
  for (int i = 0; i < KEY_SLOTS; i++) cfg.keys[i] = WINDOWS_DEFAULT_KEYS[i];
  InputState st{};
  InputKey a{};
  a.code = 0x1E;
  a.ch = 'a';  // the shell's letter for shortcuts
  InputResult r = input_key_down(&st, &cfg, &a);
  EXPECT_TRUE(r.answer.typed);
  EXPECT_EQ(r.effect.press_pos, NONE) << "no character guessed from the key";
  // On Windows the event itself says whether it is a repeat. No key-up is sent between these
  // presses, yet Alt+S below still gives its command once repeat is back at 0.
  a.repeat = 1;
  EXPECT_FALSE(input_key_down(&st, &cfg, &a).answer.typed) << "a repeat types nothing again";
  a.repeat = 0;
  a.alt = 1;
  a.ch = 's';
  r = input_key_down(&st, &cfg, &a);
  EXPECT_EQ(r.answer.command, 101) << "Alt+S";
  EXPECT_FALSE(r.answer.typed);
  InputKey ret{};
  ret.code = 0x1C;
  ret.key = HOST_KEY_RETURN;
  r = input_key_down(&st, &cfg, &ret);
  EXPECT_FALSE(r.answer.typed) << "special keys press their C64 key themselves";
  EXPECT_EQ(r.effect.press_pos, 1);
  InputKey ctrl{};
  // 0x100 marks an extended key, so right Ctrl is 0x11D and left Ctrl is 0x1D. The two have
  // different jobs and must not be mixed up.
  ctrl.code = 0x11D;  // right Ctrl: the keypad's fire
  ctrl.key = HOST_KEY_CTRL;
  EXPECT_FALSE(input_key_down(&st, &cfg, &ctrl).answer.typed);
  // Windows reports AltGr as a left Ctrl followed by right Alt. Without the altgr_ctrl mark, every
  // character typed with AltGr would also press the Commodore key.
  InputKey altgr = ctrl;
  altgr.code = 0x1D;  // left Ctrl in front of AltGr
  altgr.altgr_ctrl = 1;
  r = input_key_down(&st, &cfg, &altgr);
  EXPECT_EQ(r.effect.press_pos, NONE) << "not the Commodore key";
  EXPECT_FALSE(r.answer.typed);
}

TEST(InputKeyPress, MenuKeyOpensOnePopup) {
  InputConfig cfg = linux_config(false);
  InputState st{};
  InputKey menu = key(135, XK_MENU);
  EXPECT_TRUE(input_key_down(&st, &cfg, &menu).answer.popup);
  // The key is let go first, so the second press is not a repeat and popup_open is the only thing
  // that can hold back the popup.
  input_key_up(&st, &cfg, &menu);
  cfg.popup_open = 1;
  InputResult r = input_key_down(&st, &cfg, &menu);
  EXPECT_FALSE(r.answer.popup);
  EXPECT_TRUE(r.answer.consumed);
}

TEST(InputSecondFire, LeftShiftFiresOnlyWhenTheProgramReadsTheButton) {
  InputConfig cfg = linux_config(true);
  // Both conditions are needed: the keyboard joystick is on and the program has read the pot
  // lines. With the joystick alone, left Shift stays Shift, as the press table shows.
  cfg.pot_read_seen = 1;
  InputState st{};
  InputKey lshift = key(50, XK_SHIFT_L);
  InputKey rshift = key(62, XK_SHIFT_R);
  InputResult r = input_key_down(&st, &cfg, &lshift);
  EXPECT_EQ(st.joy_bits, JOY_FIRE2);
  EXPECT_TRUE(st.second_fire_held);
  EXPECT_EQ(r.effect.host_shift, NONE);

  // Right Shift never becomes a fire button and presses the C64 Shift as usual, even while left
  // Shift is held as the second button.
  EXPECT_EQ(input_key_down(&st, &cfg, &rshift).effect.host_shift, 1);
  // Letting left Shift go clears the button but must not touch the C64 Shift, which right Shift is
  // still holding. Only the release of right Shift below lets it go.
  r = input_key_up(&st, &cfg, &lshift);
  EXPECT_EQ(st.joy_bits, 0);
  EXPECT_FALSE(st.second_fire_held);
  EXPECT_EQ(r.effect.host_shift, NONE) << "right Shift still holds the C64 Shift";
  EXPECT_FALSE(r.effect.release);

  r = input_key_up(&st, &cfg, &rshift);
  EXPECT_EQ(r.effect.host_shift, 0);
  EXPECT_TRUE(r.effect.release);
}

TEST(InputSecondFire, ReleaseWithoutAnotherShiftLetsTheC64ShiftGo) {
  InputConfig cfg = linux_config(true);
  cfg.pot_read_seen = 1;
  InputState st{};
  InputKey lshift = key(50, XK_SHIFT_L);
  input_key_down(&st, &cfg, &lshift);
  InputResult r = input_key_up(&st, &cfg, &lshift);
  // The press never set the C64 Shift, but the release still sends 0 rather than "no change",
  // because no other Shift key is held.
  EXPECT_EQ(r.effect.host_shift, 0);
  EXPECT_FALSE(r.effect.release);
}

TEST(InputKeyRelease, EachKindOfKeyIsLetGoTheWayItWasPressed) {
  InputConfig cfg = linux_config(true);
  InputState st{};
  InputKey up = key(111, XK_UP), kp9 = key(81, 0xFF9A), restore = key(112, XK_PAGE_UP),
           a = key(38, 'a');
  input_key_down(&st, &cfg, &up);
  input_key_down(&st, &cfg, &kp9);
  EXPECT_EQ(st.joy_bits, JOY_UP | JOY_RIGHT);
  InputResult r = input_key_up(&st, &cfg, &kp9);
  // A release clears the bits of its own key without looking at other keys. Cursor up is still
  // down here, yet its bit goes too, because keypad 9 stands for up and right together.
  EXPECT_EQ(st.joy_bits, 0) << "keypad 9 clears up and right";
  EXPECT_FALSE(r.effect.release);

  input_key_down(&st, &cfg, &restore);
  r = input_key_up(&st, &cfg, &restore);
  EXPECT_EQ(r.effect.restore, 0);
  EXPECT_FALSE(r.effect.release);

  input_key_down(&st, &cfg, &a);
  r = input_key_up(&st, &cfg, &a);
  EXPECT_TRUE(r.effect.release);
  // The code of the released key goes along with the release, so the receiver can tell which of
  // the held keys to let go.
  EXPECT_EQ(r.effect.code, 38);
  EXPECT_EQ(st.key_down[38], 0);
}

TEST(InputKeyCodes, LargeHardwareCodesStayOutOfTheFlagsAndTheQueue) {
  InputConfig cfg = linux_config(false);
  InputState st{};
  u8 before[256];
  std::memcpy(before, st.key_down, sizeof before);
  // The values sit around two limits: codes below 256 have a held flag, codes from 256 to 511
  // still type but have no flag, and codes from 512 on do nothing.
  for (int code : {255, 256, 300, 511, 512, 700, 100000}) {
    SCOPED_TRACE(code);
    InputKey ev = key(code, 'a');
    InputResult down = input_key_down(&st, &cfg, &ev);
    InputResult again = input_key_down(&st, &cfg, &ev);
    InputResult up = input_key_up(&st, &cfg, &ev);
    if (code < 256) {
      EXPECT_EQ(again.effect.press_pos, NONE);
    } else if (code < 512) {
      EXPECT_EQ(down.effect.press_pos, 10);
      EXPECT_EQ(again.effect.press_pos, 10) << "no flag, so never a repeat";
      EXPECT_TRUE(up.effect.release);
    } else {
      EXPECT_EQ(down.effect.press_pos, NONE);
      EXPECT_FALSE(up.effect.release);
    }
  }
  // Of the codes tried, only 255 has a flag, and its key-up sets it back to 0. The whole array
  // must therefore end as it began.
  before[255] = 0;
  EXPECT_EQ(std::memcmp(before, st.key_down, sizeof before), 0);
}

TEST(InputKeyCodes, FocusLossForgetsEveryHeldKey) {
  InputConfig cfg = linux_config(true);
  InputState st{};
  InputKey a = key(38, 'a'), up = key(111, XK_UP);
  input_key_down(&st, &cfg, &a);
  input_key_down(&st, &cfg, &up);
  // A window that loses the focus gets no more key-ups. Without this call the joystick would keep
  // its direction, and the next press of a would be dropped as a repeat.
  input_release_all(&st);
  EXPECT_EQ(st.joy_bits, 0);
  EXPECT_EQ(input_key_down(&st, &cfg, &a).effect.press_pos, 10);
}

TEST(InputJoystickKeys, RedefinedKeysOnlyWhileTheKeyboardJoystickIsOn) {
  InputConfig cfg = linux_config(false);
  // Code 38 is the A key and 83 is keypad 4. The redefined key steers only when the keyboard
  // joystick is on, the keypad key in either setting.
  cfg.keys[KEY_LEFT] = 38;
  EXPECT_EQ(input_joystick_key_bits(&cfg, 38), 0);
  EXPECT_EQ(input_joystick_key_bits(&cfg, 83), JOY_LEFT) << "the keypad always steers";
  cfg.keyboard_joystick = 1;
  EXPECT_EQ(input_joystick_key_bits(&cfg, 38), JOY_LEFT);
  EXPECT_EQ(input_joystick_key_bits(&cfg, 37), JOY_FIRE);

  InputConfig win{};
  win.platform = INPUT_WINDOWS;
  for (int i = 0; i < KEY_SLOTS; i++) win.keys[i] = WINDOWS_DEFAULT_KEYS[i];
  EXPECT_EQ(input_joystick_key_bits(&win, 0x48), JOY_UP);
  // 0x148 has the same low byte as keypad 8 (0x48), so the extended bit must be part of the
  // comparison.
  EXPECT_EQ(input_joystick_key_bits(&win, 0x148), 0) << "extended: the cursor block";
  EXPECT_EQ(input_joystick_key_bits(&win, 0x11D), JOY_FIRE) << "right Ctrl";
}

TEST(InputGamepads, LinuxSticksHatsAndButtons) {
  i16 axes[64] = {};
  // A map names the axes for stick X, stick Y, hat X and hat Y in that order, with 255 for one
  // that is absent. With hat_only, axis 0 is the hat's X and axis 6 means nothing.
  const u8 both[4] = {0, 1, 6, 7}, hat_only[4] = {255, 255, 0, 1}, none[4] = {255, 255, 255, 255};
  struct {
    const u8* map;
    int axis;
    i16 value;
    int bits;
  } cases[] = {
      {both, 0, -16000, 0},        {both, 0, -16001, JOY_LEFT}, {both, 0, 16001, JOY_RIGHT},
      {both, 1, -32767, JOY_UP},   {both, 1, 16001, JOY_DOWN},  {both, 6, -20000, JOY_LEFT},
      {both, 7, 32767, JOY_DOWN},  {hat_only, 0, -32767, JOY_LEFT},
      {hat_only, 6, -32767, 0},    {none, 0, -32767, 0},
  };
  for (auto& c : cases) {
    // Clears the value of the case before; otherwise two axes could be off centre at once.
    std::memset(axes, 0, sizeof axes);
    axes[c.axis] = c.value;
    EXPECT_EQ(input_linux_pad_bits(0, axes, c.map), c.bits) << c.axis << " " << c.value;
  }
  std::memset(axes, 0, sizeof axes);
  // The map without axes leaves the buttons as the only source of bits. Buttons 0 and 3 both fire,
  // 1 and 2 are the second and third buttons, and button 4 has no effect.
  EXPECT_EQ(input_linux_pad_bits(1u << 0, axes, none), JOY_FIRE);
  EXPECT_EQ(input_linux_pad_bits(1u << 3, axes, none), JOY_FIRE);
  EXPECT_EQ(input_linux_pad_bits(1u << 1, axes, none), JOY_FIRE2);
  EXPECT_EQ(input_linux_pad_bits(1u << 2, axes, none), JOY_FIRE3);
  EXPECT_EQ(input_linux_pad_bits(1u << 4, axes, none), 0);
}

TEST(InputGamepads, WindowsControllers) {
  // The dead zone includes its limit: -16000 is still centred and -16001 is left.
  EXPECT_EQ(input_xinput_bits(0, -16000, 0), 0);
  // XInput's Y axis grows upwards, so +16001 is up here, while the same value on a Linux stick is
  // down.
  EXPECT_EQ(input_xinput_bits(0, -16001, 16001), JOY_LEFT | JOY_UP);
  EXPECT_EQ(input_xinput_bits(0x1000, 0, 0), JOY_FIRE);
  EXPECT_EQ(input_xinput_bits(0x2000 | 0x8000, 0, 0), JOY_FIRE2 | JOY_FIRE3);
  // Both axes are near the middle of 0 to 65535, so the directions come from the hat alone. Its
  // angle is in hundredths of a degree: 4500 is 45 degrees, up and right. 65535 in the next line
  // means the hat is centred.
  EXPECT_EQ(input_mmjoy_bits(32767, 32767, 0, 65535, 0, 65535, 1, 4500, 0), JOY_UP | JOY_RIGHT);
  EXPECT_EQ(input_mmjoy_bits(32767, 32767, 0, 65535, 0, 65535, 1, 65535, 0), 0);
  EXPECT_EQ(input_mmjoy_bits(0, 65535, 0, 65535, 0, 65535, 0, 0, 0), JOY_LEFT | JOY_DOWN);
  EXPECT_EQ(input_mmjoy_bits(0, 0, 5, 5, 5, 5, 0, 0, 0), 0) << "axes without a range";
  EXPECT_EQ(input_mmjoy_bits(32767, 32767, 0, 65535, 0, 65535, 0, 0, 1), JOY_FIRE);
  EXPECT_EQ(input_mmjoy_bits(32767, 32767, 0, 65535, 0, 65535, 0, 0, 2), JOY_FIRE2);
}

TEST(InputKeyNames, LinuxNames) {
  // upper is the capital letter to show, or 0 for a key without one, and gdk is the toolkit's own
  // name, which may be null. The result is UTF-8, so 0xDC becomes the two bytes C3 9C. Without a
  // character or a name, the hardware code is shown, as in "#200".
  struct {
    int code;
    u32 keysym, upper;
    const char* gdk;
    const char* name;
  } cases[] = {
      {111, XK_UP, 0, "Up", "\xE2\x86\x91"},
      {37, XK_CONTROL_L, 0, "Control_L", "L-Ctrl"},
      {9, XK_ESCAPE, 0, "Escape", "Esc"},
      {65, ' ', ' ', "space", "Space"},
      {38, 'a', 'A', "a", "A"},
      {34, 0xFC, 0xDC, "udiaeresis", "\xC3\x9C"},
      {67, XK_F1, 0, "F1", "F1"},
      {200, 0, 0, nullptr, "#200"},
      {201, 0x1008FF11, 0, nullptr, "#201"},
  };
  for (auto& c : cases) {
    char out[64];
    input_linux_key_name(c.code, c.keysym, c.upper, c.gdk, out, sizeof out);
    EXPECT_EQ(std::string(out), c.name);
  }
  std::string long_name(100, 'x');
  char out[64];
  input_linux_key_name(1, 0xFFFFFF, 0, long_name.c_str(), out, sizeof out);
  // The 100 characters are cut to the 64-byte buffer: 63 of them and the closing zero, so strlen
  // never reads past the end.
  EXPECT_EQ(std::strlen(out), 63u);
}

}  // namespace
