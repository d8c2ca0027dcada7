/*
 * Checks where the picture, the status box and the drive indicator are placed for given window
 * sizes, and when the mouse pointer hides. The picture rectangle comes first: the sizes of both
 * overlays derive from it, and the indicator also moves up when it is given a status box. The
 * placement functions are tested by their results alone, while the last test goes through the
 * shared front end and the fake shell's clock.
 */
#include <gtest/gtest.h>

#include "frontend/frontend.h"
#include "tests/frontend/support/fake_shell.h"

// Printed by the assertions (found next to PixelRect).
std::ostream& operator<<(std::ostream& os, const PixelRect& r);
// It has to stay outside the unnamed namespace, because the lookup from inside the test library
// searches the namespace of PixelRect. A failure then prints as "198,0 1524x1080".
std::ostream& operator<<(std::ostream& os, const PixelRect& r) {
  return os << r.x << "," << r.y << " " << r.w << "x" << r.h;
}

namespace {

// The picture keeps the ratio 384:272 and fractions are dropped. For 1920x1080 the width is 1080 *
// 384 / 272 = 1524, leaving (1920 - 1524) / 2 = 198 on the left. A window without width gives an
// empty rectangle.
TEST(PicturePlacement, BarsWhereTheWindowIsWiderOrNarrower) {
  const struct {
    int w, h;
    PixelRect pic;
  } cases[] = {
      {768, 544, {0, 0, 768, 544}},       // exact 2x
      {384, 272, {0, 0, 384, 272}},       // exact 1x
      {1920, 1080, {198, 0, 1524, 1080}}, // wide: bars left and right
      {800, 1000, {0, 217, 800, 566}},    // narrow: bars above and below
      {1000, 100, {429, 0, 141, 100}},
      {0, 500, {0, 0, 0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(frontend_picture_rect(c.w, c.h), c.pic) << c.w << "x" << c.h;
}

TEST(Overlays, StatusBoxAndDriveIndicatorSitAboveThePictureBottom) {
  // A large picture: units from its height.
  const PixelRect big = frontend_picture_rect(1920, 1080);
  EXPECT_EQ(frontend_status_unit(big), 41);  // 1080 / 26
  EXPECT_EQ(frontend_status_wrap_width(big), 1524 - 123);
  const StatusBox s = frontend_status_box(big, 600, 50);
  // The unit of 41 is added around the 600x50 text: 600 + 2 * 41 = 682 wide, 50 + 41 = 91 high,
  // one unit above the picture's bottom.
  EXPECT_EQ(s.box, (PixelRect{198 + (1524 - 682) / 2, 1080 - 41 - 91, 682, 91}));
  EXPECT_EQ(s.text_x, s.box.x + 41);
  EXPECT_EQ(s.text_y, s.box.y + 20);

  EXPECT_EQ(frontend_drive_unit(big), 31);  // 1080 / 34
  const DriveIndicator d = frontend_drive_indicator(big, 30, 36, nullptr);
  // pad 15, dot 20: 20 + 45 + 30 wide, 36 + 15 high, right edge pad inside.
  EXPECT_EQ(d.box, (PixelRect{198 + 1524 - 15 - 95, 1080 - 15 - 51, 95, 51}));
  EXPECT_EQ(d.dot, 20);
  EXPECT_EQ(d.dot_x, d.box.x + 15 + 10);
  EXPECT_EQ(d.dot_y, d.box.y + 25);
  EXPECT_EQ(d.text_x, d.box.x + 15 + 20 + 15);
  EXPECT_EQ(d.text_y, d.box.y + 7);

  // With the status box shown the indicator sits c/3 above it.
  const DriveIndicator above = frontend_drive_indicator(big, 30, 36, &s);
  // The gap is 31 / 3 = 10, so the indicator ends at 938 with the status box starting at 948.
  EXPECT_EQ(above.box.y + above.box.h, s.box.y - 10);
  EXPECT_EQ(above.box.x, d.box.x);
}

// Below a height of 364 the division would give less than 14, so the status unit is held there;
// for 272 it would be 10. The drive unit is held at 11 in the same way, where 272 / 34 would give
// 8.
TEST(Overlays, SmallPicturesUseFixedUnits) {
  const PixelRect small = frontend_picture_rect(384, 272);
  EXPECT_EQ(frontend_status_unit(small), 14);
  EXPECT_EQ(frontend_drive_unit(small), 11);
  const PixelRect at_limit = frontend_picture_rect(512, 363);
  EXPECT_EQ(frontend_status_unit(at_limit), 14);
  const PixelRect above_limit = frontend_picture_rect(1000, 364);
  EXPECT_EQ(frontend_status_unit(above_limit), 14);  // 364 / 26
  const PixelRect bigger = frontend_picture_rect(1000, 390);
  EXPECT_EQ(frontend_status_unit(bigger), 15);
  EXPECT_EQ(frontend_drive_unit(bigger), 11);  // 390 / 34
}

// The limit is exclusive: 2001 ms of quiet hides the pointer, 2000 does not. In the last row the
// activity lies after now, where an unsigned 5 - 100 would wrap to a huge quiet time; the pointer
// must stay.
TEST(MousePointer, HiddenOnlyInActiveFullScreenAfterTwoQuietSeconds) {
  const struct {
    bool fullscreen, active;
    u64 now, last;
    bool hide;
  } cases[] = {
      {true, true, 10000, 7999, true},  {true, true, 10000, 8000, false},
      {false, true, 10000, 0, false},   {true, false, 10000, 0, false},
      {true, true, 5, 100, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(frontend_cursor_should_hide(c.fullscreen, c.active, c.now, c.last), c.hide)
        << c.now << " " << c.last;
}

TEST(MousePointer, TheShellIsToldOnlyOfChanges) {
  fake_shell_reset();
  frontend_init(nullptr, {});
  FakeShell& sh = fake_shell();
  FrontEnd* fe = frontend();
  fe->fullscreen = true;
  sh.now_ms = 1000;
  frontend_mouse_activity();
  EXPECT_TRUE(sh.cursor_calls.empty());
  // 2001 ms after the activity at 1000, just past the limit. The second update must add no call.
  sh.now_ms = 3001;
  frontend_update_cursor();
  frontend_update_cursor();
  ASSERT_EQ(sh.cursor_calls, std::vector<bool>{true});
  frontend_mouse_activity();
  EXPECT_EQ(sh.cursor_calls, (std::vector<bool>{true, false}));
  // Almost six seconds have passed, so the inactive window is the one reason left for showing the
  // pointer.
  sh.now_ms = 9000;
  sh.window_active = false;  // another window in front: shown
  frontend_update_cursor();
  EXPECT_EQ(sh.cursor_calls.size(), 2u);
  // This test has no fixture, so it resets the shared front end itself and does not leave full
  // screen on for others.
  frontend_init(nullptr, {});
}

}  // namespace
