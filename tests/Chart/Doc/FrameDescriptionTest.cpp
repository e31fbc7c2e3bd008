// A frame's description holds everything its picture depends on: evaluated without moving the
// show it gives the picture of the show moved there, and drawn after the show has changed or
// gone it still gives the picture of the show as it was described.
#include "RenderFixture.h"

#include "Chart/Doc/FrameDescription.h"
#include "Common/Utilities/Globals.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace render_test;

namespace {

std::vector<uint8_t> PixelsOf(const CDib& image) {
  return {image.Pixels(), image.Pixels() + static_cast<size_t>(image.RowLength()) * image.Height()};
}

// Three keyframes that turn and slide the chart and step through the sets, data animated, a
// title and labels, two passes and a still background picture.
void MakeMoving(CShow& show) {
  show.settings.lighting = 100;
  show.maxFrame = 100;
  show.keyFrameCount = 3;
  show.keyFrames[1] = show.keyFrames[0];
  show.keyFrames[1].frame = 20;
  show.keyFrames[1].spin = 30;
  show.keyFrames[1].tilt = 15;
  show.keyFrames[1].x = 0.1f;
  show.keyFrames[1].dataSet = 2;
  show.keyFrames[2] = show.keyFrames[1];
  show.keyFrames[2].frame = 40;
  show.keyFrames[2].spin = -20;
  show.keyFrames[2].heightScale = 1.2f;
  show.keyFrames[2].dataSet = 1;
  show.settings.animateData = 1;
  show.settings.antiAliasing = 30;
  show.settings.seeVideo = 1;
  std::snprintf(show.settings.title, kTextSize, "Quarterly");
  std::snprintf(show.settings.labels[1], kTextSize, "Zwei");
  ASSERT_TRUE(show.backgroundImage.Create(24, 16, 24));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      uint8_t* p = show.backgroundImage.Row(y) + 3 * x;
      p[0] = static_cast<uint8_t>(x * 9);
      p[1] = static_cast<uint8_t>(y * 13);
      p[2] = 70;
    }
}

} // namespace

using FrameDescriptionTest = RenderTest;

TEST_F(FrameDescriptionTest, DescribedWithoutMovingTheShowIsThePictureOfTheShowMovedThere) {
  MakeMoving(*show);
  for (const int bits : {24, 32}) {
    for (const double time : {0.0, 7.0, 12.5, 20.0, 33.5, 60.0, -4.0, 250.0}) {
      // A show left elsewhere: evaluating at another time must not read its current state.
      show->GoToFrame(3, false);
      const KeyFrame stateBefore = show->currentState;
      std::vector<float> valuesBefore(show->currentValues, show->currentValues + kTableLabels);
      const int frameBefore = gCurrentFrame;
      FrameDescription described;
      show->DescribeAt(time, described);
      EXPECT_EQ(std::memcmp(&stateBefore, &show->currentState, sizeof stateBefore), 0) << time;
      EXPECT_TRUE(std::equal(valuesBefore.begin(), valuesBefore.end(), show->currentValues)) << time;
      EXPECT_EQ(gCurrentFrame, frameBefore);
      EXPECT_EQ(show->evaluatedFrame, 3);

      RenderDescription(*show->renderer, described, &image, bits);
      const std::vector<uint8_t> fromDescription = PixelsOf(image);
      show->RenderTime(time, &image, bits);
      EXPECT_TRUE(PixelsOf(image) == fromDescription) << "time " << time << " at " << bits << " bits";
    }
  }
}

TEST_F(FrameDescriptionTest, ADescriptionIsDrawnWithoutTheShow) {
  MakeMoving(*show);
  show->RenderFrame(27, &image);
  const std::vector<uint8_t> expected = PixelsOf(image);

  // The description keeps the show's picture behind the chart by reference; everything else it
  // carries itself.
  CDib background(16, 16, 24);
  ASSERT_TRUE(background.CopyFrom(show->backgroundImage));
  FrameDescription described;
  show->DescribeAt(27, described);
  described.background = &background;
  std::unique_ptr<CGLRenderer> renderer = std::move(show->renderer);
  show.reset();
  show = std::make_unique<CShow>();
  show->renderer = std::move(renderer);

  RenderDescription(*show->renderer, described, &image, 24);
  EXPECT_TRUE(PixelsOf(image) == expected);
}
