// The free character ROM's layout: two sets of 128 glyphs, each followed by
// its reversed half, in the machine's screen-code order; and the copies
// compiled into the programs are the assembled images.
#include <array>
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "roms/builtin_roms.h"
#include "tests/support/test_machine.h"

namespace {

using Glyph = std::array<u8, 8>;

Glyph glyph(int set, int code) {
  Glyph g;
  std::memcpy(g.data(), builtin_roms().chargen + set * 2048 + code * 8, 8);
  return g;
}

TEST(FreeChargen, TheCompiledInImagesAreTheAssembledOnes) {
  const std::string dir = VYN_BUILTIN_ROM_DIR;
  auto kernal = test_read_file(dir + "/kernal/kernal.bin");
  auto chargen = test_read_file(dir + "/chargen/chargen.bin");
  ASSERT_EQ(kernal.size(), 8192u);
  ASSERT_EQ(chargen.size(), 4096u);
  EXPECT_EQ(std::memcmp(builtin_roms().kernal, kernal.data(), 8192), 0);
  EXPECT_EQ(std::memcmp(builtin_roms().chargen, chargen.data(), 4096), 0);
}

TEST(FreeChargen, EveryCodeOfBothSetsHasItsOwnGlyphAndAReversedTwin) {
  for (int set = 0; set < 2; ++set) {
    std::set<Glyph> seen;
    for (int code = 0; code < 128; ++code) {
      const Glyph g = glyph(set, code);
      const Glyph r = glyph(set, code + 128);
      for (int row = 0; row < 8; ++row) EXPECT_EQ(r[row], u8(~g[row])) << set << " " << code;
      // Only the two spaces (32 and shifted space 96) look alike.
      if (code != 96) {
        EXPECT_TRUE(seen.insert(g).second) << "set " << set + 1 << " code " << code;
      }
    }
    EXPECT_EQ(glyph(set, 32), Glyph{});
    EXPECT_EQ(glyph(set, 96), Glyph{});
  }
}

TEST(FreeChargen, TheSetsShareWhatTheMachineShares) {
  for (int code = 1; code <= 26; ++code) {
    // Set 2 has the upper case letters at 65-90, lower case at 1-26.
    EXPECT_EQ(glyph(1, code + 64), glyph(0, code)) << code;
    EXPECT_NE(glyph(1, code), glyph(0, code)) << code;
  }
  for (int code = 0; code < 128; ++code) {
    const bool letter = (code >= 1 && code <= 26) || (code >= 65 && code <= 90);
    const bool differs = code == 94 || code == 95 || code == 105 || code == 122;
    if (letter) continue;
    if (differs) {
      EXPECT_NE(glyph(1, code), glyph(0, code)) << code;
    } else {
      EXPECT_EQ(glyph(1, code), glyph(0, code)) << code;
    }
  }
}

TEST(FreeChargen, BlockGraphicsCoverTheirDocumentedParts) {
  // A few shapes whose pixels are fixed by what they stand for.
  auto rows = [](int set, int code) { return glyph(set, code); };
  EXPECT_EQ(rows(0, 97), (Glyph{0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}));  // left half
  EXPECT_EQ(rows(0, 98), (Glyph{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));              // lower half
  EXPECT_EQ(rows(0, 99), (Glyph{0xFF, 0, 0, 0, 0, 0, 0, 0}));                       // top line
  EXPECT_EQ(rows(0, 100), (Glyph{0, 0, 0, 0, 0, 0, 0, 0xFF}));                      // bottom line
  EXPECT_EQ(rows(0, 126), (Glyph{0xF0, 0xF0, 0xF0, 0xF0, 0, 0, 0, 0}));             // upper left
  EXPECT_EQ(rows(0, 108), (Glyph{0, 0, 0, 0, 0x0F, 0x0F, 0x0F, 0x0F}));             // lower right
}

}  // namespace
