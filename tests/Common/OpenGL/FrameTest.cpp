// Context, projection, chart transform, light, read-back, presenting and anti-aliasing passes.
#include "RenderFixture.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct Projection {
  double halfWidth, halfHeight, shiftX, shiftY;
};

// Recovers the near-plane frustum from the projection matrix (which also holds the -4 shift).
Projection ReadProjection() {
  float m[16];
  glGetFloatv(GL_PROJECTION_MATRIX, m);
  // Column-major: m[0] = 1/W, m[5] = 1/T, m[8] = xs/W, m[9] = ys/T.
  return Projection{1.0 / m[0], 1.0 / m[5], m[8] / m[0], m[9] / m[5]};
}

} // namespace

TEST_F(RenderTest, ProjectionFollowsAspectRatioAndJitter) {
  struct Case {
    float aspect;
    int width, height;
    double jitterX, jitterY;
    double halfWidth, halfHeight;
  };
  const Case cases[] = {
      {0.75f, 720, 486, 0, 0, 0.357243, 0.267932},     {0.5625f, 720, 486, 0, 0, 0.476324, 0.267932},
      {0.75f, 400, 400, 0, 0, 0.357243, 0.267932}, // a square viewport squeezes the same picture
      {0.75f, 720, 486, 0.5, 0.5, 0.357243, 0.267932}, {0.75f, 720, 486, 0.875, 0.25, 0.357243, 0.267932},
  };
  for (const Case& c : cases) {
    renderer->SetAspectRatio(c.aspect);
    renderer->SetViewAndProjection(c.width, c.height, c.jitterX, c.jitterY);
    const Projection p = ReadProjection();
    EXPECT_NEAR(p.halfWidth, c.halfWidth, 1e-5) << c.aspect << " " << c.width;
    EXPECT_NEAR(p.halfHeight, c.halfHeight, 1e-5);
    EXPECT_NEAR(p.shiftX, -2 * c.halfWidth * c.jitterX / c.width, 1e-7);
    EXPECT_NEAR(p.shiftY, -2 * c.halfHeight * c.jitterY / c.height, 1e-7);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
  }
}

TEST_F(RenderTest, NegativeSizeKeepsTheViewport) {
  renderer->SetViewAndProjection(640, 480, 0, 0);
  renderer->SetViewAndProjection(-1, -1, 0.25, 0.75);
  int w = 0, h = 0;
  renderer->ViewportSize(w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_NEAR(ReadProjection().shiftY, -2 * 0.267932 * 0.75 / 480, 1e-7);
}

TEST_F(RenderTest, ReadFrameIsBottomRowFirstBgr) {
  // At the chart's depth the view is 2.1435 units high: y below 0 is the lower half.
  Panel(-2, -2, 2, 0, 0, MakeColour(255, 0, 0), 1);
  renderer->ReadFrame(frame);
  ASSERT_EQ(frame.Width(), 720);
  ASSERT_EQ(frame.Height(), 486);
  ASSERT_EQ(frame.BitsPerPixel(), 24);
  const Bgr bottom = PixelOf(frame, 10, 5);
  EXPECT_EQ(bottom.b, 0);
  EXPECT_EQ(bottom.g, 0);
  EXPECT_EQ(bottom.r, 255);
  const Bgr top = PixelOf(frame, 10, 480);
  EXPECT_EQ(top.r, 0);
  // The edge sits on the middle row, within a pixel.
  EXPECT_EQ(PixelOf(frame, 360, 241).r, 255);
  EXPECT_EQ(PixelOf(frame, 360, 244).r, 0);
}

TEST_F(RenderTest, ChartTransformScalesBeforeItMoves) {
  // Position 0.25 at width scale 2 moves the chart 0.5 units right; spin 180 turns it about its
  // own centre, so a panel right of centre ends up left of it.
  KeyFrame state = Neutral();
  state.widthScale = 2;
  state.x = 0.25f;
  renderer->SetChartTransform(state);
  Panel(-0.01f, -0.01f, 0.01f, 0.01f, 0, MakeColour(0, 255, 0), 1);
  // 0.5 units right of centre at depth 4: 0.5 / 1.4289 of the half width.
  const int expectX = static_cast<int>(std::lround(360 + 360 * 0.5 / (4 * 0.357243)));
  EXPECT_EQ(PixelAt(expectX, 243).g, 255);
  EXPECT_EQ(PixelAt(360, 243).g, 0);

  renderer->Clear(true);
  state = Neutral();
  state.spin = 180;
  renderer->SetChartTransform(state);
  Panel(0.3f, -0.05f, 0.4f, 0.05f, 0, MakeColour(0, 255, 0), 1);
  const int leftX = static_cast<int>(std::lround(360 - 360 * 0.35 / (4 * 0.357243)));
  EXPECT_EQ(PixelAt(leftX, 243).g, 255);
}

TEST_F(RenderTest, LightingLevelsAndEyeFixedLight) {
  // A black panel lit only by the diffuse term at the centre: 0.8 x diffuse x (n . l). The
  // neutral transform scales z by 1.5, which shortens the front normal to 1/1.5 (no renormalising).
  const double cosine = 0.5 / std::sqrt(0.75) / 1.5;
  struct Case {
    int level;
    int grey;
  };
  const Case cases[] = {{0, 0},
                        {49, static_cast<int>(std::lround(255 * 0.8 * 0.5 * cosine))},
                        {50, static_cast<int>(std::lround(255 * 0.8 * 1.0 * cosine))},
                        {100, 79}};
  for (const Case& c : cases) {
    renderer->Clear(true);
    // Setting the light under another placement must not move it.
    KeyFrame spun = Neutral();
    spun.spin = 70;
    spun.tilt = 30;
    renderer->SetChartTransform(spun);
    renderer->SetLighting(c.level);
    renderer->SetChartTransform(Neutral());
    Panel(-0.01f, -0.01f, 0.01f, 0.01f, 0, MakeColour(0, 0, 0), 1);
    const Bgr p = PixelAt(360, 243);
    EXPECT_NEAR(p.g, c.grey, 1) << "level " << c.level;
    EXPECT_EQ(p.r, p.b);
  }
}

TEST_F(RenderTest, AlphaTestDiscardsFaintFragmentsAndBlendsTheRest) {
  auto white = Solid(8, 8, 255, 255, 255);
  struct Case {
    float alpha;
    int expected;
  };
  const Case cases[] = {{0.05f, 255}, {0.1f, 255}, {0.5f, 127}, {1.0f, 0}};
  for (const Case& c : cases) {
    renderer->DrawBackgroundImage(*white);
    Panel(-0.5f, -0.5f, 0.5f, 0.5f, 0, MakeColour(0, 0, 0), c.alpha);
    EXPECT_NEAR(PixelAt(360, 243).r, c.expected, 1) << "alpha " << c.alpha;
  }
}

TEST_F(RenderTest, AveragedPassesTruncateAfterEveryAddition) {
  auto white = Solid(4, 4, 255, 255, 255);
  struct Case {
    int passes;
    int expected;
  };
  const Case cases[] = {{1, 255}, {2, 254}, {3, 255}, {4, 252}};
  for (const Case& c : cases) {
    renderer->Accumulate(0, c.passes);
    for (int pass = 0; pass < c.passes; ++pass) {
      renderer->DrawBackgroundImage(*white);
      renderer->Accumulate(pass == 0 ? 1 : 2, c.passes);
    }
    renderer->Clear(true); // the finish must redraw the whole average
    renderer->Accumulate(3, c.passes);
    // Read once as finished, once after more drawing (which makes the read come from the GL).
    for (int read = 0; read < 2; ++read) {
      renderer->ReadFrame(frame);
      for (int y : {0, 243, 485})
        for (int x : {0, 360, 719})
          ASSERT_EQ(PixelOf(frame, x, y).g, c.passes == 1 ? 0 : c.expected)
              << c.passes << " passes at " << x << "," << y << " read " << read;
      Panel(1.0f, 0.6f, 1.1f, 0.7f, 0, MakeColour(0, 0, 255), 1);
    }
  }
}

TEST_F(RenderTest, AveragedAlphaIsRoundedOverThePasses) {
  // A pixel covered in some passes and not in the others: its alpha is the rounded mean of the
  // passes' alpha. Truncated, a chart's edges would let a little more of the video through.
  renderer->SetAlphaOutput(true);
  struct Case {
    int passes;
    int covered;
    int expected;
  };
  const Case cases[] = {{2, 1, 128}, {4, 1, 64}, {4, 2, 128}, {3, 2, 170}, {4, 4, 255}};
  CDib rgba(16, 16, 32);
  for (const Case& c : cases) {
    renderer->Accumulate(kAccumulatePrepare, c.passes);
    for (int pass = 0; pass < c.passes; ++pass) {
      renderer->Clear(true);
      if (pass < c.covered)
        Panel(-0.5f, -0.5f, 0.5f, 0.5f, 0, MakeColour(255, 255, 255), 1);
      renderer->Accumulate(pass == 0 ? kAccumulateFirstPass : kAccumulateFurtherPass, c.passes);
    }
    renderer->Accumulate(kAccumulateFinish, c.passes);
    renderer->ReadFrame(rgba, 32);
    ASSERT_EQ(rgba.BitsPerPixel(), 32);
    EXPECT_EQ(rgba.Row(243)[4 * 360 + 3], c.expected) << c.covered << " of " << c.passes << " passes";
    EXPECT_EQ(rgba.Row(5)[4 * 5 + 3], 0) << "uncovered in every pass";
  }
  renderer->SetAlphaOutput(false);
}

TEST_F(RenderTest, AveragingCoversPaddedRowsToTheLastPixel) {
  // 722 pixels make a 2166-byte row padded to 2168; the last column is white, the rest black.
  renderer->SetViewAndProjection(722, 20, 0, 0);
  CDib stripe(722, 20, 24);
  for (int y = 0; y < 20; ++y) {
    uint8_t* p = stripe.Row(y) + 3 * 721;
    p[0] = p[1] = p[2] = 255;
  }
  renderer->Accumulate(0, 2);
  for (int pass = 0; pass < 2; ++pass) {
    renderer->DrawBackgroundImage(stripe);
    renderer->Accumulate(pass == 0 ? 1 : 2, 2);
  }
  renderer->Accumulate(3, 2);
  renderer->ReadFrame(frame);
  ASSERT_EQ(frame.RowLength(), 2168);
  for (int y : {0, 10, 19}) {
    EXPECT_EQ(PixelOf(frame, 721, y).r, 254) << y;
    EXPECT_EQ(PixelOf(frame, 720, y).r, 0) << y;
    EXPECT_EQ(PixelOf(frame, 0, y).r, 0) << y;
  }
}

TEST_F(RenderTest, FramebufferGrowsToTheViewportAskedFor) {
  for (auto [w, h] : {std::pair{1920, 1080}, std::pair{320, 240}, std::pair{4096, 4096}}) {
    renderer->SetViewAndProjection(w, h, 0, 0);
    renderer->Clear(true);
    Panel(-3, -3, 3, 3, 0, MakeColour(0, 0, 255), 1);
    renderer->ReadFrame(frame);
    ASSERT_EQ(frame.Width(), w);
    ASSERT_EQ(frame.Height(), h);
    EXPECT_EQ(PixelOf(frame, w - 1, h - 1).b, 255) << w;
    EXPECT_EQ(PixelOf(frame, 0, 0).b, 255) << w;
  }
}

namespace {
struct RecordingWindow : GLPresentTarget {
  void PresentFrame(const uint8_t* pixels, int w, int h, int rowBytes) override {
    width = w;
    height = h;
    bytes = rowBytes;
    copy.assign(pixels, pixels + static_cast<size_t>(rowBytes) * h);
    ++calls;
  }
  std::vector<uint8_t> copy;
  int width = 0, height = 0, bytes = 0, calls = 0;
};
} // namespace

TEST_F(RenderTest, PresentHandsTheFrameToTheWindowOnlyWhenSwapping) {
  RecordingWindow window;
  ASSERT_TRUE(renderer->AttachWindow(&window));
  renderer->SetViewAndProjection(100, 60, 0, 0);
  renderer->SetLighting(0);
  renderer->SetChartTransform(Neutral());
  renderer->Clear(true);
  Panel(-2, -2, 2, 0, 0, MakeColour(255, 0, 0), 1);
  renderer->Present(false);
  EXPECT_EQ(window.calls, 0);
  renderer->Present(true);
  ASSERT_EQ(window.calls, 1);
  EXPECT_EQ(window.width, 100);
  EXPECT_EQ(window.height, 60);
  EXPECT_EQ(window.bytes, 300);
  EXPECT_EQ(window.copy[2], 255);          // bottom row first: red
  EXPECT_EQ(window.copy[59 * 300 + 2], 0); // top row: black
  ASSERT_TRUE(renderer->AttachWindow(nullptr));
  renderer->Present(true);
  EXPECT_EQ(window.calls, 1);
}

TEST_F(RenderTest, OffscreenMemoryHoldsTheFlushedFrame) {
  renderer->SetViewAndProjection(640, 400, 0, 0);
  CDib image(16, 16, 8);
  uint8_t* memory = renderer->BeginOffscreen(320, 240, 24, image);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(image.Width(), 320);
  int w = 0, h = 0;
  renderer->ViewportSize(w, h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  for (PackedColour colour : {MakeColour(0, 255, 0), MakeColour(0, 0, 255)}) {
    EXPECT_EQ(renderer->BeginOffscreen(320, 240, 24, image), memory);
    renderer->SetViewAndProjection(-1, -1, 0, 0);
    renderer->Clear(true);
    Panel(-3, -3, 3, 3, 0, colour, 1);
    renderer->Present(false);
    EXPECT_EQ(memory[0], ColourBlue(colour));
    EXPECT_EQ(memory[320 * 240 * 3 - 2], ColourGreen(colour));
  }
  // Back on a window, the viewport is the window's again.
  ASSERT_TRUE(renderer->AttachWindow(nullptr));
  renderer->ViewportSize(w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
}

TEST(RendererLifetime, SeveralRenderersInTurnEachDrawAfterReattaching) {
  for (int i = 0; i < 3; ++i) {
    CGLRenderer renderer(nullptr, 0.75f);
    ASSERT_TRUE(renderer.IsReady());
    ASSERT_TRUE(renderer.AttachWindow(nullptr));
    renderer.SetViewAndProjection(32, 32, 0, 0);
    renderer.Clear(true);
    CDib image(16, 16, 8);
    renderer.ReadFrame(image);
    EXPECT_EQ(image.Width(), 32);
  }
}

TEST(RendererLifetime, TwoRenderersEachDrawIntoTheirOwnFrame) {
  CGLRenderer first(nullptr, 0.75f);
  CGLRenderer second(nullptr, 0.75f);
  ASSERT_TRUE(first.IsReady());
  ASSERT_TRUE(second.IsReady());
  first.SetViewAndProjection(40, 30, 0, 0);
  second.SetViewAndProjection(50, 20, 0, 0);
  CDib white(4, 4, 24);
  std::memset(white.Pixels(), 255, static_cast<size_t>(white.RowLength()) * 4);
  first.Clear(true);
  second.DrawBackgroundImage(white);
  CDib a(16, 16, 8), b(16, 16, 8);
  first.ReadFrame(a);
  second.ReadFrame(b);
  ASSERT_EQ(a.Width(), 40);
  ASSERT_EQ(b.Width(), 50);
  EXPECT_EQ(a.Row(10)[30], 0);
  EXPECT_EQ(b.Row(10)[30], 255);
}
