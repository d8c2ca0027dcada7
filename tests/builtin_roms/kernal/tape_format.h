#pragma once
// The C64's tape format for the tests, written from its public description:
// pulses of three lengths (short, medium, long), a byte as a long-medium
// marker, eight bits LSB first (0: short-medium, 1: medium-short) and an odd
// parity bit; a block as a leader of short pulses, the countdown $89..$81,
// the bytes, their XOR checksum and a long-short end mark, then after a gap
// of short pulses the countdown $09..$01 and the same again. A file is a
// 192-byte header block (type, start, end, 16 bytes of name padded with
// spaces) and a data block.
#include <string>
#include <vector>

#include "core/types.h"

constexpr u8 TP_SHORT = 0x30, TP_MEDIUM = 0x42, TP_LONG = 0x56;

struct TapeFileSpec {
  u8 type = 3;  // 1 relocatable program, 3 not relocated, 5 end of tape
  u16 start = 0xC000;
  std::vector<u8> data;
  std::string name;
  u32 header_leader = 0x6A00;
  u32 data_leader = 0x1500;
  // A wrong checksum in the data block's first (1), second (2) or both (3)
  // copies.
  int bad_data_checksum = 0;
};

// The pulses of one file, appended to pulses.
void tape_encode_file(const TapeFileSpec& f, std::vector<u8>* pulses);
// A TAP file (version 1) around pulses.
std::vector<u8> tape_make_tap(const std::vector<u8>& pulses);

// A block as decoded from the pulses.
struct TapeBlock {
  u8 countdown = 0;  // the first countdown byte seen: $89 or $09
  std::vector<u8> bytes;  // without the checksum
  bool checksum_ok = false;
  bool parity_ok = true;
  bool end_mark = false;  // closed by the long-short mark
};

// Every block on a TAP file (versions 0 and 1) in order.
std::vector<TapeBlock> tape_decode(const std::vector<u8>& tap);
