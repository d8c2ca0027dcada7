#pragma once
// State of the GTK program shared by its source files. Everything here is
// touched on the GTK main thread only, except the audio output's ring.
#include <gtk/gtk.h>

#include <string>

#include "shell/linux/audio.h"
#include "shell/linux/joystick.h"

struct LinuxShell {
  GtkWidget* window;
  GtkWidget* box;
  GtkWidget* menu_bar;  // none until the menus exist, and never in single-game mode
  GtkWidget* area;
  GtkWidget* popup;
  cairo_surface_t* picture;
  GdkCursor* blank_cursor;
  std::string program_folder;
  Joysticks joysticks;
  int pending_capture; // key captured by the capture dialog
};

LinuxShell* linux_shell();
AudioOutput* linux_audio();
std::string linux_program_folder();
// The message box of shell_message and shell_ask, not yet run.
GtkWidget* linux_message_dialog(GtkMessageType type, GtkButtonsType buttons,
                                const std::string& text);
int linux_window_extra_height();
// The file chooser of shell_choose_file, not yet run.
GtkFileChooserNative* linux_file_chooser(int kind, bool save, const std::string& title,
                                         const std::string& initial_name);
// A chosen save name with the default extension added when it has none.
std::string linux_saved_path(const std::string& chosen, const std::string& default_extension);

// window.cpp
void linux_create_window();
// Opens a dropped or given path as a drop does: in an idle callback.
void linux_open_dropped_uris(const char* const* uris);
// A key shortcut's command, run on the main thread after the key handler.
void linux_run_command(int command);

// menus.cpp: the popup menu at the pointer (event: the click or key, may be
// null).
void linux_show_popup(const GdkEvent* event);

// tick.cpp
gboolean linux_tick(gpointer);
