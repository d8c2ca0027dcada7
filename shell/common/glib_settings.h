#pragma once
// The settings file as a GLib key file: loaded once with its comments kept,
// held in memory for the run and saved whole after every change.
#include <string>

#include "frontend/settings.h"

struct GlibSettings;

// The XDG configuration folder joined with "VYN" (created with its parents,
// mode 0755) and "vyn.ini" in it.
std::string glib_settings_default_path();

// A missing or unreadable file gives empty settings; saving goes to path.
GlibSettings* glib_settings_open(const std::string& path);
void glib_settings_free(GlibSettings* gs);
SettingsStore glib_settings_store(GlibSettings* gs);
