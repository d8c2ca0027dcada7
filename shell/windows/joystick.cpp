/*
 * Merges the state of XInput pads and multimedia joysticks into one set of direction and button
 * bits. joysticks_load_xinput and joysticks_enumerate prepare the Joysticks that joysticks_bits
 * then polls. Polling also shortens the list when a joystick stops answering.
 */
#include "shell/windows/joystick.h"

#include <cwctype>

#include "frontend/input.h"

namespace {

DWORD position_flags(const JOYCAPSW& caps) {
  return JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS |
         ((caps.wCaps & JOYCAPS_POVCTS) ? JOY_RETURNPOVCTS : JOY_RETURNPOV);
}

bool read_position(UINT id, const JOYCAPSW& caps, JOYINFOEX* info) {
  *info = JOYINFOEX{};
  info->dwSize = sizeof *info;
  info->dwFlags = position_flags(caps);
  return joyGetPosEx(id, info) == JOYERR_NOERROR;
}

}  // namespace

bool mm_joystick_is_xbox(const wchar_t* name) {
  // Zero-filled and written up to index 30 at most, so the copy stays terminated even for a longer
  // name.
  wchar_t lower[32] = {};
  for (int i = 0; i < 31 && name[i]; i++) lower[i] = (wchar_t)std::towlower(name[i]);
  for (int i = 0; i + 4 <= 31 && lower[i]; i++)
    if (lower[i] == L'x' && lower[i + 1] == L'b' && lower[i + 2] == L'o' && lower[i + 3] == L'x')
      return true;
  return false;
}

void mm_joystick_drop(MmJoystick* list, int* count, int i) {
  if (i < 0 || i >= *count) return;
  // Order is not kept: dropping entry 0 of A, B, C leaves C, B. For the last entry this is a
  // harmless self-copy.
  list[i] = list[*count - 1];
  (*count)--;
}

void joysticks_load_xinput(Joysticks* j) {
  j->xinput_get_state = nullptr;
  for (const wchar_t* name : {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll"}) {
    HMODULE lib = LoadLibraryW(name);
    if (!lib) continue;
    FARPROC f = GetProcAddress(lib, "XInputGetState");
    if (f) {
      // The detour through void* converts between unrelated function pointer types without a
      // compiler warning.
      j->xinput_get_state = reinterpret_cast<DWORD(WINAPI*)(DWORD, XINPUT_STATE*)>(
          reinterpret_cast<void*>(f));
      return;
    }
    FreeLibrary(lib);
  }
}

void joysticks_enumerate(Joysticks* j) {
  j->count = 0;
  const UINT ids = joyGetNumDevs();
  for (UINT id = 0; id < ids && j->count < MM_JOYSTICKS_MAX; id++) {
    JOYCAPSW caps{};
    if (joyGetDevCapsW(id, &caps, sizeof caps) != JOYERR_NOERROR) continue;
    JOYINFOEX info;
    // Drivers can report capabilities for a slot with nothing plugged in; a successful read shows
    // that a joystick is there.
    if (!read_position(id, caps, &info)) continue;
    if (mm_joystick_is_xbox(caps.szPname)) continue;
    j->list[j->count].id = id;
    j->list[j->count].caps = caps;
    j->count++;
  }
}

int joysticks_bits(Joysticks* j) {
  int bits = 0;
  if (j->xinput_get_state) {
    for (DWORD pad = 0; pad < 4; pad++) {
      XINPUT_STATE s{};
      if (j->xinput_get_state(pad, &s) != ERROR_SUCCESS) continue;
      bits |= input_xinput_bits(s.Gamepad.wButtons, s.Gamepad.sThumbLX, s.Gamepad.sThumbLY);
    }
  }
  // i advances only after a successful read, because a drop puts an unread entry in the same slot.
  for (int i = 0; i < j->count;) {
    const MmJoystick& e = j->list[i];
    JOYINFOEX info;
    if (!read_position(e.id, e.caps, &info)) {
      mm_joystick_drop(j->list, &j->count, i);
      continue;  // the one moved here is read next
    }
    const JOYCAPSW& c = e.caps;
    bits |= input_mmjoy_bits(info.dwXpos, info.dwYpos, c.wXmin, c.wXmax, c.wYmin, c.wYmax,
                             (c.wCaps & JOYCAPS_HASPOV) != 0, info.dwPOV, info.dwButtons);
    i++;
  }
  return bits;
}
