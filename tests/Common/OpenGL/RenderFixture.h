// A headless renderer for the tests, with helpers to draw flat panels and read pixels back.
#pragma once

#include "Common/OpenGL/GLRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

struct Bgr {
  int b = 0, g = 0, r = 0;
};

class RenderTest : public ::testing::Test {
protected:
  void SetUp() override {
    renderer = std::make_unique<CGLRenderer>(nullptr, 0.75f);
    ASSERT_TRUE(renderer->IsReady()) << "no OpenGL: install libegl-mesa0 and libgl1-mesa-dri";
    renderer->SetViewAndProjection(720, 486, 0, 0);
    renderer->SetLighting(0);
    renderer->SetChartTransform(Neutral());
    renderer->Clear(true);
  }

  static KeyFrame Neutral() {
    KeyFrame state;
    state.widthScale = 1;
    state.heightScale = 1;
    return state;
  }

  // A flat rectangle facing the viewer at depth z (chart units), without outline.
  void Panel(float left, float bottom, float right, float top, float z, PackedColour colour, float alpha) {
    GLVertex quad[4];
    CGLRenderer::MakeVertex(quad[0], colour, left, top, z, alpha);
    CGLRenderer::MakeVertex(quad[1], colour, right, top, z, alpha);
    CGLRenderer::MakeVertex(quad[2], colour, right, bottom, z, alpha);
    CGLRenderer::MakeVertex(quad[3], colour, left, bottom, z, alpha);
    renderer->DrawPanel(quad, 15);
  }

  // An image of one colour, 24 bits.
  static std::unique_ptr<CDib> Solid(int width, int height, int r, int g, int b) {
    auto image = std::make_unique<CDib>(width, height, 24);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = image->Row(y) + 3 * x;
        p[0] = static_cast<uint8_t>(b);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(r);
      }
    return image;
  }

  // Where a chart point lands at 720 by 486 under the neutral transform (which scales z by 1.5).
  static std::pair<int, int> ToPixel(double x, double y, double z) {
    const double distance = 4 - 1.5 * z;
    return {static_cast<int>(360 + 360 * x / (distance * 0.357243)),
            static_cast<int>(243 + 243 * y / (distance * 0.267932))};
  }
  Bgr PixelAtChart(double x, double y, double z) {
    auto [px, py] = ToPixel(x, y, z);
    return PixelAt(px, py);
  }

  // Pixel (x, y) of the current frame, y counted from the bottom row.
  Bgr PixelAt(int x, int y) {
    renderer->ReadFrame(frame);
    return PixelOf(frame, x, y);
  }
  static Bgr PixelOf(const CDib& image, int x, int y) {
    const uint8_t* p = image.Row(y) + 3 * x;
    return Bgr{p[0], p[1], p[2]};
  }

  std::unique_ptr<CGLRenderer> renderer;
  CDib frame{16, 16, 8};
};
