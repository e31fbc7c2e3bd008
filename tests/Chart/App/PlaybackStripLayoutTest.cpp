#include "Chart/Main/ControlStripLayout.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(PlaybackStripLayout, ReadoutsTruncateTowardZero) {
  KeyFrame s;
  s.x = 0.25f;
  s.y = -0.1f;
  s.widthScale = 1.239f;
  s.heightScale = 0.5f;
  s.spin = -30.9f;
  s.tilt = 45.5f;
  char pos[32], size[32], rot[32];
  FormatReadouts(s, pos, size, rot);
  EXPECT_STREQ(pos, "250,-100");
  EXPECT_STREQ(size, "123,50");
  EXPECT_STREQ(rot, "-30,45");
  // A show file may hold any float: far-off values saturate and not-a-number reads 0.
  s.x = 1e30f;
  s.y = -1e30f;
  s.spin = std::nanf("");
  FormatReadouts(s, pos, size, rot);
  EXPECT_STREQ(pos, "2147483647,-2147483648");
  EXPECT_STREQ(rot, "0,45");
}

TEST(PlaybackStripLayout, RateTextNamesTheSwappedFieldOrder) {
  char text[64];
  FormatRateText(text, 2997, false);
  EXPECT_STREQ(text, "29.97 fps");
  FormatRateText(text, 2500, true);
  EXPECT_STREQ(text, "25.00 fps / Field order swapped");
}

TEST(PlaybackStripLayout, TransportSitsAtTheBottomRightAndTheModeSwitchLeftOfTheScene) {
  const Rect window{0, 0, 1920, 1080};
  const Rect client{0, 0, 1912, 1000};
  const Rect scene{600, 100, 1850, 800};
  StripMetrics metrics{20, 18, 16, 4};
  StripLayout g = LayoutControlStrip(window, scene, client, metrics);
  EXPECT_EQ(g.m, 64);
  EXPECT_EQ(g.right, 1912 + 4 - 64 + 1);
  EXPECT_EQ(g.sceneLeft, g.right - 1250);
  EXPECT_EQ(g.sceneTop, 100 - 20 - 18 - 4 - 1);
  EXPECT_EQ(g.sceneBottom, g.sceneTop + 700);
  const int X = g.right - 184, Y = 1000 - 64 - 24;
  EXPECT_EQ(g.playBackward.left, X + 4);
  EXPECT_EQ(g.stop.left, X + 28);
  EXPECT_EQ(g.playForward.left, X + 52);
  EXPECT_EQ(g.keyFrame.left, X + 161);
  EXPECT_EQ(g.keyFrame.top, Y + 8);
  EXPECT_EQ(g.keyFrame.Width(), 19);
  EXPECT_EQ(g.timecodeBox.left, X + 76);
  EXPECT_EQ(g.timecodeBox.right, X + 156);
  EXPECT_EQ(g.panel.bottom, g.sceneBottom + 8 + 16 + 48);

  const int L = g.sceneLeft, B = g.sceneBottom;
  struct Case {
    int x, y, mode;
  } cases[] = {
      {L - 50, B + 9, 0},  {L - 50, B + 29, 0}, {L - 50, B + 30, -1}, {L - 50, B + 31, 1}, {L - 50, B + 48, 2},
      {L - 50, B + 64, -1}, {L - 100, B + 20, -1}, {L - 99, B + 20, 0}, {L - 8, B + 20, -1}, {L - 9, B + 63, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ModeAtPoint(g, c.x, c.y), c.mode) << c.x - L << "," << c.y - B;
}
