/*
 * Builds the double-null-terminated filter text of the Windows file dialogs from a kind's patterns
 * and the translated names.
 */
#include "shell/windows/dialogs.h"

#include "frontend/shell.h"
#include "shell/windows/text.h"

namespace {

constexpr size_t FILTER_NAME_MAX = 120;

}  // namespace

const char* win_dialog_patterns(int kind) {
  switch (kind) {
    case DIALOG_ANY: return "*.prg;*.p00;*.t64;*.d64;*.g64;*.p64;*.d81;*.tap;*.crt;*.vyn";
    case DIALOG_DISKS: return "*.d64;*.g64;*.p64;*.d81";
    case DIALOG_TAPES: return "*.tap";
    case DIALOG_CARTRIDGES: return "*.crt";
    case DIALOG_SNAPSHOTS: return "*.vyn";
    case DIALOG_PROGRAMS: return "*.exe";
    default: return nullptr;
  }
}

std::wstring win_dialog_filter(const std::string& name, const char* patterns,
                               const std::string& all_name) {
  std::wstring out;
  if (patterns && patterns[0]) {
    std::string shown = name + " (";
    for (const char* p = patterns; *p; p++) {
      if (*p == ';')
        shown += ", ";
      else
        shown += *p;
    }
    shown += ")";
    std::wstring wide = win_wide(shown);
    // The cut affects the displayed name alone, possibly losing its closing bracket; the patterns
    // the dialog matches follow in full.
    if (wide.size() > FILTER_NAME_MAX) wide.resize(FILTER_NAME_MAX);
    out += wide;
    // Appended as a character, because a string literal would end at its null and add nothing.
    out += L'\0';
    out += win_wide(patterns);
    out += L'\0';
  }
  out += win_wide(all_name);
  out += L'\0';
  out += L"*.*";
  out += L'\0';
  // The second null in a row ends the list.
  out += L'\0';
  return out;
}
