// vyn-headless: the emulator without a window or pacing, for automated runs.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/drives/disk.h"
#include "core/expansion/cartridge.h"
#include "core/files/autostart.h"
#include "core/files/snapshot.h"
#include "core/machine/kernal.h"
#include "core/machine/machine.h"
#include "core/sid/sid.h"
#include "frontend/frontend.h"
#include "frontend/settings.h"
#include "frontend/shell.h"
#include "shell/headless/headless_shell.h"
#include "shell/headless/options.h"
#include "shell/headless/outputs.h"
#ifdef VYN_HEADLESS_GLIB
#include "shell/common/glib_settings.h"
#endif

namespace {

enum : int {
  EXIT_OK = 0,
  EXIT_CYCLE_LIMIT = 1,
  EXIT_USAGE = 2,
  EXIT_UNUSABLE = 3,
};

// The signal that asked the run to end, 0 while none has.
volatile std::sig_atomic_t g_stop_signal = 0;

void on_stop_signal(int sig) { g_stop_signal = sig; }

// SIGINT and SIGTERM end the run between instructions, as a limit does, so
// that the outputs asked for are still written.
void catch_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

// The conventional status of a program ended by a signal: 128 + its number.
int stop_status() { return 128 + int(g_stop_signal); }

void fail(const std::string& text) { std::fprintf(stderr, "vyn-headless: %s\n", text.c_str()); }

// An output that could not be written, with the system's reason when there
// is one.
void fail_write(const std::string& path, int error) {
  fail("cannot write " + path + (error != 0 ? std::string(": ") + std::strerror(error) : ""));
}

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] == '/' ? std::string(v) : fallback;
}

// The folders the ROM search looks in, found as the Linux program finds them.
FrontEndPaths host_paths() {
  FrontEndPaths p;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) p.program_folder = exe.parent_path().string();
  const char* home = std::getenv("HOME");
  const std::string h = home != nullptr ? home : "";
  p.config_folder = env_or("XDG_CONFIG_HOME", h.empty() ? "" : h + "/.config");
  p.data_folder = env_or("XDG_DATA_HOME", h.empty() ? "" : h + "/.local/share");
  return p;
}

// The command line's machine options override the settings, each only for
// its own part; every change ends in a reset, before the ROMs are in.
void apply_machine_options(const HeadlessOptions& o) {
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  if (o.model >= 0) fe->ntsc = o.model != MODEL_PAL;
  if (o.sid_8580 >= 0) fe->sid_8580 = o.sid_8580 != 0;
  if (o.new_vic >= 0 && o.new_cia >= 0 && o.new_vic == o.new_cia) fe->c64c = o.new_vic != 0;
  if (o.no_true_drive) fe->true_drive = false;
  frontend_apply_machine_config();
  if (o.model == MODEL_NTSC_OLD) machine_set_model(m, MODEL_NTSC_OLD);
  if (o.new_vic >= 0) machine_set_c64c(m, o.new_vic);
  if (o.new_cia >= 0) machine_set_cia_model(m, o.new_cia);
  if (o.reu_kb >= 0 || o.georam_kb >= 0) {
    if (o.reu_kb >= 0) reu_set_size(m, u32(o.reu_kb));
    else georam_set_size(m, u32(o.georam_kb));
    machine_reset(m);
  }
}

// The folders the ROM search tried, for one line: a folder that is not
// there or holds no ROM file at all is only named; for one with files that
// were passed over, the reason.
std::string searched_folders() {
  std::string searched;
  for (const std::string& p : frontend_rom_search_problems()) {
    const std::size_t cut = p.find(": ");
    std::size_t empty = 0;
    for (std::size_t at = 0; (at = p.find("(no file name begins with", at)) != std::string::npos; ++at)
      ++empty;
    const bool just_name = p.compare(cut, std::string::npos, ": not found") == 0 || empty == 3;
    searched += (searched.empty() ? "" : ", ") + (just_name ? p.substr(0, cut) : "(" + p + ")");
  }
  return searched;
}

// The ROMs from the named folder, or from the programs' ROM search.
bool headless_load_roms(const std::string& folder) {
  if (folder == "builtin") {
    if (frontend_use_builtin_roms()) return true;
    fail("this build has no built-in ROMs");
    return false;
  }
  if (!folder.empty()) {
    std::string problem;
    if (frontend_load_rom_folder(folder, &problem)) return true;
    frontend_show_problem(SHELL_ERROR, 66, problem);
    return false;
  }
  // No question here: without a ROM folder the built-in ROMs run.
  if (frontend_find_rom_folder()) return true;
  if (!frontend_use_builtin_roms()) return false;
  fail("the C64 ROMs (basic, kernal, chargen) are in none of the folders searched: running on "
       "VYN's built-in free ROMs; name their folder with --roms DIR (searched: " +
       searched_folders() + ")");
  return true;
}

// Opens a file as the programs do: read whole, then by type. The front end
// reports a refusal itself; here a refused file ends the run, so what a
// window shows as a warning is an error.
bool headless_open_file(const std::string& path, bool autostart) {
  std::string problem;
  auto bytes = frontend_read_file(path, &problem);
  if (!bytes) {
    frontend_show_problem(SHELL_ERROR, 69, problem);
    return false;
  }
  headless_shell_set_warnings_are_errors(true);
  const bool opened = frontend_open_data(path, bytes->data(), bytes->size(), autostart);
  headless_shell_set_warnings_are_errors(false);
  return opened;
}

// --mount-tap: the tape goes in with PLAY down; nothing is reset or typed.
bool headless_mount_tape(const std::string& path) {
  std::string problem;
  auto bytes = frontend_read_file(path, &problem);
  if (!bytes) {
    frontend_show_problem(SHELL_ERROR, 69, problem);
    return false;
  }
  if (tape_insert(frontend_machine(), bytes->data(), bytes->size(), false) < 0) {
    frontend_show_problem(SHELL_ERROR, 72, path);
    return false;
  }
  return true;
}

// --save-tape at exit, and a word about a recording that ran out of room.
bool headless_save_tape(const Machine* m, const std::string& path) {
  if (m->tape.full)
    fail("the tape is full: the recording stopped there, and what came after is not on it");
  if (path.empty()) return true;
  std::vector<u8> bytes;
  if (tape_save(m, &bytes) == TAPE_SAVE_NONE) {
    fail("no tape in the datasette to write to " + path);
    return false;
  }
  errno = 0;
  if (!headless_write_bytes(path, bytes)) {
    fail_write(path, errno);
    return false;
  }
  return true;
}

// --mount-d64 and the others: the disk goes into drive 8; nothing is reset
// or typed.
bool headless_mount_disk(const std::string& path) {
  std::string problem;
  auto bytes = frontend_read_file(path, &problem);
  if (!bytes) {
    frontend_show_problem(SHELL_ERROR, 69, problem);
    return false;
  }
  if (disk_attach(frontend_machine(), bytes->data(), bytes->size()) < 0) {
    frontend_show_problem(SHELL_ERROR, 72, path);
    return false;
  }
  frontend()->disk_path = path;
  return true;
}

// --save-disk at exit, in the form the file name's extension names.
bool headless_save_disk(Machine* m, const std::string& path, int form) {
  if (path.empty()) return true;
  const DiskImage& d = m->disk;
  if (!d.attached) {
    fail("no disk in the drive to write to " + path);
    return false;
  }
  // A sector image is written in its own form only: a 1581 disk is no D64.
  if ((form == DISK_KIND_D64 && d.is_d81) || (form != DISK_KIND_D64 && form != DISK_KIND_TRACKS &&
                                              !d.is_d81)) {
    fail("cannot write " + path + ": the disk in the drive is a " +
         (d.is_d81 ? "1581 disk (save it as .d81)" : "1541 disk (save it as .d64 or .g64)"));
    return false;
  }
  if (form == DISK_KIND_TRACKS && d.is_d81) {
    fail("cannot write " + path + ": a 1581 disk has no GCR tracks (save it as .d81)");
    return false;
  }
  const u8* bytes = nullptr;
  std::size_t length = 0;
  if (!disk_export(m, form, &bytes, &length) ||
      !headless_write_bytes(path, std::vector<u8>(bytes, bytes + length))) {
    fail("cannot write " + path);
    return false;
  }
  return true;
}

// --snapshot at exit.
bool headless_save_snapshot(Machine* m, const std::string& path) {
  if (path.empty()) return true;
  const u64 n = snapshot_save(m, nullptr, 0);
  std::vector<u8> bytes(n);
  if (snapshot_save(m, bytes.data(), n) != n || !headless_write_bytes(path, bytes)) {
    fail("cannot write " + path);
    return false;
  }
  return true;
}

// --mount-crt: only a cartridge image is taken, whatever its name; the
// machine resets into it.
bool headless_mount_cartridge(const std::string& path) {
  std::string problem;
  auto bytes = frontend_read_file(path, &problem);
  if (!bytes) {
    frontend_show_problem(SHELL_ERROR, 69, problem);
    return false;
  }
  if (cart_crt_type(bytes->data(), bytes->size()) < 0) {
    frontend_show_problem(SHELL_ERROR, 72, path);
    return false;
  }
  headless_shell_set_warnings_are_errors(true);
  const bool attached = frontend_open_data(path + ".crt", bytes->data(), bytes->size(), true);
  headless_shell_set_warnings_are_errors(false);
  return attached;
}

// --save-crt at exit: the cartridge with whatever its flash holds now.
bool headless_save_cartridge(const std::string& path) {
  std::vector<u8> image;
  if (!cart_save_crt(frontend_machine(), &image)) {
    fail("no cartridge to write to " + path);
    return false;
  }
  if (!headless_write_bytes(path, image)) {
    fail("cannot write " + path);
    return false;
  }
  return true;
}

u64 frame_cycles(const Machine* m) {
  switch (m->model) {
  case MODEL_NTSC: return 263 * 65;
  case MODEL_NTSC_OLD: return 262 * 64;
  default: return 312 * 63;
  }
}

struct Run {
  Machine* m;
  const HeadlessOptions* o;
  WavFile wav;
  u64 start_cycle = 0;
  u64 frames = 0;
  bool type_pending = false;
  std::chrono::steady_clock::time_point start_time;
};

void drain_audio(Run* r) {
  i16 block[2048];
  int n;
  while ((n = sid_audio_read(r->m, block, 2048)) > 0) wav_append(&r->wav, block, n);
}

// Runs the last stretch before the cycle limit instruction by instruction,
// so that the limit is met to the instruction. The stretch is shorter than a
// frame but may still cross a frame end (the first frame after a reset is
// short); there the frame loop's per-frame steps run as machine_run_frame
// runs them.
void run_cycles_until(Run* r, u64 end, int* debug_value, bool* debug_hit) {
  Machine* m = r->m;
  while (m->cycle < end && g_stop_signal == 0) {
    cpu_step(&m->cpu);
    if (m->debug_cart_hit) {
      *debug_hit = true;
      *debug_value = m->debug_cart_value;
      return;
    }
    if (m->frame_ready) {
      machine_end_frame(m);
      r->frames += 1;
      if (r->o->limit_frames && r->frames >= r->o->limit_frames) return;
    }
  }
}

// The outputs asked for, written at every end of the run.
int finish(Run* r, int status) {
  const HeadlessOptions& o = *r->o;
  Machine* m = r->m;
  drain_audio(r);
  if (!o.audio.empty() && !wav_close(&r->wav)) {
    fail_write(o.audio, r->wav.error);
    if (status == EXIT_OK) status = EXIT_UNUSABLE;
  }
  errno = 0;
  if (!o.screenshot.empty() && !headless_write_png(o.screenshot, machine_framebuffer(m))) {
    fail_write(o.screenshot, errno);
    if (status == EXIT_OK) status = EXIT_UNUSABLE;
  }
  if (!headless_save_tape(m, o.save_tape) && status == EXIT_OK) status = EXIT_UNUSABLE;
  if (!headless_save_disk(m, o.save_disk, o.save_disk_form) && status == EXIT_OK)
    status = EXIT_UNUSABLE;
  if (!headless_save_snapshot(m, o.snapshot) && status == EXIT_OK) status = EXIT_UNUSABLE;
  if (!o.save_crt.empty() && !headless_save_cartridge(o.save_crt) && status == EXIT_OK)
    status = EXIT_UNUSABLE;
  if (o.screen_text) std::fputs(headless_screen_text(m).c_str(), stdout);
  if (o.bench) {
    const double host =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - r->start_time).count();
    const double emulated = static_cast<double>(m->cycle - r->start_cycle) / m->clock_hz;
    std::printf("emulated %.3f s (%llu cycles, %llu frames), host %.3f s, %.2fx real time\n",
                emulated, static_cast<unsigned long long>(m->cycle - r->start_cycle),
                static_cast<unsigned long long>(r->frames), host,
                host > 0 ? emulated / host : 0.0);
  }
  std::fflush(stdout);
  return status;
}

int run(Run* r) {
  Machine* m = r->m;
  const HeadlessOptions& o = *r->o;
  bool frozen = false;
  for (;;) {
    if (g_stop_signal != 0) return stop_status();
    if (o.limit_frames && r->frames >= o.limit_frames) return EXIT_OK;
    if (o.has_freeze_frame && !frozen && r->frames >= o.freeze_frame) {
      cart_freeze(m);
      frozen = true;
    }
    const u64 ran = m->cycle - r->start_cycle;
    if (o.limit_cycles && ran >= o.limit_cycles) return EXIT_CYCLE_LIMIT;
    int debug_value = 0;
    bool debug_hit = false;
    if (o.limit_cycles && o.limit_cycles - ran < frame_cycles(m)) {
      run_cycles_until(r, r->start_cycle + o.limit_cycles, &debug_value, &debug_hit);
    } else {
      machine_run_frame(m);
      debug_hit = m->debug_cart_hit != 0;
      debug_value = m->debug_cart_value;
      if (!debug_hit) r->frames += 1;
    }
    drain_audio(r);
    // A SAVE the disk refused looks like success to the program, as on the
    // real machine; the user is told.
    if (m->trap_dos_error != 0) {
      fail(std::string("the disk refused a SAVE: ") + dos_error_text(m->trap_dos_error));
      m->trap_dos_error = 0;
    }
    if (debug_hit) return debug_value & 0xFF;
    if (headless_shell_quit_requested()) return EXIT_OK;
    // The user's text follows whatever the autostart types.
    if (r->type_pending && m->autostart_kind == AUTOSTART_NONE) {
      type_text(m, o.type.c_str());
      r->type_pending = false;
    }
  }
}

int headless_main(int argc, char** argv, MemorySettings* memory, void** glib_store) {
  HeadlessOptions o;
  std::string error;
  if (!headless_parse_options(argc, argv, &o, &error)) {
    fail(error);
    std::fputs("Try 'vyn-headless --help'.\n", stderr);
    return EXIT_USAGE;
  }
  if (o.help) {
    std::fputs(headless_usage().c_str(), stdout);
    return EXIT_OK;
  }
  if (o.version) {
    std::puts("vyn-headless (VYN) " VYN_VERSION);
    return EXIT_OK;
  }
  catch_stop_signals();

  // No settings file unless one is named, so that runs are reproducible.
  SettingsStore store = memory_settings_store(memory);
  if (!o.settings.empty()) {
#ifdef VYN_HEADLESS_GLIB
    GlibSettings* gs = glib_settings_open(o.settings);
    *glib_store = gs;
    store = glib_settings_store(gs);
#else
    (void)glib_store;
    fail("--settings needs GLib, which this build lacks");
    return EXIT_USAGE;
#endif
  }
  if (!frontend_startup_begin(&store, host_paths())) return EXIT_UNUSABLE;
  apply_machine_options(o);
  Machine* m = frontend_machine();
  if (!headless_load_roms(o.roms)) {
    if (o.roms.empty())
      fail("the C64 ROMs (basic, kernal, chargen) are in none of the folders searched; "
           "name their folder with --roms DIR (searched: " + searched_folders() + ")");
    return EXIT_UNUSABLE;
  }
  if (!o.mount_crt.empty() && !headless_mount_cartridge(o.mount_crt)) return EXIT_UNUSABLE;
  if (!o.mount_disk.empty() && !headless_mount_disk(o.mount_disk)) return EXIT_UNUSABLE;
  if (!o.file.empty() && !headless_open_file(o.file, o.autostart)) return EXIT_UNUSABLE;
  if (!o.mount_tap.empty() && !headless_mount_tape(o.mount_tap)) return EXIT_UNUSABLE;
  if (o.tape_record) tape_control(m, TAPE_RECORD);
  m->debug_cart = o.debug_cart ? 1 : 0;

  Run r{m, &o, {}, m->cycle, 0, o.has_type, std::chrono::steady_clock::now()};
  if (!o.audio.empty() && !wav_open(&r.wav, o.audio)) {
    fail_write(o.audio, r.wav.error);
    return EXIT_UNUSABLE;
  }
  const int status = run(&r);
  return finish(&r, status);
}

} // namespace

int main(int argc, char** argv) {
  MemorySettings* memory = memory_settings_new();
  void* glib_store = nullptr;
  const int status = headless_main(argc, argv, memory, &glib_store);
#ifdef VYN_HEADLESS_GLIB
  if (glib_store != nullptr) glib_settings_free(static_cast<GlibSettings*>(glib_store));
#endif
  memory_settings_free(memory);
  return status;
}
