#pragma once
// The platform layer seen from the front end. Every shell (GTK, Win32,
// headless) defines these functions; the front end calls nothing else of
// the platform. None of them is called per cycle.
#include <optional>
#include <string>

#include "core/types.h"

enum : int { SHELL_INFO = 0, SHELL_WARNING = 1, SHELL_ERROR = 2 };
enum : int { SHELL_YES_NO = 0, SHELL_YES_NO_CANCEL = 1 };
enum : int { SHELL_YES = 0, SHELL_NO = 1, SHELL_CANCEL = 2 };

// File dialog kinds: each has its own filter (plus an all-files filter).
enum : int {
  DIALOG_ANY = 0,
  DIALOG_DISKS = 1,
  DIALOG_TAPES = 2,
  DIALOG_CARTRIDGES = 3,
  DIALOG_SNAPSHOTS = 4,
  DIALOG_PROGRAMS = 5,
};

// A modal box titled "VYN" with one OK button. The text is shown as it is.
void shell_message(int kind, const std::string& text);

// SHELL_YES_NO: an information box; closing it answers SHELL_NO.
// SHELL_YES_NO_CANCEL: a question box; closing it answers SHELL_CANCEL.
int shell_ask(const std::string& text, int buttons);

// Open or save dialog. title is the command's menu text (with "&" marks and
// the tab part; the shell cleans it). In save mode initial_name proposes a
// name and default_extension (without ".") is added to a chosen name that
// has none. Empty when cancelled.
std::optional<std::string> shell_choose_file(int kind, bool save, const std::string& title,
                                             const std::string& initial_name,
                                             const std::string& default_extension);

// Folder chooser; empty when cancelled.
std::optional<std::string> shell_choose_folder(const std::string& title);

void shell_set_title(const std::string& text);

// Queue a redraw of the picture and its overlays.
void shell_redraw();

// Enter or leave full screen; stores FrontEnd::fullscreen and records it with
// frontend_save_fullscreen.
void shell_set_fullscreen(bool on);

// Leave full screen, store FrontEnd::window_scale and size the picture area
// to n x 384 by n x 272 pixels (n = 1, 2 or 3).
void shell_set_window_scale(int n);

// Build the menu bar again (language or key names changed).
void shell_rebuild_menus();
// Apply frontend_command_state to every item of the menu bar and of an
// open popup menu.
void shell_update_menu_states();

// An information box with its own title; the text is shown as it is.
void shell_message_titled(const std::string& title, const std::string& text);
// The product's web page in the user's browser.
void shell_open_web_page(const std::string& address);

// The language index (0..6) the system's own language settings choose, by
// the platform's rule (language_from_names on Linux,
// language_from_windows_langid on Windows).
int shell_system_language();

// Ask for a key press; the host key code, or 0 when cancelled (Esc).
int shell_capture_key(const std::string& label);

// Display name of a host key code.
std::string shell_key_name(int code);

// Monotonic host time in milliseconds.
u64 shell_now_ms();

// Sound: whether an output is open, and one block of 44100 Hz mono samples
// for it (samples that do not fit are dropped by the shell).
bool shell_audio_open();
void shell_audio_write(const i16* samples, int count);

// Poll every game controller; the JOY_* bits of all of them ORed.
u8 shell_poll_gamepads();

// Mouse pointer over the picture: hidden or shown. Called only on a change.
void shell_set_cursor_hidden(bool hidden);

// Whether the main window is the active (foreground) window.
bool shell_window_active();

// End the main loop.
void shell_quit();
