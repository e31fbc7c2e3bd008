#include "Chart/Doc/Show.h"
#include "Common/CrossPlatform/Prefs.h"
#include "Common/Utilities/Globals.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ShowReset, GivesTheDefaultChart) {
  CShow show;
  show.keyFrameCount = 5;
  show.modified = true;
  show.settings.style = kStylePie;
  show.showFile.SetPath("/tmp/x.pvn");
  show.maxFrame = 1234;
  show.aspectRatio = 0.5625f;
  show.clipKeyFrame.frame = 77;
  show.Reset();

  EXPECT_EQ(show.keyFrameCount, 1);
  EXPECT_EQ(show.keyFrames[0].frame, 0);
  EXPECT_EQ(show.keyFrames[0].widthScale, 1.0f);
  EXPECT_EQ(show.keyFrames[0].heightScale, 1.0f);
  EXPECT_EQ(show.keyFrames[0].ease, 1000.0f);
  EXPECT_FALSE(show.modified);
  EXPECT_TRUE(show.showFile.IsEmpty());
  EXPECT_EQ(show.settings.style, kStyleBar);
  const PackedColour colours[4] = {0xff, 0xff00, 0xff0000, 0xffff};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(show.settings.setColour[i], colours[i]);
  EXPECT_STREQ(show.settings.setNames[0], "Set 1");
  EXPECT_STREQ(show.settings.setNames[4], "Set 5");
  EXPECT_STREQ(show.settings.labels[3], "Label 4");
  EXPECT_STREQ(show.settings.labels[4], "");
  EXPECT_FLOAT_EQ(show.values[0][0], 100.5f);
  EXPECT_FLOAT_EQ(show.values[1][3], 101.0f);
  EXPECT_EQ(show.values[0][4], 0.0f);
  EXPECT_EQ(show.values[2][0], 0.0f);
  EXPECT_STREQ(show.settings.titleFont.face, "Arial");
  EXPECT_EQ(show.settings.titleFont.size, 48.0f);
  EXPECT_EQ(show.settings.valuesFont.size, 18.0f);
  EXPECT_EQ(show.settings.dataMax, 104.0f);
  EXPECT_EQ(show.settings.reservedInt, 50);
  EXPECT_EQ(show.backgroundImage.Width(), 8);
  EXPECT_EQ(show.backgroundImage.BitsPerPixel(), 24);
  // Reset leaves these alone.
  EXPECT_EQ(show.maxFrame, 1234);
  EXPECT_EQ(show.aspectRatio, 0.5625f);
  EXPECT_EQ(show.clipKeyFrame.frame, 77);
}

TEST(ShowConstruction, TakesTheStartUpDefaults) {
  CShow show;
  EXPECT_EQ(show.clipKeyFrame.frame, kNoClip);
  EXPECT_FLOAT_EQ(show.aspectRatio, 0.75f);
  EXPECT_FALSE(show.fieldSwap);
  EXPECT_EQ(gFrameRate, 2997);
  EXPECT_EQ(show.maxFrame, 17980);
  EXPECT_EQ(show.renderer, nullptr);
  EXPECT_EQ(MaxFrameForRate(2500), 15000);
  EXPECT_EQ(MaxFrameForRate(2397), 14380);
}

TEST(ShowConstruction, AbsurdStoredRatesAndRatiosFallBackToTheDefaults) {
  const struct {
    int32_t frameRate, aspectMode;
    int expectedRate;
    float expectedRatio;
  } cases[] = {
      {2500, 5625, 2500, 0.5625f}, {0, 0, 2997, 0.75f},       {99, -7500, 2997, 0.75f},
      {12000, 20000, 12000, 2.0f}, {12001, 20001, 2997, 0.75f}, {2147483647, 999, 2997, 0.75f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frameRate);
    WritePrefInt("FrameRate", c.frameRate);
    WritePrefInt("AspectMode", c.aspectMode);
    EXPECT_EQ(ReadFrameRateSetting(), c.expectedRate);
    CShow show;
    EXPECT_FLOAT_EQ(show.aspectRatio, c.expectedRatio);
  }
  ClearPrefs();
}

TEST(ShowConstruction, LeavesTheProcessRateAloneAndTakesTheTimelineFromTheRateGiven) {
  WritePrefInt("FrameRate", 2397);
  gFrameRate = 2500;
  CShow atProcessRate;
  CShow film(2397);
  EXPECT_EQ(gFrameRate, 2500);
  EXPECT_EQ(atProcessRate.maxFrame, 15000);
  EXPECT_EQ(film.maxFrame, 14380);
  ClearPrefs();
  gFrameRate = 2997;
}

TEST(ShowKeyFrameSlots, OutOfRangeIndexesChangeNothing) {
  CShow show;
  KeyFrame probe;
  probe.x = 42;
  show.GetKeyFrame(-1, probe);
  EXPECT_EQ(probe.x, 42);
  show.GetKeyFrame(64, probe);
  EXPECT_EQ(probe.x, 42);
  show.BeginEdit();
  show.SetKeyFrame(64, probe);
  show.SetKeyFrame(-1, probe);
  EXPECT_FALSE(show.EndEdit("Keyframe"));

  show.SetKeyFrame(3, probe); // not tested against the count
  EXPECT_TRUE(show.EndEdit("Keyframe"));
  KeyFrame back;
  show.GetKeyFrame(3, back);
  EXPECT_EQ(back.x, 42);
}

TEST(ShowBackground, EmptyNameBlanksTheImageAndKeepsTheName) {
  CShow show;
  show.settings.background.SetPath("/somewhere/old.bmp");
  show.backgroundImage.Create(32, 32, 24);
  show.backgroundImage.Row(0)[0] = 200;
  EXPECT_FALSE(show.SetBackground(FileSpec{}));
  EXPECT_EQ(show.backgroundImage.Width(), 8);
  EXPECT_EQ(show.backgroundImage.Row(0)[0], 0);
  EXPECT_STREQ(show.settings.background.name, "/somewhere/old.bmp");
}

TEST(ShowBackground, FailedLoadsKeepThePreviousName) {
  CShow show;
  show.settings.background.SetPath("/somewhere/old.bmp");
  // Capitals go to the image loader (the movie test is case-sensitive); neither file exists.
  for (const char* name : {"/nonexistent/clip.AVI", "/nonexistent/clip.avi", "/nonexistent/pic.bmp"}) {
    FileSpec spec;
    spec.SetPath(name);
    EXPECT_FALSE(show.SetBackground(spec)) << name;
    EXPECT_STREQ(show.settings.background.name, "/somewhere/old.bmp");
  }
  // Without a movie the frame fetch is a no-op success.
  show.settings.background.SetPath("/x/still.bmp");
  EXPECT_TRUE(show.FetchBackgroundFrame(10));
}
