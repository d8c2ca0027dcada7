#pragma once
#include "frontend/settings.h"

// "vyn.ini" in the user configuration folder's "VYN" folder (created).
SettingsStore linux_settings_open();
