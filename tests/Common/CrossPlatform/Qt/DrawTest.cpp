// The 2D primitives' pixels where the program relies on them.
#include "../../../../Common/CDib/CDib.h"
#include "../../../../Common/CrossPlatform/Draw.h"
#include "LayerFixture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {
constexpr PackedColour kRed = 0x0000FF;

class DrawTest : public LayerTest {
protected:
  void SetUp() override {
    LayerTest::SetUp();
    surface = CreateImageSurface(40, 40);
    SetDrawSurface(surface);
  }
  void TearDown() override {
    DeleteImageSurface(surface);
    LayerTest::TearDown();
  }
  PackedColour At(int x, int y) {
    PackedColour c = 0xDEAD;
    ReadSurfacePixel(surface, x, y, c);
    return c;
  }
  // The pixels of a row as '#' (not white) and '.' (white), from x0 to x1 inclusive.
  std::string Row(int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x <= x1; ++x)
      s += At(x, y) == kWhite ? '.' : '#';
    return s;
  }
  DrawSurface* surface = nullptr;
};
} // namespace

TEST_F(DrawTest, RectanglesLeaveRightAndBottomEdgesOutside) {
  FillRect(kRed, Rect{2, 3, 6, 5});
  EXPECT_EQ(Row(3, 1, 6), ".####.");
  EXPECT_EQ(Row(4, 1, 6), ".####.");
  EXPECT_EQ(Row(5, 1, 6), "......");
  FrameRect(0, Rect{10, 10, 14, 14});
  EXPECT_EQ(Row(10, 9, 14), ".####.");
  EXPECT_EQ(Row(11, 9, 14), ".#..#.");
  EXPECT_EQ(Row(13, 9, 14), ".####.");
  EXPECT_EQ(Row(14, 9, 14), "......");
}

TEST_F(DrawTest, LinesLeaveOutTheirEndPointAndDrawingTwiceInvertsBack) {
  StrokeLine(0, 1, 1, 5, 1);
  EXPECT_EQ(Row(1, 0, 6), ".####..");
  SetDrawOrigin(10, 0); // the drawing's point (10, 0) is the surface's left edge
  StrokeLine(0, 10, 3, 13, 3);
  EXPECT_EQ(Row(3, 0, 4), "###..");
  SetDrawOrigin(0, 0);
  FillRect(kRed, Rect{20, 20, 30, 30});
  std::vector<PackedColour> before;
  for (int y = 15; y < 35; ++y)
    for (int x = 15; x < 35; ++x)
      before.push_back(At(x, y));
  InvertEllipse(Rect{18, 18, 32, 32}, 2, kPenSolid);
  EXPECT_NE(At(18, 25), before[(25 - 15) * 20 + (18 - 15)]);
  InvertEllipse(Rect{18, 18, 32, 32}, 2, kPenSolid);
  size_t i = 0;
  for (int y = 15; y < 35; ++y)
    for (int x = 15; x < 35; ++x)
      ASSERT_EQ(At(x, y), before[i++]) << x << "," << y;
}

TEST_F(DrawTest, HorizontalLinesFarOutsideKeepTheirDashesWhereTheyCrossTheSurface) {
  // Dashes are 18 on and 6 off, counted from the line's first pixel however far off it starts.
  const auto Dash = [](int from, int x) { return std::abs(x - from) % 24 < 18 ? '#' : '.'; };
  const struct {
    int x1;
    int x2;
    int y;
  } cases[] = {{-1000, 5000, 2}, {5000, -1000, 4}, {-30, 20, 6}, {30, 39, 8}, {-5000, -1, 10}, {45, 5000, 12}};
  for (const auto& c : cases) {
    StrokeLine(0, c.x1, c.y, c.x2, c.y, 1, kPenDash);
    std::string expected;
    for (int x = 0; x < 40; ++x) {
      const bool onLine = c.x1 < c.x2 ? x >= c.x1 && x < c.x2 : x <= c.x1 && x > c.x2;
      expected += onLine ? Dash(c.x1, x) : '.';
    }
    EXPECT_EQ(Row(c.y, 0, 39), expected) << c.x1 << " to " << c.x2;
  }
}

TEST_F(DrawTest, TrianglesHaveTheirCornersByDirection) {
  struct Case {
    int direction;
    std::vector<std::pair<int, int>> corners;
    std::pair<int, int> outside;
  } cases[] = {
      {kPointUp, {{7, 13}, {10, 7}, {13, 13}}, {10, 6}},
      {kPointRight, {{7, 7}, {13, 10}, {7, 13}}, {14, 10}},
      {kPointDown, {{13, 7}, {10, 13}, {7, 7}}, {10, 14}},
      {270, {{13, 13}, {7, 10}, {13, 7}}, {6, 10}},
      {45, {{13, 13}, {7, 10}, {13, 7}}, {6, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    FillRect(kWhite, Rect{0, 0, 40, 40});
    FillTriangle(kRed, 10, 10, 3, c.direction);
    for (auto [x, y] : c.corners)
      EXPECT_EQ(At(x, y), kRed) << x << "," << y;
    EXPECT_EQ(At(10, 10), kRed);
    EXPECT_EQ(At(c.outside.first, c.outside.second), kWhite);
  }
}

TEST_F(DrawTest, BevelAndCheckBoxCross) {
  DrawBevel(kRed, 0, Rect{5, 5, 10, 10}, 1);
  EXPECT_EQ(At(5, 9), kRed);   // the left edge runs up from (left, bottom)
  EXPECT_EQ(At(5, 5), kRed);
  EXPECT_EQ(At(5, 10), 0u);    // the bottom edge, drawn last, runs back to left - 1
  EXPECT_EQ(At(9, 5), kRed);
  EXPECT_EQ(At(10, 5), 0u);    // the dark edge starts at the top right corner
  EXPECT_EQ(At(10, 10), 0u);
  EXPECT_EQ(At(6, 10), 0u);
  EXPECT_EQ(At(4, 10), kWhite);

  FillRect(kWhite, Rect{0, 0, 40, 40});
  DrawCheckBox(kRed, Rect{20, 20, 29, 29}, true);
  EXPECT_EQ(At(20, 20), 0u); // frame
  EXPECT_EQ(At(28, 28), 0u);
  EXPECT_EQ(At(21, 21), kRed);
  // One diagonal from (22, 22) to (27, 27), the other from (26, 22) to (21, 27), ends left out.
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(At(22 + k, 22 + k), 0u) << k;
    EXPECT_EQ(At(26 - k, 22 + k), 0u) << k;
  }
  EXPECT_EQ(At(27, 27), kRed);
  EXPECT_EQ(At(21, 27), kRed);
  DrawCheckBox(kRed, Rect{20, 20, 29, 29}, false);
  EXPECT_EQ(At(24, 24), kRed);
}

TEST_F(DrawTest, SliderLabelsAndMark) {
  struct Case {
    int percent, maximum;
    long label;
  } cases[] = {{57, 100, 57}, {0, 4, 0}, {24, 4, 0}, {25, 4, 1}, {74, 4, 2}, {75, 4, 3}, {100, 4, 3},
               {100, 50, 49}, {100, 100, 100}, {100, 255, 255}, {50, 255, 127}};
  for (const Case& c : cases)
    EXPECT_EQ(SliderLabelValue(c.percent, c.maximum), c.label) << c.percent << " of " << c.maximum;
  DeleteImageSurface(surface);
  surface = CreateImageSurface(200, 40);
  SetDrawSurface(surface);
  DrawSlider(0xC0C0C0, kRed, Rect{10, 10, 110, 20}, 100, 100, false);
  EXPECT_EQ(At(14, 17), kRed);  // the track (left + 4, bottom - 3)
  EXPECT_EQ(At(105, 19), kRed);
  EXPECT_EQ(At(106, 17), 0xC0C0C0u);
  // The mark at 100 %: x = 14 + 100 × (92 - 3) / 100 + 1 = 104, pointing down from y 13.
  EXPECT_EQ(At(104, 16), kRed);
  EXPECT_EQ(At(104, 9), kWhite);
}

TEST_F(DrawTest, TextIsMeasuredAndDrawnInTheSelectedFont) {
  EXPECT_EQ(MeasureText(nullptr), 0);
  EXPECT_EQ(MeasureText(""), 0);
  SelectFont(FontSans20, -1, 1);
  int wide = MeasureText("Rendering");
  SelectFont(FontSans10, -1, -1);
  int narrow = MeasureText("Rendering");
  EXPECT_GT(wide, narrow);
  SelectFont(nullptr); // back to the 20-pixel font
  EXPECT_EQ(MeasureText("Rendering"), wide);
  DeleteImageSurface(surface);
  surface = CreateImageSurface(120, 40);
  SetDrawSurface(surface);
  SelectFont(FontSans20, -1, 1);
  DrawText(kRed, "HH", 60, 5, kTextCentre);
  bool left = false, right = false;
  for (int y = 5; y < 30; ++y)
    for (int x = 0; x < 120; ++x)
      if (At(x, y) != kWhite) {
        left |= x < 60;
        right |= x >= 60;
      }
  EXPECT_TRUE(left && right);
}

TEST_F(DrawTest, ImagesStretchWithoutBlending) {
  CDib image(2, 2, 24);
  uint8_t* bottom = image.Row(0);
  uint8_t* top = image.Row(1);
  bottom[0] = 0, bottom[1] = 0, bottom[2] = 255; // bottom left red
  bottom[3] = 255, bottom[4] = 0, bottom[5] = 0; // bottom right blue
  std::fill(top, top + 6, 0);                     // top row black
  StretchDibToSurface(Rect{0, 0, 4, 4}, Rect{0, 0, 2, 2}, surface, image);
  EXPECT_EQ(At(0, 0), 0u);
  EXPECT_EQ(At(3, 1), 0u);
  EXPECT_EQ(At(0, 2), kRed);
  EXPECT_EQ(At(1, 3), kRed);
  EXPECT_EQ(At(2, 2), 0xFF0000u);
  EXPECT_EQ(At(4, 4), kWhite);
}

TEST_F(DrawTest, RoundedShapesKeepToTheirRectangle) {
  struct Case {
    const char* name;
    void (*draw)(const Rect& rect);
    bool filled;
  } cases[] = {
      {"FrameRoundRect", [](const Rect& r) { FrameRoundRect(kRed, r, 10); }, false},
      {"FillRoundRect", [](const Rect& r) { FillRoundRect(kRed, r, 10); }, true},
      {"FrameEllipse", [](const Rect& r) { FrameEllipse(kRed, r); }, false},
      {"FillEllipse", [](const Rect& r) { FillEllipse(kRed, r); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillRect(kWhite, Rect{0, 0, 40, 40});
    c.draw(Rect{10, 10, 30, 30});
    EXPECT_EQ(At(10, 20), kRed) << "the left edge";
    EXPECT_EQ(At(20, 10), kRed) << "the top edge";
    EXPECT_EQ(At(20, 20), c.filled ? kRed : kWhite) << "the middle";
    EXPECT_EQ(At(10, 10), kWhite) << "the rounded corner";
    EXPECT_EQ(At(30, 20), kWhite) << "the right edge lies outside";
    EXPECT_EQ(At(20, 30), kWhite) << "the bottom edge lies outside";
    // Under two pixels either way nothing is drawn.
    FillRect(kWhite, Rect{0, 0, 40, 40});
    c.draw(Rect{2, 2, 3, 20});
    c.draw(Rect{2, 25, 20, 26});
    EXPECT_EQ(Row(10, 0, 5), "......");
    EXPECT_EQ(Row(25, 0, 21), std::string(22, '.'));
  }
  FillRect(kWhite, Rect{0, 0, 40, 40});
  FrameRoundRect(kRed, Rect{10, 10, 30, 30}, 10, 1, kPenNull);
  FrameEllipse(kRed, Rect{10, 10, 30, 30}, 1, kPenNull);
  EXPECT_EQ(Row(20, 5, 35), std::string(31, '.')) << "a null pen draws no outline";
}
