#pragma once
// The numbered commands: menu items, shortcuts and the right-click menu all
// end in frontend_command. The menus are built by the shells from the layout
// below, their states derived from the FrontEnd and the Machine each time.
#include <string>
#include <vector>

enum : int { COMMAND_FIRST = 100, COMMAND_LAST = 170 };
enum : int { COMMAND_PLAIN = 0, COMMAND_CHECK = 1, COMMAND_RADIO = 2 };

// Whether n is a command of the table, its kind and its label (with "&"
// marks and, where the language has one, the "\t" accelerator part).
bool command_exists(int n);
int command_kind(int n);
std::string command_label(int n);

struct CommandState {
  bool enabled;
  bool checked;  // check and radio items
};
CommandState frontend_command_state(int n);

// Runs the command's action, then updates the menu states. Numbers outside
// the table do nothing.
void frontend_command(int n);
// The shells apply the states to the menus they have (after every command,
// when a submenu opens, after a drop, at start-up).
void frontend_update_menu_states();
// Commands 147..156, once the menu that chose them has closed.
void frontend_redefine_key(int slot);

// Menu layout: a flat list. An item names its command; a submenu opens with
// its title (a message number) and closes with MENU_END.
enum : int { MENU_ITEM = 0, MENU_SEPARATOR = 1, MENU_SUBMENU = 2, MENU_END = 3 };
struct MenuEntry {
  int type;
  int value;  // command number, or message number of a submenu title
};
// The menu bar (each top-level menu a submenu); empty in single-game mode.
std::vector<MenuEntry> frontend_menu_bar();
std::vector<MenuEntry> frontend_popup_menu();

// The About box's title and text, the Keys box's.
std::string frontend_about_title();
std::string frontend_about_text();
