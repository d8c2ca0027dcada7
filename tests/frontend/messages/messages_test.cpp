/*
 * Checks the message table and the two functions that put a text or a number into a message. The
 * first test walks the table's index range and steps past both ends; the second compares whole
 * results. The tests share no state.
 */
#include <gtest/gtest.h>

#include <string>

#include "frontend/messages.h"

namespace {

TEST(Messages, EveryEntryExistsAndOthersAreEmpty) {
  for (int n = 0; n < MESSAGE_COUNT; n++) EXPECT_STRNE(message_text(n), "") << n;
  // EXPECT_STREQ tells a null pointer from "", so an index outside the table must give a real,
  // empty string.
  EXPECT_STREQ(message_text(-1), "");
  EXPECT_STREQ(message_text(MESSAGE_COUNT), "");
  // Entries the program's own logic depends on, spot-checked against their
  // neighbours so a shifted table shows.
  EXPECT_STREQ(message_text(0), "&File");
  EXPECT_STREQ(message_text(69), "Cannot read the file.");
  EXPECT_STREQ(message_text(70), "The C64 ROMs are needed first: menu File > ROM folder.");
  EXPECT_STREQ(message_text(71), "This cartridge type is not supported yet.");
  EXPECT_STREQ(message_text(79), "The game in this file is damaged: make it again with VYN.");
  EXPECT_STREQ(message_text(86), "All files");
}

TEST(Messages, PlaceholdersTakeTextAsItIs) {
  // The values hold printf conversions on purpose: were a result used as a format, %s and %n would
  // take arguments nobody passed.
  const struct {
    int n;
    std::string value;
    std::string want;
  } cases[] = {
      {62, "L-Shift", "Second fire button on: L-Shift"},
      {62, "%ls%d%s%n", "Second fire button on: %ls%d%s%n"},
      {47, "100% \"fire\"", "Press the key for: 100% \"fire\"\n\nEsc cancels."},
      {69, "ignored", "Cannot read the file."},  // no placeholder: unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(message_with_text(c.n, c.value), c.want);
  EXPECT_EQ(message_with_number(60, 2),
            "Keyboard joystick ON (port 2)  \xC2\xB7  F11: keyboard  \xC2\xB7  right-click: menu");
  const std::string created = message_with_text(77, "/home/u/100%d game.exe");
  // rfind from position 0 can match only at the start, so the text after the blank line is left
  // open.
  EXPECT_EQ(created.rfind("Created /home/u/100%d game.exe.\n\n", 0), 0u) << created;
}

}  // namespace
