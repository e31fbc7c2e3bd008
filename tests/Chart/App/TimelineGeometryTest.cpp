#include "Chart/Time/TimelineGeometry.h"

#include <gtest/gtest.h>

using namespace timeline;

namespace {
KeyFrame KeyAt(int frame) {
  KeyFrame k;
  k.widthScale = 1;
  k.heightScale = 1;
  k.frame = frame;
  return k;
}
} // namespace

TEST(TimelineGeometry, FramesAndRulerPositionsMapBothWays) {
  struct Case {
    int frame, scale, x;
  } cases[] = {{0, 30, 4}, {30, 30, 64}, {45, 30, 94}, {1, 30, 6}, {25, 25, 64}, {10, 5, 124}, {17980, 30, 35964}};
  for (const Case& c : cases) {
    EXPECT_EQ(FrameToX(c.frame, c.scale), c.x) << c.frame << " at scale " << c.scale;
    EXPECT_EQ(XToFrame(c.x, c.scale), c.frame) << c.x << " at scale " << c.scale;
  }
  // Left of the first frame is frame 0, never negative.
  EXPECT_EQ(XToFrame(0, 30), 0);
  EXPECT_EQ(XToFrame(-500, 30), 0);
  // A scale that a bad setting left at 0 does not divide by zero.
  EXPECT_EQ(FrameToX(10, 0), 604);
}

TEST(TimelineGeometry, ScaleFollowsTheSettingOrTheShowLength) {
  struct Case {
    int frames, current, rate, expected;
  } cases[] = {
      {17980, 30, 2997, 30}, // a stored scale stays
      {17980, 0, 2997, 30},  // 8 seconds or more: the rounded rate
      {240, 0, 2997, 30},    // exactly 8 seconds at 30
      {239, 0, 2997, 10},    // under 8 seconds
      {90, 0, 2997, 10},     // exactly 3 seconds
      {89, 0, 2997, 5},      // under 3 seconds
      {15000, -4, 2500, 25}, // a negative setting is replaced too
      {15000, 0, 2397, 24},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseScale(c.frames, c.current, c.rate), c.expected) << c.frames << " frames, scale " << c.current;
  EXPECT_EQ(ContentWidth(17980, 30), 35960 + 4 + kRulerEndMargin) << "ten minutes at 29.97, all of it";
  EXPECT_EQ(ContentWidth(300, 30), 604 + kRulerEndMargin);
  EXPECT_EQ(ContentWidth(1 << 30, 1), kMaxContentWidth);
}

TEST(TimelineGeometry, HitTestPicksTheFirstKeyframeWithinSevenFrames) {
  KeyFrame keys[] = {KeyAt(0), KeyAt(60), KeyAt(66), KeyAt(200)};
  const int scale = 30; // 2 pixels a frame
  struct Case {
    int x, y, scroll, expected;
  } cases[] = {
      {FrameToX(63, scale), 20, 0, 1},      // near 60 and 66: the lower index wins
      {FrameToX(72, scale), 20, 0, 2},      // only 66 is near
      {FrameToX(53, scale), 20, 0, -1},     // exactly 7 frames from 60
      {FrameToX(54, scale), 20, 0, 1},      // 6 frames
      {FrameToX(3, scale), 14, 0, 0},       // lane top edge
      {FrameToX(3, scale), 30, 0, 0},       // lane bottom edge
      {FrameToX(3, scale), 13, 0, -1},      // above the lane
      {FrameToX(3, scale), 31, 0, -1},      // below it
      {FrameToX(200, scale) - 300, 20, 300, 3}, // scrolled: client x plus the scroll position
  };
  for (const Case& c : cases)
    EXPECT_EQ(HitTest(keys, 4, c.x, c.y, c.scroll, scale), c.expected) << "x " << c.x << " y " << c.y;
}

TEST(TimelineGeometry, HoldsIgnoreEaseAndFrameOnly) {
  KeyFrame a = KeyAt(0);
  a.x = 0.25f;
  a.spin = 30;
  KeyFrame b = a;
  b.frame = 90;
  b.ease = kEaseIn;
  b.selectedMark = 1;
  EXPECT_TRUE(IsHold(a, b));
  float KeyFrame::*channels[] = {&KeyFrame::x,    &KeyFrame::y,    &KeyFrame::widthScale, &KeyFrame::heightScale,
                                 &KeyFrame::spin, &KeyFrame::tilt, &KeyFrame::dataSet,    &KeyFrame::reserved7};
  for (auto channel : channels) {
    KeyFrame c = b;
    c.*channel += 0.001f;
    EXPECT_FALSE(IsHold(a, c));
  }
}

TEST(TimelineGeometry, HoldSegmentsStartRightOfTheMarkerTheyLeave) {
  const int scale = 30;
  const int textWidth = 30;
  // From keyframe 0 the hold begins right of the first marker (6 to 18), not inside it.
  HoldSegment first = LayoutHold(0, 0, 120, scale, textWidth);
  EXPECT_GT(first.x0, MarkerLeft(0, 0, scale, 1000) + kMarkerSize);
  EXPECT_TRUE(first.leftLine && first.rightLine && first.label);
  EXPECT_EQ(first.x1, FrameToX(120, scale));
  // Between later keyframes it begins 8 pixels right of the earlier one's frame.
  HoldSegment later = LayoutHold(1, 60, 120, scale, textWidth);
  EXPECT_EQ(later.x0, FrameToX(60, scale) + 8);
  EXPECT_EQ(later.t, later.x0 + (later.x1 - 8 - later.x0 - textWidth) / 2);
  // Too short for the label: no label, and no line when nothing is left between the markers.
  HoldSegment tight = LayoutHold(1, 60, 66, scale, textWidth);
  EXPECT_FALSE(tight.label);
  EXPECT_FALSE(tight.rightLine);
}

TEST(TimelineGeometry, MarkersAndTheCursorThatSelectsThem) {
  const int scale = 30;
  EXPECT_EQ(MarkerLeft(0, 0, scale, 1000), 6);
  EXPECT_EQ(MarkerLeft(1, 60, scale, 1000), FrameToX(60, scale) - 6);
  EXPECT_EQ(MarkerLeft(1, 600, scale, 1000), 1000 - 14) << "markers stay inside the ruler";
  EXPECT_TRUE(MarkerCoversCursor(0, 0, 0, scale));
  EXPECT_TRUE(MarkerCoversCursor(0, 0, 3, scale));
  EXPECT_FALSE(MarkerCoversCursor(0, 0, 4, scale));
  EXPECT_TRUE(MarkerCoversCursor(1, 60, 60, scale));
  EXPECT_TRUE(MarkerCoversCursor(1, 60, 56, scale));
  EXPECT_FALSE(MarkerCoversCursor(1, 60, 55, scale));
  EXPECT_FALSE(MarkerCoversCursor(1, 60, 63, scale));
}

TEST(TimelineGeometry, DroppingNearTheStartDeletes) {
  EXPECT_EQ(DeleteBelowFrame(30), 5);
  EXPECT_EQ(DeleteBelowFrame(10), 5);
  EXPECT_EQ(DeleteBelowFrame(8), 4);
  EXPECT_EQ(DeleteBelowFrame(5), 2);
}

TEST(TimelineGeometry, ScrollingToTheCurrentFrameCentresIt) {
  EXPECT_EQ(ScrollPosToShow(300, 0, 0, 600), 0) << "visible: no change";
  EXPECT_EQ(ScrollPosToShow(900, 0, 0, 600), 600);
  EXPECT_EQ(ScrollPosToShow(100, 500, 0, 600), 0) << "never below 0";
  EXPECT_EQ(ScrollPosToShow(1100, 500, 0, 600), 500) << "right edge is still visible";
}
