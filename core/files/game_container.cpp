#include "core/files/game_container.h"

#include <cstring>

#include "core/drives/drives.h"
#include "core/machine/machine.h"

namespace {

// Mixed into the scrambling seed and the check word: the same for making a
// copy and for starting one.
constexpr u32 GAME_KEY = 0x7A3C91E5;

constexpr char MAGIC[8] = {'V', 'Y', 'N', '-', 'G', 'A', 'M', 'E'};

// ASCII to screen codes of the character ROM's second (lower/upper case)
// half: a-z are 1..26, A-Z are 65..90, punctuation and digits keep their
// codes; 0xFF stays 255, the program's own glyph.
constexpr u8 screen_code(char c) {
  const u8 u = u8(c);
  if (c >= 'a' && c <= 'z') return u8(c - 'a' + 1);
  if (c >= 'A' && c <= 'Z') return u8(c - 'A' + 65);
  if (u == 0xFF) return 255;
  return u & 0x3F;
}

constexpr char BANNER_ASCII[] = "VYN \xFF Right-click: options \xFF Alt+F4: quit";
static_assert(sizeof BANNER_ASCII - 1 == GAME_BANNER_CHARS);

struct BannerText {
  u8 codes[GAME_BANNER_CHARS];
};
constexpr BannerText make_banner_text() {
  BannerText t{};
  for (int i = 0; i < GAME_BANNER_CHARS; ++i) t.codes[i] = screen_code(BANNER_ASCII[i]);
  return t;
}
constexpr BannerText BANNER = make_banner_text();

// Code 255: a joystick, stick and knob over its base.
constexpr u8 OWN_GLYPH[8] = {0x0C, 0x0C, 0x08, 0x08, 0x7E, 0xFF, 0xFF, 0x00};

constexpr u32 FNV_BASIS = 2166136261u;
constexpr u32 FNV_PRIME = 16777619u;

constexpr u32 fnv_add(u32 h, u8 b) { return (h ^ b) * FNV_PRIME; }

constexpr u32 banner_digest_built() {
  u32 h = FNV_BASIS;
  for (u8 b : BANNER.codes) h = fnv_add(h, b);
  for (u8 b : OWN_GLYPH) h = fnv_add(h, b);
  return h;
}
constexpr u32 BANNER_DIGEST = banner_digest_built();

u32 fmix32(u32 h) {
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

u32 read_u32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

void write_u32(u8* p, u32 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
  p[2] = u8(v >> 16);
  p[3] = u8(v >> 24);
}

u32 xorshift32(u32 s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

GameBanner g_banner{};

}  // namespace

GameContainer game_container_locate(const u8* file, u64 size) {
  GameContainer c{size, false, 0, 0};
  if (file == nullptr || size < GAME_TRAILER_SIZE) return c;
  if (std::memcmp(file + size - sizeof MAGIC, MAGIC, sizeof MAGIC) != 0) return c;
  const u32 list = read_u32(file + size - GAME_TRAILER_SIZE);
  if (list > size - GAME_TRAILER_SIZE) return c;
  c.has_list = true;
  c.list_length = list;
  c.list_offset = size - GAME_TRAILER_SIZE - list;
  c.base_length = c.list_offset;
  return c;
}

bool game_chunk_find(const u8* list, u32 length, const char* tag, GameChunk* out) {
  if (list == nullptr) return false;
  u32 left = length;
  const u8* p = list;
  while (left >= GAME_CHUNK_HEADER) {
    const u32 n = read_u32(p + 4);
    if (n > left - GAME_CHUNK_HEADER) return false;
    if (std::memcmp(p, tag, 4) == 0) {
      *out = {p + GAME_CHUNK_HEADER, n};
      return true;
    }
    p += GAME_CHUNK_HEADER + n;
    left -= GAME_CHUNK_HEADER + n;
  }
  return false;
}

u8* game_chunk_append(u8* out, const char* tag, const u8* data, u32 n) {
  std::memcpy(out, tag, 4);
  write_u32(out + 4, n);
  if (n != 0) std::memcpy(out + GAME_CHUNK_HEADER, data, n);
  return out + GAME_CHUNK_HEADER + n;
}

u8* game_trailer_append(u8* out, u32 list_length) {
  write_u32(out, list_length);
  std::memcpy(out + 4, MAGIC, sizeof MAGIC);
  return out + GAME_TRAILER_SIZE;
}

void game_scramble(u8* bytes, u64 n, u32 seed) {
  u32 s = seed | 1;
  u64 i = 0;
  for (; i + 4 <= n; i += 4) {
    s = xorshift32(s);
    bytes[i] ^= u8(s);
    bytes[i + 1] ^= u8(s >> 8);
    bytes[i + 2] ^= u8(s >> 16);
    bytes[i + 3] ^= u8(s >> 24);
  }
  for (; i < n; ++i) {
    s = xorshift32(s);
    bytes[i] ^= u8(s);
  }
}

u32 game_digest(const u8* bytes, u64 n) {
  u32 h = FNV_BASIS;
  for (u64 i = 0; i < n; ++i) h = fnv_add(h, bytes[i]);
  return h;
}

bool game_banner_text_intact() {
  // Read through volatile so that the comparison is made with the bytes the
  // program really holds, not folded away with the constants it was built
  // from.
  const volatile u8* text = BANNER.codes;
  const volatile u8* glyph = OWN_GLYPH;
  u32 h = FNV_BASIS;
  for (int i = 0; i < GAME_BANNER_CHARS; ++i) h = fnv_add(h, text[i]);
  for (int i = 0; i < 8; ++i) h = fnv_add(h, glyph[i]);
  return h == BANNER_DIGEST;
}

u64 game_payload_seal(const u8* game, u64 n, u8* out) {
  if (!game_banner_text_intact()) return 0;
  const u32 h = game_digest(game, n);
  write_u32(out, h);
  std::memmove(out + 4, game, n);
  game_scramble(out + 4, n, h ^ GAME_KEY);
  write_u32(out + 4 + n, fmix32(h + GAME_KEY));
  return n + GAME_SEAL_SIZE;
}

i64 game_payload_open(u8* data, u64 length) {
  if (!game_banner_text_intact() || data == nullptr || length < GAME_SEAL_SIZE) return -1;
  const u32 h = read_u32(data);
  if (fmix32(h + GAME_KEY) != read_u32(data + length - 4)) return -1;
  const u64 n = length - GAME_SEAL_SIZE;
  std::memmove(data, data + 4, n);
  game_scramble(data, n, h ^ GAME_KEY);
  if (game_digest(data, n) != h) {
    // Refused: the payload goes back to the bytes it was.
    game_scramble(data, n, h ^ GAME_KEY);
    std::memmove(data + 4, data, n);
    write_u32(data, h);
    return -1;
  }
  g_banner = {8000, 0};
  return i64(n);
}

void game_conf_write(const GameConf& c, u8 out[GAME_CONF_SIZE]) {
  out[0] = c.ntsc ? 1 : 0;
  out[1] = c.sid_8580 ? 1 : 0;
  out[2] = c.c64c ? 1 : 0;
  out[3] = c.joystick_port == 1 ? 1 : 2;
  out[4] = c.true_drive ? 1 : 0;
  out[5] = u8(c.expansion >= 0 && c.expansion <= 3 ? c.expansion : 0);
  out[6] = c.auto_warp ? 1 : 0;
  out[7] = c.keyboard_joystick ? 1 : 0;
}

GameConf game_conf_read(const u8 d[GAME_CONF_SIZE]) {
  GameConf c{};
  c.ntsc = d[0] != 0;
  c.sid_8580 = d[1] != 0;
  c.c64c = d[2] != 0;
  c.joystick_port = d[3] == 1 ? 1 : 2;
  c.true_drive = d[4] != 0;
  c.expansion = d[5] <= 3 ? d[5] : 0;
  c.auto_warp = d[6] != 0;
  c.keyboard_joystick = d[7] != 0;
  return c;
}

GameBanner* single_game_banner() { return &g_banner; }

const u8* game_banner_text() { return BANNER.codes; }

void single_game_banner_step(Machine* m) {
  if (g_banner.countdown <= 0) return;
  // A game loading from a disk keeps the banner while the motor runs, up to
  // 3000 frames; the rest counts as the frame's length (PAL 20 ms, NTSC 17).
  if (drive_motor_on(m) && g_banner.motor_frames <= 2999)
    ++g_banner.motor_frames;
  else
    g_banner.countdown -= m->model == MODEL_PAL ? 20 : 17;

  // The band sits higher in the PAL picture, whose top border is smaller.
  const bool pal = m->model == MODEL_PAL;
  const int band_top = pal ? 12 : 17;
  const int text_top = pal ? 14 : 19;
  for (int y = band_top; y < band_top + 12; ++y)
    for (int x = 24; x <= 359; ++x) {
      u32& p = m->framebuffer[y * FB_WIDTH + x];
      p = (p >> 2 & 0x3F3F3F) | 0xFF000000;
    }
  const u32 white = m->palette[1];
  for (int i = 0; i < GAME_BANNER_CHARS; ++i) {
    const u8 code = BANNER.codes[i];
    const u8* glyph = code == 255 ? OWN_GLYPH : &m->char_rom[2048 + 8 * code];
    for (int row = 0; row < 8; ++row)
      for (int bit = 0; bit < 8; ++bit)
        if (glyph[row] & (0x80 >> bit)) m->framebuffer[(text_top + row) * FB_WIDTH + 28 + 8 * i + bit] = white;
  }
}
