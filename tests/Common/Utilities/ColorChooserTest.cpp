// The colour conversions, and the chooser panel driven through the layer's queue.
#include "Common/CrossPlatform/FileSpec.h"
#include "Common/CrossPlatform/Prefs.h"
#include "Common/Utilities/ColorChooser.h"
#include "Common/Utilities/Controls.h"
#include "FormFixture.h"

#include <algorithm>
#include <cstdlib>

TEST(ColorConvert, TableOfColours) {
  struct Case {
    int r, g, b;
    int h, l, s;
  } cases[] = {
      {255, 0, 0, 0, 120, 240},   {0, 255, 0, 80, 120, 240},  {0, 0, 255, 160, 120, 240},
      {255, 255, 0, 40, 120, 240}, {255, 0, 255, 200, 120, 240}, {128, 128, 128, 0, 120, 0},
      {0, 0, 0, 0, 0, 0},         {255, 255, 255, 0, 240, 0},   {255, 128, 128, 0, 180, 240},
      {64, 0, 0, 0, 30, 240},
      {254, 0, 0, 0, 120, 240}, // luminance 120 takes the lower half's saturation (238 by the upper)
  };
  for (const Case& c : cases) {
    const HlsColour hls = RgbToHls(c.r, c.g, c.b);
    EXPECT_EQ(hls.hue, c.h) << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(hls.luminance, c.l) << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(hls.saturation, c.s) << c.r << " " << c.g << " " << c.b;
  }
  struct Back {
    int h, l, s;
    int r, g, b;
  } backs[] = {
      {160, 120, 240, 0, 0, 255}, {0, 120, 240, 255, 0, 0}, {80, 120, 240, 0, 255, 0}, {0, 240, 0, 255, 255, 255},
      {0, 0, 0, 0, 0, 0},         {20, 60, 120, 96, 64, 32}, // luminance at most 120
      {200, 180, 60, 207, 175, 207},                          // above 120, a hue past 240 wraps
      {0, 120, 101, 182, 73, 73},                             // at 120 still the lower half's rule
  };
  for (const Back& c : backs) {
    const RgbColour rgb = HlsToRgb(c.h, c.l, c.s);
    EXPECT_EQ(rgb.red, c.r) << c.h << " " << c.l << " " << c.s;
    EXPECT_EQ(rgb.green, c.g) << c.h << " " << c.l << " " << c.s;
    EXPECT_EQ(rgb.blue, c.b) << c.h << " " << c.l << " " << c.s;
  }
  EXPECT_EQ(HueToValue(10, 50, -10), 10); // wraps to 230
  EXPECT_EQ(HueToValue(10, 50, 250), 20); // wraps to 10, on the rising edge
  EXPECT_EQ(HueToValue(10, 50, 140), 30); // the falling edge, rounded
}

TEST(ColorConvert, RoundTripStaysWithinTheModelsRounding) {
  // Hue in 240 steps round the circle and luminance in 240 steps cost at most 4 of 255.
  int worst = 0;
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 5)
      for (int b = 0; b < 256; b += 5) {
        const HlsColour hls = RgbToHls(r, g, b);
        ASSERT_TRUE(hls.hue >= 0 && hls.hue <= 240 && hls.luminance >= 0 && hls.luminance <= 240 &&
                    hls.saturation >= 0 && hls.saturation <= 240);
        const RgbColour back = HlsToRgb(hls.hue, hls.luminance, hls.saturation);
        worst = std::max({worst, std::abs(back.red - r), std::abs(back.green - g), std::abs(back.blue - b)});
      }
  EXPECT_LE(worst, 4);
}

namespace {
constexpr int kLeft = 60;
constexpr int kTop = 40;
constexpr int kCx = kLeft + 115;

class ColorChooserTest : public FormTest {
public:
  void SetUp() override {
    FormTest::SetUp();
    SetColorChooserModel(kModelHls);
  }
  // The y of a chooser row (18 pixels from top + 22).
  static int Row(int r) { return kTop + 22 + 18 * r + 9; }
  void ClickOK() { Click(kCx + 75, kTop + 210); }
  int Run(PackedColour& colour, FileSpec* texture = nullptr) {
    return RunColorChooser(&host, kLeft, kTop, colour, texture, "Choose Color for Title");
  }
};
} // namespace

TEST_F(ColorChooserTest, SliderRampsAndButtons) {
  // The red slider dragged to the far right in the RGB model.
  SetColorChooserModel(kModelRgb);
  PackedColour colour = MakeColour(10, 20, 30);
  Press(kCx + 20, Row(1));
  Move(kCx + 400, Row(1));
  Release(kCx + 100, Row(1)); // inside the panel: a release outside would cancel
  ClickOK();
  EXPECT_EQ(Run(colour), 1);
  EXPECT_EQ(colour, MakeColour(255, 20, 30));
  EXPECT_EQ(ColorChooserModel(), kModelRgb); // remembered for the next run

  struct Case {
    const char* what;
    int x, row;
    PackedColour colour;
  } cases[] = {
      {"hue ramp, left end", kCx - 100, 8, MakeColour(255, 0, 0)},
      {"grey ramp, left end", kCx - 100, 7, MakeColour(0, 0, 0)},
      {"grey ramp, right end", kCx + 100, 7, MakeColour(255, 255, 255)},
      {"grey ramp, middle", kCx, 7, MakeColour(128, 128, 128)},
  };
  for (const Case& c : cases) {
    colour = MakeColour(1, 2, 3);
    Click(c.x, Row(c.row));
    ClickOK();
    EXPECT_EQ(Run(colour), 1) << c.what;
    EXPECT_EQ(colour, c.colour) << c.what;
  }
  // Closing clears the panel and the pixel round it to light grey; the caller repaints.
  colour = MakeColour(0, 128, 255);
  Type("\x1b");
  Run(colour);
  EXPECT_EQ(Pixel(kLeft - 1, kTop - 1), kLightGrey);
  EXPECT_EQ(Pixel(kLeft + 230, kTop + 230), kLightGrey);
  EXPECT_EQ(Pixel(kLeft + 10, kTop + 14), kLightGrey);
}

TEST_F(ColorChooserTest, CancelRestoresTheColour) {
  struct Case {
    const char* what;
    void (*input)(ColorChooserTest&);
  } cases[] = {
      {"Esc", [](ColorChooserTest& t) { t.Type("\x1b"); }},
      {"Cancel", [](ColorChooserTest& t) { t.Click(kCx, kTop + 210); }},
      {"release outside", [](ColorChooserTest& t) { t.Click(kLeft + 231, Row(2)); }},
      {"release on another window", [](ColorChooserTest& t) {
         PostEvent(t.other.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(kCx + 75, kTop + 210));
         PostEvent(t.other.Handle(), WM_LBUTTONUP, 0, MakeLParam(kCx + 75, kTop + 210));
       }},
  };
  for (const Case& c : cases) {
    PackedColour colour = MakeColour(10, 20, 30);
    Click(kCx + 100, Row(7)); // white first
    c.input(*this);
    ClickOK();                // would confirm if the input had been ignored
    EXPECT_EQ(Run(colour), 0) << c.what;
    EXPECT_EQ(colour, MakeColour(10, 20, 30)) << c.what;
    ClearEventQueue();
  }
  PackedColour colour = 7;
  EXPECT_EQ(RunColorChooser(nullptr, 0, 0, colour, nullptr, "x"), 0);
  EXPECT_EQ(colour, 7u);
}

TEST_F(ColorChooserTest, ModelsFollowTheTextureReference) {
  PackedColour colour = 0;
  // A remembered Texture model falls back to HLS without a texture, and Texture is refused.
  SetColorChooserModel(kModelTexture);
  Click(kCx + 10, Row(6));
  ClickOK();
  Run(colour);
  EXPECT_EQ(ColorChooserModel(), kModelHls);

  // An empty reference opens in the model used last; choosing RGB keeps the reference as it is.
  FileSpec texture;
  SetColorChooserModel(kModelRgb);
  Type("\x1b");
  Run(colour, &texture);
  EXPECT_EQ(ColorChooserModel(), kModelRgb);

  // A named texture opens in the Texture model.
  texture.SetPath("/textures/brick.tga");
  Click(kCx + 10, Row(4));
  ClickOK();
  EXPECT_EQ(Run(colour, &texture), 1);
  EXPECT_EQ(ColorChooserModel(), kModelRgb);
  EXPECT_STREQ(texture.name, "/textures/brick.tga");
  ClickOK();
  Run(colour, &texture);
  EXPECT_EQ(ColorChooserModel(), kModelTexture);
}

TEST_F(ColorChooserTest, TextureFileChoiceRemembersTheFolderAndCancelRemovesIt) {
  FileSpec texture;
  texture.SetPath("/textures/old.tga");
  WritePrefString("TextureFolder", "/textures/");
  PackedColour colour = MakeColour(200, 100, 50);
  files.answers = {"/pictures/wood.jpg", ""};
  // The panel as it stands when the file dialog opens over it.
  std::vector<PackedColour> seen;
  files.onOpen = [&] {
    for (Point p : {Point{kLeft + 10, kTop + 14}, Point{kLeft + 100, kTop + 200}, Point{kCx - 24, kTop + 112},
                    Point{kCx + 14, kTop + 40 + 99}, Point{kCx + 14, kTop + 40 + 63}, Point{kLeft, kTop + 100},
                    Point{kLeft + 229, kTop + 100}})
      seen.push_back(Pixel(p.x, p.y));
  };
  Click(kCx - 50, Row(6)); // the name box
  ClickOK();
  EXPECT_EQ(Run(colour, &texture), 1);
  EXPECT_STREQ(texture.name, "/pictures/wood.jpg");
  // Title bar, body, swatch, the Texture model marked and RGB not, the raised bevel.
  EXPECT_EQ(seen, (std::vector<PackedColour>{kBlack, kLightGrey, MakeColour(200, 100, 50), kBlack, kLightGrey, kWhite,
                                             kBevelDark}));
  ASSERT_EQ(files.filters.size(), 1u);
  EXPECT_EQ(files.filters[0], "All Graphics Files|*.bmp;*.tga;*.tif;*.jpg;*.psd;*.png|BMP Files (*.bmp)|*.bmp|"
                              "Targa Files (*.tga)|*.tga|TIFF Files (*.tif)|*.tif|Photoshop Files (*.psd)|*.psd|"
                              "Jpeg Files (*.jpg)|*.jpg|PNG Files (*.png)|*.png|All Files (*.*)|*.*|");
  EXPECT_EQ(files.folders[0], "/textures/");
  EXPECT_EQ(files.proposed[0], "/textures/old.tga");
  char folder[256];
  ReadPrefString("TextureFolder", "", folder, 255);
  EXPECT_STREQ(folder, "/pictures/");

  // Cancelling the file choice empties the name: the texture is removed.
  Click(kCx - 50, Row(6));
  ClickOK();
  EXPECT_EQ(Run(colour, &texture), 1);
  EXPECT_TRUE(texture.IsEmpty());
  ASSERT_EQ(files.folders.size(), 2u);
  EXPECT_EQ(files.folders[1], "/pictures/");
}
