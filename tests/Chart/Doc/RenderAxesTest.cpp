// Grid lines, the value axis with its numbers, and the category labels.
#include "RenderFixture.h"

using namespace render_test;

namespace {
constexpr PackedColour kMagenta = 0xff00ff;
const Rgb kYellow{255, 255, 0};

class RenderAxesTest : public RenderTest {
protected:
  // Pixels of colour (within tolerance) inside a box of chart units at depth z.
  int CountIn(double x0, double x1, double y0, double y1, const Rgb& colour, double z = 0, int tolerance = 60) const {
    int count = 0;
    for (int y = static_cast<int>(PixelY(y0, z)); y <= static_cast<int>(PixelY(y1, z)); ++y)
      for (int x = static_cast<int>(PixelX(x0, z)); x <= static_cast<int>(PixelX(x1, z)); ++x)
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight && Near(At(x, y), colour, tolerance))
          ++count;
    return count;
  }
  // The most green of the rows around chart height y in the column of chart x: grid lines are
  // yellow over the blue wall.
  int GreenAround(double x, double y, double z) const {
    int most = 0;
    const int column = static_cast<int>(PixelX(x, z));
    const int row = static_cast<int>(PixelY(y, z));
    for (int r = row - 1; r <= row + 1; ++r)
      most = std::max(most, At(column, r).g);
    return most;
  }
};
} // namespace

TEST_F(RenderAxesTest, GridDividesTheBackWallIntoBands) {
  const struct {
    int gridLines;
    int lineCount;
    double lines[3];
    double clear[2];
  } cases[] = {
      {25, 3, {0.25, 0, -0.25}, {0.125, -0.125}},
      {18, 2, {1.0 / 6, -1.0 / 6}, {0, 0.3}},
      {11, 0, {}, {0.25, 0}},
      // A damaged file's value outside the slider's range counts as its nearer end.
      {6000, 3, {0.25, 0, -0.25}, {0.5 - 1.5 / 16, -0.5 / 16}},
      {-6000, 0, {}, {0.25, 0}},
  };
  ClearData();
  show->settings.tickLength = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gridLines);
    show->settings.gridLines = c.gridLines;
    Render();
    for (int i = 0; i < c.lineCount; ++i)
      EXPECT_GT(GreenAround(-0.4, c.lines[i], 0.005), 150) << "a line at " << c.lines[i];
    for (double y : c.clear)
      EXPECT_EQ(GreenAround(-0.4, y, 0.005), 0) << "no line at " << y;
  }
}


TEST_F(RenderAxesTest, ValueAxisCarriesTicksAndNumbersAtTheRight) {
  const struct {
    const char* what;
    int tickLength, gridLines, tickLines;
    bool axis, inner;
  } cases[] = {
      {"defaults: top and bottom numbers only", 25, 25, 25, true, false},
      {"sixteen bands, a tick each", 100, 100, 100, true, true},
      {"no ticks, no axis", 0, 25, 25, false, false},
  };
  ClearData();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    show->settings.tickLength = c.tickLength;
    show->settings.gridLines = c.gridLines;
    show->settings.tickLines = c.tickLines;
    Render();
    const double textX = 0.78 + c.tickLength / 600.0;
    EXPECT_EQ(CountIn(0.765, 0.775, -0.3, 0.3, kYellow) > 0, c.axis) << "the axis line";
    EXPECT_EQ(CountIn(textX, textX + 0.3, 0.43, 0.5, kYellow) > 0, c.axis) << "the top number";
    EXPECT_EQ(CountIn(textX, textX + 0.3, -0.57, -0.5, kYellow) > 0, c.axis) << "the bottom number";
    // 0.5 - 8 steps of 0.061875 is where the eighth inner number stands.
    EXPECT_EQ(CountIn(textX, textX + 0.3, -0.06, 0.03, kYellow) > 0, c.inner) << "an inner number";
  }
}

TEST_F(RenderAxesTest, CategoryLabelsLieOnTheFloorOrHangBelowTheBox) {
  show->settings.valuesFont.colour = kMagenta;
  const Rgb label = {255, 0, 255};
  // Defaults: bars of four categories at width 50.
  const double depth = show->settings.seriesDepth * 0.005;
  for (int floor = 0; floor < 2; ++floor) {
    SCOPED_TRACE(floor);
    show->settings.seeBottom = static_cast<uint8_t>(floor);
    Render();
    // The labels sit under x = -0.4875, -0.1625, 0.1625, 0.4875, left of the value numbers.
    const int under = CountIn(-0.7, 0.7, -0.95, -0.5, label, floor ? depth : 0);
    const int within = CountIn(-0.7, 0.7, -0.45, 0.5, label);
    EXPECT_GT(under, 20);
    EXPECT_EQ(within, 0);
    // Lying flat, they are squeezed into the few rows just in front of the floor's front edge;
    // standing, they reach well below it.
    EXPECT_EQ(CountIn(-0.7, 0.7, -0.95, -0.5, label, 0.45) > 0, !floor);
  }
}

TEST_F(RenderAxesTest, PieLabelsGrowAwayFromThePie) {
  // Values 1 and 3 above dataMin: the labels' middles at 45 and 225 degrees.
  ClearData();
  show->values[0][0] = 101;
  show->values[0][1] = 103;
  show->settings.style = kStylePie;
  show->settings.valuesFont.colour = kMagenta;
  const Rgb label = {255, 0, 255};
  Render();
  const double z = 0.625 * show->settings.seriesDepth / 300.0;
  // Anchors at 0.7475 from the centre: (0.529, 0.529) left-aligned, (-0.529, -0.529) right-aligned.
  EXPECT_GT(CountIn(0.53, 1.0, 0.52, 0.62, label, z), 20);
  EXPECT_EQ(CountIn(0.0, 0.52, 0.52, 0.62, label, z), 0);
  EXPECT_GT(CountIn(-1.0, -0.53, -0.54, -0.44, label, z), 20);
  EXPECT_EQ(CountIn(-0.52, 0.0, -0.54, -0.44, label, z), 0);
  show->settings.tickLength = 0;
  Render();
  EXPECT_EQ(CountIn(-1.2, 1.2, -0.9, 0.9, label, z), 0) << "no ticks, no labels";
}
