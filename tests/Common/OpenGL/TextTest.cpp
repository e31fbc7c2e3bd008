// Glyph sets, the four-slot font cache, text placement and widths, and value formatting.
#include "RenderFixture.h"

#include <cstring>
#include <string>

namespace {

FontSpec Font(const char* face, int style, float size) {
  FontSpec font;
  std::snprintf(font.face, sizeof(font.face), "%s", face);
  font.style = style;
  font.size = size;
  font.colour = MakeColour(255, 255, 255);
  return font;
}

GLVertex White(float x, float y) {
  GLVertex v;
  CGLRenderer::MakeVertex(v, MakeColour(255, 255, 255), x, y, 0, 1);
  return v;
}

} // namespace

TEST_F(RenderTest, GlyphsCoverTheirOutlinesAndLeaveTheirHoles) {
  // 100 points make a 0.5-unit em. A centred "I" is a stem about the anchor, 0.69 em tall.
  renderer->DrawText3D("I", White(0, 0), Font("Arial", 0, 100), kAlignCentre, 0);
  renderer->ReadFrame(frame);
  auto lit = [&](double x, double y) {
    auto [px, py] = ToPixel(x, y, 0);
    return PixelOf(frame, px, py).g > 128;
  };
  EXPECT_TRUE(lit(0.007, 0.05));
  EXPECT_TRUE(lit(0.007, 0.3));
  EXPECT_FALSE(lit(0.007, 0.4));   // above the cap height
  EXPECT_FALSE(lit(0.007, -0.03)); // below the baseline
  EXPECT_FALSE(lit(0.08, 0.17));
  EXPECT_FALSE(lit(-0.06, 0.17));

  // An "O" keeps its counter open: the fill follows the outline's winding.
  renderer->Clear(true);
  renderer->DrawText3D("O", White(-0.2f, 0), Font("Arial", 0, 100), kAlignLeft, 0);
  renderer->ReadFrame(frame);
  EXPECT_FALSE(lit(-0.2 + 0.5 * 0.39, 0.17));
  EXPECT_TRUE(lit(-0.2 + 0.5 * 0.095, 0.17));
}

TEST_F(RenderTest, TextWidthUsesTwelvePixelAdvances) {
  // Liberation Sans digits advance 1139/2048 em: 6.67 pixels at 12, rounded to 7.
  const FontSpec values = Font("Arial", 0, 18);
  EXPECT_NEAR(renderer->TextWidth("10", values), 18 * 0.005 * 14 / 12.0, 1e-6);
  EXPECT_NEAR(renderer->TextWidth("", values), 0, 1e-9);
  // Size scales the width; an unknown face still measures through the same matching.
  EXPECT_NEAR(renderer->TextWidth("10", Font("Arial", 0, 36)), 2 * renderer->TextWidth("10", values), 1e-6);
  EXPECT_GT(renderer->TextWidth("10", Font("No Such Face At All", 0, 18)), 0);
  // Codes are Windows-1252: 0x80 is the euro sign (as wide as a digit in this face), 0x81 is
  // undefined and has no glyph, 0xE9 is e-acute (as wide as e).
  EXPECT_NEAR(renderer->TextWidth("\x80", values), renderer->TextWidth("0", values), 1e-6);
  EXPECT_EQ(renderer->TextWidth("\x81", values), 0);
  EXPECT_NEAR(renderer->TextWidth("\xe9", values), renderer->TextWidth("e", values), 1e-6);

  // Right alignment shifts by the whole width, centre by half: the same pixels as left-aligned
  // text placed that much further left.
  const FontSpec big = Font("Arial", 0, 100);
  const float width = renderer->TextWidth("1111", big);
  auto rightmost = [&](const char* text, float x, int alignment) {
    renderer->Clear(true);
    renderer->DrawText3D(text, White(x, 0), big, alignment, 0);
    renderer->ReadFrame(frame);
    int last = -1;
    for (int px = 0; px < 720; ++px)
      if (PixelOf(frame, px, 243 + 30).g > 128)
        last = px;
    return last;
  };
  const int left = rightmost("1111", -width, kAlignLeft);
  ASSERT_GT(left, 0);
  EXPECT_NEAR(rightmost("1111", 0, kAlignRight), left, 1);
  EXPECT_NEAR(rightmost("1111", -width / 2, kAlignCentre), left, 1);
}

TEST_F(RenderTest, FontCacheSharesSetsAndTurnsOverOldestFirst) {
  const GLVertex anchor = White(0, 0);
  // Size and colour never make a new set; typeface or style do.
  renderer->DrawText3D("7", anchor, Font("Arial", 0, 48), kAlignLeft, 0);
  renderer->DrawText3D("7", anchor, Font("Arial", 0, 18), kAlignLeft, 0);
  EXPECT_EQ(renderer->FontSlotFace(0), "Arial");
  EXPECT_EQ(renderer->FontSlotFace(1), "");
  renderer->DrawText3D("7", anchor, Font("Arial", kFontBold, 48), kAlignLeft, 0);
  int style = -1;
  EXPECT_EQ(renderer->FontSlotFace(1, &style), "Arial");
  EXPECT_EQ(style, kFontBold);

  const char* faces[] = {"Liberation Serif", "Liberation Mono", "DejaVu Sans", "Courier", "Times"};
  struct Step {
    const char* face;
    const char* slots[4];
  };
  const Step steps[] = {
      {faces[0], {"Arial", "Arial", "Liberation Serif", ""}},
      {faces[1], {"Arial", "Arial", "Liberation Serif", "Liberation Mono"}},
      {faces[2], {"DejaVu Sans", "Arial", "Liberation Serif", "Liberation Mono"}},
      {faces[0], {"DejaVu Sans", "Arial", "Liberation Serif", "Liberation Mono"}}, // a hit moves nothing
      {faces[3], {"DejaVu Sans", "Courier", "Liberation Serif", "Liberation Mono"}},
      {faces[4], {"DejaVu Sans", "Courier", "Times", "Liberation Mono"}},
  };
  auto greenPixels = [&] {
    renderer->ReadFrame(frame);
    int covered = 0;
    for (int y = 0; y < 486; ++y)
      for (int x = 0; x < 720; ++x)
        covered += PixelOf(frame, x, y).g > 128;
    return covered;
  };
  for (const Step& step : steps) {
    renderer->Clear(true);
    renderer->DrawText3D("W", White(-0.1f, 0), Font(step.face, 0, 100), kAlignLeft, 0);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(renderer->FontSlotFace(i), step.slots[i]) << step.face << " slot " << i;
    // Each text is drawn with a working set of its own: a 0.5-unit "W" covers hundreds of pixels.
    EXPECT_GT(greenPixels(), 1000) << step.face;
  }
  // Attaching keeps the context: the sets stay, and a kept one still draws its glyphs.
  ASSERT_TRUE(renderer->AttachWindow(nullptr));
  renderer->Clear(true);
  renderer->DrawText3D("W", White(-0.1f, 0), Font(faces[4], 0, 100), kAlignLeft, 0);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(renderer->FontSlotFace(i), steps[5].slots[i]) << "slot " << i;
  EXPECT_GT(greenPixels(), 1000);
}

TEST_F(RenderTest, UnlitTextKeepsItsColourUnderLighting) {
  renderer->SetLighting(100);
  GLVertex anchor;
  CGLRenderer::MakeVertex(anchor, MakeColour(200, 100, 50), -0.2f, -0.1f, 0, 1);
  renderer->DrawText3D("I", anchor, Font("Arial", 0, 200), kAlignLeft, 0);
  // The stem of a 1-unit-em "I" starts 0.09 em right of the anchor.
  const Bgr p = PixelAtChart(-0.2 + 0.14, 0.2, 0);
  EXPECT_EQ(p.r, 200);
  EXPECT_EQ(p.g, 100);
  EXPECT_EQ(p.b, 50);
  // Lighting is on again for what follows: a black panel shows the diffuse light.
  Panel(0.3f, 0.3f, 0.4f, 0.4f, 0, MakeColour(0, 0, 0), 1);
  EXPECT_GT(PixelAtChart(0.35, 0.35, 0).g, 40);
}

TEST_F(RenderTest, UnderlineAndMadeBoldChangeTheGlyphs) {
  // Lit pixels of one chart row, and whether one chart point is lit, for a text drawn alone.
  auto draw = [&](const char* text, const FontSpec& font) {
    renderer->Clear(true);
    renderer->DrawText3D(text, White(0, 0), font, kAlignCentre, 0);
    renderer->ReadFrame(frame);
  };
  auto lit = [&](double x, double y) {
    auto [px, py] = ToPixel(x, y, 0);
    return PixelOf(frame, px, py).g > 128;
  };
  auto rowCount = [&](double y) {
    int count = 0;
    for (int px = 0; px < 720; ++px)
      count += PixelOf(frame, px, ToPixel(0, y, 0).second).g > 128;
    return count;
  };

  // A 0.5-unit em: the bar sits about 0.035 under the baseline, across the whole advance and
  // beside the stem too; the letter above is the same, and so is its width.
  draw("I", Font("Arial", 0, 100));
  EXPECT_FALSE(lit(0.05, -0.035));
  const int stem = rowCount(0.17);
  draw("I", Font("Arial", kFontUnderline, 100));
  EXPECT_TRUE(lit(0.05, -0.035));
  EXPECT_TRUE(lit(-0.05, -0.035));
  EXPECT_TRUE(lit(0.007, -0.035));
  EXPECT_FALSE(lit(0.05, -0.07));
  EXPECT_EQ(rowCount(0.17), stem);
  EXPECT_FLOAT_EQ(renderer->TextWidth("II", Font("Arial", kFontUnderline, 18)),
                  renderer->TextWidth("II", Font("Arial", 0, 18)));
  // The bars of a string join into one line under it, through the space too.
  draw("I I", Font("Arial", kFontUnderline, 100));
  const double half = renderer->TextWidth("I I", Font("Arial", 0, 100)) / 2;
  for (double x = -half + 0.02; x < half - 0.02; x += 0.01)
    EXPECT_TRUE(lit(x, -0.035)) << x;

  // A family with no bold face: bold widens the strokes and the advances instead of drawing
  // the regular face again.
  const char* regularOnly = "DejaVu Math TeX Gyre";
  draw("I", Font(regularOnly, 0, 100));
  const int regular = rowCount(0.17);
  draw("I", Font(regularOnly, kFontBold, 100));
  EXPECT_GT(rowCount(0.17), regular + 3);
  // Each advance grows with the strokes: the last of four stems moves right by more than the
  // first one widens.
  auto lastLit = [&](const FontSpec& font) {
    renderer->Clear(true);
    renderer->DrawText3D("IIII", White(-0.3f, 0), font, kAlignLeft, 0);
    renderer->ReadFrame(frame);
    int last = -1;
    for (int px = 0; px < 720; ++px)
      if (PixelOf(frame, px, ToPixel(0, 0.17, 0).second).g > 128)
        last = px;
    return last;
  };
  EXPECT_GT(lastLit(Font(regularOnly, kFontBold, 100)), lastLit(Font(regularOnly, 0, 100)) + 6);
}

