#pragma once
// Key messages as the front end's key rules see them. Pure functions of the
// message parameters, so that they can be checked without a keyboard.
#include <string>

#include "core/types.h"

// The host key code of a key message: the scan code (bits 16..23 of its
// second parameter) plus 256 when the extended-key flag (bit 24) is set.
inline int win_key_code(i64 lparam) {
  return (int)((lparam >> 16) & 0xFF) + (((lparam >> 24) & 1) ? 256 : 0);
}
// The key was already down (bit 30): an auto-repeat.
inline bool win_key_repeat(i64 lparam) { return ((lparam >> 30) & 1) != 0; }
// Alt was held (bit 29, the context code of system key messages).
inline bool win_key_alt(i64 lparam) { return ((lparam >> 29) & 1) != 0; }

// The HOST_KEY_* identity of a virtual key (code tells the keypad's Enter
// from the main Return).
int win_host_key(unsigned vk, int code);

// The letter a virtual key stands for on any layout ('a'..'z'), for the Alt
// and Ctrl shortcuts; 0 for other keys.
u32 win_shortcut_char(unsigned vk);

// Whether an Alt+character (system character) message is the program's:
// Return, S and L (the shortcuts), and in single-game mode every character
// but the space (there is no menu bar to open). Others go to the system.
bool win_system_char_consumed(u32 ch, bool single_game);

// The display name of a key code when the system has none.
std::string win_unnamed_key(int code);
