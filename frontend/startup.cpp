/*
 * Brings the program up in three steps: frontend_startup_begin prepares settings and machine,
 * frontend_startup_window_shown runs once the window is there, and frontend_startup_finish
 * installs ROMs and opens the game or the file named on the command line. The steps share the
 * FrontEnd, whose spans into own_file must stay valid until the last step has used them. ROMs
 * therefore come before any program is opened, and own_file is released at the very end.
 */
#include "core/machine/machine.h"
#include "core/sid/sid.h"
#include "frontend/commands.h"
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/shell.h"
#include "frontend/single_game.h"

void frontend_apply_machine_config() {
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  machine_set_model(m, fe->ntsc ? MODEL_NTSC : MODEL_PAL);
  machine_set_c64c(m, fe->c64c);
  // The C64C board always comes with the 6526A CIAs.
  machine_set_cia_model(m, fe->c64c);
  sid_set_model(m, fe->sid_8580 ? 1 : 0);
  fe->frame_period = 0;
  // During frontend_startup_begin there is no window yet to carry a title.
  if (fe->window_exists) shell_set_title(frontend_base_title());
}

// Sets both sizes on every call, 0 for the one not chosen, so switching from one expansion to the
// other removes the first. The machine is reset each time.
void frontend_apply_expansion() {
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  const u32 reu_kb = fe->expansion == EXPANSION_REU512   ? 512
                     : fe->expansion == EXPANSION_REU16M ? 16384
                                                         : 0;
  reu_set_size(m, reu_kb);
  georam_set_size(m, fe->expansion == EXPANSION_GEORAM ? 512 : 0);
  machine_reset(m);
}

bool frontend_startup_begin(SettingsStore* settings, const FrontEndPaths& paths) {
  frontend_init(settings, paths);
  FrontEnd* fe = frontend();
  // Comes first because single_game decides the later steps. The language is set before the
  // payload is opened, so that the damage message appears in the user's language.
  frontend_game_container_read();
  frontend_load_key_settings();
  frontend_load_language_setting();
  frontend_set_language(fe->language_setting);
  if (fe->single_game && !frontend_game_payload_open()) {
    shell_message(SHELL_ERROR, message_text(79));
    return false;
  }
  machine_init(frontend_machine(), 44100);
  frontend_load_machine_settings();
  // Applied after the saved settings, so the game's own configuration wins.
  if (fe->single_game) frontend_game_apply_conf();
  frontend_apply_machine_config();
  frontend_apply_expansion();
  return true;
}

void frontend_startup_window_shown() {
  FrontEnd* fe = frontend();
  fe->window_exists = true;
  fe->last_mouse_ms = shell_now_ms();
  if (frontend_fullscreen_setting() && !fe->fullscreen) shell_set_fullscreen(true);
}

namespace {

// The three main ROMs had their sizes checked when the container was read; the drive ROMs are
// checked here, and one of the wrong length is treated as absent.
void install_carried_roms(FrontEnd* fe) {
  Machine* m = frontend_machine();
  machine_install_roms(m, fe->carried_basic.data, fe->carried_kernal.data,
                       fe->carried_chargen.data);
  fe->drive1541_rom.clear();
  fe->drive1581_rom.clear();
  if (fe->carried_1541.data && fe->carried_1541.length == u32(ROM_1541_SIZE))
    fe->drive1541_rom.assign(fe->carried_1541.data, fe->carried_1541.data + ROM_1541_SIZE);
  if (fe->carried_1581.data && fe->carried_1581.length == u32(ROM_1581_SIZE))
    fe->drive1581_rom.assign(fe->carried_1581.data, fe->carried_1581.data + ROM_1581_SIZE);
  frontend_apply_drive_roms();
  machine_reset(m);
}

}  // namespace

void frontend_startup_finish(const std::string& first_argument) {
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  if (fe->carries_roms)
    install_carried_roms(fe);
  else
    frontend_search_roms();
  frontend_update_menu_states();
  // For a few seconds the status line says which ROMs run.
  if (fe->builtin_roms) {
    fe->status_text = message_text(87);
    fe->status_expiry = shell_now_ms() + 6000;
  }
  if (fe->single_game) {
    if (m->roms_loaded)
      frontend_open_data(fe->game_name, fe->game_payload.data, fe->game_payload.length, true);
    // Returns before the release below, because game_payload still points into own_file.
    frontend_show_status(8000);
    return;
  }
  if (!first_argument.empty() && m->roms_loaded) frontend_open_path(first_argument, true);
  // Outside single-game mode nothing points into the own file any more.
  fe->carried_basic = fe->carried_kernal = fe->carried_chargen = {};
  fe->carried_1541 = fe->carried_1581 = {};
  fe->own_file.clear();
  // clear alone keeps the capacity; this asks for the memory to be given back.
  fe->own_file.shrink_to_fit();
}
