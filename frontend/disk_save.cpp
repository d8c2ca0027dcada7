// Saving the disk in the drive to a file, as attached or as G64.
#include "core/drives/disk.h"
#include "core/machine/machine.h"
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/shell.h"

namespace {

bool ends_with_g64(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext == ".g64";
}

// The file name's extension (not a dot in a folder name) becomes ".g64".
std::string with_g64_extension(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < base) return path;
  return path.substr(0, dot) + ".g64";
}

}  // namespace

int frontend_save_disk(int mode) {
  Machine* m = frontend_machine();
  const DiskImage& d = m->disk;
  if (!d.attached) return SAVE_DISK_FAILED;
  std::optional<std::string> chosen;
  int form = DISK_KIND_TRACKS;
  if (mode == SAVE_DISK_AS_G64) {
    chosen = shell_choose_file(DIALOG_DISKS, true, message_text(13),
                               with_g64_extension(frontend()->disk_path), "g64");
  } else {
    const char* ext = d.is_d81 ? "d81" : d.kind == DISK_KIND_TRACKS ? "g64" : "d64";
    chosen = shell_choose_file(DIALOG_DISKS, true, message_text(12), frontend()->disk_path, ext);
    if (chosen && !ends_with_g64(*chosen)) form = d.is_d81 ? DISK_KIND_D81 : DISK_KIND_D64;
  }
  if (!chosen) return SAVE_DISK_CANCELLED;
  const u8 was_modified = d.modified;
  const u8* bytes = nullptr;
  std::size_t length = 0;
  if (!disk_export(m, form, &bytes, &length)) {
    frontend_show_problem(SHELL_ERROR, 73, *chosen);
    return SAVE_DISK_FAILED;
  }
  const std::string problem = frontend_write_file(*chosen, bytes, length);
  if (!problem.empty()) {
    // The changes are not in any file yet: the disk still holds them.
    m->disk.modified = was_modified;
    frontend_show_problem(SHELL_ERROR, 73, *chosen + ": " + problem);
    return SAVE_DISK_FAILED;
  }
  return SAVE_DISK_SAVED;
}
