// The hand-drawn controls on an image surface, and the slider's pointer arithmetic and drag.
#include "Common/CrossPlatform/Draw.h"
#include "Common/Utilities/Controls.h"
#include "tests/Common/CrossPlatform/Qt/LayerFixture.h"

namespace {
class ControlsTest : public LayerTest {
protected:
  void SetUp() override {
    LayerTest::SetUp();
    surface = CreateImageSurface(200, 100);
    SetDrawSurface(surface);
    SelectFont(FontSans10, -1, 1);
  }
  void TearDown() override {
    SelectFont(nullptr);
    SetDrawSurface(nullptr);
    DeleteImageSurface(surface);
    LayerTest::TearDown();
  }
  PackedColour At(int x, int y) {
    PackedColour c = 0x123456;
    EXPECT_TRUE(ReadSurfacePixel(surface, x, y, c)) << x << "," << y;
    return c;
  }
  // Columns in [left, right) of row y holding the colour.
  int CountIn(int left, int right, int y, PackedColour colour) {
    int n = 0;
    for (int x = left; x < right; ++x)
      n += At(x, y) == colour;
    return n;
  }
  DrawSurface* surface = nullptr;
};
} // namespace

TEST_F(ControlsTest, RadioButtonShowsItsStateAndClearsAnOldDot) {
  struct Case {
    bool on;
    bool enabled;
    PackedColour outline;
    PackedColour centre;
  } cases[] = {
      {true, true, kBlack, kBlack},
      {false, true, kBlack, kLightGrey},
      {true, false, kDisabledGrey, kDisabledGrey},
      {false, false, kDisabledGrey, kLightGrey},
  };
  for (const Case& c : cases) {
    FillRect(kBlack, Rect{0, 0, 20, 20}); // a dot from an earlier state must not stay
    const Rect box = RectAt(4, 4, 11, 11);
    DrawRadioButton(box, c.on, c.enabled);
    EXPECT_EQ(At(9, 4), c.outline) << c.on << c.enabled;   // top of the circle
    EXPECT_EQ(At(10, 10), c.centre) << c.on << c.enabled;  // inside the inset
  }
}

TEST_F(ControlsTest, CheckBoxSwatchAndTitleBar) {
  FillRect(kLightGrey, Rect{0, 0, 200, 100});
  DrawCheckBoxControl(RectAt(2, 2, 12, 12), true);
  EXPECT_EQ(At(2, 2), kBlack);   // frame
  EXPECT_EQ(At(8, 3), kWhite);   // inside, off the cross
  EXPECT_EQ(At(7, 7), kBlack);   // the cross passes through the middle
  DrawCheckBoxControl(RectAt(20, 2, 12, 12), false);
  EXPECT_EQ(At(25, 7), kWhite);

  const PackedColour orange = MakeColour(255, 128, 0);
  DrawColourSwatch(RectAt(40, 2, 11, 11), orange);
  EXPECT_EQ(At(45, 7), orange);
  EXPECT_EQ(At(40, 7), kBlack);
  DrawColourSwatch(RectAt(60, 2, 11, 11), orange, false);
  EXPECT_EQ(At(65, 7), kDisabledGrey);
  EXPECT_EQ(At(60, 7), kDisabledGrey);

  const Rect bar{10, 40, 190, 56};
  DrawTitleBar(bar, "Title", 41);
  EXPECT_EQ(At(12, 48), kBlack);
  EXPECT_EQ(At(10, 40), kLightGrey); // the rounded corner leaves the body showing
  EXPECT_GT(CountIn(80, 120, 47, kWhite) + CountIn(80, 120, 48, kWhite) + CountIn(80, 120, 49, kWhite), 0);
  EXPECT_EQ(CountIn(10, 70, 48, kWhite), 0); // centred, not at the left
}

TEST_F(ControlsTest, FormPanelHasARaisedBevel) {
  DrawFormPanel(Rect{10, 10, 110, 60});
  EXPECT_EQ(At(10, 30), kWhite);     // left edge
  EXPECT_EQ(At(50, 10), kWhite);     // top edge
  EXPECT_EQ(At(109, 30), kBevelDark); // right edge, the last pixel of the body
  EXPECT_EQ(At(50, 59), kBevelDark);  // bottom edge
  EXPECT_EQ(At(50, 30), kLightGrey);
  EXPECT_EQ(At(110, 30), kWhite);     // nothing outside
}

TEST_F(ControlsTest, FolderFieldFitsItsTextToTheBox) {
  FillRect(kLightGrey, Rect{0, 0, 200, 100});
  const Rect box = RectAt(10, 10, 60, 16);
  DrawTextField(box, "/a/very/long/folder/name/that/cannot/fit/", 12, kFolderFill, true);
  EXPECT_EQ(At(12, 24), kFolderFill);
  for (int y = box.top + 1; y < box.bottom - 1; ++y)
    EXPECT_EQ(CountIn(box.right - 5, box.right - 1, y, kBlack), 0) << "text reaches the frame at y " << y;
  EXPECT_GT(CountIn(box.left + 2, box.right - 5, 18, kBlack) + CountIn(box.left + 2, box.right - 5, 20, kBlack), 0);
  // The same text in a plain field runs on past the box.
  DrawTextField(RectAt(10, 40, 60, 16), "/a/very/long/folder/name/that/cannot/fit/", 42);
  int beyond = 0;
  for (int y = 42; y < 55; ++y)
    beyond += CountIn(71, 200, y, kBlack);
  EXPECT_GT(beyond, 0);
}

TEST_F(ControlsTest, CheckBoxCrossLeavesItsEndPointsOut) {
  constexpr PackedColour kRed = 0x0000FF;
  DrawCheckBox(kRed, Rect{20, 20, 29, 29}, true);
  EXPECT_EQ(At(20, 20), kBlack); // frame
  EXPECT_EQ(At(28, 28), kBlack);
  EXPECT_EQ(At(21, 21), kRed);
  // One diagonal from (22, 22) to (27, 27), the other from (26, 22) to (21, 27), ends left out.
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(At(22 + k, 22 + k), kBlack) << k;
    EXPECT_EQ(At(26 - k, 22 + k), kBlack) << k;
  }
  EXPECT_EQ(At(27, 27), kRed);
  EXPECT_EQ(At(21, 27), kRed);
  DrawCheckBox(kRed, Rect{20, 20, 29, 29}, false);
  EXPECT_EQ(At(24, 24), kRed);
}

TEST_F(ControlsTest, SliderLabelsAndMark) {
  struct Case {
    int percent, maximum;
    long label;
  } cases[] = {{57, 100, 57}, {0, 4, 0}, {24, 4, 0}, {25, 4, 1}, {74, 4, 2}, {75, 4, 3}, {100, 4, 3},
               {100, 50, 49}, {100, 100, 100}, {100, 255, 255}, {50, 255, 127}};
  for (const Case& c : cases)
    EXPECT_EQ(SliderLabelValue(c.percent, c.maximum), c.label) << c.percent << " of " << c.maximum;
  constexpr PackedColour kRed = 0x0000FF;
  DrawSlider(0xC0C0C0, kRed, Rect{10, 10, 110, 20}, 100, 100, false);
  EXPECT_EQ(At(14, 17), kRed); // the track (left + 4, bottom - 3)
  EXPECT_EQ(At(105, 19), kRed);
  EXPECT_EQ(At(106, 17), 0xC0C0C0u);
  // The mark at 100 %: x = 14 + 100 × (92 - 3) / 100 + 1 = 104, pointing down from y 13.
  EXPECT_EQ(At(104, 16), kRed);
  EXPECT_EQ(At(104, 9), kWhite);
}

TEST(SliderPointer, ValueFromXByEachRule) {
  struct Case {
    int x, origin, travel, maximum;
    int fraction; // the forms' rule
    int step;     // the tabs' and the chooser's rule
  } cases[] = {
      {100, 100, 50, 100, 0, 0},     // at the start
      {90, 100, 50, 100, 0, 0},      // left of it
      {125, 100, 50, 100, 50, 50},   // half way
      {150, 100, 50, 100, 100, 100}, // the end
      {400, 100, 50, 255, 100, 255}, // far right: the step runs on to its maximum
      {135, 100, 35, 255, 100, 100}, // the chooser's 35 pixels are 100 steps
      {170, 100, 35, 255, 100, 200},
      {162, 100, 62, 100, 100, 100}, // the tab page's 62 pixels of travel
      {110, 100, 50, 100, 20, 19},   // where the single-precision factor falls short
      {141, 100, 41, 100, 100, 99},  // ... even at the end of the travel
      {120, 100, 0, 100, 0, 0},      // no travel
  };
  for (const Case& c : cases) {
    EXPECT_EQ((SliderTravel{c.origin, c.travel, c.maximum, true}.ValueAt(c.x)), c.fraction) << c.x << " " << c.travel;
    EXPECT_EQ((SliderTravel{c.origin, c.travel, c.maximum}.ValueAt(c.x)), c.step) << c.x << " " << c.travel;
  }
}

TEST(SliderDrag, FollowsThePointerOnlyWhileArmed) {
  const SliderTravel travel{100, 50, 100};
  CSliderDrag drag;
  int value = 7;
  EXPECT_FALSE(drag.Armed());
  EXPECT_FALSE(drag.Follow(125, travel, value));
  EXPECT_EQ(value, 7); // a move with nothing armed changes nothing
  drag.Arm(3);
  EXPECT_EQ(drag.Slider(), 3);
  EXPECT_TRUE(drag.Follow(125, travel, value));
  EXPECT_EQ(value, 50);
  drag.Disarm();
  EXPECT_FALSE(drag.Follow(150, travel, value));
  EXPECT_EQ(value, 50);

  // Kept in the caller's variable: the caller sees the arming and can clear it itself.
  int armed = -1;
  CSliderDrag shared(armed);
  shared.Arm(0); // slider 0 is a slider too
  EXPECT_EQ(armed, 0);
  EXPECT_TRUE(shared.Follow(150, travel, value));
  armed = -1;
  EXPECT_FALSE(shared.Armed());
}

TEST(ControlRows, RowUnderThePointerTruncatesTowardZero) {
  struct Case {
    int y, row;
  } cases[] = {{36, 0}, {53, 0}, {54, 1}, {30, 0}, {18, -1}, {0, -2}};
  for (const Case& c : cases)
    EXPECT_EQ(ControlRowAt(c.y, 36, 18), c.row) << c.y;
}
