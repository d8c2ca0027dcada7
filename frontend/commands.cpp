// What each command does, when its menu item is enabled or checked, and the
// menus they are arranged in.
#include "frontend/commands.h"


#include "core/drives/disk.h"
#include "core/expansion/cartridge.h"
#include "core/files/snapshot.h"
#include "core/machine/machine.h"
#include "core/sid/sid.h"
#include "core/tape/tape.h"
#include "frontend/frontend.h"
#include "frontend/input.h"
#include "frontend/messages.h"
#include "frontend/settings.h"
#include "frontend/shell.h"
#include "frontend/single_game.h"

#ifndef VYN_WEB_PAGE
#define VYN_WEB_PAGE "https://vyn-emulator.org"
#endif

namespace {

// Label: a message number, or 0 with a fixed text.
struct Command {
  int number;
  int message;
  const char* fixed;
  int kind;
};

// The numbers tie this table to run, frontend_command_state and the menu lists, so a new command
// needs an entry here before frontend_command will run it. 157 to 162 have no entry and count as
// unknown, although they lie between COMMAND_FIRST and COMMAND_LAST. Key slots and languages are
// found by subtracting 147 and 164, so those two ranges must stay unbroken and in order.
const Command COMMANDS[] = {
    {100, 1, nullptr, COMMAND_PLAIN},   {101, 2, nullptr, COMMAND_PLAIN},   {102, 3, nullptr, COMMAND_PLAIN},
    {103, 4, nullptr, COMMAND_PLAIN},   {104, 8, nullptr, COMMAND_PLAIN},   {105, 9, nullptr, COMMAND_PLAIN},
    {106, 11, nullptr, COMMAND_PLAIN},  {107, 12, nullptr, COMMAND_PLAIN},  {108, 13, nullptr, COMMAND_PLAIN},
    {109, 14, nullptr, COMMAND_CHECK},  {110, 15, nullptr, COMMAND_PLAIN},  {111, 20, nullptr, COMMAND_PLAIN},
    {112, 21, nullptr, COMMAND_CHECK},  {113, 22, nullptr, COMMAND_PLAIN},  {114, 23, nullptr, COMMAND_PLAIN},
    {115, 24, nullptr, COMMAND_CHECK},  {116, 25, nullptr, COMMAND_PLAIN},  {117, 15, nullptr, COMMAND_PLAIN},
    {118, 27, nullptr, COMMAND_PLAIN},  {119, 28, nullptr, COMMAND_PLAIN},  {120, 29, nullptr, COMMAND_PLAIN},
    {121, 30, nullptr, COMMAND_RADIO},  {122, 31, nullptr, COMMAND_RADIO},  {123, 32, nullptr, COMMAND_RADIO},
    {124, 33, nullptr, COMMAND_RADIO},  {125, 0, "&PAL (50 Hz)", COMMAND_RADIO},
    {126, 0, "&NTSC (60 Hz)", COMMAND_RADIO}, {127, 0, "SID &6581", COMMAND_RADIO},
    {128, 0, "SID &8580", COMMAND_RADIO}, {129, 0, "C&64 (VIC-II 6569/6567, CIA 6526)", COMMAND_RADIO},
    {130, 0, "C64&C (VIC-II 8565/8562, CIA 6526A)", COMMAND_RADIO},
    {131, 36, nullptr, COMMAND_RADIO},  {132, 35, nullptr, COMMAND_RADIO},  {133, 37, nullptr, COMMAND_CHECK},
    {134, 48, nullptr, COMMAND_CHECK},  {135, 18, nullptr, COMMAND_CHECK},  {136, 16, nullptr, COMMAND_CHECK},
    {137, 49, nullptr, COMMAND_CHECK},  {138, 50, " &1x", COMMAND_RADIO},   {139, 50, " 2&x", COMMAND_RADIO},
    {140, 50, " &3x", COMMAND_RADIO},   {141, 53, nullptr, COMMAND_PLAIN},  {142, 54, nullptr, COMMAND_PLAIN},
    {143, 55, nullptr, COMMAND_PLAIN},  {144, 7, nullptr, COMMAND_PLAIN},   {145, 51, nullptr, COMMAND_CHECK},
    {146, 39, nullptr, COMMAND_PLAIN},
    {147, 40, nullptr, COMMAND_PLAIN},  {148, 41, nullptr, COMMAND_PLAIN},  {149, 42, nullptr, COMMAND_PLAIN},
    {150, 43, nullptr, COMMAND_PLAIN},  {151, 44, nullptr, COMMAND_PLAIN},  {152, 45, nullptr, COMMAND_PLAIN},
    {153, 0, "RUN/STOP", COMMAND_PLAIN}, {154, 0, "RESTORE", COMMAND_PLAIN}, {155, 46, nullptr, COMMAND_PLAIN},
    {156, 0, "CTRL", COMMAND_PLAIN},
    {163, 6, nullptr, COMMAND_RADIO},   {164, 0, nullptr, COMMAND_RADIO},   {165, 0, nullptr, COMMAND_RADIO},
    {166, 0, nullptr, COMMAND_RADIO},   {167, 0, nullptr, COMMAND_RADIO},   {168, 0, nullptr, COMMAND_RADIO},
    {169, 0, nullptr, COMMAND_RADIO},   {170, 0, nullptr, COMMAND_RADIO},
};

// A linear search, so the order of the table is free; a number without an entry gives null.
const Command* find(int n) {
  for (const Command& c : COMMANDS)
    if (c.number == n) return &c;
  return nullptr;
}

// The label of a key slot: its name and the key it is on now.
std::string key_slot_label(int slot) {
  // The entry must exist: slots 0 to 9 give 147 to 156. Slot 6 gives 153, whose message is 0, and
  // so the fixed text RUN/STOP. The key the slot is on now is not part of the result;
  // command_label appends it.
  const Command* c = find(147 + slot);
  return c->message ? message_text(c->message) : c->fixed;
}

void open_with_dialog(int kind, int title, bool autostart) {
  auto path = shell_choose_file(kind, false, message_text(title), "", "");
  if (path) frontend_open_path(*path, autostart);
}

void save_snapshot() {
  Machine* m = frontend_machine();
  if (!m->roms_loaded) return;
  auto path = shell_choose_file(DIALOG_SNAPSHOTS, true, message_text(2), "", "vyn");
  if (!path) return;
  // With no buffer the call returns the size needed; the second call fills a buffer of that size.
  const u64 n = snapshot_save(m, nullptr, 0);
  std::vector<u8> bytes(n);
  std::string problem;
  // A different count the second time means that the buffer does not hold one whole snapshot, so
  // nothing is written and the chosen file stays as it was.
  if (snapshot_save(m, bytes.data(), n) != n) problem = "the machine changed while it was saved";
  else problem = frontend_write_file(*path, bytes.data(), bytes.size());
  if (!problem.empty()) frontend_show_problem(SHELL_ERROR, 75, *path + ": " + problem);
}

// n is the command number itself, 121 to 124: it is stored as the setting, and
// frontend_command_state compares against it directly to mark the radio item.
void set_expansion(int n) {
  FrontEnd* fe = frontend();
  fe->expansion = n;
  frontend_save_machine_key("expansion");
  frontend_apply_expansion();
}

void default_keys() {
  FrontEnd* fe = frontend();
  // Held input is let go while the old keys are still in place; after the change, the release of a
  // key held down could no longer be matched to what it had pressed. The menus are rebuilt at the
  // end because their labels contain key names.
  frontend_release_all_input();
  const int* keys = host_default_keys();
  for (int i = 0; i < KEY_SLOTS; ++i) fe->keys[i] = keys[i];
  frontend_save_keys();
  shell_rebuild_menus();
}

void reset() {
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  // In a single-game copy a reset starts the game again from the payload kept in memory. Without
  // ROMs, or outside that mode, the machine alone is reset and the window title goes back to the
  // base one.
  if (fe->single_game && m->roms_loaded) {
    frontend_open_data(fe->game_name, fe->game_payload.data, fe->game_payload.length, true);
    return;
  }
  machine_reset(m);
  shell_set_title(frontend_base_title());
}

void run(int n) {
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  switch (n) {
    case 100: open_with_dialog(DIALOG_ANY, 1, true); break;
    case 101: save_snapshot(); break;
    case 102: open_with_dialog(DIALOG_SNAPSHOTS, 3, true); break;
    case 103: frontend_choose_rom_folder(); break;
    case 104: reset(); break;
    case 105:
      if (frontend_confirm_disk_change()) shell_quit();
      break;
    case 106: open_with_dialog(DIALOG_DISKS, 11, false); break;
    case 107: frontend_save_disk(SAVE_DISK_AS_ATTACHED); break;
    case 108: frontend_save_disk(SAVE_DISK_AS_G64); break;
    case 109: disk_set_write_protect(m, m->disk.write_protected ? 0 : 1); break;
    case 110:
      if (frontend_confirm_disk_change()) {
        disk_detach(m);
        // The path goes with the disk, because frontend_save_disk offers it as the file name; if
        // the user refuses, both stay.
        fe->disk_path.clear();
      }
      break;
    case 111: open_with_dialog(DIALOG_TAPES, 20, false); break;
    case 112: tape_control(m, TAPE_PLAY); break;
    case 113: tape_control(m, TAPE_STOP); break;
    case 114: tape_control(m, TAPE_REWIND); break;
    case 115: tape_control(m, TAPE_RECORD); break;
    case 116: frontend_save_tape(); break;
    case 117: tape_eject(m); break;
    case 118: open_with_dialog(DIALOG_CARTRIDGES, 27, true); break;
    case 119: frontend_cart_freeze(); break;
    case 120: frontend_cart_detach(); break;
    case 121: case 122: case 123: case 124: set_expansion(n); break;
    case 125: case 126:
      // A radio pair shares one flag: 126 sets it, 125 clears it, and choosing the present one
      // again leaves the flag as it is.
      fe->ntsc = n == 126;
      frontend_save_machine_key("ntsc");
      frontend_apply_machine_config();
      break;
    case 127: case 128:
      fe->sid_8580 = n == 128;
      frontend_save_machine_key("sid");
      sid_set_model(m, fe->sid_8580 ? SID_MODEL_8580 : SID_MODEL_6581);
      break;
    case 129: case 130:
      // The model brings its SID along: 130 sets both flags and 129 clears both, so both keys are
      // saved. 127 and 128 can change the SID afterwards without touching the model.
      fe->c64c = fe->sid_8580 = n == 130;
      frontend_save_machine_key("model");
      frontend_save_machine_key("sid");
      frontend_apply_machine_config();
      break;
    case 131: case 132:
      fe->joystick_port = n == 131 ? 1 : 2;
      frontend_show_status(3000);
      break;
    case 133:
      frontend_release_all_input();
      fe->keyboard_joystick = !fe->keyboard_joystick;
      frontend_show_status(3000);
      break;
    case 134: fe->max_speed = !fe->max_speed; break;
    case 135:
      fe->auto_warp = !fe->auto_warp;
      frontend_save_machine_key("autowarp");
      break;
    case 136:
      fe->true_drive = !fe->true_drive;
      frontend_save_machine_key("truedrive");
      frontend_apply_drive_roms();
      break;
    case 137: fe->paused = !fe->paused; break;
    case 138: case 139: case 140: shell_set_window_scale(n - 137); break;
    case 141: shell_message_titled(message_text(63), message_text(64)); break;
    case 142: shell_message_titled(frontend_about_title(), frontend_about_text()); break;
    case 143: shell_open_web_page(VYN_WEB_PAGE); break;
    case 144: frontend_make_single_game(); break;
    case 145: shell_set_fullscreen(!fe->fullscreen); break;
    case 146: default_keys(); break;
    case 163: frontend_set_language(-1); break;
    default:
      // Ten key slots and seven languages: 153 becomes slot 6, 166 becomes language 2. Other
      // numbers that reach this point do nothing.
      if (n >= 147 && n <= 156) frontend_redefine_key(n - 147);
      else if (n >= 164 && n <= 170) frontend_set_language(n - 164);
      break;
  }
}

// 0 stands for a separator in these lists, which works because command numbers start at 100.
void item(std::vector<MenuEntry>* v, std::initializer_list<int> ns) {
  for (int n : ns) v->push_back({n == 0 ? MENU_SEPARATOR : MENU_ITEM, n});
}
// A submenu must be closed by its own end, as the flat list shows nesting by order alone.
void sub(std::vector<MenuEntry>* v, int title) { v->push_back({MENU_SUBMENU, title}); }
void end(std::vector<MenuEntry>* v) { v->push_back({MENU_END, 0}); }

void redefine_keys_menu(std::vector<MenuEntry>* v) {
  sub(v, 38);
  item(v, {147, 148, 149, 150, 151, 152, 0, 153, 154, 155, 156, 0, 146});
  end(v);
}

}  // namespace

bool command_exists(int n) { return find(n) != nullptr; }

int command_kind(int n) {
  const Command* c = find(n);
  return c ? c->kind : COMMAND_PLAIN;
}

std::string command_label(int n) {
  const Command* c = find(n);
  if (c == nullptr) return "";
  // The special cases must come before the general return: language entries have neither a message
  // nor a fixed text, and a string cannot be built from a null pointer. The scale items would lose
  // their number there, since 139 is message 50 followed by its fixed " 2&x".
  if (n >= 164 && n <= 170) return LANGUAGE_LABELS[n - 164];
  if (n == 136) return message_text(frontend()->carries_roms ? 17 : 16);
  if (n >= 138 && n <= 140) return std::string(message_text(50)) + c->fixed;
  if (n >= 147 && n <= 156) {
#ifdef _WIN32
    // After a tab, Windows shows the key's name at the menu's right edge.
    const char* const join = "\t";
#else
    const char* const join = ": ";
#endif
    return key_slot_label(n - 147) + join + shell_key_name(frontend()->keys[n - 147]);
  }
  return c->message ? message_text(c->message) : c->fixed;
}

CommandState frontend_command_state(int n) {
  const FrontEnd* fe = frontend();
  const Machine* m = frontend_machine();
  const bool disk = m->disk.attached != 0, tape = m->tape.inserted != 0, cart = m->cart.present != 0;
  switch (n) {
    case 107: case 110: return {disk, false};
    // A D81 image is not offered as G64, so this item needs an attached disk of another kind.
    case 108: return {disk && !m->disk.is_d81, false};
    case 109: return {true, m->disk.write_protected != 0};
    // Play is left unchecked while recording, so 112 and 115 are not marked together.
    case 112: return {tape, tape && m->tape.playing && !m->tape.recording};
    case 113: case 114: case 116: case 117: return {tape, false};
    case 115: return {true, m->tape.recording != 0};
    case 119: case 120: return {cart, false};
    case 121: case 122: case 123: case 124: return {true, fe->expansion == n};
    case 125: return {true, !fe->ntsc};
    case 126: return {true, fe->ntsc};
    case 127: return {true, !fe->sid_8580};
    case 128: return {true, fe->sid_8580};
    case 129: return {true, !fe->c64c};
    case 130: return {true, fe->c64c};
    case 131: return {true, fe->joystick_port == 1};
    // Tested against 1 rather than 2, so exactly one of the pair is marked whatever the port
    // holds.
    case 132: return {true, fe->joystick_port != 1};
    case 133: return {true, fe->keyboard_joystick};
    case 134: return {true, fe->max_speed};
    case 135: return {true, fe->auto_warp};
    case 136: {
      // One drive ROM of the two is enough to enable the item. With neither it is shown unchecked
      // even if true_drive is set, and the setting itself is kept.
      const bool roms = !fe->drive1541_rom.empty() || !fe->drive1581_rom.empty();
      return {roms, roms && fe->true_drive};
    }
    case 137: return {true, fe->paused};
    case 138: case 139: case 140: return {true, fe->window_scale == n - 137};
    // A single-game copy makes no copies of its own: it offers no item.
    case 144: return {!fe->single_game, false};
    case 145: return {true, fe->fullscreen};
    case 163: return {true, fe->language_setting == -1};
    default:
      if (n >= 164 && n <= 170) return {true, fe->language_setting == n - 164};
      return {command_exists(n), false};
  }
}

// The check here lets run take its number as known. The states are refreshed even when the user
// cancelled the action, since run reports nothing back.
void frontend_command(int n) {
  if (!command_exists(n)) return;
  run(n);
  frontend_update_menu_states();
}

void frontend_update_menu_states() { shell_update_menu_states(); }

void frontend_redefine_key(int slot) {
  if (slot < 0 || slot >= KEY_SLOTS) return;
  const int code = shell_capture_key(key_slot_label(slot));
#ifdef _WIN32
  // The codes accepted differ by platform, but 0 or less is refused on both and leaves the old key
  // in place.
  const bool valid = code > 0;
#else
  const bool valid = code >= 1 && code <= 255;
#endif
  if (!valid) {
    frontend_update_menu_states();
    return;
  }
  // As in default_keys, held input is released before the assignment changes, and the labels are
  // rebuilt after it.
  frontend_release_all_input();
  frontend()->keys[slot] = code;
  frontend_save_keys();
  shell_rebuild_menus();
}

std::vector<MenuEntry> frontend_menu_bar() {
  std::vector<MenuEntry> v;
  // A single-game copy has no bar, but frontend_popup_menu does not look at the mode and still
  // offers reset, snapshots and quit.
  if (frontend()->single_game) return v;
  sub(&v, 0);
  item(&v, {100, 0, 101, 102, 144, 0});
  // When the program carries its ROMs, the choice of a ROM folder is left out. The language
  // submenu that follows opens inside this one, so its end must come before the items for reset
  // and quit.
  if (!frontend()->carries_roms) item(&v, {103});
  sub(&v, 5);
  item(&v, {163, 0, 164, 165, 166, 167, 168, 169, 170});
  end(&v);
  item(&v, {104, 0, 105});
  end(&v);
  sub(&v, 10);
  item(&v, {106, 107, 108, 109, 110, 0, 136, 135});
  end(&v);
  sub(&v, 19);
  item(&v, {111, 112, 113, 114, 115, 0, 116, 117});
  end(&v);
  sub(&v, 26);
  item(&v, {118, 119, 120, 0, 121, 122, 123, 124});
  end(&v);
  sub(&v, 34);
  item(&v, {129, 130, 0, 125, 126, 0, 127, 128, 0, 132, 131, 133});
  redefine_keys_menu(&v);
  item(&v, {0, 134, 137, 0, 138, 139, 140, 145});
  end(&v);
  sub(&v, 52);
  item(&v, {141, 142, 143});
  end(&v);
  return v;
}

std::vector<MenuEntry> frontend_popup_menu() {
  std::vector<MenuEntry> v;
  item(&v, {104, 0, 101, 102, 0, 132, 131, 133});
  redefine_keys_menu(&v);
  item(&v, {0, 145, 134, 137, 0, 141, 142, 143, 0, 105});
  return v;
}

std::string frontend_about_title() { return std::string(message_text(56)) + " (v1.2.2)"; }

std::string frontend_about_text() {
  std::string t = message_text(57);
  if (!frontend()->carries_roms) t += std::string("\n") + message_text(58);
  t += "\n\nVYN was written by its developers from public documentation of the machine.\n";
  t += VYN_WEB_PAGE;
  t += "\n";
  t += message_text(59);
  return t;
}
