// vyn-headless: the emulator without a window or pacing, for automated runs.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/files/autostart.h"
#include "core/files/open_file.h"
#include "core/machine/machine.h"
#include "core/sid/sid.h"
#include "shell/headless/debug_cart.h"
#include "shell/headless/options.h"
#include "shell/headless/outputs.h"

namespace {

enum : int {
  EXIT_OK = 0,
  EXIT_CYCLE_LIMIT = 1,
  EXIT_USAGE = 2,
  EXIT_UNUSABLE = 3,
};

constexpr std::uintmax_t FILE_MAX = 8388608;

Machine g_machine;

void fail(const std::string& text) { std::fprintf(stderr, "vyn-headless: %s\n", text.c_str()); }

std::optional<std::vector<u8>> read_whole(const std::filesystem::path& p) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(p, ec);
  if (ec || size == 0 || size > FILE_MAX) return std::nullopt;
  std::ifstream f(p, std::ios::binary);
  if (!f) return std::nullopt;
  std::vector<u8> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (bytes.size() != size) return std::nullopt;
  return bytes;
}

// The first entry of the folder, in listing order, whose name begins with
// prefix (any case) and that is a regular file of exactly size bytes.
std::optional<std::vector<u8>> find_rom(const std::string& folder, const std::string& prefix,
                                        std::uintmax_t size) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    if (name.size() < prefix.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < prefix.size() && match; ++i) {
      char c = name[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      match = c == prefix[i];
    }
    std::error_code e2;
    if (!match || !entry.is_regular_file(e2) || entry.file_size(e2) != size) continue;
    auto bytes = read_whole(entry.path());
    if (bytes && bytes->size() == size) return bytes;
  }
  return std::nullopt;
}

// Installs basic, kernal and chargen from the folder and resets.
bool headless_load_roms(Machine* m, const std::string& folder) {
  auto basic = find_rom(folder, "basic", 8192);
  auto kernal = find_rom(folder, "kernal", 8192);
  auto chargen = find_rom(folder, "chargen", 4096);
  if (!chargen) chargen = find_rom(folder, "char", 4096);
  if (!basic || !kernal || !chargen) return false;
  if (machine_install_roms(m, basic->data(), kernal->data(), chargen->data()) != 0) return false;
  machine_reset(m);
  return true;
}

// Opens a file as the programs do: read whole, then by type.
bool headless_open_file(Machine* m, const std::string& path, bool autostart) {
  auto bytes = read_whole(path);
  if (!bytes) {
    fail("cannot read " + path);
    return false;
  }
  const int r = machine_open_file(m, path.c_str(), bytes->data(), bytes->size(), autostart);
  if (r == -2) fail(path + ": this cartridge type is not supported");
  else if (r < 0) fail(path + ": unrecognised or damaged file");
  return r == 0;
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
// so that the limit is met to the instruction. Only used when the stretch
// is well inside one frame, where the frame loop's per-frame steps are not due.
void run_cycles_until(Run* r, u64 end, int* debug_value, bool* debug_hit) {
  Machine* m = r->m;
  while (m->cycle < end) {
    cpu_step(&m->cpu);
    if (debug_cart_written(m, debug_value)) {
      *debug_hit = true;
      return;
    }
  }
}

// The outputs asked for, written at every end of the run.
int finish(Run* r, int status) {
  const HeadlessOptions& o = *r->o;
  Machine* m = r->m;
  drain_audio(r);
  if (!o.audio.empty() && !wav_close(&r->wav)) {
    fail("cannot write " + o.audio);
    if (status == EXIT_OK) status = EXIT_UNUSABLE;
  }
  if (!o.screenshot.empty() && !headless_write_png(o.screenshot, machine_framebuffer(m))) {
    fail("cannot write " + o.screenshot);
    if (status == EXIT_OK) status = EXIT_UNUSABLE;
  }
  if (o.screen_text) std::fputs(headless_screen_text(m).c_str(), stdout);
  if (o.bench) {
    const double host =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - r->start_time).count();
    const double emulated = static_cast<double>(m->cycle - r->start_cycle) / m->clock_hz;
    std::printf("emulated %.3f s (%llu frames), host %.3f s, %.2fx real time\n", emulated,
                static_cast<unsigned long long>(r->frames), host,
                host > 0 ? emulated / host : 0.0);
  }
  std::fflush(stdout);
  return status;
}

int run(Run* r) {
  Machine* m = r->m;
  const HeadlessOptions& o = *r->o;
  const u64 margin = 128; // longest CPU stall plus one instruction
  for (;;) {
    if (o.limit_frames && r->frames >= o.limit_frames) return EXIT_OK;
    const u64 ran = m->cycle - r->start_cycle;
    if (o.limit_cycles && ran >= o.limit_cycles) return EXIT_CYCLE_LIMIT;
    int debug_value = 0;
    bool debug_hit = false;
    if (o.limit_cycles && o.limit_cycles - ran + margin < frame_cycles(m)) {
      run_cycles_until(r, r->start_cycle + o.limit_cycles, &debug_value, &debug_hit);
    } else {
      machine_run_frame(m);
      debug_hit = debug_cart_written(m, &debug_value);
      if (!debug_hit) r->frames += 1;
    }
    drain_audio(r);
    if (debug_hit) return debug_value & 0xFF;
    // The user's text follows whatever the autostart types.
    if (r->type_pending && m->autostart_kind == AUTOSTART_NONE) {
      type_text(m, o.type.c_str());
      r->type_pending = false;
    }
  }
}

} // namespace

int main(int argc, char** argv) {
  HeadlessOptions o;
  std::string error;
  if (!headless_parse_options(argc, argv, &o, &error)) {
    fail(error);
    std::fputs("Try 'vyn-headless --help'.\n", stderr);
    return EXIT_USAGE;
  }
  if (o.help) {
    std::fputs(headless_usage(), stdout);
    return EXIT_OK;
  }
  if (o.debug_cart && !debug_cart_available<Machine>()) {
    fail("--debug-cart is not available in this build");
    return EXIT_USAGE;
  }
  if (!o.settings.empty()) {
    fail("--settings is not available in this build");
    return EXIT_USAGE;
  }
  if (o.roms.empty()) {
    fail("no ROM folder given (--roms DIR)");
    return EXIT_UNUSABLE;
  }

  Machine* m = &g_machine;
  machine_init(m, 44100);
  machine_set_model(m, static_cast<u32>(o.model));
  machine_set_c64c(m, o.new_vic);
  machine_set_cia_model(m, o.new_cia);
  sid_set_model(m, o.sid_8580);
  if (!headless_load_roms(m, o.roms)) {
    fail("the folder " + o.roms + " does not hold all three ROMs: basic (8 KB), kernal (8 KB) and chargen (4 KB)");
    return EXIT_UNUSABLE;
  }
  if (!o.file.empty() && !headless_open_file(m, o.file, o.autostart)) return EXIT_UNUSABLE;
  debug_cart_enable(m, o.debug_cart);

  Run r{m, &o, {}, m->cycle, 0, o.has_type, std::chrono::steady_clock::now()};
  if (!o.audio.empty() && !wav_open(&r.wav, o.audio)) {
    fail("cannot write " + o.audio);
    return EXIT_UNUSABLE;
  }
  const int status = run(&r);
  return finish(&r, status);
}
