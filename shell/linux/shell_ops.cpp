// The operations the front end asks of the platform, on GTK.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/machine/machine.h"
#include "frontend/frontend.h"
#include "frontend/input.h"
#include "frontend/messages.h"
#include "frontend/settings.h"
#include "frontend/shell.h"
#include "shell/linux/linux_shell.h"

namespace {

// Null until the window exists; a dialog shown that early simply has no parent.
GtkWindow* parent_window() {
  LinuxShell* sh = linux_shell();
  return sh->window ? GTK_WINDOW(sh->window) : nullptr;
}

// "&Open and run...\tCtrl+O" gives "Open and run".
std::string dialog_title(const std::string& menu_text) {
  // The shortcut after the tab has to go first, because the trimming below removes dots and blanks
  // from the end of what is left.
  std::string t;
  for (char c : menu_text) {
    if (c == '\t') break;
    if (c != '&') t += c;
  }
  while (!t.empty() && (t.back() == '.' || t.back() == ' ')) t.pop_back();
  return t;
}

// message is the number of the filter's text. patterns is a list separated by semicolons, or null
// when the kind has no filter of its own.
struct DialogFilter {
  int message;
  const char* patterns;
};

// Indexed directly by the kind passed to the file chooser, so the order of the rows must stay in
// step with those numbers.
const DialogFilter FILTERS[] = {
    {80, "*.prg;*.p00;*.t64;*.d64;*.g64;*.p64;*.d81;*.tap;*.crt;*.vyn"},
    {81, "*.d64;*.g64;*.p64;*.d81"},
    {82, "*.tap"},
    {83, "*.crt"},
    {84, "*.vyn"},
    {85, nullptr},
};

// Adds the filter of this kind first and the one for all files last. A kind outside the table, or
// one with null patterns, gets the second alone.
void add_filters(GtkFileChooser* chooser, int kind) {
  if (kind >= 0 && kind < (int)(sizeof FILTERS / sizeof FILTERS[0]) && FILTERS[kind].patterns) {
    std::vector<std::string> patterns;
    std::string p;
    for (const char* c = FILTERS[kind].patterns;; c++) {
      // The closing zero takes the same branch as a semicolon, so the last pattern is stored too.
      // The break must come before the pointer moves past the end.
      if (*c == ';' || *c == 0) {
        patterns.push_back(p);
        p.clear();
        if (*c == 0) break;
      } else {
        p += *c;
      }
    }
    std::string name = std::string(message_text(FILTERS[kind].message)) + " (";
    GtkFileFilter* f = gtk_file_filter_new();
    for (size_t i = 0; i < patterns.size(); i++) {
      if (i) name += ", ";
      name += patterns[i];
      // File names are case-sensitive here: offer both spellings.
      std::string upper = patterns[i];
      // Taking unsigned char matters because std::toupper is undefined for negative values other
      // than EOF.
      std::transform(upper.begin(), upper.end(), upper.begin(),
                     [](unsigned char ch) { return (char)std::toupper(ch); });
      gtk_file_filter_add_pattern(f, patterns[i].c_str());
      gtk_file_filter_add_pattern(f, upper.c_str());
    }
    name += ")";
    gtk_file_filter_set_name(f, name.c_str());
    // The chooser takes over the new filter's floating reference, so nothing is released here.
    gtk_file_chooser_add_filter(chooser, f);
  }
  GtkFileFilter* all = gtk_file_filter_new();
  gtk_file_filter_set_name(all, message_text(86));
  gtk_file_filter_add_pattern(all, "*");
  gtk_file_chooser_add_filter(chooser, all);
}

// Stores the hardware code, which belongs to the physical key and not to the character it types;
// Escape stores 0, meaning no key. Returning TRUE keeps the dialog from also acting on the press.
gboolean on_capture_key(GtkWidget* dialog, GdkEventKey* e, gpointer) {
  linux_shell()->pending_capture = e->keyval == GDK_KEY_Escape ? 0 : e->hardware_keycode;
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  return TRUE;
}

}  // namespace

GtkWidget* linux_message_dialog(GtkMessageType type, GtkButtonsType buttons,
                                const std::string& text) {
  // "%s": the text is shown as it is, never read as a format or as markup.
  GtkWidget* d = gtk_message_dialog_new(
      parent_window(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      buttons, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(d), "VYN");
  return d;
}

// Blocks its caller until the box is closed, but gtk_dialog_run runs a main loop meanwhile, so
// timeouts such as linux_tick can still fire.
void shell_message(int kind, const std::string& text) {
  GtkMessageType type = kind == SHELL_ERROR     ? GTK_MESSAGE_ERROR
                        : kind == SHELL_WARNING ? GTK_MESSAGE_WARNING
                                                : GTK_MESSAGE_INFO;
  // Also on standard error, so that a program started from a terminal
  // leaves the reason (a path and what is wrong with it) behind.
  std::fprintf(stderr, "vyn: %s\n", text.c_str());
  GtkWidget* d = linux_message_dialog(type, GTK_BUTTONS_OK, text);
  gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
}

// Closing the box without a button gives a response that is neither yes nor no. With two buttons
// that counts as SHELL_NO, with three as SHELL_CANCEL.
int shell_ask(const std::string& text, int buttons) {
  if (buttons == SHELL_YES_NO) {
    GtkWidget* d = linux_message_dialog(GTK_MESSAGE_INFO, GTK_BUTTONS_YES_NO, text);
    const int r = gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    return r == GTK_RESPONSE_YES ? SHELL_YES : SHELL_NO;
  }
  GtkWidget* d = linux_message_dialog(GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, text);
  // The button texts come from GTK's own translations, in the domain "gtk30".
  gtk_dialog_add_button(GTK_DIALOG(d), g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(d), g_dgettext("gtk30", "_No"), GTK_RESPONSE_NO);
  gtk_dialog_add_button(GTK_DIALOG(d), g_dgettext("gtk30", "_Yes"), GTK_RESPONSE_YES);
  gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_YES);
  const int r = gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
  if (r == GTK_RESPONSE_YES) return SHELL_YES;
  if (r == GTK_RESPONSE_NO) return SHELL_NO;
  return SHELL_CANCEL;
}

// The caller owns the returned object and releases it with g_object_unref. initial_name is used
// for saving alone and ignored when opening.
GtkFileChooserNative* linux_file_chooser(int kind, bool save, const std::string& title,
                                         const std::string& initial_name) {
  GtkFileChooserNative* n = gtk_file_chooser_native_new(
      dialog_title(title).c_str(), parent_window(),
      save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(n);
  add_filters(chooser, kind);
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!initial_name.empty()) {
      gchar* base = g_path_get_basename(initial_name.c_str());
      gtk_file_chooser_set_current_name(chooser, base);
      g_free(base);
      // For "/tmp/a/disk.d64" the name is "disk.d64" and the folder "/tmp/a". A relative name
      // gives no folder, so GTK picks one.
      if (g_path_is_absolute(initial_name.c_str())) {
        gchar* dir = g_path_get_dirname(initial_name.c_str());
        gtk_file_chooser_set_current_folder(chooser, dir);
        g_free(dir);
      }
    }
  }
  return n;
}

// Looks for a dot in the last part of the path alone: "/a.b/game" with "d64" becomes
// "/a.b/game.d64", while "/a.b/game.v2" stays as it is. default_extension is given without its
// dot.
std::string linux_saved_path(const std::string& chosen, const std::string& default_extension) {
  if (default_extension.empty()) return chosen;
  gchar* base = g_path_get_basename(chosen.c_str());
  const bool has_dot = std::string(base).find('.') != std::string::npos;
  g_free(base);
  return has_dot ? chosen : chosen + "." + default_extension;
}

// The result stays empty when the user cancels and also when the choice has no local path. The
// default extension is applied to saves, not to files being opened.
std::optional<std::string> shell_choose_file(int kind, bool save, const std::string& title,
                                             const std::string& initial_name,
                                             const std::string& default_extension) {
  GtkFileChooserNative* n = linux_file_chooser(kind, save, title, initial_name);
  std::optional<std::string> result;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(n)) == GTK_RESPONSE_ACCEPT) {
    gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(n));
    if (path) {
      result = save ? linux_saved_path(path, default_extension) : std::string(path);
      g_free(path);
    }
  }
  // A native chooser is a plain GObject, not a widget, so it is released with an unref instead of
  // gtk_widget_destroy.
  g_object_unref(n);
  return result;
}

std::optional<std::string> shell_choose_folder(const std::string& title) {
  // Keeps the first line as the window title. Without a line feed, find gives npos and the whole
  // text is kept.
  std::string t = title.substr(0, title.find('\n'));
  GtkFileChooserNative* n = gtk_file_chooser_native_new(
      t.c_str(), parent_window(), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  std::optional<std::string> result;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(n)) == GTK_RESPONSE_ACCEPT) {
    gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(n));
    if (path) {
      result = std::string(path);
      g_free(path);
    }
  }
  g_object_unref(n);
  return result;
}

void shell_set_title(const std::string& text) {
  LinuxShell* sh = linux_shell();
  if (sh->window) gtk_window_set_title(GTK_WINDOW(sh->window), text.c_str());
}

void shell_redraw() {
  LinuxShell* sh = linux_shell();
  // Marks the area as needing a redraw; the drawing itself happens later, from the main loop.
  if (sh->area) gtk_widget_queue_draw(sh->area);
}

// The mode is recorded before the window is looked at, so a call made before the window exists
// still counts.
void shell_set_fullscreen(bool on) {
  LinuxShell* sh = linux_shell();
  frontend()->fullscreen = on;
  frontend_save_fullscreen(on);
  if (!sh->window) return;
  if (on) {
    if (sh->menu_bar) gtk_widget_hide(sh->menu_bar);
    gtk_window_fullscreen(GTK_WINDOW(sh->window));
  } else {
    gtk_window_unfullscreen(GTK_WINDOW(sh->window));
    if (sh->menu_bar) gtk_widget_show(sh->menu_bar);
  }
}

// Fullscreen is left first because the new size is meant for the normal window. With a 384 x 272
// picture, n = 2 asks for 768 x 544 plus the extra height. The scale is kept even when there is no
// window yet.
void shell_set_window_scale(int n) {
  FrontEnd* fe = frontend();
  if (fe->fullscreen) shell_set_fullscreen(false);
  fe->window_scale = n;
  LinuxShell* sh = linux_shell();
  if (sh->window)
    gtk_window_resize(GTK_WINDOW(sh->window), n * FB_WIDTH,
                      n * FB_HEIGHT + linux_window_extra_height());
}


int shell_system_language() {
  std::vector<std::string> names;
  // GLib lists the names with the most preferred first, and the copy keeps that order.
  for (const gchar* const* n = g_get_language_names(); n && *n; ++n) names.emplace_back(*n);
  return language_from_names(names);
}

// Answers the hardware code of the key pressed, or 0 when Escape was pressed or the dialog was
// closed. The dialog has no buttons, so GTK_RESPONSE_OK comes from on_capture_key, which leaves
// the code in pending_capture.
int shell_capture_key(const std::string& label) {
  LinuxShell* sh = linux_shell();
  GtkWidget* d = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(d), "VYN");
  gtk_window_set_modal(GTK_WINDOW(d), TRUE);
  if (sh->window) gtk_window_set_transient_for(GTK_WINDOW(d), GTK_WINDOW(sh->window));
  GtkWidget* text = gtk_label_new(message_with_text(47, label).c_str());
  gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
  gtk_widget_set_margin_start(text, 24);
  gtk_widget_set_margin_end(text, 24);
  gtk_widget_set_margin_top(text, 24);
  gtk_widget_set_margin_bottom(text, 24);
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(d))), text);
  g_signal_connect(d, "key-press-event", G_CALLBACK(on_capture_key), nullptr);
  gtk_widget_show_all(d);
  // Cleared before the run so that a code from an earlier capture cannot be returned.
  sh->pending_capture = 0;
  const int r = gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
  return r == GTK_RESPONSE_OK ? sh->pending_capture : 0;
}

// A code outside 1 to 65535, or one the keymap does not know, leaves keyval at 0;
// input_linux_key_name then gets no character and no name, just the code.
std::string shell_key_name(int code) {
  guint keyval = 0;
  if (code > 0 && code < 65536) {
    GdkKeymapKey* keys = nullptr;
    guint* vals = nullptr;
    gint n = 0;
    GdkKeymap* map = gdk_keymap_get_for_display(gdk_display_get_default());
    // keys and vals run in parallel, entry i of one describing entry i of the other. Both arrays
    // belong to the caller and are freed below.
    if (map && gdk_keymap_get_entries_for_keycode(map, (guint)code, &keys, &vals, &n)) {
      // The key value of group 0, level 0: the key with no modifiers.
      for (gint i = 0; i < n; i++) {
        if (keys[i].group == 0 && keys[i].level == 0) {
          keyval = vals[i];
          break;
        }
      }
      g_free(keys);
      g_free(vals);
    }
  }
  // A key that types "a" gives 65, the code of "A". A function key has no character and gives 0,
  // so its GDK name is passed along as well.
  const u32 upper = keyval ? g_unichar_toupper(gdk_keyval_to_unicode(keyval)) : 0;
  const char* name = keyval ? gdk_keyval_name(keyval) : nullptr;
  char out[64];
  input_linux_key_name(code, keyval, upper, name, out, sizeof out);
  return out;
}

// The monotonic clock counts microseconds and is not moved by changes to the system time, so
// differences between two calls stay meaningful.
u64 shell_now_ms() { return (u64)g_get_monotonic_time() / 1000; }

bool shell_audio_open() { return audio_active(linux_audio()); }

// Does not wait: samples beyond the ring's free room are dropped, and without a stream the call
// does nothing.
void shell_audio_write(const i16* samples, int count) { audio_write(linux_audio(), samples, count); }

// Reads no device. It reports the state gathered by the last joysticks_read, so that has to run
// regularly for the bits to be current.
u8 shell_poll_gamepads() { return (u8)joysticks_bits(&linux_shell()->joysticks); }

void shell_set_cursor_hidden(bool hidden) {
  LinuxShell* sh = linux_shell();
  if (!sh->area) return;
  GdkWindow* w = gtk_widget_get_window(sh->area);
  // The area has no GdkWindow until GTK has realized it.
  if (!w) return;
  // The blank cursor is made on first use and kept for later calls. Passing null further down
  // brings back the ordinary cursor.
  if (hidden && !sh->blank_cursor)
    sh->blank_cursor = gdk_cursor_new_for_display(gdk_window_get_display(w), GDK_BLANK_CURSOR);
  gdk_window_set_cursor(w, hidden ? sh->blank_cursor : nullptr);
}

bool shell_window_active() {
  LinuxShell* sh = linux_shell();
  return sh->window && gtk_window_is_active(GTK_WINDOW(sh->window));
}

// Makes gtk_main return, after which main closes the sound and the joysticks.
void shell_quit() { gtk_main_quit(); }
