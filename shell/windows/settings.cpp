/*
 * Backs the front end's settings store with an ini file, reading and writing one key at a time.
 * win_settings_store ties the callbacks to a WinSettings object, which must stay alive as long as
 * the store is used. Reads and writes both go through resolved_path, which picks the file once and
 * keeps its name in that object.
 */
#include "shell/windows/settings.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <vector>

#include "frontend/frontend.h"
#include "shell/windows/text.h"

namespace {

constexpr size_t APPDATA_PATH_MAX = 244;
// A default no value of the file can be: the key is missing.
constexpr const wchar_t* MISSING = L"\x01\x02missing";

std::wstring folder_of(const std::wstring& path) {
  const size_t at = path.rfind(L'\\');
  return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}

// Only an empty path triggers the choice, so a change of single_game after the first read or write
// has no effect on it.
const std::wstring& resolved_path(WinSettings* ws) {
  if (ws->path.empty()) {
    ws->path = win_settings_path(ws->program_folder, frontend()->single_game, win_appdata_folder());
    frontend()->paths.settings_folder = win_utf8(folder_of(ws->path));
  }
  return ws->path;
}

bool get_string(void* impl, const std::string& section, const std::string& key,
                std::string* value) {
  WinSettings* ws = static_cast<WinSettings*>(impl);
  const std::wstring s = win_wide(section), k = win_wide(key);
  std::vector<wchar_t> buf(4096);
  GetPrivateProfileStringW(s.c_str(), k.c_str(), MISSING, buf.data(), (DWORD)buf.size(),
                           resolved_path(ws).c_str());
  // A key that is present but empty still counts as found and gives an empty string.
  if (std::wstring(buf.data()) == MISSING) return false;
  *value = win_utf8(buf.data());
  return true;
}

void set_string(void* impl, const std::string& section, const std::string& key,
                const std::string& value) {
  WinSettings* ws = static_cast<WinSettings*>(impl);
  WritePrivateProfileStringW(win_wide(section).c_str(), win_wide(key).c_str(),
                             win_wide(value).c_str(), resolved_path(ws).c_str());
}

// Each write went to the file already.
bool save(void*) { return true; }

}  // namespace

std::wstring win_settings_path(const std::wstring& program_folder, bool single_game,
                               const std::wstring& appdata) {
  const std::wstring beside = program_folder + L"\\vyn.ini";
  if (!single_game) {
    // Append mode tests for write access without emptying a file that already holds settings.
    if (FILE* f = _wfopen(beside.c_str(), L"ab")) {
      std::fclose(f);
      return beside;
    }
  }
  if (appdata.empty() || appdata.size() > APPDATA_PATH_MAX) return beside;
  const std::wstring folder = appdata + L"\\VYN";
  // This fails when the folder exists from an earlier run, which does no harm.
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\vyn.ini";
}

std::wstring win_appdata_folder() {
  wchar_t buf[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, buf)))
    return std::wstring();
  return buf;
}

SettingsStore win_settings_store(WinSettings* ws) {
  return SettingsStore{ws, get_string, set_string, save};
}
