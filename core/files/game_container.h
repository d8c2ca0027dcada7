#pragma once
// Single-game copies: the program's own executable, unchanged, followed by a
// list of tagged chunks (the game's name, the game itself, its machine
// configuration and optionally the ROMs), the list's length and the magic
// text "VYN-GAME". The game is scrambled and carries a digest and a check
// word so that a damaged copy is refused; while it starts, a banner is drawn
// over the top of the picture.
#include <cstddef>

#include "core/types.h"

struct Machine;

constexpr u32 GAME_TRAILER_SIZE = 12;    // list length and magic
constexpr u32 GAME_CHUNK_HEADER = 8;     // tag and length
constexpr u32 GAME_SEAL_SIZE = 8;        // digest and check word around the game
constexpr u32 GAME_CONF_SIZE = 8;
// Chunk headers, trailer, configuration and the largest ROM set: a new copy
// needs at most this much beyond the executable, the game and its name.
constexpr u64 GAME_FILE_OVERHEAD = 69724;
constexpr int GAME_BANNER_CHARS = 41;

// Where the chunk list sits in a file. Without a trailer (or with one whose
// length does not fit) the whole file is the executable.
struct GameContainer {
  u64 base_length;
  bool has_list;
  u64 list_offset;
  u32 list_length;
};
GameContainer game_container_locate(const u8* file, u64 size);

struct GameChunk {
  const u8* data;
  u32 length;
};
// The first chunk with the four-character tag. false when there is none, or
// when a chunk before it claims more bytes than the list still holds (the
// list ends there).
bool game_chunk_find(const u8* list, u32 length, const char* tag, GameChunk* out);
// Writes tag, n and the n bytes at out; answers the position after them.
u8* game_chunk_append(u8* out, const char* tag, const u8* data, u32 n);

// Writes the trailer after a chunk list of list_length bytes: the length and
// the magic text. Answers the position after it.
u8* game_trailer_append(u8* out, u32 list_length);

// The keystream of the scrambling; applying it twice restores the bytes.
void game_scramble(u8* bytes, u64 n, u32 seed);
// FNV-1a, 32 bits.
u32 game_digest(const u8* bytes, u64 n);
// Writes n + 8 bytes to out: digest, scrambled game, check word. Answers
// n + 8, or 0 when the program's built-in banner text is not intact.
u64 game_payload_seal(const u8* game, u64 n, u8* out);
// Unseals in place: the game's bytes end up at the start of data. Answers
// their length (length - 8), or -1 for a payload that is too short, fails
// its check word or its digest (data may then be scrambled still). Success
// starts the banner.
i64 game_payload_open(u8* data, u64 length);
// Whether the banner text is the one this program was built with.
bool game_banner_text_intact();

// The machine configuration a copy carries, as the front end uses it.
// expansion: 0 none, 1 REU 512 KB, 2 REU 16 MB, 3 GeoRAM.
struct GameConf {
  bool ntsc;
  bool sid_8580;
  bool c64c;
  int joystick_port;  // 1 or 2
  bool true_drive;
  int expansion;
  bool auto_warp;
  bool keyboard_joystick;
};
void game_conf_write(const GameConf& conf, u8 out[GAME_CONF_SIZE]);
// Lenient, as written copies are read: any non-zero flag is on, a port other
// than 1 is port 2, an expansion above 3 is none.
GameConf game_conf_read(const u8 data[GAME_CONF_SIZE]);

// The start banner, program-wide and outside the Machine (a reset leaves it
// alone). countdown is in milliseconds of emulated time; motor_frames counts
// the frames it waited for a running drive motor.
struct GameBanner {
  i32 countdown;
  u32 motor_frames;
};
GameBanner* single_game_banner();
// At the end of every frame: while the countdown runs, count it down (or
// wait for the drive motor) and draw the banner over the finished picture.
void single_game_banner_step(Machine* m);
// The banner text as C64 screen codes (255: the program's own glyph).
const u8* game_banner_text();
