// A whole frame: the walls, the title, the background picture, the anti-aliasing passes and
// where the placement comes from.
#include "RenderFixture.h"

#include "Chart/Doc/ChartParts.h"

#include <cstring>

using namespace render_test;

namespace {

constexpr PackedColour kBlue = 0xff0000;
constexpr PackedColour kMagenta = 0xff00ff;

// Writes a 64 by 64 24-bit BMP whose quadrants are bottom-left red, bottom-right green,
// top-left blue and top-right white, and returns its path.
std::string WriteQuadrantBmp(const char* name) {
  const int side = 64;
  const int rowBytes = side * 3;
  const uint32_t pixels = rowBytes * side;
  std::string path = std::string(PV_BINARY_DIR) + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return "";
  auto u16 = [&](unsigned v) {
    std::fputc(v & 0xff, f);
    std::fputc((v >> 8) & 0xff, f);
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  };
  std::fputs("BM", f);
  u32(54 + pixels);
  u32(0);
  u32(54);
  u32(40);
  u32(side);
  u32(side);
  u16(1);
  u16(24);
  u32(0);
  u32(pixels);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const bool right = x >= side / 2;
      const bool top = y >= side / 2;
      Rgb c = top ? (right ? Rgb{255, 255, 255} : Rgb{0, 0, 255}) : (right ? Rgb{0, 255, 0} : Rgb{255, 0, 0});
      std::fputc(c.b, f);
      std::fputc(c.g, f);
      std::fputc(c.r, f);
    }
  std::fclose(f);
  return path;
}

} // namespace

using RenderFrameTest = RenderTest;

TEST_F(RenderFrameTest, BackWallFillsItsRectangleInItsColourWithAnOutline) {
  ClearData();
  show->settings.seeBottom = 0;
  show->settings.gridLines = 0;
  Render();
  EXPECT_TRUE(Near(AtChart(0, 0), Unpack(kBlue), 0)) << AtChart(0, 0);
  EXPECT_TRUE(Near(AtChart(-0.7, 0.45), Unpack(kBlue), 0));
  EXPECT_TRUE(Near(AtChart(0.7, -0.45), Unpack(kBlue), 0));
  // Its edges land where the camera puts them: 0.5 units up is 356.4 rows from the bottom.
  const int column = kWidth / 2;
  const int top = static_cast<int>(PixelY(0.5));
  EXPECT_EQ(At(column, top - 2).b, 255);
  EXPECT_EQ(At(column, top + 3).b, 0) << "nothing beyond the outline";
  EXPECT_EQ(At(static_cast<int>(PixelX(-0.75)) - 4, kHeight / 2).b, 0);
  // The anti-aliased outline reaches about a pixel past the face.
  EXPECT_GT(At(column, top).b, 100) << At(column, top);
  EXPECT_GT(At(column, top + 1).b, 20) << At(column, top + 1);
}

TEST_F(RenderFrameTest, TexturedWallShowsItsImageUprightAndNoOutline) {
  const std::string path = WriteQuadrantBmp("render_wall_texture.bmp");
  ASSERT_FALSE(path.empty());
  ClearData();
  show->settings.seeBottom = 0;
  show->settings.gridLines = 0;
  show->settings.wallColour = kWhite;
  ASSERT_TRUE(show->settings.wallTexture.SetPath(path.c_str()));
  Render();
  EXPECT_TRUE(Near(AtChart(-0.375, -0.25), {255, 0, 0})) << AtChart(-0.375, -0.25);
  EXPECT_TRUE(Near(AtChart(0.375, -0.25), {0, 255, 0})) << AtChart(0.375, -0.25);
  EXPECT_TRUE(Near(AtChart(-0.375, 0.25), {0, 0, 255})) << AtChart(-0.375, 0.25);
  EXPECT_TRUE(Near(AtChart(0.375, 0.25), {255, 255, 255})) << AtChart(0.375, 0.25);
  const int top = static_cast<int>(PixelY(0.5));
  EXPECT_TRUE(Near(At(kWidth / 2 - 80, top + 1), {0, 0, 0})) << "textured walls get no outline";
}

TEST_F(RenderFrameTest, BackgroundPictureFillsTheFrameBehindTheChart) {
  ClearData();
  ASSERT_TRUE(show->backgroundImage.Create(8, 8, 24));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = show->backgroundImage.Row(y) + 3 * x;
      p[0] = 120;
      p[1] = 80;
      p[2] = 40;
    }
  const Rgb picture{40, 80, 120};
  show->settings.seeVideo = 1;
  Render();
  EXPECT_TRUE(Near(At(3, 3), picture)) << At(3, 3);
  EXPECT_TRUE(Near(At(kWidth - 3, kHeight - 3), picture)) << At(kWidth - 3, kHeight - 3);
  EXPECT_TRUE(Near(AtChart(0, 0.1), Unpack(kBlue), 0)) << "the chart is drawn over the picture";

  // Suppressed by the caller (the preview's "Draw Chart Fast") or switched off: black.
  FrameDescription fast;
  show->Describe(fast, 0, true);
  RenderDescription(*show->renderer, fast, &image, 24);
  EXPECT_TRUE(Near(At(3, 3), {0, 0, 0})) << At(3, 3);
  show->settings.seeVideo = 0;
  Render();
  EXPECT_TRUE(Near(At(3, 3), {0, 0, 0})) << At(3, 3);
}

TEST_F(RenderFrameTest, PassesAverageWithTruncation) {
  const struct {
    int level;
    int white;
  } cases[] = {{0, 255}, {24, 255}, {25, 254}, {100, 252}};
  ClearData();
  show->settings.wallColour = kWhite;
  show->settings.gridLines = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    show->settings.antiAliasing = c.level;
    Render();
    const Rgb centre = AtChart(0, 0);
    EXPECT_EQ(centre.r, c.white);
    EXPECT_EQ(centre.g, c.white);
    EXPECT_EQ(centre.b, c.white);
    EXPECT_TRUE(Near(At(2, 2), {0, 0, 0}, 0));
  }
}

TEST(RenderPasses, CountAndJitterFollowTheLevel) {
  const struct {
    int level;
    int passes;
  } cases[] = {{0, 1}, {24, 1}, {25, 2}, {49, 2}, {50, 3}, {74, 3}, {75, 4}, {100, 4}};
  for (const auto& c : cases)
    EXPECT_EQ(PassCount(c.level), c.passes) << c.level;
  double x = -1;
  double y = -1;
  PassJitter(1, 0, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  PassJitter(3, 2, x, y);
  EXPECT_DOUBLE_EQ(x, 0.22618289);
  EXPECT_DOUBLE_EQ(y, 0.41315536);
  PassJitter(4, 1, x, y);
  EXPECT_DOUBLE_EQ(x, 0.125);
  EXPECT_DOUBLE_EQ(y, 0.75);
}

TEST_F(RenderFrameTest, DrawsThePlacementAsDraggedNotTheKeyframes) {
  ClearData();
  show->settings.seeBottom = 0;
  show->currentState = show->keyFrames[0];
  show->currentState.x = 0.3f; // a Move Chart drag in the scene view
  FrameDescription frame;
  show->Describe(frame, 0, false);
  RenderDescription(*show->renderer, frame, &image, 24);
  EXPECT_EQ(show->currentState.x, 0.3f);
  // The box now runs from -0.45 to 1.05 across.
  const int row = static_cast<int>(PixelY(0.1));
  EXPECT_TRUE(Near(At(static_cast<int>(PixelX(1.0)), row), Unpack(kBlue), 0));
  EXPECT_TRUE(Near(At(static_cast<int>(PixelX(-0.6)), row), {0, 0, 0}, 0));
}

TEST_F(RenderFrameTest, AFrameDependsOnlyOnItsOwnState) {
  // Keyframes turn the lit chart; frame 30 drawn after frame 60 matches frame 30 drawn first.
  show->settings.lighting = 100;
  show->keyFrameCount = 2;
  show->keyFrames[1] = show->keyFrames[0];
  show->keyFrames[1].frame = 60;
  show->keyFrames[1].spin = 40;
  show->keyFrames[1].tilt = 20;
  show->maxFrame = 100;
  Render(30);
  std::vector<uint8_t> first(image.Pixels(), image.Pixels() + image.RowLength() * kHeight);
  Render(60);
  Render(30);
  std::vector<uint8_t> again(image.Pixels(), image.Pixels() + image.RowLength() * kHeight);
  EXPECT_TRUE(first == again);
}

TEST_F(RenderFrameTest, TitleStandsCentredAboveTheBoxOnItsBaseline) {
  const struct {
    int spacing;
    double baseline;
  } cases[] = {{25, 0.62}, {0, 0.5}, {50, 0.74}};
  ClearData();
  std::strcpy(show->settings.title, "TITLE");
  show->settings.titleFont.colour = kMagenta;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spacing);
    show->settings.spacing = c.spacing;
    Render();
    int lowest = kHeight;
    int left = kWidth;
    int right = -1;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (Near(At(x, y), Unpack(kMagenta), 40)) {
          lowest = std::min(lowest, y);
          left = std::min(left, x);
          right = std::max(right, x);
        }
    ASSERT_GE(right, 0) << "no title drawn";
    // Flat-bottomed capitals sit on the baseline.
    EXPECT_NEAR(lowest, PixelY(c.baseline), 2.0);
    // Centred on the box by its advance width; the glyphs' side bearings leave a few pixels.
    EXPECT_NEAR((left + right) / 2.0, kWidth / 2.0, 6.0);
  }
  show->settings.title[0] = 0;
  Render();
  for (int y = static_cast<int>(PixelY(0.55)); y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      ASSERT_TRUE(Near(At(x, y), {0, 0, 0})) << "an empty title draws nothing";
}

