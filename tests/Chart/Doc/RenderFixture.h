// Renders shows off-screen and finds chart points in the picture. The chart stands at its
// neutral placement (position 0, scale 1, no turn), where a chart point (x, y, z) lands at
// x / (W (4 - 1.5 z)) across and y / (T (4 - 1.5 z)) up in normalised device units.
#pragma once

#include "Chart/Doc/Show.h"
#include "Common/OpenGL/GLRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace render_test {

constexpr int kWidth = 720;
constexpr int kHeight = 486;
constexpr double kHalfHeight = 0.267932; // tan of the vertical half-angle
constexpr double kHalfWidth = kHalfHeight / 0.75;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

inline bool Near(const Rgb& a, const Rgb& b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline Rgb Unpack(PackedColour c) { return {ColourRed(c), ColourGreen(c), ColourBlue(c)}; }

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Pixel column and row (0 at the bottom) of a chart point at the neutral placement.
inline double PixelX(double x, double z = 0, int width = kWidth) {
  return (x / (kHalfWidth * (4 - 1.5 * z)) + 1) / 2 * width;
}
inline double PixelY(double y, double z = 0, int height = kHeight) {
  return (y / (kHalfHeight * (4 - 1.5 * z)) + 1) / 2 * height;
}

class RenderTest : public ::testing::Test {
protected:
  void SetUp() override {
    show = std::make_unique<CShow>();
    show->aspectRatio = 0.75f;
    show->settings.lighting = 0; // flat colours: pixels are exactly the colours asked for
    show->MakeRenderer(nullptr);
    if (!show->renderer->IsReady())
      GTEST_FAIL() << "no OpenGL context (install libegl-mesa0 libgl1-mesa-dri)";
    show->renderer->SetViewAndProjection(kWidth, kHeight, 0, 0);
  }

  // Drops every data value, so only what a test puts in is drawn.
  void ClearData() {
    for (auto& row : show->values)
      for (float& v : row)
        v = 0;
  }
  // No data, grid lines or ticks: the walls and what a test puts in.
  void ClearDataAndGrid() {
    ClearData();
    show->settings.gridLines = 0;
    show->settings.tickLength = 0;
  }

  void Render(int frame = 0) {
    show->RenderFrame(frame, &image);
    ASSERT_EQ(image.Width(), kWidth);
    ASSERT_EQ(image.Height(), kHeight);
    ASSERT_EQ(image.BitsPerPixel(), 24);
  }

  // The pixel at column x and row y counted from the bottom (the image's own order).
  Rgb At(int x, int y) const {
    const uint8_t* p = image.Row(y) + 3 * x;
    return {p[2], p[1], p[0]};
  }
  Rgb AtChart(double x, double y, double z = 0) const {
    return At(static_cast<int>(PixelX(x, z)), static_cast<int>(PixelY(y, z)));
  }

  // The highest row in column x whose pixel matches colour, searching down from row top; -1 if none.
  int TopmostRow(int x, const Rgb& colour, int top = kHeight - 1, int tolerance = 2) const {
    for (int y = top; y >= 0; --y)
      if (Near(At(x, y), colour, tolerance))
        return y;
    return -1;
  }

  std::unique_ptr<CShow> show;
  CDib image{16, 16, 24};
};

} // namespace render_test
