#include "Common/OpenGL/PassAverage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Rows of every length around the four-pixel steps, and an HD row: the bytes match the plain
// per-pixel order, and nothing is written past the row's last pixel.
TEST(PassAverage, BgrFromRgbaMatchesPixelByPixelAndStaysInsideTheRow) {
  for (int pixels : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 31, 33, 720, 1920}) {
    std::vector<uint8_t> rgba(static_cast<size_t>(pixels) * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
      rgba[i] = static_cast<uint8_t>(i * 37 + 11);
    const size_t bytes = static_cast<size_t>(pixels) * 3;
    std::vector<uint8_t> out(bytes + 16, 0xA5);
    BgrFromRgba(out.data(), rgba.data(), pixels);
    for (int x = 0; x < pixels; ++x) {
      ASSERT_EQ(out[3 * x], rgba[4 * x + 2]) << pixels << " pixels, pixel " << x;
      ASSERT_EQ(out[3 * x + 1], rgba[4 * x + 1]) << pixels << " pixels, pixel " << x;
      ASSERT_EQ(out[3 * x + 2], rgba[4 * x]) << pixels << " pixels, pixel " << x;
    }
    for (size_t i = bytes; i < out.size(); ++i)
      ASSERT_EQ(out[i], 0xA5) << pixels << " pixels: byte " << i << " past the row was written";
  }
}
