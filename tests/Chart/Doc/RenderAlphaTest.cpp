// The frame's coverage as alpha, for fill-and-key output, and frames rendered between frames for
// interlaced fields.
#include "RenderFixture.h"

#include "Common/Utilities/Globals.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace render_test;

namespace {

constexpr PackedColour kBlue = 0xff0000;

class RenderAlphaTest : public RenderTest {
protected:
  void SetUp() override {
    RenderTest::SetUp();
    ClearDataAndGrid();
  }
  void RenderAlpha(double frame = 0) {
    show->RenderTime(frame, &fill, 32);
    ASSERT_EQ(fill.Width(), kWidth);
    ASSERT_EQ(fill.Height(), kHeight);
    ASSERT_EQ(fill.BitsPerPixel(), 32);
  }
  // Blue, green, red, alpha at column x, row y from the bottom.
  const uint8_t* Fill(int x, int y) const { return fill.Row(y) + 4 * x; }
  int AlphaAtChart(double x, double y, double z = 0) const {
    return Fill(static_cast<int>(PixelX(x, z)), static_cast<int>(PixelY(y, z)))[3];
  }
  std::vector<uint8_t> Bytes(const CDib& image) const {
    return std::vector<uint8_t>(image.Pixels(), image.Pixels() + static_cast<size_t>(image.RowLength()) * kHeight);
  }

  CDib fill{16, 16, 24};
};

} // namespace

TEST_F(RenderAlphaTest, CoverageIsZeroOutsideOpaqueOnTheChartAndPartialWhereSeeThrough) {
  // The walls off, so a half-visible bar stands over nothing; every anti-aliasing level, so full
  // coverage survives the passes' averaging.
  show->settings.seeBack = 0;
  show->settings.seeLeft = 0;
  show->settings.seeBottom = 0;
  show->values[0][0] = 102;
  show->values[0][1] = 103;
  const double depth = show->settings.seriesDepth / 300.0 * 1.25;
  for (int level : {0, 50, 100}) {
    SCOPED_TRACE(level);
    show->settings.antiAliasing = level;
    show->settings.visibility = 100;
    RenderAlpha();
    EXPECT_EQ(Fill(2, 2)[3], 0) << "an empty corner is transparent";
    EXPECT_EQ(Fill(kWidth - 3, kHeight - 3)[3], 0);
    EXPECT_EQ(AlphaAtChart(0.3125, -0.2, depth), 255) << "inside an opaque bar";
    show->settings.visibility = 50;
    RenderAlpha();
    EXPECT_NEAR(AlphaAtChart(0.3125, -0.2, depth), 128, 3) << "a half-visible bar over nothing";
  }
}

TEST_F(RenderAlphaTest, StraightColourOverBlackGivesTheOrdinaryFrame) {
  // A lit, anti-aliased, half-visible chart: its edges and its see-through bars carry partial
  // alpha, and the colour is kept unmultiplied, so fill x alpha is what the 24-bit frame shows.
  show->settings.lighting = 100;
  show->settings.antiAliasing = 100;
  show->settings.visibility = 50;
  show->settings.seeBack = 0;
  show->values[0][0] = 102;
  show->values[0][1] = 103;
  Render();
  RenderAlpha();
  int partial = 0;
  int worst = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* f = Fill(x, y);
      const uint8_t* p = image.Row(y) + 3 * x;
      if (f[3] > 0 && f[3] < 255)
        ++partial;
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(f[c] * f[3] / 255 - p[c]));
    }
  EXPECT_GT(partial, 1000);
  EXPECT_LE(worst, 2);
}

TEST_F(RenderAlphaTest, AlphaLeavesTheOrdinaryFrameAsItWas) {
  show->settings.lighting = 100;
  show->settings.antiAliasing = 100;
  show->settings.visibility = 50;
  show->values[0][0] = 102;
  Render();
  const std::vector<uint8_t> before = Bytes(image);
  RenderAlpha();
  Render();
  EXPECT_TRUE(Bytes(image) == before) << "an alpha frame leaves nothing behind";
  show->RenderTime(0, &image, 24);
  EXPECT_TRUE(Bytes(image) == before) << "a 24-bit frame at a whole frame is the frame";
}

TEST_F(RenderAlphaTest, ABackgroundPictureMakesTheFrameOpaque) {
  // A picture of 24 bits, and one of 32 bits whose own alpha is 0: both cover the frame.
  show->settings.seeVideo = 1;
  show->settings.antiAliasing = 100;
  for (int bits : {24, 32}) {
    SCOPED_TRACE(bits);
    ASSERT_TRUE(show->backgroundImage.Create(8, 8, bits));
    for (int y = 0; y < 8; ++y)
      std::memset(show->backgroundImage.Row(y), bits == 24 ? 90 : 0, show->backgroundImage.RowLength());
    RenderAlpha();
    EXPECT_EQ(Fill(2, 2)[3], 255);
    EXPECT_EQ(Fill(kWidth / 2, kHeight - 3)[3], 255);
    if (bits == 24) {
      EXPECT_NEAR(Fill(2, 2)[0], 90, 3) << "the picture shows in the corner";
    }
    EXPECT_EQ(AlphaAtChart(0, 0.1), 255);
    EXPECT_EQ(Fill(static_cast<int>(PixelX(0)), static_cast<int>(PixelY(0.1)))[0], ColourBlue(kBlue) * 252 / 255);
  }
}

TEST_F(RenderAlphaTest, TheSecondFieldIsTheChartHalfAFrameOn) {
  // The chart slides right fast; each field's lines are those of a render at its own time.
  show->keyFrameCount = 2;
  show->keyFrames[1] = show->keyFrames[0];
  show->keyFrames[1].frame = 10;
  show->keyFrames[1].x = 0.5f;
  show->keyFrames[0].ease = 4001; // straight, no easing: half a frame is half a frame's move
  show->keyFrames[1].ease = 4001;
  show->maxFrame = 100;
  CDib at(16, 16, 24);
  CDib later(16, 16, 24);
  show->RenderTime(4, &at, 24);
  show->RenderTime(4.5, &later, 24);
  ASSERT_FALSE(Bytes(at) == Bytes(later)) << "the move shows between the two times";
  CDib scratch(16, 16, 24);
  for (FieldOrder order : {FieldOrder::kUpperFirst, FieldOrder::kLowerFirst}) {
    ASSERT_TRUE(show->RenderFields(4, image, scratch, 24, order));
    EXPECT_EQ(gCurrentFrame, 4);
    EXPECT_EQ(show->currentState.x, 0.2f) << "the show stays at the frame";
    const size_t row = static_cast<size_t>(image.RowLength());
    for (int fromTop = 0; fromTop < kHeight; ++fromTop) {
      const int stored = kHeight - 1 - fromTop;
      const bool firstField = (fromTop % 2 == 0) == (order == FieldOrder::kUpperFirst);
      const CDib& expected = firstField ? at : later;
      ASSERT_EQ(std::memcmp(image.Row(stored), expected.Row(stored), row), 0) << "line " << fromTop;
    }
  }
}
