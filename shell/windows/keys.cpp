/*
 * Translates virtual keys and characters into the front end's key identities and shortcut letters,
 * by table or simple ranges and without any stored state.
 */
#include "shell/windows/keys.h"

#include <cstdio>

#include "frontend/input.h"

namespace {

// Virtual-key codes (winuser.h), so that this file needs no Windows header.
struct VirtualKey {
  unsigned vk;
  int key;
};

// The general Shift and Ctrl codes and their left and right variants share one identity, so either
// side counts as the same key.
constexpr VirtualKey VIRTUAL_KEYS[] = {
    {0x70, HOST_KEY_F1},     {0x71, HOST_KEY_F2},        {0x72, HOST_KEY_F3},
    {0x73, HOST_KEY_F4},     {0x74, HOST_KEY_F5},        {0x75, HOST_KEY_F6},
    {0x76, HOST_KEY_F7},     {0x77, HOST_KEY_F8},        {0x78, HOST_KEY_F9},
    {0x79, HOST_KEY_F10},    {0x7A, HOST_KEY_F11},       {0x7B, HOST_KEY_F12},
    {0x08, HOST_KEY_BACKSPACE}, {0x2E, HOST_KEY_DELETE}, {0x24, HOST_KEY_HOME},
    {0x25, HOST_KEY_LEFT},   {0x26, HOST_KEY_UP},        {0x27, HOST_KEY_RIGHT},
    {0x28, HOST_KEY_DOWN},   {0x2D, HOST_KEY_INSERT},    {0x13, HOST_KEY_PAUSE},
    {0x5D, HOST_KEY_MENU},   {0x10, HOST_KEY_SHIFT},     {0xA0, HOST_KEY_SHIFT},
    {0xA1, HOST_KEY_SHIFT},  {0x11, HOST_KEY_CTRL},      {0xA2, HOST_KEY_CTRL},
    {0xA3, HOST_KEY_CTRL},   {0x1B, HOST_KEY_ESCAPE},
};

constexpr unsigned VK_RETURN_KEY = 0x0D;

}  // namespace

int win_host_key(unsigned vk, int code) {
  // The keypad's Enter is the Return key's scan code with the extended flag.
  if (vk == VK_RETURN_KEY) return code >= 256 ? HOST_KEY_KP_ENTER : HOST_KEY_RETURN;
  for (const VirtualKey& v : VIRTUAL_KEYS)
    if (v.vk == vk) return v.key;
  return HOST_KEY_OTHER;
}

u32 win_shortcut_char(unsigned vk) {
  // Letter keys have the codes of the ASCII capitals: 0x53 is 'S' and gives 's'.
  return vk >= 'A' && vk <= 'Z' ? (u32)(vk - 'A' + 'a') : 0;
}

bool win_system_char_consumed(u32 ch, bool single_game) {
  if (ch == '\r' || ch == 'S' || ch == 's' || ch == 'L' || ch == 'l') return true;
  return single_game && ch != ' ';
}

std::string win_unnamed_key(int code) {
  char name[16];
  // Code 284 becomes "#284"; 16 characters hold even the longest int.
  std::snprintf(name, sizeof name, "#%d", code);
  return name;
}
