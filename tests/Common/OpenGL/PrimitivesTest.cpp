// Vertices, normals, lines, panels, boxes and pie slices, checked by the pixels they cover.
#include "RenderFixture.h"

#include <cmath>

TEST(Primitives, MakeVertexSpreadsThePackedColour) {
  GLVertex v;
  CGLRenderer::MakeVertex(v, MakeColour(255, 128, 0), 1, 2, 3, 0.5f);
  EXPECT_FLOAT_EQ(v.r, 255 * 0.0039215689f);
  EXPECT_FLOAT_EQ(v.g, 128 * 0.0039215689f);
  EXPECT_FLOAT_EQ(v.b, 0);
  EXPECT_FLOAT_EQ(v.a, 0.5f);
  EXPECT_FLOAT_EQ(v.z, 3);
}

TEST(Primitives, QuadNormalNormalisesOnlyFacesOfSomeSize) {
  struct Case {
    GLVertex p0, p1, p2;
    float x, y, z;
  };
  const Case cases[] = {
      // a wall's corners A, B, C face +z
      {{-0.75f, 0.5f, 0}, {0.75f, 0.5f, 0}, {0.75f, -0.5f, 0}, 0, 0, 1},
      // the floor seen from above faces +y
      {{-0.75f, 0, 0.5f}, {-0.75f, 0, 0}, {0.75f, 0, 0}, 0, 1, 0},
      // three coinciding corners: the zero vector
      {{0.2f, 0.2f, 0}, {0.2f, 0.2f, 0}, {0.2f, 0.2f, 0}, 0, 0, 0},
      // |n| squared below 1e-8 is scaled by 1e7 instead: 1e-5 x 1e-5 gives 1e-10 -> 0.001
      {{0, 1e-5f, 0}, {0, 0, 0}, {1e-5f, 0, 0}, 0, 0, -1e-10f * 1e7f},
  };
  for (const Case& c : cases) {
    const GLVertex n = CGLRenderer::QuadNormal(c.p0, c.p1, c.p2);
    EXPECT_NEAR(n.x, c.x, 1e-6);
    EXPECT_NEAR(n.y, c.y, 1e-6);
    EXPECT_NEAR(n.z, c.z, 1e-6);
  }
}

TEST_F(RenderTest, PanelOutlineFollowsTheEdgeMask) {
  // A dark panel with a bright outline: masked edges stay dark.
  GLVertex quad[4];
  const float l = -0.5f, r = 0.5f, t = 0.3f, b = -0.3f;
  CGLRenderer::MakeVertex(quad[0], MakeColour(0, 0, 255), l, t, 0, 1);
  CGLRenderer::MakeVertex(quad[1], MakeColour(0, 0, 255), r, t, 0, 1);
  CGLRenderer::MakeVertex(quad[2], MakeColour(0, 0, 255), r, b, 0, 1);
  CGLRenderer::MakeVertex(quad[3], MakeColour(0, 0, 255), l, b, 0, 1);
  renderer->DrawPanel(quad, 2 | 8); // right and left edges masked
  renderer->ReadFrame(frame);
  auto [lx, ty] = ToPixel(l, t, 0);
  auto [rx, by] = ToPixel(r, b, 0);
  const Bgr centre = PixelOf(frame, 360, 243);
  EXPECT_EQ(centre.b, 255);
  // The 2-pixel outline reaches the first pixel outside the face; masked edges do not.
  EXPECT_GT(PixelOf(frame, 360, ty).b, 128) << "top edge line drawn";
  EXPECT_EQ(PixelOf(frame, rx + 1, 243).b, 0) << "right edge masked";
  EXPECT_EQ(PixelOf(frame, lx - 1, 243).b, 0) << "left edge masked";
  EXPECT_GT(PixelOf(frame, 360, by).b, 128) << "bottom edge line drawn";
}

TEST_F(RenderTest, BoxFrontHidesWhatLiesBehindIt) {
  GLVertex quad[4];
  CGLRenderer::MakeVertex(quad[0], MakeColour(255, 0, 0), -0.2f, 0.2f, 0.3f, 1);
  CGLRenderer::MakeVertex(quad[1], MakeColour(255, 0, 0), 0.2f, 0.2f, 0.3f, 1);
  CGLRenderer::MakeVertex(quad[2], MakeColour(255, 0, 0), 0.2f, -0.2f, 0.3f, 1);
  CGLRenderer::MakeVertex(quad[3], MakeColour(255, 0, 0), -0.2f, -0.2f, 0.3f, 1);
  renderer->DrawBox(quad, 0.2f);
  // A panel inside the box, drawn later, fails the depth test.
  Panel(-0.1f, -0.1f, 0.1f, 0.1f, 0.2f, MakeColour(0, 255, 0), 1);
  const Bgr centre = PixelAtChart(0, 0, 0.3);
  EXPECT_EQ(centre.r, 255);
  EXPECT_EQ(centre.g, 0);
  // Seen from the eye the box's side walls widen it beyond its back face only toward the centre,
  // so just outside the front rectangle nothing is drawn.
  EXPECT_EQ(PixelAtChart(0.25, 0, 0.3).r, 0);
}

TEST_F(RenderTest, PieSliceRunsClockwiseFromTwelveAndExplodesOutward) {
  GLVertex centre;
  CGLRenderer::MakeVertex(centre, MakeColour(255, 255, 0), 0, 0, 0, 1);
  renderer->DrawPieSlice(centre, 0, 90, 0.5f, 0.01f, 0);
  renderer->ReadFrame(frame);
  auto covered = [&](double angle, double radius) {
    const double a = angle * 3.14159265358979 / 180;
    auto [x, y] = ToPixel(radius * std::sin(a), radius * std::cos(a), 0.01);
    return PixelOf(frame, x, y).r > 128;
  };
  EXPECT_TRUE(covered(45, 0.25)); // upper right
  EXPECT_TRUE(covered(5, 0.45));
  EXPECT_TRUE(covered(85, 0.45));
  EXPECT_FALSE(covered(135, 0.25)); // lower right
  EXPECT_FALSE(covered(315, 0.25)); // upper left
  EXPECT_FALSE(covered(45, 0.55));  // beyond the radius

  renderer->Clear(true);
  renderer->DrawPieSlice(centre, 0, 90, 0.5f, 0.01f, 0.2f);
  renderer->ReadFrame(frame);
  EXPECT_FALSE(covered(45, 0.1)); // the tip moved 0.2 out along 45 degrees
  EXPECT_TRUE(covered(45, 0.3));
  EXPECT_TRUE(covered(45, 0.65));

  renderer->Clear(true);
  renderer->DrawPieSlice(centre, 90, 90, 0.5f, 0.01f, 0); // an empty sweep draws nothing
  renderer->ReadFrame(frame);
  EXPECT_FALSE(covered(90, 0.25));
}

TEST_F(RenderTest, LineTakesItsFirstEndsAlpha) {
  auto white = Solid(4, 4, 255, 255, 255);
  renderer->DrawBackgroundImage(*white);
  GLVertex a, b;
  CGLRenderer::MakeVertex(a, MakeColour(0, 0, 0), -0.5f, 0, 0, 0.5f);
  CGLRenderer::MakeVertex(b, MakeColour(0, 0, 0), 0.5f, 0, 0, 1.0f);
  renderer->DrawLine(a, b, 2, nullptr);
  // Both ends blend half over white; the smoothed line covers about its pixel row.
  renderer->ReadFrame(frame);
  int darkest = 255;
  for (int y = 240; y <= 246; ++y)
    darkest = std::min(darkest, PixelOf(frame, 300, y).g);
  EXPECT_NEAR(darkest, 128, 16);
  EXPECT_EQ(PixelOf(frame, 300, 250).g, 255);
}
