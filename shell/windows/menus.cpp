// The menu bar and the popup menu, built from the front end's layout; item
// states follow frontend_command_state.
#include <string>
#include <vector>

#include "frontend/commands.h"
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/shell.h"
#include "shell/windows/text.h"
#include "shell/windows/win_shell.h"

namespace {

void append_item(HMENU menu, int n, std::vector<int>* items) {
  // The label keeps its "&" mark and, after a tab, the shortcut or key name
  // Windows shows at the right edge.
  const std::wstring label = win_wide(command_label(n));
  MENUITEMINFOW mi{};
  mi.cbSize = sizeof mi;
  mi.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
  mi.fType = MFT_STRING | (command_kind(n) == COMMAND_RADIO ? MFT_RADIOCHECK : 0);
  mi.wID = (UINT)n;
  mi.dwTypeData = const_cast<wchar_t*>(label.c_str());
  InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &mi);
  items->push_back(n);
}

// Fills menu from entries[*at] up to a MENU_END or the end.
void fill(HMENU menu, const std::vector<MenuEntry>& entries, size_t* at, std::vector<int>* items) {
  while (*at < entries.size()) {
    const MenuEntry e = entries[(*at)++];
    if (e.type == MENU_END) return;
    if (e.type == MENU_SEPARATOR) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else if (e.type == MENU_ITEM) {
      append_item(menu, e.value, items);
    } else {
      HMENU sub = CreatePopupMenu();
      fill(sub, entries, at, items);
      AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub),
                  win_wide(message_text(e.value)).c_str());
    }
  }
}

void apply_states(HMENU menu, const std::vector<int>& items) {
  if (!menu) return;
  for (int n : items) {
    const CommandState s = frontend_command_state(n);
    EnableMenuItem(menu, (UINT)n, MF_BYCOMMAND | (s.enabled ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(menu, (UINT)n, MF_BYCOMMAND | (s.checked ? MF_CHECKED : MF_UNCHECKED));
  }
}

}  // namespace

HMENU win_build_menu_bar() {
  WinShell* sh = win_shell();
  sh->bar_items.clear();
  const std::vector<MenuEntry> entries = frontend_menu_bar();
  if (entries.empty()) return nullptr;
  HMENU bar = CreateMenu();
  size_t at = 0;
  fill(bar, entries, &at, &sh->bar_items);
  return bar;
}

HMENU win_build_popup() {
  WinShell* sh = win_shell();
  sh->popup_items.clear();
  HMENU popup = CreatePopupMenu();
  const std::vector<MenuEntry> entries = frontend_popup_menu();
  size_t at = 0;
  fill(popup, entries, &at, &sh->popup_items);
  return popup;
}

void win_show_popup(int x, int y) {
  WinShell* sh = win_shell();
  if (sh->popup) return;  // one at a time
  sh->popup = win_build_popup();
  apply_states(sh->popup, sh->popup_items);
  // The chosen item arrives afterwards as a command message.
  TrackPopupMenu(sh->popup, TPM_RIGHTBUTTON, x, y, 0, sh->window, nullptr);
  DestroyMenu(sh->popup);
  sh->popup = nullptr;
  sh->popup_items.clear();
}

void shell_rebuild_menus() {
  WinShell* sh = win_shell();
  if (!sh->window || !sh->menu_bar) return;
  HMENU old = sh->menu_bar;
  sh->menu_bar = win_build_menu_bar();
  // In full screen the new bar waits until the window comes back.
  if (!frontend()->fullscreen) SetMenu(sh->window, sh->menu_bar);
  DestroyMenu(old);
  shell_update_menu_states();
}

void shell_update_menu_states() {
  WinShell* sh = win_shell();
  apply_states(sh->menu_bar, sh->bar_items);
  apply_states(sh->popup, sh->popup_items);
  if (sh->window && sh->menu_bar && !frontend()->fullscreen) DrawMenuBar(sh->window);
}
