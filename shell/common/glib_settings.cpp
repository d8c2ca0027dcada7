/*
 * Backs the front end's SettingsStore with a GLib key file. Reads and changes go to the copy in
 * memory, and only save writes it to disk. The callbacks capture nothing and reach the file
 * through impl, so the GlibSettings may be freed only after the last use of the store.
 */
#include "shell/common/glib_settings.h"

#include <glib.h>
#include <glib/gstdio.h>

struct GlibSettings {
  GKeyFile* file;
  std::string path;
};

std::string glib_settings_default_path() {
  gchar* dir = g_build_filename(g_get_user_config_dir(), "VYN", nullptr);
  g_mkdir_with_parents(dir, 0755);
  gchar* file = g_build_filename(dir, "vyn.ini", nullptr);
  std::string path = file;
  g_free(file);
  g_free(dir);
  return path;
}

GlibSettings* glib_settings_open(const std::string& path) {
  auto* gs = new GlibSettings{g_key_file_new(), path};
  // Comments and translations stay, so the file is rewritten as the user
  // left it apart from the changed keys.
  g_key_file_load_from_file(gs->file, path.c_str(),
                            GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
                            nullptr);
  return gs;
}

void glib_settings_free(GlibSettings* gs) {
  if (!gs) return;
  g_key_file_free(gs->file);
  delete gs;
}

SettingsStore glib_settings_store(GlibSettings* gs) {
  SettingsStore s;
  s.impl = gs;
  s.get_string = [](void* impl, const std::string& section, const std::string& key,
                    std::string* value) {
    auto* g = static_cast<GlibSettings*>(impl);
    gchar* v = g_key_file_get_string(g->file, section.c_str(), key.c_str(), nullptr);
    // A missing key returns false and leaves *value untouched, so a default the caller put there
    // stays.
    if (!v) return false;
    *value = v;
    // GLib hands back an allocated copy, which has to be released once *value holds its own.
    g_free(v);
    return true;
  };
  s.set_string = [](void* impl, const std::string& section, const std::string& key,
                    const std::string& value) {
    g_key_file_set_string(static_cast<GlibSettings*>(impl)->file, section.c_str(), key.c_str(),
                          value.c_str());
  };
  s.save = [](void* impl) {
    auto* g = static_cast<GlibSettings*>(impl);
    return g_key_file_save_to_file(g->file, g->path.c_str(), nullptr) != FALSE;
  };
  return s;
}
