// The hand-drawn controls on an image surface, and the slider's pointer arithmetic.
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

TEST(SliderPointer, PercentAndStepFromX) {
  struct Case {
    int x, origin, travel, maximum;
    int percent; // SliderPercentAt
    int step;    // SliderStepAt
  } cases[] = {
      {100, 100, 50, 100, 0, 0},     // at the start
      {90, 100, 50, 100, 0, 0},      // left of it
      {125, 100, 50, 100, 50, 50},   // half way
      {150, 100, 50, 100, 100, 100}, // the end
      {400, 100, 50, 255, 100, 255}, // far right: the step runs on to its maximum
      {135, 100, 35, 255, 100, 100}, // the chooser's 35 pixels are 100 steps
      {170, 100, 35, 255, 100, 200},
      {162, 100, 62, 100, 100, 100}, // the tab page's 62 pixels of travel
      {120, 100, 0, 100, 0, 0},      // no travel
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SliderPercentAt(c.x, c.origin, c.travel), c.percent) << c.x << " " << c.travel;
    EXPECT_EQ(SliderStepAt(c.x, c.origin, c.travel, c.maximum), c.step) << c.x << " " << c.travel;
  }
}
