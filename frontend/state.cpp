/*
 * Holds the one FrontEnd and the one Machine that the front end shares through two accessors, and
 * gives the FrontEnd its defaults.
 */
#include "frontend/frontend.h"

#include "core/machine/machine.h"
#include "frontend/messages.h"

namespace {
// The Machine is several hundred KB: one instance for the whole run, never
// copied.
Machine g_machine;
FrontEnd g_frontend;
}  // namespace

FrontEnd* frontend() { return &g_frontend; }
Machine* frontend_machine() { return &g_machine; }

void frontend_init(SettingsStore* settings, const FrontEndPaths& paths) {
  FrontEnd& fe = g_frontend;
  // Discards everything held so far, so saved settings have to be loaded after this call. The
  // store is kept by pointer and must outlive its use.
  fe = FrontEnd{};
  fe.settings = settings;
  fe.paths = paths;
  fe.true_drive = true;
  fe.auto_warp = true;
  fe.expansion = EXPANSION_NONE;
  fe.language_setting = -1;
  const int* keys = host_default_keys();
  for (int i = 0; i < KEY_SLOTS; i++) fe.keys[i] = keys[i];
  fe.joystick_port = 2;
  fe.window_scale = 2;
  fe.language = LANGUAGE_ENGLISH;
}

std::string frontend_base_title() {
  const FrontEnd* fe = frontend();
  if (fe->single_game) return fe->game_title + " - VYN";
  return "VYN - Commodore 64";
}
