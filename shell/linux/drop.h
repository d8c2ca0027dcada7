#pragma once
// Files dropped on the window arrive as a "text/uri-list".
#include <optional>
#include <string>

// The file name of the first URI that names a local file, or none.
std::optional<std::string> drop_first_path(const char* const* uris);
