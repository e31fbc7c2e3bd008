#include "Chart/Doc/Show.h"
#include "Common/Utilities/Globals.h"
#include "RecordingPanes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

KeyFrame Key(int frame, float x, float ease, float dataSet = 0) {
  KeyFrame k;
  k.frame = frame;
  k.x = x;
  k.widthScale = 1;
  k.heightScale = 1;
  k.ease = ease;
  k.dataSet = dataSet;
  return k;
}

} // namespace

TEST(GoToFrame, ClampsIntoTheTimeline) {
  CShow show;
  show.maxFrame = 100;
  show.keyFrameCount = 2;
  show.keyFrames[1] = Key(30, 1, 1000);
  show.keyFrames[0] = Key(0, 0, 1000);
  show.GoToFrame(-20, false);
  EXPECT_EQ(gCurrentFrame, 0);
  EXPECT_NEAR(show.currentState.x, 0, 1e-12);
  show.GoToFrame(500, false);
  EXPECT_EQ(gCurrentFrame, 100);
  EXPECT_EQ(show.currentState.x, 1);
  show.GoToFrame(15, false);
  EXPECT_FLOAT_EQ(show.currentState.x, 0.375f);
  EXPECT_EQ(show.currentState.frame, 0) << "fields that are not evaluated stay 0";
}

TEST(GoToFrame, DerivedSettingsTruncate) {
  CShow show;
  show.keyFrames[0].widthScale = 0.9f;
  show.keyFrames[0].heightScale = 1.2f;
  show.keyFrames[0].dataSet = 3;
  show.GoToFrame(0, false);
  EXPECT_EQ(show.settings.chartWidth, 79);
  EXPECT_EQ(show.settings.chartHeight, 140);
  EXPECT_EQ(show.settings.showSet, 3);
}

TEST(GoToFrame, AnimatedDataMovesBetweenSets) {
  CShow show;
  show.settings.animateData = 1;
  show.keyFrameCount = 2;
  show.keyFrames[0] = Key(0, 0, 1000, 1);
  show.keyFrames[1] = Key(30, 0, 1000, 2);
  show.GoToFrame(15, false);
  for (int j = 0; j < 4; ++j) {
    const float a = show.values[0][j], b = show.values[1][j];
    EXPECT_GT(show.currentValues[j], std::min(a, b)) << j;
    EXPECT_LT(show.currentValues[j], std::max(a, b)) << j;
  }
  EXPECT_EQ(show.settings.showSet, 1);
  show.GoToFrame(29, false);
  EXPECT_EQ(show.settings.showSet, 1);
  show.GoToFrame(30, false);
  EXPECT_EQ(show.settings.showSet, 2);
  EXPECT_EQ(show.currentValues[1], show.values[1][1]);
  show.GoToFrame(2000, false);
  EXPECT_EQ(show.currentValues[1], show.values[1][1]) << "past the last key its set holds";
}

TEST(GoToFrame, DataSetNumbersSelectRows) {
  // 0 and 1 use the first row, d the row d - 1, anything past 5 the last row.
  struct Case {
    float dataSet;
    int row;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {4, 3}, {5, 4}, {6, 4}, {1e9f, 4}, {-3, 0}};
  for (const Case& c : cases) {
    CShow show;
    show.settings.animateData = 1;
    for (int r = 0; r < kTableSets; ++r)
      show.values[r][0] = 10.0f * (r + 1);
    show.keyFrames[0].dataSet = c.dataSet;
    show.GoToFrame(5, false);
    EXPECT_EQ(show.currentValues[0], 10.0f * (c.row + 1)) << c.dataSet;
  }
}

TEST(GoToFrame, CurrentValuesOnlyWrittenWithAnimateData) {
  CShow show;
  show.currentValues[0] = 55;
  show.GoToFrame(3, false);
  EXPECT_EQ(show.currentValues[0], 55);
}

TEST(GoToFrame, TellsThePanesOfTheFrameOnlyWhenAskedToRedraw) {
  CShow show;
  RecordingPanes panes;
  gPanes = &panes;
  show.keyFrames[0].x = 0.25f;
  show.currentState.x = 0.5f; // a drag in the scene view; the next frame replaces it
  show.GoToFrame(7, false);
  EXPECT_EQ(show.currentState.x, 0.25f);
  EXPECT_TRUE(panes.frames.empty());
  show.GoToFrame(8, true);
  EXPECT_EQ(panes.frames, std::vector<int>{8});
  gPanes = nullptr;
}

TEST(GoToTime, WholeFramesAreGoToFrameAndHalfFramesStayInTheirFrame) {
  CShow show;
  show.maxFrame = 120;
  show.settings.animateData = 1;
  for (int set = 0; set < kTableSets; ++set)
    for (int label = 0; label < kTableLabels; ++label)
      show.values[set][label] = static_cast<float>(set * 13 + label);
  show.keyFrameCount = 4;
  show.keyFrames[0] = Key(0, -0.5f, 0, 1);
  show.keyFrames[1] = Key(40, 0.3f, 1050, 2);
  show.keyFrames[2] = Key(80, 0.3f, 2000, 3);
  show.keyFrames[3] = Key(100, 0.6f, 4001, 4);
  show.keyFrames[2].spin = 90;
  for (int frame = -2; frame <= 122; ++frame) {
    show.GoToFrame(frame, false);
    const KeyFrame state = show.currentState;
    float values[kTableLabels];
    std::memcpy(values, show.currentValues, sizeof values);
    const int current = gCurrentFrame;
    show.GoToTime(frame, false);
    ASSERT_EQ(std::memcmp(&state, &show.currentState, sizeof state), 0) << frame;
    ASSERT_EQ(std::memcmp(values, show.currentValues, sizeof values), 0) << frame;
    ASSERT_EQ(gCurrentFrame, current);
  }
  show.GoToTime(39.5, false);
  EXPECT_EQ(gCurrentFrame, 39);
  EXPECT_EQ(show.settings.showSet, 1) << "the set switches at the key, not half a frame before";
  show.GoToTime(-0.5, false);
  EXPECT_EQ(gCurrentFrame, 0);
  show.GoToTime(120.5, false);
  EXPECT_EQ(gCurrentFrame, 120);
}
