#include "shell/linux/drop.h"

#include <glib.h>

std::optional<std::string> drop_first_path(const char* const* uris) {
  if (!uris || !uris[0]) return std::nullopt;
  // Only the first file is opened; a first entry that is no local file
  // means nothing is opened.
  gchar* name = g_filename_from_uri(uris[0], nullptr, nullptr);
  if (!name) return std::nullopt;
  std::string path = name;
  g_free(name);
  if (path.empty()) return std::nullopt;
  return path;
}
