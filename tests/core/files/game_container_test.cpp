// Single-game containers: finding the chunk list behind an executable, the
// chunks in it (also damaged ones), the scrambling and sealing of the game,
// the carried configuration, and the start banner over the picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/drives/drive1541.h"
#include "core/files/game_container.h"
#include "core/machine/machine.h"
#include "tests/support/test_machine.h"

namespace {

std::vector<u8> bytes_of(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }
// A literal with its NUL bytes (but not the terminating one).
template <std::size_t N>
std::vector<u8> literal(const char (&s)[N]) {
  return std::vector<u8>(s, s + N - 1);
}

void put_u32(std::vector<u8>* v, u32 x) {
  for (int i = 0; i < 4; ++i) v->push_back(u8(x >> (8 * i)));
}
u32 get_u32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

// tag, length as written (may lie), data.
void put_chunk(std::vector<u8>* v, const char* tag, const std::vector<u8>& data, u32 claimed) {
  v->insert(v->end(), tag, tag + 4);
  put_u32(v, claimed);
  v->insert(v->end(), data.begin(), data.end());
}
void put_chunk(std::vector<u8>* v, const char* tag, const std::vector<u8>& data) {
  put_chunk(v, tag, data, u32(data.size()));
}

std::vector<u8> sealed(const std::vector<u8>& game) {
  std::vector<u8> out(game.size() + GAME_SEAL_SIZE);
  EXPECT_EQ(game_payload_seal(game.data(), game.size(), out.data()), game.size() + 8);
  return out;
}

std::vector<u8> some_game(std::size_t n) {
  std::vector<u8> g(n);
  for (std::size_t i = 0; i < n; ++i) g[i] = u8(i * 37 + 11);
  return g;
}

TEST(GameContainer, TheTrailerLocatesTheListOrNothing) {
  const std::vector<u8> exe = bytes_of("\x7f" "ELF and some code");
  const std::vector<u8> list = literal("NAME\x03\0\0\0abc");
  auto file = [&](u32 claimed, const char* magic) {
    std::vector<u8> f = exe;
    f.insert(f.end(), list.begin(), list.end());
    put_u32(&f, claimed);
    f.insert(f.end(), magic, magic + 8);
    return f;
  };
  const u64 whole = exe.size() + list.size();  // everything before the trailer
  struct Case {
    const char* what;
    std::vector<u8> f;
    bool has_list;
    u64 base, offset;
    u32 length;
  } cases[] = {
      {"the list behind the executable", file(u32(list.size()), "VYN-GAME"), true, exe.size(), exe.size(),
       u32(list.size())},
      {"a list that takes everything before the trailer", file(u32(whole), "VYN-GAME"), true, 0, 0, u32(whole)},
      {"a length one byte beyond the file", file(u32(whole + 1), "VYN-GAME"), false, whole + 12, 0, 0},
      {"a length near 2^32", file(0xFFFFFFFFu, "VYN-GAME"), false, whole + 12, 0, 0},
      {"an empty list", file(0, "VYN-GAME"), true, whole, whole, 0},
      {"another magic", file(u32(list.size()), "VYN-GAMF"), false, whole + 12, 0, 0},
      {"a plain program", exe, false, exe.size(), 0, 0},
  };
  for (const Case& c : cases) {
    const GameContainer g = game_container_locate(c.f.data(), c.f.size());
    EXPECT_EQ(g.has_list, c.has_list) << c.what;
    EXPECT_EQ(g.base_length, c.base) << c.what;
    if (c.has_list) {
      EXPECT_EQ(g.list_offset, c.offset) << c.what;
      EXPECT_EQ(g.list_length, c.length) << c.what;
    }
  }
  // Files of 11 bytes or less have no room for a trailer, even when they end
  // in the magic.
  const std::vector<u8> short_file = literal("\0\0\0VYN-GAME");
  const GameContainer g = game_container_locate(short_file.data(), short_file.size());
  EXPECT_FALSE(g.has_list);
  EXPECT_EQ(g.base_length, 11u);
  const std::vector<u8> trailer_only = bytes_of(std::string(4, '\0') + "VYN-GAME");
  const GameContainer t = game_container_locate(trailer_only.data(), trailer_only.size());
  EXPECT_TRUE(t.has_list);
  EXPECT_EQ(t.base_length, 0u);
  EXPECT_EQ(t.list_length, 0u);
}

TEST(GameContainer, ChunksAreFoundInOrderUntilOneRunsPastTheList) {
  std::vector<u8> list;
  put_chunk(&list, "NAME", bytes_of("game.prg"));
  put_chunk(&list, "EMPT", {});
  put_chunk(&list, "NAME", bytes_of("second"));
  put_chunk(&list, "CONF", {1, 2, 3, 4, 5, 6, 7, 8});
  const u32 n = u32(list.size());
  GameChunk c{};
  ASSERT_TRUE(game_chunk_find(list.data(), n, "NAME", &c));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.data), c.length), "game.prg") << "the first one wins";
  ASSERT_TRUE(game_chunk_find(list.data(), n, "EMPT", &c));
  EXPECT_EQ(c.length, 0u);
  ASSERT_TRUE(game_chunk_find(list.data(), n, "CONF", &c));
  EXPECT_EQ(c.data, list.data() + n - 8);
  EXPECT_EQ(c.length, 8u);
  EXPECT_FALSE(game_chunk_find(list.data(), n, "GAME", &c));
  // The list cut short: the last chunk no longer fits and is not found.
  EXPECT_FALSE(game_chunk_find(list.data(), n - 1, "CONF", &c));
  EXPECT_TRUE(game_chunk_find(list.data(), n - 1, "NAME", &c));
  // 1 to 7 bytes after the last chunk are no chunk.
  std::vector<u8> tail = list;
  tail.insert(tail.end(), {'G', 'A', 'M', 'E', 0, 0, 0});
  EXPECT_FALSE(game_chunk_find(tail.data(), u32(tail.size()), "GAME", &c));

  // A length that runs past the list ends the search there: the chunk itself
  // and every later one are not found, earlier ones still are. The lengths
  // include ones that would wrap a 32-bit position.
  for (u32 claimed : {u32(7), u32(100), 0xFFFFFFF8u, 0xFFFFFFFFu}) {
    std::vector<u8> bad;
    put_chunk(&bad, "NAME", bytes_of("a.prg"));
    put_chunk(&bad, "GAME", bytes_of("xyz"), claimed);
    put_chunk(&bad, "CONF", {0, 0, 0, 1, 1, 0, 1, 0});
    const u32 len = u32(bad.size());
    // 7 fits the list (it swallows part of CONF's header): then CONF is gone
    // as a chunk of its own.
    EXPECT_EQ(game_chunk_find(bad.data(), len, "GAME", &c), claimed == 7) << claimed;
    EXPECT_FALSE(game_chunk_find(bad.data(), len, "CONF", &c)) << claimed;
    EXPECT_TRUE(game_chunk_find(bad.data(), len, "NAME", &c)) << claimed;
  }
  EXPECT_FALSE(game_chunk_find(nullptr, 0, "NAME", &c));
}

TEST(GameContainer, AppendedChunksAndTrailerReadBack) {
  std::vector<u8> buf(64, 0xEE);
  u8* p = game_chunk_append(buf.data(), "NAME", reinterpret_cast<const u8*>("x.d64"), 5);
  EXPECT_EQ(p, buf.data() + 13);
  p = game_chunk_append(p, "CONF", reinterpret_cast<const u8*>("12345678"), 8);
  const u32 list = u32(p - buf.data());
  p = game_trailer_append(p, list);
  const std::vector<u8> expect_head = literal("NAME\x05\0\0\0x.d64CONF\x08\0\0\0" "12345678");
  EXPECT_EQ(std::vector<u8>(buf.begin(), buf.begin() + 29), expect_head);
  EXPECT_EQ(get_u32(buf.data() + 29), 29u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data()) + 33, 8), "VYN-GAME");
  const GameContainer g = game_container_locate(buf.data(), u64(p - buf.data()));
  EXPECT_TRUE(g.has_list);
  EXPECT_EQ(g.list_offset, 0u);
  EXPECT_EQ(g.list_length, 29u);
}

TEST(GameScramble, KeystreamIsXorshift32AndItsOwnInverse) {
  // Seeds 0 and 1 both start from 1 (the lowest bit is set). The states of
  // xorshift32 (13, 17, 5) from 1 are 270369, 67634689, 2647435461, ...
  const u32 first = 270369, second = 67634689, third = 2647435461u;
  for (u32 seed : {0u, 1u}) {
    std::vector<u8> z(6, 0);
    game_scramble(z.data(), z.size(), seed);
    EXPECT_EQ(get_u32(z.data()), first) << seed;
    // The two bytes after the whole group each take a step of their own.
    EXPECT_EQ(z[4], u8(second)) << seed;
    EXPECT_EQ(z[5], u8(third)) << seed;
  }
  std::vector<u8> eight(8, 0);
  game_scramble(eight.data(), 8, 1);
  EXPECT_EQ(get_u32(eight.data() + 4), second);

  for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 1000u}) {
    const std::vector<u8> plain = some_game(n);
    std::vector<u8> b = plain;
    game_scramble(b.data(), n, 0x12345678);
    if (n >= 4) {
      EXPECT_NE(b, plain) << n;
    }
    game_scramble(b.data(), n, 0x12345678);
    EXPECT_EQ(b, plain) << n;
  }
}

TEST(GamePayload, DigestIsFnv1a) {
  EXPECT_EQ(game_digest(nullptr, 0), 0x811C9DC5u);
  EXPECT_EQ(game_digest(reinterpret_cast<const u8*>("a"), 1), 0xE40C292Cu);
  EXPECT_EQ(game_digest(reinterpret_cast<const u8*>("foobar"), 6), 0xBF9CF968u);
}

TEST(GamePayload, SealedGamesOpenAgain) {
  for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 64u, 65537u}) {
    const std::vector<u8> game = some_game(n);
    std::vector<u8> s = sealed(game);
    ASSERT_EQ(s.size(), n + 8);
    EXPECT_EQ(get_u32(s.data()), game_digest(game.data(), n)) << "the digest of the plain bytes comes first";
    EXPECT_NE(std::vector<u8>(s.begin() + 4, s.end() - 4), game) << n << ": scrambled";
    ASSERT_EQ(game_payload_open(s.data(), s.size()), i64(n)) << n;
    EXPECT_EQ(std::vector<u8>(s.begin(), s.begin() + long(n)), game) << n;
  }
  const std::vector<u8> foobar = bytes_of("foobar");
  const std::vector<u8> s = sealed(foobar);
  EXPECT_EQ(std::vector<u8>(s.begin(), s.begin() + 4), (std::vector<u8>{0x68, 0xF9, 0x9C, 0xBF}));
  EXPECT_TRUE(game_banner_text_intact());
}

TEST(GamePayload, AnyDamageIsRefusedAndLeavesThePayloadAsItWas) {
  // Every single byte flipped, in the digest, the scrambled game and the
  // check word, for lengths with and without a partial last group.
  for (std::size_t n : {1u, 3u, 4u, 7u, 33u}) {
    const std::vector<u8> good = sealed(some_game(n));
    for (std::size_t at = 0; at < good.size(); ++at) {
      for (u8 flip : {u8(0x01), u8(0x80), u8(0xFF)}) {
        std::vector<u8> bad = good;
        bad[at] ^= flip;
        const std::vector<u8> before = bad;
        EXPECT_LT(game_payload_open(bad.data(), bad.size()), 0) << n << " at " << at;
        EXPECT_EQ(bad, before) << n << " at " << at;
      }
    }
    // Cut short or grown by a byte: the check word is read from elsewhere.
    std::vector<u8> cut(good.begin(), good.end() - 1);
    EXPECT_LT(game_payload_open(cut.data(), cut.size()), 0) << n;
    std::vector<u8> grown = good;
    grown.push_back(0);
    EXPECT_LT(game_payload_open(grown.data(), grown.size()), 0) << n;
  }
  for (std::size_t len = 0; len < 8; ++len) {
    std::vector<u8> tiny(len, 0);
    EXPECT_LT(game_payload_open(tiny.data(), len), 0) << len;
  }
  EXPECT_LT(game_payload_open(nullptr, 100), 0);
}

TEST(GameConfBytes, WrittenStrictlyReadLeniently) {
  const GameConf c{true, false, true, 1, false, 3, true, false};
  u8 b[GAME_CONF_SIZE];
  game_conf_write(c, b);
  EXPECT_EQ(std::vector<u8>(b, b + 8), (std::vector<u8>{1, 0, 1, 1, 0, 3, 1, 0}));
  GameConf p2 = c;
  p2.joystick_port = 2;
  p2.expansion = 0;
  game_conf_write(p2, b);
  EXPECT_EQ(b[3], 2);
  EXPECT_EQ(b[5], 0);

  struct Case {
    std::vector<u8> bytes;
    GameConf expected;
  } cases[] = {
      {{0, 0, 0, 1, 0, 0, 0, 0}, {false, false, false, 1, false, 0, false, false}},
      {{1, 1, 1, 2, 1, 1, 1, 1}, {true, true, true, 2, true, 1, true, true}},
      {{9, 0x80, 2, 0, 7, 2, 0xFF, 3}, {true, true, true, 2, true, 2, true, true}},
      {{0, 0, 0, 3, 0, 3, 0, 0}, {false, false, false, 2, false, 3, false, false}},
      {{0, 0, 0, 255, 0, 7, 0, 0}, {false, false, false, 2, false, 0, false, false}},
      {{0, 0, 0, 1, 0, 4, 0, 0}, {false, false, false, 1, false, 0, false, false}},
  };
  for (const Case& k : cases) {
    const GameConf r = game_conf_read(k.bytes.data());
    const GameConf& e = k.expected;
    const std::string at = "bytes " + std::to_string(k.bytes[3]) + "/" + std::to_string(k.bytes[5]);
    EXPECT_EQ(r.ntsc, e.ntsc) << at;
    EXPECT_EQ(r.sid_8580, e.sid_8580) << at;
    EXPECT_EQ(r.c64c, e.c64c) << at;
    EXPECT_EQ(r.joystick_port, e.joystick_port) << at;
    EXPECT_EQ(r.true_drive, e.true_drive) << at;
    EXPECT_EQ(r.expansion, e.expansion) << at;
    EXPECT_EQ(r.auto_warp, e.auto_warp) << at;
    EXPECT_EQ(r.keyboard_joystick, e.keyboard_joystick) << at;
  }
}

// Two machines that run the same frames; one of them with the banner.
class Banner : public ::testing::Test {
 protected:
  void SetUp() override {
    *single_game_banner() = {};
    with = test_machine_new();
    without = test_machine_new();
  }
  void TearDown() override { *single_game_banner() = {}; }
  void start_banner() {
    std::vector<u8> s = sealed(some_game(10));
    ASSERT_EQ(game_payload_open(s.data(), s.size()), 10);
  }
  // One frame on each; the banner runs only on the first.
  void frame_each() {
    machine_run_frame(with.get());
    const GameBanner after = *single_game_banner();
    *single_game_banner() = {};
    machine_run_frame(without.get());
    *single_game_banner() = after;
  }
  // The pictures differ exactly as the banner says: the band darkened, the
  // text's set bits white, everything else alike.
  void expect_banner_over(int band_top, int text_top) {
    const u32* a = with->framebuffer;
    const u32* b = without->framebuffer;
    const u8* text = game_banner_text();
    int white_pixels = 0;
    for (int y = 0; y < FB_HEIGHT; ++y)
      for (int x = 0; x < FB_WIDTH; ++x) {
        const u32 plain = b[y * FB_WIDTH + x];
        u32 want = plain;
        if (y >= band_top && y < band_top + 12 && x >= 24 && x <= 359) want = (plain >> 2 & 0x3F3F3F) | 0xFF000000;
        const bool in_text = y >= text_top && y < text_top + 8 && x >= 28 && x < 28 + 8 * GAME_BANNER_CHARS;
        const u8 code = in_text ? text[(x - 28) / 8] : 0;
        if (in_text && code == 255) {
          // The program's own glyph: white or darkened, nothing else.
          const u32 got = a[y * FB_WIDTH + x];
          EXPECT_TRUE(got == with->palette[1] || got == want) << x << "," << y;
          continue;
        }
        if (in_text && (with->char_rom[2048 + 8 * code + (y - text_top)] & (0x80 >> ((x - 28) % 8)))) {
          want = with->palette[1];
          ++white_pixels;
        }
        ASSERT_EQ(a[y * FB_WIDTH + x], want) << x << "," << y;
      }
    EXPECT_GT(white_pixels, 100) << "the text is drawn";
  }
  std::unique_ptr<Machine> with, without;
};

TEST_F(Banner, OnlyAnOpenedPayloadStartsIt) {
  EXPECT_EQ(single_game_banner()->countdown, 0);
  std::vector<u8> bad = sealed(some_game(10));
  bad[6] ^= 1;
  EXPECT_LT(game_payload_open(bad.data(), bad.size()), 0);
  EXPECT_EQ(single_game_banner()->countdown, 0);
  for (int i = 0; i < 3; ++i) frame_each();
  EXPECT_EQ(std::memcmp(with->framebuffer, without->framebuffer, sizeof with->framebuffer), 0);
  start_banner();
  EXPECT_EQ(single_game_banner()->countdown, 8000);
  EXPECT_EQ(single_game_banner()->motor_frames, 0u);
  machine_reset(with.get());
  EXPECT_EQ(single_game_banner()->countdown, 8000) << "a reset leaves it alone";
}

TEST_F(Banner, PalDrawsTheBandAndCountsTwentyMillisecondsAFrame) {
  for (int i = 0; i < 60; ++i) frame_each();  // the start screen is up
  start_banner();
  frame_each();
  EXPECT_EQ(single_game_banner()->countdown, 8000 - 20);
  expect_banner_over(12, 14);
  // 8000 ms: 400 frames; the last one still shows it.
  for (int i = 1; i < 399; ++i) frame_each();
  EXPECT_EQ(single_game_banner()->countdown, 20);
  frame_each();
  EXPECT_EQ(single_game_banner()->countdown, 0);
  expect_banner_over(12, 14);
  frame_each();
  EXPECT_EQ(std::memcmp(with->framebuffer, without->framebuffer, sizeof with->framebuffer), 0) << "gone";
}

TEST_F(Banner, NtscDrawsItLowerAndCountsSeventeen) {
  for (Machine* m : {with.get(), without.get()}) machine_set_model(m, MODEL_NTSC);
  for (int i = 0; i < 60; ++i) frame_each();
  start_banner();
  frame_each();
  EXPECT_EQ(single_game_banner()->countdown, 8000 - 17);
  expect_banner_over(17, 19);
  // 8000 / 17 = 470.6: the 471st frame takes it to 0 or below and is the last.
  for (int i = 1; i < 470; ++i) frame_each();
  EXPECT_GT(single_game_banner()->countdown, 0);
  frame_each();
  EXPECT_LE(single_game_banner()->countdown, 0);
  expect_banner_over(17, 19);
}

TEST_F(Banner, ARunningDriveMotorHoldsItForUpTo3000Frames) {
  const std::vector<u8> rom = test_read_file(std::string(VYN_TEST_ROM_DIR) + "/testdrive1541.bin");
  ASSERT_EQ(rom.size(), 16384u);
  for (Machine* m : {with.get(), without.get()}) {
    ASSERT_EQ(drive1541_set_rom(m, rom.data()), 0);
    ASSERT_TRUE(drive1541_active(m));
  }
  for (int i = 0; i < 10; ++i) frame_each();
  start_banner();
  auto motor = [&](bool on) {
    for (Machine* m : {with.get(), without.get()})
      drive1541_write(m, 0x1C00, u8(on ? m->drive1541.via2.orb | 0x04 : m->drive1541.via2.orb & ~0x04));
  };
  for (int i = 0; i < 5; ++i) {
    motor(true);
    frame_each();
  }
  EXPECT_EQ(single_game_banner()->countdown, 8000) << "waiting for the load";
  EXPECT_EQ(single_game_banner()->motor_frames, 5u);
  expect_banner_over(12, 14);
  motor(false);
  frame_each();
  EXPECT_EQ(single_game_banner()->countdown, 8000 - 20) << "motor off: counting";
  EXPECT_EQ(single_game_banner()->motor_frames, 5u);
  // At the limit the motor no longer holds it.
  single_game_banner()->motor_frames = 2999;
  motor(true);
  frame_each();
  EXPECT_EQ(single_game_banner()->motor_frames, 3000u);
  EXPECT_EQ(single_game_banner()->countdown, 8000 - 20);
  motor(true);
  frame_each();
  EXPECT_EQ(single_game_banner()->motor_frames, 3000u);
  EXPECT_EQ(single_game_banner()->countdown, 8000 - 40);
}

}  // namespace
