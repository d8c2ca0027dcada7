#pragma once
// Host keyboard and game controllers: which host key becomes which C64 key,
// joystick bit or command. The rules are plain functions over the key event
// and a small state record so every shell shares them; a shell only turns
// its toolkit's events into InputKey values and carries out the answer.
#include "core/types.h"
#include "frontend/settings.h"

struct Machine;

enum : int {
  JOY_UP = 1,
  JOY_DOWN = 2,
  JOY_LEFT = 4,
  JOY_RIGHT = 8,
  JOY_FIRE = 16,
  JOY_FIRE2 = 32,
  JOY_FIRE3 = 64,
};

enum : u8 { INPUT_LINUX = 0, INPUT_WINDOWS = 1 };

// Host key identities the rules care about; everything else is HOST_KEY_OTHER
// and may still type a character.
enum : int {
  HOST_KEY_OTHER = 0,
  HOST_KEY_F1, HOST_KEY_F2, HOST_KEY_F3, HOST_KEY_F4, HOST_KEY_F5, HOST_KEY_F6,
  HOST_KEY_F7, HOST_KEY_F8, HOST_KEY_F9, HOST_KEY_F10, HOST_KEY_F11, HOST_KEY_F12,
  HOST_KEY_RETURN,
  HOST_KEY_KP_ENTER,
  HOST_KEY_BACKSPACE,
  HOST_KEY_DELETE,
  HOST_KEY_HOME,
  HOST_KEY_LEFT,
  HOST_KEY_UP,
  HOST_KEY_RIGHT,
  HOST_KEY_DOWN,
  HOST_KEY_INSERT,
  HOST_KEY_PAUSE,
  HOST_KEY_MENU,
  HOST_KEY_SHIFT,
  HOST_KEY_CTRL,
  HOST_KEY_ESCAPE,
};

// X keyboard symbols (GDK key values) of the keys above.
int input_key_from_keysym(u32 keysym);

struct InputKey {
  int code;   // host hardware key code
  int key;    // HOST_KEY_*
  u32 ch;     // character the key types (Unicode), 0 for none
  u8 alt;
  u8 ctrl;
  u8 repeat;  // Windows: the key message says it was already down
  u8 altgr_ctrl;  // Windows: the Ctrl press the system puts before AltGr
  u8 shift_held;  // Windows, releases: the system still sees a Shift key down
};

// What the front end itself must do once the rules have run.
struct InputAnswer {
  u8 consumed;     // 0: leave the key to the toolkit
  u8 release_all;  // release all input before the command
  u8 popup;        // open the popup menu (Menu key)
  u8 typed;        // Windows: the key types what the character message after it says
  int command;     // command number, 0 for none
};

// Settings and machine facts the rules read.
struct InputConfig {
  u8 platform;
  u8 keyboard_joystick;
  u8 single_game;
  u8 pot_read_seen;
  u8 popup_open;
  int keys[KEY_SLOTS];
};

// State kept between events.
struct InputState {
  u8 joy_bits;          // keyboard-joystick bits
  u8 second_fire_held;
  u8 key_down[256];     // Linux: hardware key codes now held
};

constexpr int INPUT_NO_CHANGE = -1;

// The Machine-side effect of one event, in the order it is applied.
struct InputEffect {
  int restore;     // INPUT_NO_CHANGE, 0 up, 1 down
  int host_shift;  // INPUT_NO_CHANGE, 0 off, 1 on
  int press_pos;   // matrix position to press, or INPUT_NO_CHANGE
  int press_shift; // shift mode of that press
  u8 release;      // release the key queue slot of the code
  int code;
};

struct InputResult {
  InputAnswer answer;
  InputEffect effect;
};

int input_joystick_key_bits(const InputConfig* cfg, int code);
InputResult input_key_down(InputState* st, const InputConfig* cfg, const InputKey* ev);
InputResult input_key_up(InputState* st, const InputConfig* cfg, const InputKey* ev);
void input_release_all(InputState* st);
void input_apply(Machine* m, const InputEffect* e);
// Focus lost or all input released: state cleared, queue and RESTORE let go.
void input_focus_lost(InputState* st, Machine* m);
// The chosen port gets the bits, the other port nothing.
void input_port_value(Machine* m, int joystick_port, int bits);

// Game controllers.
int input_linux_pad_bits(u32 buttons, const i16 axes[64], const u8 axis_map[4]);
int input_xinput_bits(u16 buttons, i16 stick_x, i16 stick_y);
int input_mmjoy_bits(u32 x, u32 y, u32 x_min, u32 x_max, u32 y_min, u32 y_max,
                     int has_pov, u32 pov, u32 buttons);

// Display name of a Linux key: keysym is the key value of the code with no
// modifiers (0 when none), upper its Unicode character in upper case, gdk_name
// the toolkit's name of the key value (may be null). Writes at most 63 bytes.
void input_linux_key_name(int code, u32 keysym, u32 upper, const char* gdk_name,
                          char* out, int out_size);

// The same rules on the program's FrontEnd and Machine (Linux key events:
// the key value, its Unicode character, the hardware code and the modifier
// flags turned into an InputKey by the shell). The answer says what is left
// for the shell to do: a command, the popup menu, or nothing.
InputAnswer frontend_key_down(const InputKey* ev, bool popup_open);
void frontend_key_up(const InputKey* ev);
// Windows: the character the system made of the last key press that was
// left to it (the pending character key); that key is then forgotten.
void frontend_key_char(u32 ch);
void frontend_focus_lost();
void frontend_release_all_input();
int frontend_joystick_key_bits(int code);
void frontend_port_value(int gamepad_bits);
