// Where each style puts its shapes, and how sets share the chart.
#include "RenderFixture.h"

#include <cmath>

using namespace render_test;

namespace {
constexpr PackedColour kBlue = 0xff0000;
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};

class RenderSeriesTest : public RenderTest {
protected:
  void SetUp() override {
    RenderTest::SetUp();
    ClearDataAndGrid();
  }
  double Ds() const { return show->settings.seriesDepth / 300.0; }
};
} // namespace

TEST_F(RenderSeriesTest, BarTopsStandAtTheHeightsOfTheirValues) {
  // dataMin 100, dataMax 104, width 50, two categories: each group is 0.375 wide, the gaps 0.25.
  const struct {
    const char* what;
    int placement;
    int showSet;
    float set1[2];
    float set2[2];
    int probeSet; // 0 or 1
    int category;
    double left, right; // the probed bar across, at its front face
    double raised;      // its top above dataMin
  } cases[] = {
      {"one set, low bar", kPlaceAside, 0, {101, 103}, {0, 0}, 0, 0, -0.5, -0.125, 1},
      {"one set, high bar", kPlaceAside, 0, {101, 103}, {0, 0}, 0, 1, 0.125, 0.5, 3},
      {"one set at dataMax", kPlaceAside, 0, {101, 104}, {0, 0}, 0, 1, 0.125, 0.5, 4},
      {"aside, first of two", kPlaceAside, 0, {101, 103}, {102, 101.5f}, 0, 1, 0.125, 0.3125, 3},
      {"aside, second of two", kPlaceAside, 0, {101, 103}, {102, 101.5f}, 1, 1, 0.3125, 0.5, 1.5},
      {"aside, set 2 shown alone", kPlaceAside, 2, {101, 103}, {102, 101.5f}, 1, 0, -0.5, -0.125, 2},
      {"stacked, second on the first", kPlaceStacked, 0, {101, 103}, {102, 100.5f}, 1, 1, 0.1255, 0.4985, 3.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearData();
    for (int k = 0; k < 2; ++k) {
      show->values[0][k] = c.set1[k];
      show->values[1][k] = c.set2[k];
    }
    show->settings.placement = c.placement;
    show->settings.showSet = c.showSet;
    show->keyFrames[0].dataSet = static_cast<float>(c.showSet);
    Render();
    const double ds = Ds();
    const double shrink = c.placement == kPlaceStacked ? 0.0005 * c.probeSet : 0;
    const double back = ds / 4 - shrink;
    const double front = back + ds - shrink;
    const double top = -0.5 + c.raised / 4;
    const Rgb colour = c.probeSet == 0 ? kRed : kGreen;
    // The highest edge of the box: its front top edge above eye level, its back one below.
    const double expected = std::max(PixelY(top, front), PixelY(top, back)) - 0.5;
    const int column = static_cast<int>(PixelX((c.left + c.right) / 2, front));
    EXPECT_NEAR(TopmostRow(column, colour), expected, 1.5);
    // Its sides, a few rows under the top: the front face inside, nothing of it beyond the outline
    // of the whole box (whose side faces show beside the front one away from the centre).
    const int row = static_cast<int>(PixelY(top, front)) - 4;
    const double outerLeft = std::min(PixelX(c.left, front), PixelX(c.left, back));
    const double outerRight = std::max(PixelX(c.right, front), PixelX(c.right, back));
    EXPECT_TRUE(Near(At(static_cast<int>(PixelX(c.left, front)) + 3, row), colour));
    EXPECT_TRUE(Near(At(static_cast<int>(PixelX(c.right, front)) - 3, row), colour));
    EXPECT_FALSE(Near(At(static_cast<int>(outerLeft) - 3, row), colour));
    EXPECT_FALSE(Near(At(static_cast<int>(outerRight) + 3, row), colour));
  }
}

TEST_F(RenderSeriesTest, VisibilityBlendsTheSeriesOverTheWall) {
  const struct {
    int visibility;
    Rgb centre;
  } cases[] = {{100, kRed}, {50, {128, 0, 127}}, {5, Unpack(kBlue)}};
  show->values[0][0] = 102;
  show->values[0][1] = 103;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.visibility);
    show->settings.visibility = c.visibility;
    Render();
    // Half of the way up the second bar, in front of the back wall.
    const Rgb seen = AtChart(0.3125, -0.2, Ds() * 1.25);
    EXPECT_TRUE(Near(seen, c.centre, 2)) << seen;
  }
}

TEST_F(RenderSeriesTest, VisibilityBlendsUnderTheLightToo) {
  show->values[0][0] = 102;
  show->values[0][1] = 103;
  show->settings.lighting = 100;
  Rgb seen[2];
  const int levels[2] = {100, 50};
  for (int i = 0; i < 2; ++i) {
    show->settings.visibility = levels[i];
    Render();
    seen[i] = AtChart(0.3125, -0.2, Ds() * 1.25);
  }
  // Opaque, the lit bar hides the blue wall; at half visibility the wall shows through it.
  EXPECT_LT(seen[0].b, 60) << seen[0];
  EXPECT_GT(seen[1].b, seen[0].b + 60) << seen[1];
  EXPECT_LT(seen[1].r, seen[0].r) << seen[1];
}

TEST_F(RenderSeriesTest, EachStyleDrawsWhereItBelongs) {
  const Rgb wall = Unpack(kBlue);
  const Rgb black{0, 0, 0};
  struct Probe {
    double x, y;
    Rgb colour;
  };
  const struct {
    const char* what;
    int style;
    float values[6];
    Probe probes[4];
  } cases[] = {
      // Points at -0.5625 (101) and 0.5625 (103): the ribbon passes y 0 at x 0.
      {"area", kStyleArea, {101, 103}, {{0, -0.1, kRed}, {0, -0.45, kRed}, {0, 0.06, wall}, {-0.4, 0.1, wall}}},
      {"line", kStyleLine, {101, 103}, {{0, -0.0125, kRed}, {0, -0.08, wall}, {0, 0.05, wall}, {0.5, 0.21, kRed}}},
      // Markers centred at -0.5 and 0.5, a third of a unit square.
      {"marker", kStyleMarker, {101, 103}, {{-0.5, -0.25, kRed}, {0.5, 0.25, kRed}, {0, 0, wall}, {-0.5, 0.1, wall}}},
      // Slices 0-90, 90-180 and 180-360 degrees clockwise from the top, pushed out by 0.125.
      {"pie", kStylePie, {101, 101, 102}, {{0.265, 0.265, kRed}, {0.265, -0.265, kGreen}, {-0.375, 0, {0, 0, 255}},
       {-0.7, 0.45, black}}},
      // Values whose sum no float holds share the circle as 1, 1, 2 do; an infinite value counts
      // as the largest float, so three of them are thirds (this once drew for ever).
      {"pie near a float's limit", kStylePie, {1.5e38f, 1.5e38f, 3e38f},
       {{0.265, 0.265, kRed}, {0.265, -0.265, kGreen}, {-0.375, 0, {0, 0, 255}}, {-0.7, 0.45, black}}},
      {"pie of infinities", kStylePie, {INFINITY, INFINITY, INFINITY},
       {{0.26, 0.15, kRed}, {0, -0.3, kGreen}, {-0.26, 0.15, {0, 0, 255}}, {-0.7, 0.45, black}}},
      // Six equal slices: the fifth and sixth take the first two colours at half brightness.
      {"pie of six", kStylePie, {101, 101, 101, 101, 101, 101}, {{-0.375, 0, {127, 0, 0}}, {-0.19, 0.325, {0, 127, 0}},
       {0.375, 0, kGreen}, {0.19, 0.325, kRed}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearData();
    for (int k = 0; k < 6; ++k)
      show->values[0][k] = c.values[k];
    show->settings.style = c.style;
    Render();
    const double z = c.style == kStylePie ? 0.625 * Ds() : 1.25 * Ds();
    for (const Probe& p : c.probes) {
      const Rgb seen = AtChart(p.x, p.y, z);
      EXPECT_TRUE(Near(seen, p.colour)) << "at (" << p.x << ", " << p.y << ") " << seen;
    }
  }
}

TEST_F(RenderSeriesTest, NothingToDrawLeavesTheBoxEmpty) {
  const struct {
    const char* what;
    int style;
    float values[3];
    float dataMax;
    float dataSet = 0;
  } cases[] = {
      {"pie whose values all equal dataMin", kStylePie, {100, 100, 100}, 104},
      {"zero range", kStyleBar, {101, 102, 103}, 100},
      {"line of one category", kStyleLine, {102, 0, 0}, 104},
      {"a set number no table row has", kStyleBar, {101, 102, 103}, 104, 7},
      {"a negative set number", kStyleArea, {101, 102, 103}, 104, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearData();
    for (int k = 0; k < 3; ++k)
      show->values[0][k] = c.values[k];
    show->settings.style = c.style;
    show->settings.dataMax = c.dataMax;
    show->keyFrames[0].dataSet = c.dataSet;
    show->settings.seeBack = show->settings.seeBottom = 0;
    Render();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        ASSERT_TRUE(Near(At(x, y), {0, 0, 0}, 0)) << "at " << x << ", " << y;
  }
}
