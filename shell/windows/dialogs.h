#pragma once
// The filter list of the common file dialogs.
#include <string>

// The patterns of a dialog kind (DIALOG_*), ";"-separated; null for none.
const char* win_dialog_patterns(int kind);

// "name (*.a, *.b)\0*.a;*.b\0all_name\0*.*\0\0": the kind's filter (when it
// has patterns; its display name at most 120 characters) and the all-files
// filter, as the dialog wants them.
std::wstring win_dialog_filter(const std::string& name, const char* patterns,
                               const std::string& all_name);
