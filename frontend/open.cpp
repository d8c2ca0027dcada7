#include <filesystem>

#include "core/expansion/cartridge.h"
#include "core/files/open_file.h"
#include "core/files/snapshot.h"
#include "core/machine/machine.h"
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/shell.h"

namespace {

// A restored snapshot brings its own configuration; the FrontEnd follows it
// for the run without writing the settings file.
void take_config_from_machine(FrontEnd* fe, const Machine* m) {
  fe->ntsc = m->model != MODEL_PAL;
  fe->sid_8580 = m->sid.model == 1;
  fe->c64c = m->c64c != 0;
  if (m->reu.size == 512 * 1024)
    fe->expansion = EXPANSION_REU512;
  else if (m->reu.size != 0)
    fe->expansion = EXPANSION_REU16M;
  else if (m->georam.georam_size != 0)
    fe->expansion = EXPANSION_GEORAM;
  else
    fe->expansion = EXPANSION_NONE;
  fe->frame_period = 0;
}

// The refusal of a cartridge names the hardware type the file asks for.
std::string unsupported_cartridge_detail(const std::string& name, const u8* data, u64 length) {
  const int type = cart_crt_type(data, std::size_t(length));
  return type < 0 ? name : name + " (CRT type " + std::to_string(type) + ")";
}

// A RamCart keeps its memory in the RAM expansions' buffer: attaching one has
// switched the expansion off, and the user is told.
void note_ramcart_took_expansion(FrontEnd* fe, const Machine* m, bool expansion_was_on) {
  if (!expansion_was_on || !m->cart.present || m->cart.type != CART_RAMCART) return;
  fe->expansion = EXPANSION_NONE;
  fe->status_text = "RAM expansion switched off: the RamCart uses its memory";
  fe->status_expiry = shell_now_ms() + 5000;
  shell_redraw();
}

}  // namespace

bool frontend_confirm_disk_change() {
  const FrontEnd* fe = frontend();
  if (fe->single_game || !disk_is_modified(frontend_machine())) return true;
  // The changes are let go only when they are in a file or the user says
  // No: a save that failed (its message says why) or was cancelled asks again.
  for (;;) {
    const int answer = shell_ask(message_text(68), SHELL_YES_NO_CANCEL);
    if (answer == SHELL_CANCEL) return false;
    if (answer == SHELL_NO) return true;
    if (frontend_save_disk(SAVE_DISK_AS_ATTACHED) == SAVE_DISK_SAVED) return true;
  }
}

bool frontend_open_data(const std::string& name, const u8* data, u64 length, bool autostart) {
  Machine* m = frontend_machine();
  const bool expansion_was_on = m->reu.size != 0 || m->georam.georam_size != 0;
  const int r = machine_open_file(m, name.c_str(), data, std::size_t(length), autostart);
  if (r < 0) {
    frontend_show_problem(SHELL_WARNING, r == -2 ? 71 : 72,
                          r == -2 ? unsupported_cartridge_detail(name, data, length) : name);
    return false;
  }
  if (snapshot_is_snapshot(data, length)) take_config_from_machine(frontend(), m);
  note_ramcart_took_expansion(frontend(), m, expansion_was_on);
  return true;
}

void frontend_cart_freeze() { cart_freeze(frontend_machine()); }

void frontend_cart_detach() {
  Machine* m = frontend_machine();
  if (!m->cart.present) return;
  cart_detach(m);
  shell_set_title(frontend_base_title());
}

void frontend_open_path(const std::string& path, bool autostart) {
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  std::string problem;
  auto data = frontend_read_file(path, &problem);
  if (!data) {
    frontend_show_problem(SHELL_ERROR, 69, problem);
    return;
  }
  if (!m->roms_loaded) {
    shell_message(SHELL_INFO, message_text(70));
    return;
  }
  // Whatever replaces the disk in the drive (a disk image by name, size or
  // signature, or a snapshot, which brings its own) is asked about first.
  const int kind = machine_file_kind(path.c_str(), data->data(), data->size());
  const bool replaces_disk = kind == FILE_KIND_DISK || kind == FILE_KIND_SNAPSHOT;
  if (replaces_disk && !frontend_confirm_disk_change()) return;
  if (!frontend_open_data(path, data->data(), data->size(), autostart)) return;
  // The remembered disk path names the file the disk in the drive came from.
  if (kind == FILE_KIND_DISK) fe->disk_path = m->disk.attached ? path : "";
  if (kind == FILE_KIND_SNAPSHOT) fe->disk_path.clear();
  // The title names the file as text; nothing in the name is interpreted.
  if (fe->single_game) {
    shell_set_title(frontend_base_title());
  } else {
    std::string title = "VYN - Commodore 64 - ";
    title += frontend_utf8_path(frontend_fs_path(path).filename());
    shell_set_title(title);
  }
}
