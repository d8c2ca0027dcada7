// libFuzzer target: a single-game copy's own file. The input is the whole
// file: its trailer is located, every chunk looked up (each must lie inside
// the list), the configuration read, the game unsealed. A refused game must
// leave its bytes and the machine as they were; an accepted one seals back
// to the same bytes and is opened on the machine as the front end opens it,
// with the banner drawn over the picture. Seeds (real copies of this build,
// the scrambling key is its own) are written at start-up into the folder
// named by VYN_FUZZ_SEED_DIR when it is set.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/game_container.h"
#include "core/files/open_file.h"
#include "core/machine/machine.h"
#include "fuzz/fuzz_machine.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void write_seed(const std::string& path, const std::vector<std::pair<const char*, std::vector<u8>>>& chunks) {
  std::vector<u8> f = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0};
  std::vector<u8> list(1 << 16);
  u8* p = list.data();
  for (const auto& [tag, data] : chunks) p = game_chunk_append(p, tag, data.data(), u32(data.size()));
  const u32 n = u32(p - list.data());
  p = game_trailer_append(p, n);
  f.insert(f.end(), list.data(), p);
  if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
  }
}

std::vector<u8> sealed(const std::vector<u8>& game) {
  std::vector<u8> s(game.size() + GAME_SEAL_SIZE);
  game_payload_seal(game.data(), game.size(), s.data());
  return s;
}

// The machine as fuzz_machines made it (wired to the working one), for
// putting both back after an input that changed the reference too.
const Machine* pristine() {
  static const Machine* p = [] {
    auto* copy = static_cast<Machine*>(std::malloc(sizeof(Machine)));
    if (copy == nullptr) std::abort();
    std::memcpy(copy, fuzz_machines()->reference, sizeof(Machine));
    return copy;
  }();
  return p;
}

std::vector<u8> text(const char* s) { return std::vector<u8>(s, s + std::strlen(s)); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pristine();
  const char* dir = std::getenv("VYN_FUZZ_SEED_DIR");
  if (dir == nullptr) return 0;
  const std::vector<u8> prg = {0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x9E, '2', '0', '6', '1', 0, 0, 0, 0x60};
  const std::vector<u8> conf = {1, 0, 1, 1, 1, 2, 0, 1};
  write_seed(std::string(dir) + "/prg", {{"NAME", text("game.prg")}, {"GAME", sealed(prg)}, {"CONF", conf}});
  std::vector<u8> tap = text("C64-TAPE-RAW");
  tap.insert(tap.end(), {1, 0, 0, 0, 4, 0, 0, 0, 0x30, 0x30, 0x42, 0x56});
  write_seed(std::string(dir) + "/tap", {{"NAME", text("x.tap")}, {"GAME", sealed(tap)}, {"CONF", {0, 1, 0, 7, 0, 9, 1, 0}}});
  write_seed(std::string(dir) + "/roms", {{"NAME", text("r.prg")}, {"GAME", sealed(prg)}, {"CONF", conf},
                                          {"BASI", std::vector<u8>(8192, 0x60)}, {"KERN", std::vector<u8>(8192, 0xEA)},
                                          {"CHAR", std::vector<u8>(4096, 0x55)}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzMachines* s = fuzz_machines();
  Machine* m = s->m;
  const GameContainer c = game_container_locate(data, size);
  if (c.base_length > size) fail("base length beyond the file");
  if (!c.has_list) {
    if (c.base_length != size) fail("a file without a list is all executable");
    return 0;
  }
  if (c.list_offset != c.base_length || c.list_offset + c.list_length + GAME_TRAILER_SIZE != size)
    fail("the list is not where the trailer says");
  const u8* list = data + c.list_offset;
  GameChunk chunks[8]{};
  bool found[8]{};
  const char* const TAGS[8] = {"NAME", "GAME", "CONF", "BASI", "KERN", "CHAR", "1541", "1581"};
  for (int i = 0; i < 8; ++i) {
    found[i] = game_chunk_find(list, c.list_length, TAGS[i], &chunks[i]);
    if (found[i] && (chunks[i].data < list || chunks[i].data + chunks[i].length > list + c.list_length))
      fail("a chunk outside its list");
  }
  if (found[2] && chunks[2].length >= GAME_CONF_SIZE) {
    const GameConf conf = game_conf_read(chunks[2].data);
    if ((conf.joystick_port != 1 && conf.joystick_port != 2) || conf.expansion < 0 || conf.expansion > 3)
      fail("a configuration value out of its range");
  }
  if (!found[1]) return 0;

  std::vector<u8> game(chunks[1].data, chunks[1].data + chunks[1].length);
  const i64 n = game_payload_open(game.data(), game.size());
  if (n < 0) {
    if (!std::equal(game.begin(), game.end(), chunks[1].data)) fail("a refused game changed its bytes");
    return 0;
  }
  if (u64(n) + GAME_SEAL_SIZE != chunks[1].length) fail("the game's length is not the payload's less 8");
  std::vector<u8> again(u64(n) + GAME_SEAL_SIZE);
  if (game_payload_seal(game.data(), u64(n), again.data()) != again.size() ||
      !std::equal(again.begin(), again.end(), chunks[1].data))
    fail("an opened game does not seal back to its payload");

  const std::string name = found[0] && chunks[0].length < 1024
                               ? std::string(reinterpret_cast<const char*>(chunks[0].data), chunks[0].length)
                               : "";
  const bool roms = found[3] && found[4] && found[5] && chunks[3].length == 8192 &&
                    chunks[4].length == 8192 && chunks[5].length == 4096;
  if (roms) {
    machine_install_roms(m, chunks[3].data, chunks[4].data, chunks[5].data);
    // The machine just before the game is opened, for judging a refusal.
    std::memcpy(s->reference, m, sizeof(Machine));
  }
  const bool opened = machine_open_file(m, name.c_str(), game.data(), std::size_t(n), true) == 0;
  if (opened) {
    single_game_banner_step(m);
    *single_game_banner() = {};
  } else if (!fuzz_machine_unchanged(s)) {
    fail("a refused game file changed the machine");
  }
  // Back to the machine as it was made.
  if (opened || roms) std::memcpy(s->m, pristine(), sizeof(Machine));
  if (roms) std::memcpy(s->reference, pristine(), sizeof(Machine));
  return 0;
}
