// Single-game copies through the front end on the fake shell: command 144
// writing a copy of a stand-in executable, and a program starting from such
// a copy (its game, its configuration, its ROMs), or refusing a damaged one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/autostart.h"
#include "core/files/game_container.h"
#include "core/machine/machine.h"
#include "frontend/commands.h"
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/settings.h"
#include "frontend/shell.h"
#include "frontend/single_game.h"
#include "tests/frontend/support/fake_shell.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;

// A BASIC line at $0801 and a little code after it.
const std::vector<u8> GAME = {0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x9E, '2', '0', '6', '1',
                              0x00, 0x00, 0x00, 0xEE, 0x20, 0xD0, 0x4C, 0x0D, 0x08};

// The length alone ends the text, since a chunk's bytes carry no terminator: NAME for game.prg is
// 8 bytes long.
std::string chunk_text(const GameChunk& c) { return std::string(reinterpret_cast<const char*>(c.data), c.length); }

// The front end, its machine, the banner and the fake shell are global and outlive a test, so
// SetUp and TearDown put them back. SetUp leaves a plain program running. make() then writes a
// copy from it, and start_copy() initialises the same front end again with the copy as its own
// file and copy_store_ as its settings.
class SingleGame : public ::testing::Test {
 protected:
  void SetUp() override {
    *single_game_banner() = {};
    fake_shell_reset();
    // The process id keeps test runs going on at the same time apart. Tests of one process share
    // the name, so the folder is emptied first.
    dir_ = fs::temp_directory_path() / ("vyn_single_game_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The stand-in for the program's own executable.
    for (int i = 0; i < 5000; ++i) exe_.push_back(u8(i * 7 + i / 256));
    exe_path_ = file("vyn", exe_);
    game_path_ = file("game.prg", GAME);
    ms_ = memory_settings_new();
    store_ = memory_settings_store(ms_);
    // This comes last because it hands exe_path_ and store_ to the front end, and both must be
    // filled by then.
    start_plain();
  }
  void TearDown() override {
    // The front end was given the address of store_ or copy_store_, so it gets a null store before
    // the settings behind them are freed.
    frontend_init(nullptr, {});
    *single_game_banner() = {};
    memory_settings_free(ms_);
    memory_settings_free(copy_ms_);
    fs::remove_all(dir_);
  }
  // The program as a plain one, with the test ROMs.
  void start_plain() {
    FrontEndPaths paths;
    paths.own_executable = exe_path_;
    frontend_init(&store_, paths);
    // Set by hand, as this path skips the start-up calls that start_copy() goes through.
    frontend()->window_exists = true;
    machine_init(frontend_machine(), 44100);
    // A failed ASSERT leaves only this helper. As the helper is the last step of SetUp, and
    // googletest skips the body after a fatal failure there, no test runs without ROMs.
    ASSERT_TRUE(frontend_load_rom_folder(VYN_TEST_ROM_DIR, nullptr));
  }
  // An existing file of the same name is replaced. The stream is a temporary, so it is flushed and
  // closed at the end of its statement and the path returned names a complete file.
  std::string file(const std::string& name, const std::vector<u8>& bytes) {
    const std::string p = (dir_ / name).string();
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return p;
  }
  // Command 144 with the game file and the output file chosen.
  void make(const std::string& game, const std::string& out, std::vector<int> answers = {SHELL_YES}) {
    // The fake shell is not reset here, so calls recorded earlier stay in its lists. A test that
    // counts dialogs or messages resets it first.
    FakeShell& f = fake_shell();
    // The answers are used up in order: the first dialog opens the game, the second names the
    // output.
    f.file_answers = {game, out};
    f.ask_answers = answers;
    frontend_command(144);
  }
  // The start-up of the program whose own file is path, up to the main loop.
  bool start_copy(const std::string& path, const std::string& argument = "") {
    // After this reset the recorded messages, questions and titles come from the start-up alone.
    // The settings in copy_store_ are kept from one start to the next within a test.
    fake_shell_reset();
    FrontEndPaths paths;
    paths.own_executable = path;
    // False means the start-up refused its own file; the window and the command line are then
    // never reached.
    if (!frontend_startup_begin(&copy_store_, paths)) return false;
    frontend_startup_window_shown();
    frontend_startup_finish(argument);
    return true;
  }
  // Chunks found here point into bytes, so they are good only while this Copy lives and its bytes
  // stay unchanged.
  struct Copy {
    std::vector<u8> bytes;
    GameContainer c;
    const u8* list() const { return bytes.data() + c.list_offset; }
    bool find(const char* tag, GameChunk* out) const { return game_chunk_find(list(), c.list_length, tag, out); }
  };
  Copy read_copy(const std::string& path) {
    Copy k;
    k.bytes = test_read_file(path);
    k.c = game_container_locate(k.bytes.data(), k.bytes.size());
    return k;
  }
  // The tags of the list in their order.
  static std::vector<std::string> tags(const Copy& k) {
    // Walks the list by hand instead of through game_chunk_find, so the order and any leftover
    // bytes can be checked too. A chunk is a 4-byte tag, a 4-byte length with the low byte first,
    // and the data without padding: NAME with game.prg takes 8 + 8 = 16 bytes.
    std::vector<std::string> t;
    const u8* p = k.list();
    u32 left = k.c.list_length;
    while (left >= 8) {
      const u32 n = u32(p[4]) | u32(p[5]) << 8 | u32(p[6]) << 16 | u32(p[7]) << 24;
      // The loop condition keeps left at 8 or more, so this subtraction cannot wrap, whereas 8 + n
      // could for a huge n. Stopping here leaves left above zero, which fails the check below.
      if (n > left - 8) break;
      t.emplace_back(reinterpret_cast<const char*>(p), 4);
      p += 8 + n;
      left -= 8 + n;
    }
    EXPECT_EQ(left, 0u) << "the list holds whole chunks only";
    return t;
  }
  // The pointer goes into the message list, so it holds only until the next message or reset.
  const FakeMessage* last_message() {
    const auto& m = fake_shell().messages;
    return m.empty() ? nullptr : &m.back();
  }
  // Runs frames until the autostart has loaded the game; true when RAM then
  // holds it at its load address.
  bool game_loaded() {
    Machine* m = frontend_machine();
    // The limit of 400 frames keeps a stuck autostart from hanging the test.
    for (int i = 0; i < 400 && m->autostart_kind != AUTOSTART_NONE; ++i) frontend_run_frame(false);
    // An idle autostart does not show that anything was loaded, so RAM is compared as well. The
    // first 2 of the 20 bytes are the load address and never reach RAM, leaving 18 to compare. The
    // program only loops on changing the border colour, so running it leaves these bytes alone.
    return m->autostart_kind == AUTOSTART_NONE && std::memcmp(m->ram + 0x0801, GAME.data() + 2, GAME.size() - 2) == 0;
  }

  fs::path dir_;
  std::vector<u8> exe_;
  std::string exe_path_, game_path_;
  MemorySettings* ms_ = nullptr;
  SettingsStore store_{};
  // The copy starts with a settings file of its own, empty.
  MemorySettings* copy_ms_ = memory_settings_new();
  // Members are initialised in the order of declaration, so this must stay below copy_ms_.
  SettingsStore copy_store_ = memory_settings_store(copy_ms_);
};

TEST_F(SingleGame, ACopyHoldsTheProgramTheGameItsConfigurationAndTheRoms) {
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  // The values are mixed on purpose for the CONF check further down, which expects them in this
  // order.
  fe->ntsc = true;
  fe->sid_8580 = true;
  fe->c64c = false;
  fe->joystick_port = 1;
  fe->true_drive = false;
  fe->expansion = EXPANSION_GEORAM;
  fe->auto_warp = false;
  fe->keyboard_joystick = true;
  fe->drive1541_rom.assign(16384, 0x41);
  // An empty drive ROM adds no chunk, so the tag list below ends with the 1541.
  fe->drive1581_rom.clear();
  const std::string out = (dir_ / "out").string();
  // The machine is compared as raw bytes, so a change to any field shows, not only to those a test
  // would think of.
  const std::vector<u8> machine_before(reinterpret_cast<const u8*>(m), reinterpret_cast<const u8*>(m) + sizeof(Machine));
  make(game_path_, out);
  EXPECT_EQ(std::memcmp(machine_before.data(), m, sizeof(Machine)), 0) << "making a copy leaves the machine alone";

  FakeShell& f = fake_shell();
  ASSERT_EQ(f.file_dialogs.size(), 2u);
  EXPECT_EQ(f.file_dialogs[0].kind, DIALOG_ANY);
  EXPECT_FALSE(f.file_dialogs[0].save);
  EXPECT_EQ(f.file_dialogs[0].title, message_text(7));
  EXPECT_EQ(f.file_dialogs[1].kind, DIALOG_PROGRAMS);
  EXPECT_TRUE(f.file_dialogs[1].save);
  EXPECT_EQ(f.file_dialogs[1].title, message_text(7));
  EXPECT_EQ(f.file_dialogs[1].initial_name, "game") << "the game's name without its extension";
  EXPECT_EQ(f.file_dialogs[1].default_extension, "");
  ASSERT_EQ(f.asks.size(), 1u);
  EXPECT_EQ(f.asks[0], message_text(76));
  ASSERT_NE(last_message(), nullptr);
  EXPECT_EQ(last_message()->kind, SHELL_INFO);
  // The message names the file without its folder.
  EXPECT_EQ(last_message()->text, message_with_text(77, "out"));

  const Copy k = read_copy(out);
  ASSERT_TRUE(k.c.has_list);
  EXPECT_EQ(k.c.base_length, exe_.size());
  EXPECT_TRUE(std::equal(exe_.begin(), exe_.end(), k.bytes.begin())) << "the executable comes first, unchanged";
  EXPECT_EQ(tags(k), (std::vector<std::string>{"NAME", "GAME", "CONF", "BASI", "KERN", "CHAR", "1541"}));
  GameChunk c{};
  ASSERT_TRUE(k.find("NAME", &c));
  EXPECT_EQ(chunk_text(c), "game.prg");
  ASSERT_TRUE(k.find("GAME", &c));
  // game_payload_open works in place, so it gets a copy and the bytes of k stay as they were read.
  std::vector<u8> payload(c.data, c.data + c.length);
  // The payload is 4 bytes, the scrambled game and 4 more bytes, 28 for this game of 20. Only the
  // middle is compared with the plain game.
  EXPECT_NE(std::vector<u8>(payload.begin() + 4, payload.end() - 4), GAME) << "scrambled";
  // On success the result is the game's length, and the plain game lies at the front of the
  // buffer.
  ASSERT_EQ(game_payload_open(payload.data(), payload.size()), i64(GAME.size()));
  EXPECT_EQ(std::vector<u8>(payload.begin(), payload.begin() + long(GAME.size())), GAME);
  ASSERT_TRUE(k.find("CONF", &c));
  // One byte for each setting: NTSC 1, 8580 1, C64C 0, joystick port 1, true drive 0, expansion 3
  // for the GeoRAM, auto warp 0, keyboard joystick 1.
  EXPECT_EQ(std::vector<u8>(c.data, c.data + c.length), (std::vector<u8>{1, 1, 0, 1, 0, 3, 0, 1}));
  ASSERT_TRUE(k.find("BASI", &c));
  // The length is tested first, so a short chunk is never read past its end.
  EXPECT_TRUE(c.length == 8192 && std::memcmp(c.data, m->basic_rom, 8192) == 0);
  ASSERT_TRUE(k.find("KERN", &c));
  EXPECT_TRUE(c.length == 8192 && std::memcmp(c.data, m->kernal_rom, 8192) == 0);
  ASSERT_TRUE(k.find("CHAR", &c));
  EXPECT_TRUE(c.length == 4096 && std::memcmp(c.data, m->char_rom, 4096) == 0);
  ASSERT_TRUE(k.find("1541", &c));
  EXPECT_EQ(std::vector<u8>(c.data, c.data + c.length), fe->drive1541_rom);
  struct stat st{};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0755u) << "a program";
  // The overhead has to take in all that is neither executable nor sealed game. The four ROMs
  // alone are 36864 bytes here.
  EXPECT_LE(k.bytes.size(), exe_.size() + GAME.size() + 8 + GAME_FILE_OVERHEAD);
}

TEST_F(SingleGame, TheCopyStartsItsGameWithItsOwnConfigurationAndRoms) {
  FrontEnd* fe = frontend();
  fe->ntsc = true;
  fe->expansion = EXPANSION_REU512;
  fe->joystick_port = 1;
  fe->keyboard_joystick = true;
  fe->drive1541_rom.assign(16384, 0x41);
  // Kept apart because start_copy() loads the machine's ROMs anew.
  const std::vector<u8> basic(frontend_machine()->basic_rom, frontend_machine()->basic_rom + 8192);
  const std::string out = (dir_ / "game").string();
  make(game_path_, out);
  const int saves_before = memory_settings_save_count(copy_ms_);

  // Its settings file names no ROM folder: the ROMs come from the copy.
  ASSERT_TRUE(start_copy(out, game_path_ + ".other"));
  fe = frontend();
  Machine* m = frontend_machine();
  EXPECT_TRUE(fe->single_game);
  EXPECT_TRUE(fe->carries_roms);
  EXPECT_EQ(fe->game_name, "game.prg");
  EXPECT_EQ(frontend_base_title(), "game - VYN");
  EXPECT_TRUE(fe->ntsc);
  EXPECT_EQ(m->model, MODEL_NTSC);
  EXPECT_EQ(fe->expansion, EXPANSION_REU512);
  EXPECT_EQ(m->reu.size, 512u * 1024);
  EXPECT_EQ(fe->joystick_port, 1);
  EXPECT_TRUE(fe->keyboard_joystick);
  EXPECT_EQ(memory_settings_save_count(copy_ms_), saves_before) << "nothing is written to the settings";
  EXPECT_FALSE(settings_get_string(&copy_store_, "machine", "ntsc").has_value());
  EXPECT_TRUE(m->roms_loaded);
  EXPECT_EQ(std::memcmp(m->basic_rom, basic.data(), 8192), 0);
  EXPECT_EQ(fe->drive1541_rom, std::vector<u8>(16384, 0x41));
  EXPECT_TRUE(fake_shell().asks.empty()) << "no ROM question";
  EXPECT_TRUE(fake_shell().messages.empty());
  EXPECT_FALSE(fe->status_text.empty());
  // The fake clock stands at 1000 after the reset, so the expiry is 9000.
  EXPECT_EQ(fe->status_expiry, fake_shell().now_ms + 8000);
  EXPECT_EQ(single_game_banner()->countdown, 8000);
  EXPECT_FALSE(fe->own_file.empty()) << "the game lives in the own file";
  // This is the length of the opened game, 20, not the 28 bytes of the sealed chunk.
  EXPECT_EQ(fe->game_payload.length, GAME.size());
  EXPECT_TRUE(game_loaded()) << "the game, not the command line's file";

  // The popup is the only menu, without command 144.
  EXPECT_TRUE(frontend_menu_bar().empty());
  for (const MenuEntry& e : frontend_popup_menu()) EXPECT_NE(e.value, 144);
  EXPECT_FALSE(frontend_command_state(144).enabled);

  // Reset starts the game again from the beginning.
  std::memset(m->ram + 0x0801, 0, GAME.size());
  frontend_command(104);
  EXPECT_EQ(m->autostart_kind, AUTOSTART_PRG);
  EXPECT_TRUE(game_loaded());
}

TEST_F(SingleGame, ADamagedCopyIsRefusedBeforeTheMachineIsTouched) {
  const std::string out = (dir_ / "game").string();
  make(game_path_, out);
  const Copy k = read_copy(out);
  GameChunk c{};
  ASSERT_TRUE(k.find("GAME", &c));
  // An index rather than a pointer, because the damage goes into a fresh vector on each round.
  const std::size_t game_at = std::size_t(c.data - k.bytes.data());
  // The digest, a scrambled byte, the last scrambled byte, the check word.
  for (std::size_t off : {std::size_t(0), std::size_t(5), std::size_t(c.length - 5), std::size_t(c.length - 1)}) {
    std::vector<u8> bad = k.bytes;
    // One flipped bit must be enough. With a payload of 28 bytes the offsets are 0, 5, 23 and 27.
    bad[game_at + off] ^= 0x10;
    const std::string bad_path = file("bad", bad);
    Machine* m = frontend_machine();
    std::vector<u8> before(reinterpret_cast<const u8*>(m), reinterpret_cast<const u8*>(m) + sizeof(Machine));
    EXPECT_FALSE(start_copy(bad_path)) << off;
    ASSERT_EQ(fake_shell().messages.size(), 1u) << off;
    EXPECT_EQ(fake_shell().messages[0].kind, SHELL_ERROR);
    EXPECT_EQ(fake_shell().messages[0].text, message_text(79));
    EXPECT_EQ(std::memcmp(before.data(), m, sizeof(Machine)), 0) << off << ": the machine is as it was";
    EXPECT_EQ(single_game_banner()->countdown, 0) << off;
  }
}

TEST_F(SingleGame, TheCarriedPartsAreTakenOnlyWhenTheyAreWhole) {
  Machine* m = frontend_machine();
  // Builds a copy by hand from the executable, the given chunks and a trailer, so that chunks can
  // be missing or wrong in ways command 144 would not write. Every call replaces the same file.
  auto copy_with = [&](const std::vector<std::pair<std::string, std::vector<u8>>>& chunks) {
    std::vector<u8> f = exe_;
    std::vector<u8> list(1 << 17);
    u8* p = list.data();
    for (const auto& [tag, data] : chunks) p = game_chunk_append(p, tag.c_str(), data.data(), u32(data.size()));
    // The trailer is told the length of the chunks alone, without its own size. The resize then
    // drops the spare room and leaves just enough for the trailer.
    const u32 n = u32(p - list.data());
    list.resize(n + GAME_TRAILER_SIZE);
    game_trailer_append(list.data() + n, n);
    f.insert(f.end(), list.begin(), list.end());
    return file("copy", f);
  };
  const std::vector<u8> basic(8192, 0x11), kernal(m->kernal_rom, m->kernal_rom + 8192), chr(4096, 0x33);
  // Sealing adds 8 bytes, so the buffer must hold 28 for a game of 20.
  std::vector<u8> sealed_game(GAME.size() + 8);
  game_payload_seal(GAME.data(), GAME.size(), sealed_game.data());

  // ROMs without a game: the plain program, running on the carried ROMs and
  // opening the command line's file.
  ASSERT_TRUE(start_copy(copy_with({{"BASI", basic}, {"KERN", kernal}, {"CHAR", chr}, {"1541", std::vector<u8>(16383, 1)}}),
                         game_path_));
  EXPECT_FALSE(frontend()->single_game);
  EXPECT_TRUE(frontend()->carries_roms);
  EXPECT_EQ(m->basic_rom[0], 0x11);
  // The 1541 ROM is judged on its own: at 16383 bytes, one short, it is dropped while the other
  // three still count.
  EXPECT_TRUE(frontend()->drive1541_rom.empty()) << "a 1541 ROM of the wrong size is not taken";
  EXPECT_TRUE(frontend()->own_file.empty()) << "released after start-up";
  // The carried BASIC must not be left pointing at file bytes that are gone.
  EXPECT_EQ(frontend()->carried_basic.data, nullptr);
  EXPECT_EQ(fake_shell().titles.back(), "VYN - Commodore 64 - game.prg");
  EXPECT_TRUE(frontend_command_state(144).enabled);

  // A character ROM one byte short: no carried ROMs at all.
  ASSERT_TRUE(start_copy(copy_with({{"GAME", sealed_game}, {"BASI", basic}, {"KERN", kernal}, {"CHAR", std::vector<u8>(4095, 0)}})));
  EXPECT_TRUE(frontend()->single_game);
  // BASIC, KERNAL and character ROM count only as a set, so one short ROM discards all three. The
  // game still starts.
  EXPECT_FALSE(frontend()->carries_roms);
  EXPECT_EQ(frontend()->game_name, "");
  EXPECT_EQ(frontend_base_title(), " - VYN") << "no name chunk";

  // A name of 1024 bytes is no name; 1023 is.
  const std::string long_name = std::string(1020, 'n') + ".prg";
  ASSERT_TRUE(start_copy(copy_with({{"NAME", std::vector<u8>(long_name.begin(), long_name.end())}, {"GAME", sealed_game}})));
  EXPECT_EQ(frontend()->game_name, "");
  const std::string name = std::string(1019, 'n') + ".prg";
  ASSERT_TRUE(start_copy(copy_with({{"NAME", std::vector<u8>(name.begin(), name.end())}, {"GAME", sealed_game}})));
  EXPECT_EQ(frontend()->game_name, name);
  EXPECT_EQ(frontend()->game_title, std::string(1019, 'n'));

  // The configuration read leniently; one too short is not read at all.
  settings_put_string(&copy_store_, "machine", "ntsc", "1");
  ASSERT_TRUE(start_copy(copy_with({{"GAME", sealed_game}, {"CONF", {0, 0, 0, 0, 0, 7, 0, 0}}})));
  // The unknown expansion 7 becomes none and the joystick port 0 becomes 2; neither makes the copy
  // fail.
  EXPECT_EQ(frontend()->expansion, EXPANSION_NONE);
  EXPECT_EQ(frontend()->joystick_port, 2);
  EXPECT_FALSE(frontend()->ntsc) << "the copy's configuration wins over the settings";
  ASSERT_TRUE(start_copy(copy_with({{"GAME", sealed_game}, {"CONF", {0, 0, 0, 1, 0, 2, 0}}})));
  // With 7 bytes instead of 8 nothing is taken. Had it been read, NTSC would be off and the
  // joystick port 1.
  EXPECT_TRUE(frontend()->ntsc) << "the settings' value stays";
  EXPECT_EQ(frontend()->joystick_port, 2);
  EXPECT_EQ(frontend()->expansion, EXPANSION_NONE);

  // A chunk whose length runs past the list hides the game behind it.
  std::vector<u8> broken = exe_;
  std::vector<u8> list(64);
  // The chunk is 8 + 5 = 13 bytes long, so p[-6] is byte 7, the last of its length field.
  u8* p = game_chunk_append(list.data(), "NAME", reinterpret_cast<const u8*>("x.prg"), 5);
  p[-6] = 0xFF;  // the top byte of NAME's length: far more than the list holds
  p = game_chunk_append(p, "GAME", sealed_game.data(), u32(sealed_game.size()));
  const u32 n = u32(p - list.data());
  list.resize(n);
  broken.insert(broken.end(), list.begin(), list.end());
  std::vector<u8> trailer(GAME_TRAILER_SIZE);
  // The trailer still gives the true length, 13 + 36 = 49, so the list itself is found and only
  // the walk through it stops at NAME.
  game_trailer_append(trailer.data(), n);
  broken.insert(broken.end(), trailer.begin(), trailer.end());
  ASSERT_TRUE(start_copy(file("broken", broken)));
  // A game that cannot be reached counts as no game: the plain program starts, with no refusal as
  // for a damaged payload.
  EXPECT_FALSE(frontend()->single_game);
  EXPECT_EQ(frontend_base_title(), "VYN - Commodore 64");
}

TEST_F(SingleGame, MakingStopsWhereTheUserOrTheFilesSaySo) {
  // The reference stays good over fake_shell_reset(), which assigns to the same object.
  FakeShell& f = fake_shell();
  const std::string out = (dir_ / "out").string();
  // Cancelled at the first dialog.
  f.file_answers = {std::nullopt};
  frontend_command(144);
  EXPECT_EQ(f.file_dialogs.size(), 1u);
  EXPECT_TRUE(f.messages.empty());
  // An empty game file and a missing one: message 69.
  for (const std::string& game : {file("empty.prg", {}), (dir_ / "missing.prg").string()}) {
    fake_shell_reset();
    make(game, out);
    ASSERT_EQ(fake_shell().messages.size(), 1u) << game;
    EXPECT_EQ(fake_shell().messages[0].kind, SHELL_ERROR);
    // Finding the text at position 0 tests for a prefix, as the message may go on after it.
    EXPECT_EQ(fake_shell().messages[0].text.rfind(message_text(69), 0), 0u) << fake_shell().messages[0].text;
    EXPECT_EQ(fake_shell().file_dialogs.size(), 1u) << "no save dialog";
  }
  EXPECT_FALSE(fs::exists(out));
  // Cancel at the ROM question.
  fake_shell_reset();
  make(game_path_, out, {SHELL_CANCEL});
  // The ROM question comes between the two dialogs, so cancelling it means the save dialog never
  // opens.
  EXPECT_EQ(fake_shell().file_dialogs.size(), 1u);
  EXPECT_FALSE(fs::exists(out));
  // Cancel at the save dialog.
  fake_shell_reset();
  fake_shell().file_answers = {game_path_, std::nullopt};
  fake_shell().ask_answers = {SHELL_YES};
  frontend_command(144);
  EXPECT_EQ(fake_shell().file_dialogs.size(), 2u);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_TRUE(fake_shell().messages.empty());
  // No: without ROMs.
  fake_shell_reset();
  make(game_path_, out, {SHELL_NO});
  GameChunk c{};
  // Only the result is used: c points into a temporary Copy that ends with the statement.
  EXPECT_TRUE(read_copy(out).find("GAME", &c));
  EXPECT_FALSE(read_copy(out).find("BASI", &c));
  // A folder that is not there, and an own file that cannot be read: 78.
  fake_shell_reset();
  // The missing parent folder makes the writing fail, after both dialogs were answered.
  make(game_path_, (dir_ / "no" / "such" / "folder").string());
  ASSERT_FALSE(fake_shell().messages.empty());
  EXPECT_EQ(fake_shell().messages.back().kind, SHELL_ERROR);
  EXPECT_EQ(fake_shell().messages.back().text.rfind(message_text(78), 0), 0u);
  fake_shell_reset();
  frontend()->paths.own_executable = (dir_ / "gone").string();
  make(game_path_, (dir_ / "out2").string());
  ASSERT_FALSE(fake_shell().messages.empty());
  EXPECT_EQ(fake_shell().messages.back().text.rfind(message_text(78), 0), 0u);
  EXPECT_FALSE(fs::exists(dir_ / "out2"));
  // Put back so that the next copy can read the executable again.
  frontend()->paths.own_executable = exe_path_;
  // A machine without ROMs: no question, no ROMs.
  fake_shell_reset();
  frontend_machine()->roms_loaded = 0;
  fake_shell().file_answers = {game_path_, out};
  frontend_command(144);
  EXPECT_TRUE(fake_shell().asks.empty());
  EXPECT_FALSE(read_copy(out).find("BASI", &c));
  EXPECT_EQ(fake_shell().messages.back().kind, SHELL_INFO);
}

TEST_F(SingleGame, ACopyMadeByACopyCarriesOnlyTheExecutable) {
  // A plain program that carries ROMs (no game): it includes them unasked.
  const std::string first = (dir_ / "first").string();
  make(game_path_, first);
  const Copy one = read_copy(first);
  std::vector<u8> roms_only = exe_;
  // Takes only the ROM chunks over from the first copy, leaving out NAME, GAME and CONF, so the
  // carrier starts as a plain program.
  for (const char* tag : {"BASI", "KERN", "CHAR"}) {
    GameChunk c{};
    ASSERT_TRUE(one.find(tag, &c));
    std::vector<u8> chunk(8 + c.length);
    game_chunk_append(chunk.data(), tag, c.data, c.length);
    roms_only.insert(roms_only.end(), chunk.begin(), chunk.end());
  }
  // Measured before the trailer is added: 8200 + 8200 + 4104 = 20504 bytes.
  const u32 list = u32(roms_only.size() - exe_.size());
  roms_only.resize(roms_only.size() + GAME_TRAILER_SIZE);
  game_trailer_append(roms_only.data() + roms_only.size() - GAME_TRAILER_SIZE, list);
  const std::string carrier = file("carrier", roms_only);
  ASSERT_TRUE(start_copy(carrier));
  ASSERT_TRUE(frontend()->carries_roms);
  ASSERT_FALSE(frontend()->single_game);

  const std::string second = (dir_ / "second").string();
  fake_shell_reset();
  // With no scripted answer a question would get the fake shell's default, No, and be recorded, so
  // asking by mistake would show.
  make(game_path_, second, {});
  EXPECT_TRUE(fake_shell().asks.empty()) << "carried ROMs go in unasked";
  const Copy two = read_copy(second);
  // The base is the 5000 bytes of the bare executable; the carrier's own list and trailer are not
  // copied along, or lists would pile up from copy to copy.
  EXPECT_EQ(two.c.base_length, exe_.size());
  EXPECT_EQ(tags(two), (std::vector<std::string>{"NAME", "GAME", "CONF", "BASI", "KERN", "CHAR"}));
}

}  // namespace
