// Single-game copies: the chunk list at the end of the program's own file at
// start-up, and making a new copy of the program with a game inside.
#include "frontend/single_game.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/files/game_container.h"
#include "core/machine/machine.h"
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/settings.h"
#include "frontend/shell.h"

namespace {

#ifdef _WIN32
// The limit is exclusive: a name of 779 bytes is accepted here and one of 780 is not.
constexpr u32 NAME_LIMIT = 780;
#else
constexpr u32 NAME_LIMIT = 1024;
#endif

// The chunk with that tag in the chunk list of the own file.
bool own_chunk(const char* tag, GameChunk* out) {
  // Locates the list again on each call and hands out a chunk that points into own_file. Such
  // chunks and the spans made from them hold only while that vector is neither resized nor freed.
  const std::vector<u8>& own = frontend()->own_file;
  const GameContainer c = game_container_locate(own.data(), own.size());
  return c.has_list && game_chunk_find(own.data() + c.list_offset, c.list_length, tag, out);
}

ByteSpan span_of(const GameChunk& c) { return {c.data, c.length}; }

// Leaves out untouched when the chunk is missing or has another length.
bool own_chunk_sized(const char* tag, u32 size, ByteSpan* out) {
  GameChunk c{};
  if (!own_chunk(tag, &c) || c.length != size) return false;
  *out = span_of(c);
  return true;
}

// "/games/boulder.d64" gives "boulder.d64"; a path without a separator comes back whole. Windows
// accepts both kinds of slash.
std::string base_name(const std::string& path) {
#ifdef _WIN32
  const std::size_t slash = path.find_last_of("/\\");
#else
  const std::size_t slash = path.rfind('/');
#endif
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot only: "game.v2.d64" becomes "game.v2", and a name such as ".d64" becomes
// empty.
std::string without_extension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

GameConf current_conf() {
  const FrontEnd* fe = frontend();
  GameConf c{};
  c.ntsc = fe->ntsc;
  c.sid_8580 = fe->sid_8580;
  c.c64c = fe->c64c;
  c.joystick_port = fe->joystick_port;
  c.true_drive = fe->true_drive;
  // Stored as a distance from EXPANSION_NONE: EXPANSION_REU16M, 123, becomes 2.
  // frontend_game_apply_conf adds the base back.
  c.expansion = fe->expansion - EXPANSION_NONE;
  c.auto_warp = fe->auto_warp;
  c.keyboard_joystick = fe->keyboard_joystick;
  return c;
}

// The bytes of the new copy; empty with the reason in problem when it cannot
// be built.
std::vector<u8> build_copy(const std::string& name, const std::vector<u8>& game, bool roms,
                           std::string* problem) {
  const FrontEnd* fe = frontend();
  const Machine* m = frontend_machine();
  std::vector<u8> out;
  const std::string& self = fe->paths.own_executable;
  // Read from disk again, because outside single-game mode own_file is emptied at the end of
  // start-up.
  auto own = self.empty() ? std::nullopt : frontend_read_own_file(self);
  if (!own) {
    *problem = (self.empty() ? std::string("the program's own file") : self) + ": cannot be read";
    return out;
  }
  // Sealing needs GAME_SEAL_SIZE bytes beyond the game itself, and a result of 0 means it failed.
  std::vector<u8> sealed(game.size() + GAME_SEAL_SIZE);
  if (game_payload_seal(game.data(), game.size(), sealed.data()) == 0) {
    *problem = "the program's built-in banner text is damaged";
    return out;
  }
  // A program that is itself a copy passes on only its executable part.
  const GameContainer c = game_container_locate(own->data(), own->size());
  // Sized once in advance, because list and p are raw pointers into out and a later reallocation
  // would leave them dangling. The append calls are given no limit, so GAME_FILE_OVERHEAD has to
  // cover the seal, chunk headers, configuration, ROMs and trailer. Check it whenever a chunk is
  // added.
  out.resize(c.base_length + game.size() + name.size() + GAME_FILE_OVERHEAD);
  std::memcpy(out.data(), own->data(), c.base_length);
  u8* const list = out.data() + c.base_length;
  u8* p = game_chunk_append(list, "NAME", reinterpret_cast<const u8*>(name.data()), u32(name.size()));
  p = game_chunk_append(p, "GAME", sealed.data(), u32(sealed.size()));
  u8 conf[GAME_CONF_SIZE];
  game_conf_write(current_conf(), conf);
  p = game_chunk_append(p, "CONF", conf, GAME_CONF_SIZE);
  // These are the ROMs installed in the machine now. Drive ROMs go in whenever they are held, even
  // with true drive off.
  if (roms) {
    p = game_chunk_append(p, "BASI", m->basic_rom, sizeof m->basic_rom);
    p = game_chunk_append(p, "KERN", m->kernal_rom, sizeof m->kernal_rom);
    p = game_chunk_append(p, "CHAR", m->char_rom, sizeof m->char_rom);
    if (!fe->drive1541_rom.empty())
      p = game_chunk_append(p, "1541", fe->drive1541_rom.data(), u32(fe->drive1541_rom.size()));
    if (!fe->drive1581_rom.empty())
      p = game_chunk_append(p, "1581", fe->drive1581_rom.data(), u32(fe->drive1581_rom.size()));
  }
  // The length given is that of the chunks alone, without the executable part in front.
  p = game_trailer_append(p, u32(p - list));
  // Cuts the generous first size down to the bytes really written.
  out.resize(std::size_t(p - out.data()));
  return out;
}

// Writes the copy and makes it a program; empty when all of it worked.
std::string write_copy(const std::string& path, const std::vector<u8>& bytes) {
  std::string problem = frontend_write_file(path, bytes.data(), bytes.size());
  if (!problem.empty()) return problem;
#ifndef _WIN32
  namespace fs = std::filesystem;
  std::error_code ec;
  // Mode 0755 lets the owner write and everyone read and run the file. If this step fails, the
  // written file stays on disk.
  fs::permissions(frontend_fs_path(path), fs::perms(0755), fs::perm_options::replace, ec);
  if (ec) return "cannot be made executable: " + ec.message();
#endif
  return "";
}

}  // namespace

std::optional<std::vector<u8>> frontend_read_own_file(const std::string& path) {
  std::FILE* f = frontend_fopen(path, "rb");
  if (f == nullptr) return std::nullopt;
  constexpr std::size_t BLOCK = 65536;
  std::vector<u8> data;
  for (;;) {
    const std::size_t had = data.size();
    data.resize(had + BLOCK);
    const std::size_t got = std::fread(data.data() + had, 1, BLOCK, f);
    data.resize(had + got);
    // A short read means end of file or an error. A file of 70000 bytes takes a block of 65536 and
    // one of 4464; one of exactly 65536 needs a second read that returns 0.
    if (got < BLOCK) break;
  }
  // Asked before fclose, after which the stream may no longer be used. A partly read file is
  // dropped rather than returned.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return data;
}

void frontend_game_container_read() {
  FrontEnd* fe = frontend();
  if (fe->paths.own_executable.empty()) return;
  auto own = frontend_read_own_file(fe->paths.own_executable);
  if (!own) return;
  // Has to be stored before the first own_chunk call, which searches own_file and not the local
  // copy.
  fe->own_file = std::move(*own);
  GameChunk c{};
  if (own_chunk("GAME", &c)) {
    fe->single_game = true;
    fe->game_payload = span_of(c);
    GameChunk name{};
    // An overlong name leaves the game nameless (the title is " - VYN").
    if (own_chunk("NAME", &name) && name.length < NAME_LIMIT) {
      fe->game_name.assign(reinterpret_cast<const char*>(name.data), name.length);
      fe->game_title = without_extension(fe->game_name);
    }
  }
  // The three ROMs count only together. The chain stops at the first failure, which can leave
  // earlier spans filled, so the next line clears them all.
  fe->carries_roms = own_chunk_sized("BASI", ROM_BASIC_SIZE, &fe->carried_basic) &&
                     own_chunk_sized("KERN", ROM_KERNAL_SIZE, &fe->carried_kernal) &&
                     own_chunk_sized("CHAR", ROM_CHARGEN_SIZE, &fe->carried_chargen);
  if (!fe->carries_roms) fe->carried_basic = fe->carried_kernal = fe->carried_chargen = {};
  // The length of the drive ROMs is not checked here but when they are installed.
  if (own_chunk("1541", &c)) fe->carried_1541 = span_of(c);
  if (own_chunk("1581", &c)) fe->carried_1581 = span_of(c);
}

bool frontend_game_payload_open() {
  FrontEnd* fe = frontend();
  if (fe->game_payload.data == nullptr) return false;
  // The payload lies in the own file's copy, which is the FrontEnd's: it is
  // unsealed where it is.
  u8* data = fe->own_file.data() + (fe->game_payload.data - fe->own_file.data());
  // Opening rewrites the bytes in place, so this is meant to run once per start. The span then
  // shrinks to the opened length; 0 is accepted, and only a negative result means damage.
  const i64 n = game_payload_open(data, fe->game_payload.length);
  if (n < 0) return false;
  fe->game_payload = {data, u32(n)};
  return true;
}

void frontend_game_apply_conf() {
  FrontEnd* fe = frontend();
  GameChunk c{};
  // A missing or short chunk keeps the settings loaded so far, while a longer one is accepted and
  // its extra bytes ignored.
  if (!own_chunk("CONF", &c) || c.length < GAME_CONF_SIZE) return;
  const GameConf conf = game_conf_read(c.data);
  fe->ntsc = conf.ntsc;
  fe->sid_8580 = conf.sid_8580;
  fe->c64c = conf.c64c;
  fe->joystick_port = conf.joystick_port;
  fe->true_drive = conf.true_drive;
  fe->expansion = EXPANSION_NONE + conf.expansion;
  fe->auto_warp = conf.auto_warp;
  fe->keyboard_joystick = conf.keyboard_joystick;
}

void frontend_make_single_game() {
  FrontEnd* fe = frontend();
  const Machine* m = frontend_machine();
  const auto game_path = shell_choose_file(DIALOG_ANY, false, message_text(7), "", "");
  if (!game_path) return;
  std::string problem;
  const auto game = frontend_read_file(*game_path, &problem);
  if (!game) {
    frontend_show_problem(SHELL_ERROR, 69, problem);
    return;
  }
  // A copy that already carries ROMs passes them on without asking. Otherwise the question comes
  // only when ROMs are loaded, and without any the new copy carries none.
  bool roms = fe->carries_roms;
  if (!roms && m->roms_loaded) {
    const int answer = shell_ask(message_text(76), SHELL_YES_NO_CANCEL);
    if (answer == SHELL_CANCEL) return;
    roms = answer == SHELL_YES;
  }
  // The name keeps its extension inside the copy; only the proposed file name drops it, so
  // "boulder.d64" proposes "boulder", or "boulder.exe" on Windows.
  const std::string name = base_name(*game_path);
#ifdef _WIN32
  const auto out_path = shell_choose_file(DIALOG_PROGRAMS, true, message_text(7),
                                          without_extension(name) + ".exe", "exe");
#else
  const auto out_path =
      shell_choose_file(DIALOG_PROGRAMS, true, message_text(7), without_extension(name), "");
#endif
  if (!out_path) return;
  const std::vector<u8> copy = build_copy(name, *game, roms, &problem);
  // Empty can serve as the failure sign, because a finished copy holds at least its chunks and
  // trailer.
  if (copy.empty()) {
    frontend_show_problem(SHELL_ERROR, 78, problem);
    return;
  }
  problem = write_copy(*out_path, copy);
  if (!problem.empty()) {
    frontend_show_problem(SHELL_ERROR, 78, *out_path + ": " + problem);
    return;
  }
  shell_message(SHELL_INFO, message_with_text(77, base_name(*out_path)));
}
