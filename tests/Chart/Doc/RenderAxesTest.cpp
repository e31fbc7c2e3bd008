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

