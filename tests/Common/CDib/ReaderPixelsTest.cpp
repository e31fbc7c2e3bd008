// Every format and depth the readers accept, loaded from files ImageMagick wrote
// (fixtures/make-fixtures.sh) and checked against the pictures it was asked to write.
#include "ReaderTestSupport.h"

#include <cstdlib>

using namespace readertest;

namespace {

struct ColourCase {
  const char* file;
  int bits;
  bool alpha;    // the fourth byte holds alpha.pgm
  int tolerance; // per colour byte
};

const ColourCase kColourCases[] = {
    {"bmp8.bmp", 8, false, 0},
    {"bmp8-v5.bmp", 8, false, 0}, // 124-byte information header before the palette
    {"bmp24.bmp", 24, false, 0},
    {"bmp32.bmp", 32, true, 0},
    {"bmp32-bitfields.bmp", 32, true, 0},
    {"tga8-mapped.tga", 8, false, 0},
    {"tga16.tga", 16, false, 17}, // ImageMagick lands up to two 5-bit steps from the colour
    {"tga24.tga", 24, false, 0},
    {"tga24-top.tga", 24, false, 0},
    {"tga32.tga", 32, true, 0},
    {"tga32-top.tga", 32, true, 0},
    {"tif24.tif", 24, false, 0},
    {"tif24-strips.tif", 24, false, 0},
    {"tif24-be.tif", 24, false, 0},
    {"tif32.tif", 32, true, 0},
    {"psd-rgb.psd", 24, false, 0},
    {"psd-rgb-rle.psd", 24, false, 0},
    {"psd-rgb16-rle.psd", 24, false, 0},
    {"psd-rgba-rle.psd", 32, true, 0},
    {"psd-indexed.psd", 24, false, 0},
    {"psd-indexed-rle.psd", 24, false, 0},
};

void ExpectNear(int actual, int expected, int tolerance, const char* what, int x, int y) {
  EXPECT_LE(std::abs(actual - expected), tolerance) << what << " at " << x << "," << y;
}

} // namespace

TEST(ImageReaders, ColourPicturesLoadWithTheirPixels) {
  for (const ColourCase& c : kColourCases) {
    SCOPED_TRACE(c.file);
    CDib image;
    ASSERT_EQ(image.LoadFile(SpecFor(Fixture(c.file)), true), kLoadFileLoaded);
    ASSERT_EQ(image.Width(), kWidth);
    ASSERT_EQ(image.Height(), kHeight);
    ASSERT_EQ(image.BitsPerPixel(), c.bits);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Colour got = PixelAt(image, x, y);
        const Colour& want = kColours[y][x];
        ExpectNear(got.r, want.r, c.tolerance, "red", x, y);
        ExpectNear(got.g, want.g, c.tolerance, "green", x, y);
        ExpectNear(got.b, want.b, c.tolerance, "blue", x, y);
        if (c.alpha)
          ExpectNear(got.a, kAlpha[y][x], 0, "alpha", x, y);
      }
    }
  }
}

TEST(ImageReaders, GreyPicturesLoadWithTheirLevels) {
  const struct {
    const char* file;
    int bits;
  } cases[] = {
      {"tga8-grey.tga", 8},
      {"tif8.tif", 8},
      {"psd-grey.psd", 24},
      {"psd-grey-rle.psd", 24},
      // Grey and alpha: the grey shows, not the last channel.
      {"psd-grey-alpha.psd", 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CDib image;
    ASSERT_EQ(image.LoadFile(SpecFor(Fixture(c.file)), true), kLoadFileLoaded);
    ASSERT_EQ(image.BitsPerPixel(), c.bits);
    ASSERT_EQ(image.Width(), kWidth);
    ASSERT_EQ(image.Height(), kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Colour got = PixelAt(image, x, y);
        EXPECT_EQ(got.r, kGreys[y][x]) << x << "," << y;
        EXPECT_EQ(got.g, kGreys[y][x]) << x << "," << y;
        EXPECT_EQ(got.b, kGreys[y][x]) << x << "," << y;
      }
    }
  }
}

TEST(ImageReaders, RowsArePaddedWithZeros) {
  // 7 pixels of 24 bits make 21 bytes a row, stored in 24.
  for (const char* file : {"bmp24.bmp", "tga24-top.tga", "tif24-strips.tif", "psd-rgb-rle.psd", "jpeg-grey.jpg"}) {
    SCOPED_TRACE(file);
    CDib image;
    ASSERT_EQ(image.LoadFile(SpecFor(Fixture(file)), true), kLoadFileLoaded);
    const int used = image.Width() * 3;
    for (int y = 0; y < image.Height(); ++y)
      for (int k = used; k < image.RowLength(); ++k)
        EXPECT_EQ(image.Row(y)[k], 0) << "row " << y << " byte " << k;
  }
}

TEST(ImageReaders, JpegColourAndGreyDecodeTo24Bits) {
  // jpeg-colour.jpg: 8 by 8 blocks, red and green over blue and white.
  CDib colour;
  ASSERT_EQ(colour.LoadFile(SpecFor(Fixture("jpeg-colour.jpg")), true), kLoadFileLoaded);
  ASSERT_EQ(colour.Width(), 16);
  ASSERT_EQ(colour.Height(), 16);
  ASSERT_EQ(colour.BitsPerPixel(), 24);
  const struct {
    int x, y;
    Colour want;
  } blocks[] = {{3, 3, {255, 0, 0}}, {12, 3, {0, 255, 0}}, {3, 12, {0, 0, 255}}, {12, 12, {255, 255, 255}}};
  for (const auto& b : blocks) {
    const Colour got = PixelAt(colour, b.x, b.y);
    ExpectNear(got.r, b.want.r, 12, "red", b.x, b.y);
    ExpectNear(got.g, b.want.g, 12, "green", b.x, b.y);
    ExpectNear(got.b, b.want.b, 12, "blue", b.x, b.y);
  }

  // jpeg-grey.jpg: greys.pgm with every level an 8 by 8 block.
  CDib grey;
  ASSERT_EQ(grey.LoadFile(SpecFor(Fixture("jpeg-grey.jpg")), true), kLoadFileLoaded);
  ASSERT_EQ(grey.Width(), kWidth * 8);
  ASSERT_EQ(grey.Height(), kHeight * 8);
  ASSERT_EQ(grey.BitsPerPixel(), 24);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Colour got = PixelAt(grey, 8 * x + 4, 8 * y + 4);
      ExpectNear(got.r, kGreys[y][x], 4, "grey", x, y);
      EXPECT_EQ(got.r, got.g);
      EXPECT_EQ(got.r, got.b);
    }
  }
}
