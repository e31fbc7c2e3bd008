#include "Common/CDib/CDib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(CDibBuffer, CreateMakesAZeroedBottomUpImageWithAGreyPalette) {
  CDib image(16, 16, 8);
  ASSERT_TRUE(image.HasHeader());
  EXPECT_EQ(image.PaletteSize(), 256);
  EXPECT_EQ(image.Palette()[77].red, 77);
  EXPECT_EQ(image.Palette()[77].blue, 77);
  EXPECT_EQ(image.Palette()[77].reserved, 0);
  EXPECT_EQ(image.HeaderBytes(), 40u + 1024u);

  ASSERT_TRUE(image.Create(5, 3, 24));
  const BitmapInfoHeader& h = *image.Header();
  EXPECT_EQ(h.size, 40u);
  EXPECT_EQ(h.width, 5);
  EXPECT_EQ(h.height, 3);
  EXPECT_EQ(h.planes, 1);
  EXPECT_EQ(h.bitCount, 24);
  EXPECT_EQ(h.compression, 0u);
  EXPECT_EQ(h.xPelsPerMeter, 1600);
  EXPECT_EQ(h.clrUsed, 0u);
  EXPECT_EQ(image.PaletteSize(), 0);
  EXPECT_EQ(image.Palette(), nullptr);
  EXPECT_EQ(image.RowLength(), 16); // 15 bytes padded to 16
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(image.Row(y)[x], 0);
  EXPECT_EQ(image.Row(1), image.Row(0) + 16);
  EXPECT_EQ(image.Row(3), nullptr);
  EXPECT_EQ(image.Row(-1), nullptr);
}

TEST(CDibBuffer, RowLengthsArePaddedToFourBytes) {
  struct Case {
    int width, bits, length;
  } cases[] = {{1, 8, 4}, {4, 8, 4}, {5, 8, 8}, {3, 16, 8}, {1, 24, 4}, {2, 24, 8}, {3, 32, 12}, {8192, 32, 32768},
               {7, 4, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(CDib::RowLengthFor(c.width, c.bits), c.length) << c.width << "x" << c.bits;
}

TEST(CDibBuffer, SameSizeKeepsThePixelsOtherDepthRemakesThem) {
  CDib image(16, 16, 8);
  ASSERT_TRUE(image.Create(640, 480, 24));
  image.Row(10)[5] = 99;
  ASSERT_TRUE(image.Create(640, 480, 24));
  EXPECT_EQ(image.Row(10)[5], 99);
  ASSERT_TRUE(image.Create(640, 480, 32));
  EXPECT_EQ(image.Row(10)[5], 0);
  EXPECT_EQ(image.BitsPerPixel(), 32);
}

TEST(CDibBuffer, BadSizesFailAndLeaveTheImage) {
  CDib image(16, 16, 8);
  ASSERT_TRUE(image.Create(4, 4, 24));
  image.Row(0)[0] = 7;
  const struct {
    int w, h, bits;
  } cases[] = {{0, 10, 24}, {9000, 10, 24}, {10, 0, 24}, {10, 8193, 24}, {-5, 5, 24}, {8, 8, 0}, {8, 8, 4096}};
  for (const auto& c : cases) {
    EXPECT_FALSE(image.Create(c.w, c.h, c.bits)) << c.w << "x" << c.h << "x" << c.bits;
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.Row(0)[0], 7);
  }
  EXPECT_TRUE(image.Create(8192, 1, 24));
}

TEST(CDibBuffer, RowCopiesFlipAndSwap) {
  CDib image(16, 16, 8);
  ASSERT_TRUE(image.Create(2, 3, 24));
  const int length = image.RowLength();
  for (int y = 0; y < 3; ++y) {
    std::vector<uint8_t> row(static_cast<size_t>(length));
    for (int x = 0; x < length; ++x)
      row[static_cast<size_t>(x)] = static_cast<uint8_t>(y * 10 + x);
    image.SetRow(y, row.data());
  }
  uint8_t out[3] = {};
  image.GetRow(2, out, 3); // at most the maximum
  EXPECT_EQ(out[0], 20);
  EXPECT_EQ(out[2], 22);

  image.FlipVertical();
  EXPECT_EQ(image.Row(0)[0], 20);
  EXPECT_EQ(image.Row(1)[0], 10);
  EXPECT_EQ(image.Row(2)[0], 0);

  image.SwapRedBlue();
  const uint8_t* p = image.Row(0);
  EXPECT_EQ(p[0], 22);
  EXPECT_EQ(p[2], 20);
  EXPECT_EQ(p[3], 25); // second pixel swapped too
  EXPECT_EQ(p[5], 23);
  EXPECT_EQ(p[6], 26) << "padding is no pixel";

  CDib wide(16, 16, 8);
  ASSERT_TRUE(wide.Create(1, 1, 32));
  const uint8_t px[4] = {1, 2, 3, 4};
  wide.SetRow(0, px);
  wide.SwapRedBlue();
  EXPECT_EQ(wide.Row(0)[0], 3);
  EXPECT_EQ(wide.Row(0)[3], 4) << "alpha stays";
}

TEST(CDibBuffer, MissingFileLoadedQuietlyLeavesTheImage) {
  CDib image(16, 16, 8);
  ASSERT_TRUE(image.Create(3, 3, 24));
  image.Row(1)[1] = 42;
  FileSpec spec;
  spec.SetPath("/nonexistent/picture.bmp");
  EXPECT_EQ(image.LoadFile(spec, false), kLoadFileFailedQuietly);
  EXPECT_EQ(image.Width(), 3);
  EXPECT_EQ(image.Row(1)[1], 42);
}
