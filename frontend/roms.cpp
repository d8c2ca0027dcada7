/*
 * Finds C64 and drive ROM images in folders by name prefix and exact size, installs them in the
 * machine, and falls back to the built-in set or to asking the user. A search tries the saved
 * folder and then the platform's candidates, handing each to the same loader, which changes the
 * machine only once basic, kernal and chargen have all been found. Drive ROMs are optional: they
 * are kept in the FrontEnd and handed to the drives separately, depending on the true-drive
 * setting. Reasons for rejected folders collect in g_search_problems, which is emptied at the
 * start of each search.
 */
#include <cctype>
#include <filesystem>

#include "core/machine/machine.h"
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/settings.h"
#include "frontend/shell.h"
#include "roms/builtin_roms.h"

namespace fs = std::filesystem;

namespace {

// The casts to unsigned char matter: std::tolower is undefined for negative values, which bytes of
// UTF-8 names can be where char is signed. An empty prefix matches every name.
bool starts_with_nocase(const std::string& name, const std::string& prefix) {
  if (name.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); i++)
    if (std::tolower(static_cast<unsigned char>(name[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Adds sep only where it is needed: "/home/u" and "roms" give "/home/u/roms", while "C:\" and
// "roms" give "C:\roms". An empty a gives b alone.
std::string join(const std::string& a, const std::string& b, char sep) {
  if (a.empty() || a.back() == sep) return a + b;
  return a + sep + b;
}

bool equal_nocase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && starts_with_nocase(a, b);
}

// Why no image of size bytes under the prefix was taken from the folder: the
// files that begin with the prefix and why each was passed over.
std::string why_missing(const std::string& folder, const char* label, const std::string& prefix,
                        u64 size) {
  // The tests below repeat those of find_rom_file in the same order, so that the reasons match
  // what the search really did. Change the two together.
  std::string passed_over;
  std::error_code ec;
  fs::directory_iterator it(frontend_fs_path(folder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = frontend_utf8_path(it->path().filename());
    if (!starts_with_nocase(name, prefix)) continue;
    std::error_code fe;
    std::string why;
    if (!it->is_regular_file(fe) || fe) {
      why = "not a regular file";
    } else if (const std::uintmax_t n = it->file_size(fe); fe || n != size) {
      why = fe ? "unreadable: " + fe.message() : std::to_string(n) + " bytes";
    } else {
      std::string problem;
      // A file that can be read after all has no reason to report and is left out of the list.
      if (frontend_read_file(frontend_utf8_path(it->path()), &problem)) continue;
      // Relies on the reader's message starting with the same path text followed by ": "; the 2
      // skips those two characters. A message shorter than that would make substr throw.
      why = problem.substr(frontend_utf8_path(it->path()).size() + 2);  // after "path: "
    }
    passed_over += (passed_over.empty() ? "" : ", ") + name + ": " + why;
  }
  std::string text = std::string("no ") + label + " image of " + std::to_string(size) + " bytes";
  if (passed_over.empty()) return text + " (no file name begins with \"" + prefix + "\")";
  return text + " (" + passed_over + ")";
}

// The reason a ROM folder gives no ROMs, or "" when it may hold them.
std::string folder_problem(const std::string& folder) {
  std::error_code ec;
  const fs::file_status st = fs::status(frontend_fs_path(folder), ec);
  // Tested before ec, because status may set ec for a missing path too, and the plainer message
  // should win.
  if (st.type() == fs::file_type::not_found) return folder + ": not found";
  if (ec) return folder + ": unreadable: " + ec.message();
  if (!fs::is_directory(st)) return folder + ": not a folder";
  // A folder can exist and still refuse to be listed, so opening it is tried as well.
  fs::directory_iterator it(frontend_fs_path(folder), ec);
  if (ec) return folder + ": unreadable: " + ec.message();
  return "";
}

}  // namespace

// Returns the first regular, readable file whose name begins with the prefix, ignoring case, and
// whose length is exactly size. Directory order is unspecified, so with several matches no
// particular one is promised. A file that fails a test is skipped, while a folder that cannot be
// listed ends the search with nothing.
std::optional<std::vector<u8>> find_rom_file(const std::string& folder, const std::string& prefix,
                                             u64 size) {
  std::error_code ec;
  fs::directory_iterator it(frontend_fs_path(folder), ec);
  if (ec) return std::nullopt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    const fs::directory_entry& e = *it;
    if (!starts_with_nocase(frontend_utf8_path(e.path().filename()), prefix)) continue;
    std::error_code fe;
    if (!e.is_regular_file(fe) || fe) continue;
    const std::uintmax_t n = e.file_size(fe);
    if (fe || n != size) continue;
    auto data = frontend_read_file(frontend_utf8_path(e.path()));
    // The size is checked again on the bytes read, since the file can change after file_size;
    // callers index the data by the fixed ROM size.
    if (data && data->size() == size) return data;
  }
  return std::nullopt;
}

// Goes through all prefixes in one folder before moving to the next, so a later prefix in the
// folder itself wins over an earlier prefix in DRIVES.
std::optional<std::vector<u8>> find_drive_rom(const std::string& folder,
                                              const std::vector<std::string>& prefixes, u64 size) {
  // The folder itself, then the layout where the C64 folder sits beside a
  // DRIVES folder, or holds one.
  for (const char* sub : {"", "DRIVES", "../DRIVES"}) {
    // With folder "/usr/share/vice/C64" the last round looks in "/usr/share/vice/C64/../DRIVES",
    // which is the neighbour "/usr/share/vice/DRIVES".
    const std::string dir = *sub ? frontend_utf8_path(frontend_fs_path(folder) / sub) : folder;
    for (const std::string& p : prefixes)
      if (auto rom = find_rom_file(dir, p, size)) return rom;
  }
  return std::nullopt;
}

// Passes null for a drive whose ROM is absent or while true drive is off. The images stay in the
// FrontEnd either way, so calling this again after the setting changes needs no new file search.
void frontend_apply_drive_roms() {
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  const bool on = fe->true_drive;
  drive1541_set_rom(m, on && !fe->drive1541_rom.empty() ? fe->drive1541_rom.data() : nullptr);
  drive1581_set_rom(m, on && !fe->drive1581_rom.empty() ? fe->drive1581_rom.data() : nullptr);
}

// Returns false without touching the machine or the drive ROMs when one of the three main images
// is missing. problem may be null, and then no reasons are gathered.
bool frontend_load_rom_folder(const std::string& folder, std::string* problem) {
  auto basic = find_rom_file(folder, "basic", ROM_BASIC_SIZE);
  auto kernal = find_rom_file(folder, "kernal", ROM_KERNAL_SIZE);
  auto chargen = find_rom_file(folder, "chargen", ROM_CHARGEN_SIZE);
  // The shorter prefix is only a second try, so that a name beginning with "chargen" is preferred
  // to another one beginning with "char".
  if (!chargen) chargen = find_rom_file(folder, "char", ROM_CHARGEN_SIZE);
  if (!basic || !kernal || !chargen) {
    if (problem == nullptr) return false;
    *problem = folder_problem(folder);
    // A fault of the folder itself explains everything, so the images are not listed one by one.
    if (!problem->empty()) return false;
    std::string missing;
    auto add = [&](bool found, const char* label, const char* prefix, u64 size) {
      if (found) return;
      missing += (missing.empty() ? "" : "; ") + why_missing(folder, label, prefix, size);
    };
    add(bool(basic), "basic", "basic", ROM_BASIC_SIZE);
    add(bool(kernal), "kernal", "kernal", ROM_KERNAL_SIZE);
    // "char" covers the names that begin with "chargen" as well.
    add(bool(chargen), "chargen", "char", ROM_CHARGEN_SIZE);
    *problem = folder + ": " + missing;
    return false;
  }

  Machine* m = frontend_machine();
  FrontEnd* fe = frontend();
  machine_install_roms(m, basic->data(), kernal->data(), chargen->data());
  machine_reset(m);
  // Cleared first, so that a folder without drive ROMs does not leave those of the previous folder
  // in use.
  fe->drive1541_rom.clear();
  fe->drive1581_rom.clear();
  if (auto r = find_drive_rom(folder, {"dos1541", "1541", "d1541"}, ROM_1541_SIZE))
    fe->drive1541_rom = std::move(*r);
  if (auto r = find_drive_rom(folder, {"dos1581", "1581", "d1581"}, ROM_1581_SIZE))
    fe->drive1581_rom = std::move(*r);
  frontend_apply_drive_roms();
  fe->builtin_roms = false;
  return true;
}

// Lists the folders in the order they are tried, without checking that they exist. The platform is
// a parameter rather than an #ifdef, so either list can be built on any host.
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
    // When both folders are the same apart from case, its "roms" folder would otherwise be tried
    // twice.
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

namespace {
std::vector<std::string> g_search_problems;
}  // namespace

const std::vector<std::string>& frontend_rom_search_problems() { return g_search_problems; }

// Stops at the first folder that loads. Problems of folders tried before it stay in the list even
// on success.
bool frontend_find_rom_folder() {
  FrontEnd* fe = frontend();
  g_search_problems.clear();
  auto try_folder = [](const std::string& dir) {
    std::string problem;
    if (frontend_load_rom_folder(dir, &problem)) return true;
    g_search_problems.push_back(problem);
    return false;
  };
  const std::string saved = frontend_rom_dir_setting();
  if (!saved.empty()) {
    // Set before the attempt, so rom_dir keeps the saved folder even when it fails and a candidate
    // is used instead.
    fe->rom_dir = saved;
    if (try_folder(saved)) return true;
  }
#ifdef _WIN32
  const bool windows = true;
#else
  const bool windows = false;
#endif
  // The automatic search never writes the settings file.
  for (const std::string& dir : frontend_rom_candidates(fe->paths, windows))
    if (try_folder(dir)) return true;
  return false;
}

bool frontend_use_builtin_roms() {
  const BuiltinRoms& roms = builtin_roms();
  // A null basic image stands for a program built without ROMs; the machine is then left as it
  // was.
  if (roms.basic == nullptr) return false;
  Machine* m = frontend_machine();
  machine_install_roms(m, roms.basic, roms.kernal, roms.chargen);
  machine_reset(m);
  frontend()->builtin_roms = true;
  return true;
}

void frontend_search_roms() {
  if (frontend_find_rom_folder()) return;
  if (builtin_roms().basic == nullptr) {
    // With no built-in ROMs to fall back on, any answer but yes leaves the machine without ROMs.
    if (shell_ask(message_text(67), SHELL_YES_NO) == SHELL_YES) frontend_choose_rom_folder();
    return;
  }
  // Never a black window: without the user's ROMs the built-in ones run,
  // at once when the user has chosen that before.
  if (frontend_builtin_roms_setting()) {
    frontend_use_builtin_roms();
    return;
  }
  const int answer = shell_ask(message_text(67), SHELL_YES_NO);
  if (answer == SHELL_YES) {
    frontend_choose_rom_folder();
    // The chooser returns no result, so roms_loaded tells whether a folder was really installed.
    // After a cancelled or failed choice the built-in ROMs start below.
    if (frontend_machine()->roms_loaded) return;
  }
  frontend_use_builtin_roms();
  // No (or closing the question) is remembered until a ROM folder is
  // chosen; a chooser given up on asks again next time.
  if (answer != SHELL_YES) frontend_save_builtin_roms(true);
}

void frontend_choose_rom_folder() {
  auto folder = shell_choose_folder(message_text(65));
  if (!folder) return;
  std::string problem;
  if (frontend_load_rom_folder(*folder, &problem)) {
    // Saved only after a successful load, so a bad choice does not replace the folder remembered
    // before.
    frontend_save_rom_dir(*folder);
    // A chosen folder ends the choice of the built-in ROMs.
    if (frontend_builtin_roms_setting()) frontend_save_builtin_roms(false);
  } else
    frontend_show_problem(SHELL_WARNING, 66, problem);
}
