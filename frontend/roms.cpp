#include <cctype>
#include <filesystem>

#include "core/machine/machine.h"
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/pending.h"
#include "frontend/shell.h"

namespace fs = std::filesystem;

namespace {

bool starts_with_nocase(const std::string& name, const std::string& prefix) {
  if (name.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); i++)
    if (std::tolower(static_cast<unsigned char>(name[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

std::string join(const std::string& a, const std::string& b, char sep) {
  if (a.empty() || a.back() == sep) return a + b;
  return a + sep + b;
}

bool equal_nocase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && starts_with_nocase(a, b);
}

}  // namespace

std::optional<std::vector<u8>> find_rom_file(const std::string& folder, const std::string& prefix,
                                             u64 size) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    const fs::directory_entry& e = *it;
    if (!starts_with_nocase(e.path().filename().string(), prefix)) continue;
    std::error_code fe;
    if (!e.is_regular_file(fe) || fe) continue;
    const std::uintmax_t n = e.file_size(fe);
    if (fe || n != size) continue;
    auto data = frontend_read_file(e.path().string());
    if (data && data->size() == size) return data;
  }
  return std::nullopt;
}

std::optional<std::vector<u8>> find_drive_rom(const std::string& folder,
                                              const std::vector<std::string>& prefixes, u64 size) {
  // The folder itself, then the layout where the C64 folder sits beside a
  // DRIVES folder, or holds one.
  for (const char* sub : {"", "DRIVES", "../DRIVES"}) {
    const std::string dir = *sub ? (fs::path(folder) / sub).string() : folder;
    for (const std::string& p : prefixes)
      if (auto rom = find_rom_file(dir, p, size)) return rom;
  }
  return std::nullopt;
}

void frontend_apply_drive_roms() {
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  const bool on = fe->true_drive;
  pending_drive1541_set_rom(m, on && !fe->drive1541_rom.empty() ? fe->drive1541_rom.data() : nullptr);
  pending_drive1581_set_rom(m, on && !fe->drive1581_rom.empty() ? fe->drive1581_rom.data() : nullptr);
}

bool frontend_load_rom_folder(const std::string& folder) {
  auto basic = find_rom_file(folder, "basic", ROM_BASIC_SIZE);
  auto kernal = find_rom_file(folder, "kernal", ROM_KERNAL_SIZE);
  auto chargen = find_rom_file(folder, "chargen", ROM_CHARGEN_SIZE);
  if (!chargen) chargen = find_rom_file(folder, "char", ROM_CHARGEN_SIZE);
  if (!basic || !kernal || !chargen) return false;

  Machine* m = frontend_machine();
  FrontEnd* fe = frontend();
  machine_install_roms(m, basic->data(), kernal->data(), chargen->data());
  machine_reset(m);
  fe->drive1541_rom.clear();
  fe->drive1581_rom.clear();
  if (auto r = find_drive_rom(folder, {"dos1541", "1541", "d1541"}, ROM_1541_SIZE))
    fe->drive1541_rom = std::move(*r);
  if (auto r = find_drive_rom(folder, {"dos1581", "1581", "d1581"}, ROM_1581_SIZE))
    fe->drive1581_rom = std::move(*r);
  frontend_apply_drive_roms();
  return true;
}

std::vector<std::string> frontend_rom_candidates(const FrontEndPaths& p, bool windows) {
  std::vector<std::string> out;
  const char sep = windows ? '\\' : '/';
  auto add = [&](const std::string& base, std::initializer_list<const char*> parts) {
    // Without a known base folder the candidate would name a folder relative
    // to wherever the program was started from.
    if (base.empty()) return;
    std::string s = base;
    for (const char* part : parts) s = join(s, part, sep);
    out.push_back(s);
  };
  if (windows) {
    if (!p.settings_folder.empty() && !equal_nocase(p.settings_folder, p.program_folder))
      add(p.settings_folder, {"roms"});
    add(p.program_folder, {"roms"});
    add(p.program_folder, {"C64"});
    add(p.program_folder, {});
    return out;
  }
  add(p.config_folder, {"VYN", "roms"});
  add(p.program_folder, {"roms"});
  add(p.program_folder, {"C64"});
  add(p.program_folder, {});
  add(p.data_folder, {"vice", "C64"});
  for (const char* fixed : {"/usr/share/vice/C64", "/usr/local/share/vice/C64", "/usr/lib/vice/C64",
                            "/usr/lib64/vice/C64"})
    out.push_back(fixed);
  return out;
}

void frontend_search_roms() {
  FrontEnd* fe = frontend();
  const std::string saved = frontend_rom_dir_setting();
  if (!saved.empty()) {
    fe->rom_dir = saved;
    if (frontend_load_rom_folder(saved)) return;
  }
#ifdef _WIN32
  const bool windows = true;
#else
  const bool windows = false;
#endif
  // The automatic search never writes the settings file.
  for (const std::string& dir : frontend_rom_candidates(fe->paths, windows))
    if (frontend_load_rom_folder(dir)) return;
  if (shell_ask(message_text(67), SHELL_YES_NO) == SHELL_YES) frontend_choose_rom_folder();
}

void frontend_choose_rom_folder() {
  auto folder = shell_choose_folder(message_text(65));
  if (!folder) return;
  if (frontend_load_rom_folder(*folder))
    frontend_save_rom_dir(*folder);
  else
    shell_message(SHELL_WARNING, message_text(66));
}
