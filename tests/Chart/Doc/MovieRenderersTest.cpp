// Movie frames drawn on renderers of their own, on threads of their own, are the frames the
// show's own renderer draws.
#include "Chart/Doc/MovieRenderers.h"
#include "Chart/Doc/Show.h"
#include "Common/OpenGL/GLRenderer.h"
#include "Common/Utilities/Globals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A moving show: the chart turns, tilts and slides, its data grows into the second set, with a
// title (glyphs from fontconfig and FreeType) and anti-aliasing passes.
std::unique_ptr<CShow> MovingShow() {
  auto show = std::make_unique<CShow>();
  show->aspectRatio = 0.75f;
  show->keyFrameCount = 2;
  show->keyFrames[1] = show->keyFrames[0];
  show->keyFrames[1].frame = 24;
  show->keyFrames[1].spin = 80;
  show->keyFrames[1].tilt = 25;
  show->keyFrames[1].x = 0.2f;
  show->keyFrames[1].dataSet = 2;
  show->settings.animateData = 1;
  show->settings.antiAliasing = 30;
  std::snprintf(show->settings.title, kTextSize, "Quarterly");
  return show;
}

bool SameImages(const CDib& a, const CDib& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && a.BitsPerPixel() == b.BitsPerPixel() &&
         std::memcmp(a.Pixels(), b.Pixels(), static_cast<size_t>(a.RowLength()) * a.Height()) == 0;
}

MovieFrameRender WholeFrames() {
  return [](CShow& show, int frame, CDib& image, CDib&) { return show.RenderFrame(frame, &image); };
}

} // namespace

TEST(MovieRenderers, FramesFromSeveralRenderersAreTheShowsOwnByteForByte) {
  auto show = MovingShow();
  show->renderer = new CGLRenderer(nullptr, show->aspectRatio);
  ASSERT_TRUE(show->renderer->IsReady()) << "no OpenGL context (install libegl-mesa0 libgl1-mesa-dri)";
  show->renderer->SetViewAndProjection(kWidth, kHeight, 0, 0);
  std::vector<std::unique_ptr<CDib>> serial;
  for (int frame = 0; frame < 24; ++frame) {
    serial.push_back(std::make_unique<CDib>(kWidth, kHeight, 24));
    ASSERT_TRUE(show->RenderFrame(frame, serial.back().get()));
  }
  // Neighbouring frames differ, so a frame out of place would show.
  ASSERT_FALSE(SameImages(*serial[3], *serial[4]));

  gCurrentFrame = 7;
  std::string why;
  auto renderers = StartMovieRenderers(*show, 4, kWidth, kHeight, WholeFrames(), why);
  ASSERT_TRUE(renderers) << why;
  EXPECT_EQ(renderers->Workers(), 4);
  // Forward, then the reversed pass on the same renderers.
  for (int step : {1, -1}) {
    const int first = step > 0 ? 0 : 23;
    renderers->Begin(first, 24, step);
    CDib image(kWidth, kHeight, 24);
    for (int i = 0; i < 24; ++i) {
      int frame = -1;
      ASSERT_EQ(renderers->Next(image, frame), CFramePipeline::Take::kFrame);
      ASSERT_EQ(frame, first + i * step);
      EXPECT_TRUE(SameImages(image, *serial[static_cast<size_t>(frame)])) << "frame " << frame;
    }
  }
  renderers.reset();
  // The copies kept to themselves: the program's current frame and its renderer are untouched.
  EXPECT_EQ(gCurrentFrame, 7);
  CDib again(kWidth, kHeight, 24);
  ASSERT_TRUE(show->RenderFrame(5, &again));
  EXPECT_TRUE(SameImages(again, *serial[5]));
}

TEST(MovieRenderers, OneRendererOrABackgroundMovieMeansTheSerialPath) {
  auto show = MovingShow();
  std::string why = "stale";
  EXPECT_FALSE(StartMovieRenderers(*show, 1, kWidth, kHeight, WholeFrames(), why));
  EXPECT_EQ(why, "");

  std::snprintf(show->settings.background.name, sizeof show->settings.background.name, "/clips/sky.avi");
  show->settings.seeVideo = 1;
  EXPECT_FALSE(StartMovieRenderers(*show, 4, kWidth, kHeight, WholeFrames(), why));
  EXPECT_NE(why.find("background movie"), std::string::npos) << why;
  // A background movie that is not shown does not hold the renderers back.
  show->settings.seeVideo = 0;
  auto renderers = StartMovieRenderers(*show, 2, kWidth, kHeight, WholeFrames(), why);
  ASSERT_TRUE(renderers) << why;
  renderers->Begin(3, 1, 1);
  CDib image(kWidth, kHeight, 24);
  int frame = -1;
  EXPECT_EQ(renderers->Next(image, frame), CFramePipeline::Take::kFrame);
  EXPECT_EQ(frame, 3);
}

TEST(MovieRenderers, ARenderCopyCarriesTheStillBackground) {
  auto show = MovingShow();
  ASSERT_TRUE(show->backgroundImage.Create(4, 2, 24));
  show->backgroundImage.Row(1)[5] = 77;
  auto copy = show->RenderCopy();
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->IsRenderCopy());
  EXPECT_FALSE(show->IsRenderCopy());
  EXPECT_EQ(copy->renderer, nullptr);
  EXPECT_TRUE(SameImages(copy->backgroundImage, show->backgroundImage));
  EXPECT_EQ(copy->keyFrameCount, 2);
  EXPECT_EQ(copy->keyFrames[1].spin, 80);
  EXPECT_STREQ(copy->settings.title, "Quarterly");
}
