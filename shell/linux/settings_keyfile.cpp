// The settings file kept as a GLib key file in memory, saved whole after
// every change.
#include <glib.h>
#include <glib/gstdio.h>

#include <string>

#include "frontend/settings.h"
#include "shell/linux/settings_keyfile.h"

namespace {

// What the impl pointer of the three callbacks points to.
struct KeyFileStore {
  GKeyFile* file;
  std::string path;
};

// Answers false and leaves *value untouched when the key is absent. The text is the raw value with
// no unescaping, which matches the raw write in kf_set.
bool kf_get(void* impl, const std::string& section, const std::string& key, std::string* value) {
  auto* s = static_cast<KeyFileStore*>(impl);
  gchar* v = g_key_file_get_value(s->file, section.c_str(), key.c_str(), nullptr);
  if (!v) return false;
  *value = v;
  g_free(v);
  return true;
}

// Changes the copy in memory; the disk is reached through kf_save.
void kf_set(void* impl, const std::string& section, const std::string& key,
            const std::string& value) {
  auto* s = static_cast<KeyFileStore*>(impl);
  g_key_file_set_value(s->file, section.c_str(), key.c_str(), value.c_str());
}

// On failure the settings in memory stay as they are, so a later save can try again.
bool kf_save(void* impl) {
  auto* s = static_cast<KeyFileStore*>(impl);
  return g_key_file_save_to_file(s->file, s->path.c_str(), nullptr) != FALSE;
}

}  // namespace

SettingsStore linux_settings_open() {
  // Static, because the returned SettingsStore keeps a pointer to it after this function has
  // ended.
  static KeyFileStore store;
  gchar* dir = g_build_filename(g_get_user_config_dir(), "VYN", nullptr);
  g_mkdir_with_parents(dir, 0755);
  gchar* path = g_build_filename(dir, "vyn.ini", nullptr);
  store.path = path;
  g_free(path);
  g_free(dir);
  store.file = g_key_file_new();
  // A missing or unreadable file gives empty settings.
  g_key_file_load_from_file(store.file, store.path.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
  return SettingsStore{&store, kf_get, kf_set, kf_save};
}
