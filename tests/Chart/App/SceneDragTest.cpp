#include "Chart/Scene/SceneDrag.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
KeyFrame StartState() {
  KeyFrame k;
  k.widthScale = 1;
  k.heightScale = 1;
  return k;
}
} // namespace

TEST(SceneDrag, SpinIsLimitedAndTiltDependsOnTheStyle) {
  struct Case {
    int dx, dy, style;
    float spin, tilt;
  } cases[] = {
      {300, 0, kStyleBar, 90, 0},     // 150 degrees asked, 90 allowed
      {-300, 0, kStyleBar, -90, 0},
      {61, 41, kStyleBar, 30, 20},    // two pixels a degree, truncated
      {-61, 0, kStyleBar, -30, 0},    // toward zero
      {0, -100, kStyleBar, 0, 0},     // a bar chart cannot be seen from below
      {0, -100, kStyleLine, 0, 0},
      {0, -100, kStylePie, 0, -50},   // a pie can
      {0, -400, kStylePie, 0, -90},
      {0, 400, kStyleArea, 0, 90},
  };
  for (const Case& c : cases) {
    KeyFrame s = StartState();
    DragAnchor a = StartSpinDrag(200, 150, s);
    ContinueSpinDrag(s, a, 200 + c.dx, 150 + c.dy, c.style);
    EXPECT_EQ(s.spin, c.spin) << c.dx << "," << c.dy << " style " << c.style;
    EXPECT_EQ(s.tilt, c.tilt) << c.dx << "," << c.dy << " style " << c.style;
  }
}

TEST(SceneDrag, SpinDragContinuesFromTheCurrentAngles) {
  KeyFrame s = StartState();
  s.spin = 20;
  s.tilt = 10;
  DragAnchor a = StartSpinDrag(100, 100, s);
  ContinueSpinDrag(s, a, 100, 100, kStyleBar);
  EXPECT_EQ(s.spin, 20);
  EXPECT_EQ(s.tilt, 10);
  ContinueSpinDrag(s, a, 110, 90, kStyleBar);
  EXPECT_EQ(s.spin, 25);
  EXPECT_EQ(s.tilt, 5);
}

TEST(SceneDrag, MoveFollowsThePointerInViewFractions) {
  KeyFrame s = StartState();
  s.x = 0.1f;
  s.y = -0.2f;
  const int width = 640, height = 480;
  DragAnchor a = StartMoveDrag(300, 200, s, width, height);
  ContinueMoveDrag(s, a, 300, 200, width, height);
  EXPECT_NEAR(s.x, 0.1f, 1e-6);
  EXPECT_NEAR(s.y, -0.2f, 1e-6);
  // Half the pane's width to the right and a quarter of its height up.
  ContinueMoveDrag(s, a, 300 + width / 2, 200 - height / 4, width, height);
  EXPECT_NEAR(s.x, 0.6f, 1e-6);
  EXPECT_NEAR(s.y, 0.05f, 1e-6);
  EXPECT_EQ(s.widthScale, 1) << "a move changes nothing else";
  EXPECT_EQ(s.spin, 0);
}

TEST(SceneDrag, NoAnchorNoChange) {
  KeyFrame s = StartState();
  DragAnchor none;
  EXPECT_FALSE(none.Active());
  ContinueMoveDrag(s, none, 500, 10, 640, 480);
  ContinueSpinDrag(s, none, 500, 10, kStyleBar);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(s.spin, 0);
  EXPECT_EQ(s.tilt, 0);
}

TEST(SceneDrag, AStateFarOffTheViewNeitherOverflowsNorSticks) {
  // A show file may hold any float; a drag from there still follows the pointer.
  for (float far : {1e30f, -1e30f, 3e9f}) {
    KeyFrame s = StartState();
    s.x = far;
    s.y = far;
    s.spin = far;
    s.tilt = far;
    DragAnchor move = StartMoveDrag(100, 100, s, 640, 480);
    ContinueMoveDrag(s, move, 101, 99, 640, 480);
    EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y)) << far;
    DragAnchor spin = StartSpinDrag(100, 100, s);
    ContinueSpinDrag(s, spin, 5000, 5000, kStylePie);
    EXPECT_GE(s.spin, -90) << far;
    EXPECT_LE(s.spin, 90) << far;
    EXPECT_GE(s.tilt, -90) << far;
    EXPECT_LE(s.tilt, 90) << far;
  }
}
