// The GTK menu bar and popup menu, built from the front end's layout; their
// item states follow frontend_command_state.
#include <map>
#include <string>
#include <vector>

#include "frontend/commands.h"
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/shell.h"
#include "shell/linux/linux_shell.h"

namespace {

// The items of each menu, by command, so that their states can be set.
struct BuiltMenu {
  std::multimap<int, GtkWidget*> items;
};
BuiltMenu g_bar, g_popup;
// Set while states are applied: a toggled signal from that is no command.
bool g_applying = false;

// "&" marks become GTK's "_" (a literal "_" doubled); the part from the tab
// on is GTK's accelerator label's business.
std::string gtk_mnemonic(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\t') break;
    if (c == '_') out += "__";
    else if (c == '&') out += '_';
    else out += c;
  }
  return out;
}

struct Accel {
  int command;
  guint key;
  GdkModifierType mods;
};
const Accel ACCELS[] = {
    {100, GDK_KEY_o, GDK_CONTROL_MASK}, {101, GDK_KEY_s, GDK_MOD1_MASK},   {102, GDK_KEY_l, GDK_MOD1_MASK},
    {104, GDK_KEY_F12, GdkModifierType(0)}, {119, GDK_KEY_F9, GdkModifierType(0)},
    {133, GDK_KEY_F11, GdkModifierType(0)}, {134, GDK_KEY_F10, GdkModifierType(0)},
    {137, GDK_KEY_Pause, GdkModifierType(0)}, {145, GDK_KEY_Return, GDK_MOD1_MASK},
};

gboolean redefine_later(gpointer data) {
  frontend_redefine_key(GPOINTER_TO_INT(data));
  return G_SOURCE_REMOVE;
}

void on_activate(GtkMenuItem* w, gpointer data) {
  if (g_applying) return;
  const int n = GPOINTER_TO_INT(data);
  // A radio item that is switched off by its group's new choice is no command.
  if (GTK_IS_CHECK_MENU_ITEM(w) && command_kind(n) == COMMAND_RADIO &&
      !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(w))) {
    frontend_update_menu_states();
    return;
  }
  // A key is captured once the menu has closed.
  if (n >= 147 && n <= 156) {
    g_idle_add(redefine_later, GINT_TO_POINTER(n - 147));
    return;
  }
  frontend_command(n);
}

GtkWidget* make_item(int n, BuiltMenu* built) {
  const std::string label = gtk_mnemonic(command_label(n));
  GtkWidget* w = command_kind(n) == COMMAND_PLAIN ? gtk_menu_item_new_with_mnemonic(label.c_str())
                                                 : gtk_check_menu_item_new_with_mnemonic(label.c_str());
  if (command_kind(n) == COMMAND_RADIO) gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(w), TRUE);
  for (const Accel& a : ACCELS) {
    if (a.command != n) continue;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
    if (GTK_IS_ACCEL_LABEL(child)) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), a.key, a.mods);
  }
  g_signal_connect(w, "activate", G_CALLBACK(on_activate), GINT_TO_POINTER(n));
  built->items.emplace(n, w);
  return w;
}

void on_submenu_show(GtkWidget*, gpointer) { frontend_update_menu_states(); }

// Fills shell (a menu bar or a menu) from entries[*at] up to a MENU_END or
// the end.
void fill(GtkWidget* shell, const std::vector<MenuEntry>& entries, size_t* at, BuiltMenu* built) {
  while (*at < entries.size()) {
    const MenuEntry e = entries[(*at)++];
    if (e.type == MENU_END) return;
    if (e.type == MENU_SEPARATOR) {
      gtk_menu_shell_append(GTK_MENU_SHELL(shell), gtk_separator_menu_item_new());
    } else if (e.type == MENU_ITEM) {
      gtk_menu_shell_append(GTK_MENU_SHELL(shell), make_item(e.value, built));
    } else {
      GtkWidget* title = gtk_menu_item_new_with_mnemonic(gtk_mnemonic(message_text(e.value)).c_str());
      GtkWidget* menu = gtk_menu_new();
      g_signal_connect(menu, "show", G_CALLBACK(on_submenu_show), nullptr);
      fill(menu, entries, at, built);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), menu);
      gtk_menu_shell_append(GTK_MENU_SHELL(shell), title);
    }
  }
}

void apply(const BuiltMenu& built) {
  g_applying = true;
  for (const auto& [n, w] : built.items) {
    const CommandState s = frontend_command_state(n);
    gtk_widget_set_sensitive(w, s.enabled);
    if (GTK_IS_CHECK_MENU_ITEM(w)) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), s.checked);
  }
  g_applying = false;
}

void on_popup_hidden(GtkWidget* menu, gpointer) {
  LinuxShell* sh = linux_shell();
  if (sh->popup == menu) sh->popup = nullptr;
  g_popup.items.clear();
  // Destroyed once GTK has delivered the chosen item's activation.
  g_idle_add(
      [](gpointer w) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(w));
        return G_SOURCE_REMOVE;
      },
      menu);
}

}  // namespace

void shell_rebuild_menus() {
  LinuxShell* sh = linux_shell();
  if (sh->box == nullptr) return;
  if (sh->menu_bar) {
    gtk_widget_destroy(sh->menu_bar);
    sh->menu_bar = nullptr;
  }
  g_bar.items.clear();
  const std::vector<MenuEntry> entries = frontend_menu_bar();
  if (!entries.empty()) {
    sh->menu_bar = gtk_menu_bar_new();
    size_t at = 0;
    fill(sh->menu_bar, entries, &at, &g_bar);
    gtk_box_pack_start(GTK_BOX(sh->box), sh->menu_bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(sh->box), sh->menu_bar, 0);
    gtk_widget_show_all(sh->menu_bar);
    if (frontend()->fullscreen) gtk_widget_hide(sh->menu_bar);
  }
  shell_update_menu_states();
}

void shell_update_menu_states() {
  apply(g_bar);
  if (linux_shell()->popup) apply(g_popup);
}

void linux_show_popup(const GdkEvent* event) {
  LinuxShell* sh = linux_shell();
  if (sh->popup) return;  // one at a time
  g_popup.items.clear();
  GtkWidget* menu = gtk_menu_new();
  const std::vector<MenuEntry> entries = frontend_popup_menu();
  size_t at = 0;
  fill(menu, entries, &at, &g_popup);
  gtk_widget_show_all(menu);
  sh->popup = menu;
  apply(g_popup);
  g_signal_connect(menu, "hide", G_CALLBACK(on_popup_hidden), nullptr);
  gtk_menu_popup_at_pointer(GTK_MENU(menu), event);
}

void shell_message_titled(const std::string& title, const std::string& text) {
  GtkWidget* d = linux_message_dialog(GTK_MESSAGE_INFO, GTK_BUTTONS_OK, text);
  gtk_window_set_title(GTK_WINDOW(d), title.c_str());
  gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
}

void shell_open_web_page(const std::string& address) {
  LinuxShell* sh = linux_shell();
  gtk_show_uri_on_window(sh->window ? GTK_WINDOW(sh->window) : nullptr, address.c_str(), GDK_CURRENT_TIME,
                         nullptr);
}
