#pragma once
// The front end shared by every shell: its state record, start-up, the ROM
// search, the frame step with its pacing rules, the status text, the mouse
// pointer, the picture geometry and opening files. It talks to the platform
// only through frontend/shell.h.
#include <cstddef>
#include <optional>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/types.h"
#include "frontend/settings.h"

struct Machine;

constexpr int ROM_BASIC_SIZE = 8192;
constexpr int ROM_KERNAL_SIZE = 8192;
constexpr int ROM_CHARGEN_SIZE = 4096;
constexpr int ROM_1541_SIZE = 16384;
constexpr int ROM_1581_SIZE = 32768;
constexpr u64 FILE_MAX_BYTES = 8388608;
constexpr int AUDIO_BLOCK = 2048;
constexpr int SILENCE_FRAMES_MAX = 100;
constexpr int TURBO_FRAMES = 8;
constexpr u64 CURSOR_HIDE_MS = 2000;

// Folders the shell knows and the front end needs (for the ROM search).
struct FrontEndPaths {
  std::string program_folder;   // the running executable's folder
  std::string config_folder;    // Linux: XDG configuration folder (without "VYN")
  std::string data_folder;      // Linux: XDG data folder
  std::string settings_folder;  // Windows: the folder holding vyn.ini
  std::string own_executable;   // the running program's file; empty: not known
};

// A piece of the program's own file (single-game chunks).
struct ByteSpan {
  const u8* data;
  u32 length;
};

struct FrontEnd {
  SettingsStore* settings;
  FrontEndPaths paths;
  bool window_exists;

  // From the program's own file.
  bool single_game;
  std::string game_name;   // with its extension
  std::string game_title;  // extension cut at the last "."
  ByteSpan game_payload;
  bool carries_roms;
  ByteSpan carried_basic, carried_kernal, carried_chargen, carried_1541, carried_1581;
  std::vector<u8> own_file;

  // Persisted.
  bool ntsc;
  bool sid_8580;
  bool c64c;
  bool true_drive;
  bool auto_warp;
  int expansion;
  int language_setting;
  int keys[KEY_SLOTS];
  std::string rom_dir;
  bool builtin_roms;  // the Machine runs on the built-in free ROMs

  // Only while the program runs.
  int joystick_port;
  bool keyboard_joystick;
  bool max_speed;
  bool paused;
  bool fullscreen;
  int window_scale;
  int language = 1;  // English (LANGUAGE_ENGLISH) until a language is set

  std::vector<u8> drive1541_rom;  // empty or exactly 16384 bytes
  std::vector<u8> drive1581_rom;  // empty or exactly 32768 bytes
  std::string disk_path;

  std::string status_text;
  u64 status_expiry;

  int silence_frames;
  u64 frame_period;   // shell time units per frame; 0 = compute again
  u64 pace_deadline;  // the shell's, in its own units
  bool second_fire_seen;
  bool tape_full_seen;  // the warning for a recording out of room was shown

  // Host input.
  u8 joy_bits;
  bool second_fire_held;
  u8 key_down[512];
  int pending_char_key;

  u64 last_mouse_ms;
  bool cursor_hidden;
};

// The single FrontEnd and the single Machine of the run.
FrontEnd* frontend();
Machine* frontend_machine();

// Back to the state before start-up (defaults, no store, no ROM copies). The
// Machine is left alone.
void frontend_init(SettingsStore* settings, const FrontEndPaths& paths);

// Start-up, split around the shell's own steps:
//   frontend_startup_begin: own file, settings, language, machine_init,
//     machine settings and configuration. false: the single-game payload is
//     damaged (message 79 was shown); end the program with exit status 1.
//   (shell creates and shows the window, then sets window_exists)
//   frontend_startup_window_shown: full screen when the settings say so.
//   (shell opens its audio output)
//   frontend_startup_finish: ROMs, then the game or the command-line file
//     (first_argument empty when none).
bool frontend_startup_begin(SettingsStore* settings, const FrontEndPaths& paths);
void frontend_startup_window_shown();
void frontend_startup_finish(const std::string& first_argument);

// "VYN - Commodore 64", or "<game> - VYN" in single-game mode.
std::string frontend_base_title();

void frontend_apply_machine_config();
void frontend_apply_expansion();
void frontend_apply_drive_roms();

// ROMs.
std::optional<std::vector<u8>> find_rom_file(const std::string& folder, const std::string& prefix,
                                             u64 size);
std::optional<std::vector<u8>> find_drive_rom(const std::string& folder,
                                              const std::vector<std::string>& prefixes, u64 size);
// false when one of the three images is missing; problem then names the
// folder and what is missing in it (or what is wrong with the folder).
bool frontend_load_rom_folder(const std::string& folder, std::string* problem = nullptr);
// The folders tried after the saved one, in order.
std::vector<std::string> frontend_rom_candidates(const FrontEndPaths& paths, bool windows);
void frontend_search_roms();
// The saved folder, then the candidates, without a question; true when one
// of them loaded.
bool frontend_find_rom_folder();
// The built-in free ROMs into the Machine, reset; false (nothing changed)
// when the build has no BASIC of its own.
bool frontend_use_builtin_roms();
// Each folder the last search tried in vain, with the reason ("path: ...").
const std::vector<std::string>& frontend_rom_search_problems();
// The ROM folder chooser: choose, load, and save the folder on success.
void frontend_choose_rom_folder();

// Frames and pacing.
void frontend_run_frame(bool play_audio);
bool frontend_turbo_rule(bool max_speed, bool auto_warp, bool drive_motor, int silence_frames);
bool frontend_turbo_wanted();
void frontend_after_frames();
// Shown once when a recording runs out of room on the tape.
extern const char* const TAPE_FULL_TEXT;
// frame_period in shell units per frame, computed again when it is 0.
u64 frontend_frame_period(u64 units_per_second);

// Status text and mouse pointer.
void frontend_show_status(u64 duration_ms);
void frontend_expire_status();
bool frontend_cursor_should_hide(bool fullscreen, bool window_active, u64 now_ms,
                                 u64 last_activity_ms);
void frontend_update_cursor();
void frontend_mouse_activity();

// Picture placement and overlays, in pixels of the drawing area.
struct PixelRect {
  int x, y, w, h;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};
PixelRect frontend_picture_rect(int area_w, int area_h);
// Status box: u is the font's pixel height, the text wraps at wrap_width.
int frontend_status_unit(const PixelRect& picture);
int frontend_status_wrap_width(const PixelRect& picture);
struct StatusBox {
  PixelRect box;
  int text_x, text_y;
};
StatusBox frontend_status_box(const PixelRect& picture, int text_w, int text_h);
// Drive indicator: c is the font's pixel height.
int frontend_drive_unit(const PixelRect& picture);
struct DriveIndicator {
  PixelRect box;
  int dot_x, dot_y;  // centre of the circle
  int dot;           // its diameter
  int text_x, text_y;
};
// status_box is null when no status text is shown.
DriveIndicator frontend_drive_indicator(const PixelRect& picture, int text_w, int text_h,
                                        const StatusBox* status_box);
// The drive status word (bit 0 motor, bit 1 LED, bits 8.. track); 0 without
// an active drive.
u32 frontend_drive_status();

// Opening files. Every path is UTF-8; these turn one into what the system
// takes (UTF-16 on Windows) and back.
std::filesystem::path frontend_fs_path(const std::string& utf8);
std::string frontend_utf8_path(const std::filesystem::path& p);
std::FILE* frontend_fopen(const std::string& utf8, const char* mode);
// Reads a regular file of 1..8388608 bytes whole; none otherwise, with the
// path and the reason in problem when one is given.
std::optional<std::vector<u8>> frontend_read_file(const std::string& path,
                                                  std::string* problem = nullptr);
// Shows message number message with what went wrong (a path and a reason)
// after it, two line breaks apart; the message alone when detail is empty.
void frontend_show_problem(int kind, int message, const std::string& detail);
void frontend_open_path(const std::string& path, bool autostart);
bool frontend_open_data(const std::string& name, const u8* data, u64 length, bool autostart);
// The cartridge commands: the freeze button (F9) and removing the cartridge
// (the machine resets, the title goes back to the program's own).
void frontend_cart_freeze();
void frontend_cart_detach();
// Agrees when the attached disk holds no unsaved changes or the user lets it go.
bool frontend_confirm_disk_change();
// Asks for a file name and saves the disk in the drive there: as attached
// (G64 when the name ends in .g64) or as G64.
enum : int { SAVE_DISK_AS_ATTACHED = 0, SAVE_DISK_AS_G64 = 1 };
enum : int { SAVE_DISK_SAVED = 0, SAVE_DISK_CANCELLED = 1, SAVE_DISK_FAILED = 2 };
int frontend_save_disk(int mode);
// The tape in the datasette as a TAP file, to a name the user chooses.
void frontend_save_tape();
// Writes a file whole; empty when it was, else the reason.
std::string frontend_write_file(const std::string& path, const u8* data, std::size_t length);
