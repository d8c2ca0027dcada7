/*
 * Builds tape pulses for test files and turns TAP images back into checked blocks. Encoding nests
 * bit, byte, block and file, each step appending to the caller's vector, so files encoded in turn
 * follow one another on the tape. Decoding shares no code with it: pulses are first sorted into
 * kinds by length, then bytes are gathered into a run that is judged as a block when an end mark
 * or the end of the tape closes it.
 */
#include "tests/builtin_roms/kernal/tape_format.h"

#include <cstddef>
#include <cstring>

namespace {

void put_bit(bool one, std::vector<u8>* p) {
  p->push_back(one ? TP_MEDIUM : TP_SHORT);
  p->push_back(one ? TP_SHORT : TP_MEDIUM);
}

void put_byte(u8 b, std::vector<u8>* p) {
  p->push_back(TP_LONG);
  p->push_back(TP_MEDIUM);
  // Starting from true makes the ones odd with the parity bit included: 0x00 gets parity 1, 0x01
  // gets parity 0.
  bool parity = true;
  for (int i = 0; i < 8; ++i) {
    const bool bit = (b >> i) & 1;
    parity ^= bit;
    put_bit(bit, p);
  }
  put_bit(parity, p);
}

void put_shorts(u32 n, std::vector<u8>* p) { p->insert(p->end(), n, TP_SHORT); }

void put_block(const std::vector<u8>& bytes, u32 leader, int bad_checksum, std::vector<u8>* p) {
  put_shorts(leader, p);
  for (int copy = 1; copy <= 2; ++copy) {
    for (int c = 9; c >= 1; --c) put_byte(u8((copy == 1 ? 0x80 : 0) | c), p);
    u8 sum = 0;
    for (u8 b : bytes) {
      put_byte(b, p);
      sum ^= b;
    }
    // The copy number doubles as a bit mask, so 3 spoils both copies. The sum covers the data
    // bytes, not the countdown.
    if (bad_checksum & copy) sum ^= 0x5A;
    put_byte(sum, p);
    p->push_back(TP_LONG);
    p->push_back(TP_SHORT);
    put_shorts(copy == 1 ? 79 : 78, p);
  }
}

}  // namespace

void tape_encode_file(const TapeFileSpec& f, std::vector<u8>* pulses) {
  std::vector<u8> header(192, 0x20);
  // The end address is exclusive: 200 bytes at 0xC000 give 0xC0C8.
  const u16 end = u16(f.start + f.data.size());
  header[0] = f.type;
  header[1] = u8(f.start);
  header[2] = u8(f.start >> 8);
  header[3] = u8(end);
  header[4] = u8(end >> 8);
  for (std::size_t i = 0; i < f.name.size() && i < 16; ++i) header[5 + i] = u8(f.name[i]);
  put_block(header, f.header_leader, 0, pulses);
  if (f.type != 5) put_block(f.data, f.data_leader, f.bad_data_checksum, pulses);
}

std::vector<u8> tape_make_tap(const std::vector<u8>& pulses) {
  std::vector<u8> f(20 + pulses.size(), 0);
  std::memcpy(f.data(), "C64-TAPE-RAW", 12);
  f[12] = 1;
  const u32 n = u32(pulses.size());
  for (int i = 0; i < 4; ++i) f[16 + i] = u8(n >> (8 * i));
  std::memcpy(f.data() + 20, pulses.data(), pulses.size());
  return f;
}

namespace {

// Pulse kinds: 0 short, 1 medium, 2 long, 3 anything else.
std::vector<int> pulse_kinds(const std::vector<u8>& tap) {
  std::vector<int> k;
  const int version = tap.size() > 12 ? tap[12] : 0;
  for (std::size_t i = 20; i < tap.size(); ++i) {
    u32 len = tap[i];
    if (len == 0) {
      if (version == 0) {
        k.push_back(3);
        continue;
      }
      len = 0x100;  // a long entry: far longer than any of the three
      // In version 1 a zero is followed by three length bytes, which must not be read as pulses;
      // in version 0 it stands alone.
      i += 3;
    }
    k.push_back(len < 0x24 ? 3 : len < 0x39 ? 0 : len < 0x4C ? 1 : len < 0x70 ? 2 : 3);
  }
  return k;
}

}  // namespace

std::vector<TapeBlock> tape_decode(const std::vector<u8>& tap) {
  const std::vector<int> k = pulse_kinds(tap);
  std::vector<TapeBlock> blocks;
  // Bytes between end marks, each with its parity verdict; a block is a run
  // that starts with a countdown.
  std::vector<u8> run;
  bool parity_ok = true;
  auto close = [&](bool marked) {
    // Stray bytes before the countdown are skipped, though their parity still counts against the
    // block. A run without a full countdown and at least one byte after it is dropped.
    std::size_t s = 0;
    while (s < run.size() && (run[s] & 0x7F) != 9) ++s;
    if (s + 9 <= run.size()) {
      TapeBlock b;
      b.countdown = run[s];
      bool count_ok = true;
      for (int c = 0; c < 9; ++c) count_ok &= run[s + c] == u8(run[s] - c);
      if (count_ok && s + 9 < run.size()) {
        b.bytes.assign(run.begin() + long(s) + 9, run.end() - 1);
        u8 sum = 0;
        for (u8 x : b.bytes) sum ^= x;
        b.checksum_ok = sum == run.back();
        b.parity_ok = parity_ok;
        b.end_mark = marked;
        blocks.push_back(b);
      }
    }
    run.clear();
    parity_ok = true;
  };
  std::size_t i = 0;
  while (i + 1 < k.size()) {
    if (k[i] != 2) {
      ++i;
      continue;
    }
    if (k[i + 1] == 0) {  // long-short: the end of a block
      close(true);
      i += 2;
      continue;
    }
    // A marker with fewer than 20 pulses left is a cut byte and is not stored.
    if (k[i + 1] != 1 || i + 20 > k.size()) {
      ++i;
      continue;
    }
    u8 b = 0;
    int ones = 0;
    bool ok = true;
    for (int bit = 0; bit < 9; ++bit) {
      const int a = k[i + 2 + 2 * bit], c = k[i + 3 + 2 * bit];
      const bool one = a == 1 && c == 0;
      ok &= (a == 0 && c == 1) || one;
      if (one) {
        ++ones;
        if (bit < 8) b |= u8(1 << bit);
      }
    }
    // A malformed pair reads as 0 and clears the verdict for the whole run; the byte is kept so
    // that later ones hold their positions.
    parity_ok &= ok && (ones & 1);
    run.push_back(b);
    i += 20;
  }
  // On a cut tape the last whole byte is taken as the checksum, and end_mark stays false.
  if (!run.empty()) close(false);
  return blocks;
}
