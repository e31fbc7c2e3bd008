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
    {"tga24-rle.tga", 24, false, 0},
    {"tga24-rle-top.tga", 24, false, 0},
    {"tga32-rle.tga", 32, true, 0},
    {"tga8-mapped-rle.tga", 8, false, 0},
    {"bmp8-rle.bmp", 8, false, 0},
    {"tif24.tif", 24, false, 0},
    {"tif24-strips.tif", 24, false, 0},
    {"tif24-be.tif", 24, false, 0},
    {"tif32.tif", 32, true, 0},
    {"tif24-lzw.tif", 24, false, 0},
    {"tif24-deflate.tif", 24, false, 0},
    {"tif24-packbits.tif", 24, false, 0},
    {"tif24-tiles.tif", 24, false, 0},
    {"tif24-planes.tif", 24, false, 0},
    {"tif48.tif", 24, false, 0},     // 16-bit samples keep their high byte
    {"tif64-lzw.tif", 32, true, 0},
    {"tif8-palette.tif", 24, false, 0},
    {"psd-rgb.psd", 24, false, 0},
    {"psd-rgb-rle.psd", 24, false, 0},
    {"psd-rgb16-rle.psd", 24, false, 0},
    {"psd-rgba-rle.psd", 32, true, 0},
    {"psd-indexed.psd", 24, false, 0},
    {"psd-indexed-rle.psd", 24, false, 0},
    {"png-rgb.png", 24, false, 0},
    {"png-rgb16.png", 24, false, 0},
    {"png-rgb-interlaced.png", 24, false, 0},
    {"png-palette.png", 24, false, 0},
    {"png-rgba.png", 32, true, 0},
    {"png-rgba16-interlaced.png", 32, true, 0},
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
      {"tga8-grey-rle.tga", 8},
      {"png-grey.png", 8},
      {"tif16.tif", 32}, // grey and alpha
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

namespace {

void ExpectSamePicture(const CDib& got, const CDib& want) {
  ASSERT_EQ(got.Width(), want.Width());
  ASSERT_EQ(got.Height(), want.Height());
  for (int y = 0; y < want.Height(); ++y) {
    for (int x = 0; x < want.Width(); ++x) {
      const Colour a = PixelAt(got, x, y);
      const Colour b = PixelAt(want, x, y);
      ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << "at " << x << "," << y;
    }
  }
}

} // namespace

TEST(ImageReaders, RunLengthPicturesMatchTheirPlainTwin) {
  // blocks-*: one 16 by 16 picture of four 8 by 8 blocks, so the coders find runs.
  CDib plain;
  ASSERT_EQ(plain.LoadFile(SpecFor(Fixture("blocks-tga24.tga")), true), kLoadFileLoaded);
  for (const char* file : {"blocks-tga24-rle.tga", "blocks-bmp8-rle.bmp"}) {
    SCOPED_TRACE(file);
    CDib coded;
    ASSERT_EQ(coded.LoadFile(SpecFor(Fixture(file)), true), kLoadFileLoaded);
    ExpectSamePicture(coded, plain);
  }
}

TEST(ImageReaders, FourBitRunLengthBitmapsBecome8BitImages) {
  // 5 by 3, bottom row first: a run of alternating halves; a literal of three pixels and a
  // run of two; a move right by two, then a run. No image tool here writes RLE4.
  std::vector<uint8_t> b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14 + 40 + 64, 0, 0, 0, 40, 0, 0, 0,
                            5, 0, 0, 0, 3, 0, 0, 0, 1, 0, 4, 0, 2, 0, 0, 0};
  b.resize(14 + 40, 0);
  for (int k = 0; k < 16; ++k) {
    const std::vector<uint8_t> entry = {static_cast<uint8_t>(k * 3), static_cast<uint8_t>(k * 5),
                                        static_cast<uint8_t>(k * 7), 0};
    b.insert(b.end(), entry.begin(), entry.end());
  }
  const std::vector<uint8_t> codes = {5, 0x12,         0, 0,                // row 0: 1 2 1 2 1
                                      0, 3, 0x34, 0x50, 2, 0x66, 0, 0,     // row 1: 3 4 5 6 6
                                      0, 2, 2, 0,      3, 0x9a,   0, 1};    // row 2: . . 9 10 9
  b.insert(b.end(), codes.begin(), codes.end());
  CDib image;
  ASSERT_EQ(LoadPath(image, WriteTemp("rle4.bmp", b)), kLoadOk);
  ASSERT_EQ(image.BitsPerPixel(), 8);
  ASSERT_EQ(image.Width(), 5);
  const int want[3][5] = {{0, 0, 9, 10, 9}, {3, 4, 5, 6, 6}, {1, 2, 1, 2, 1}}; // top row first
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const Colour c = PixelAt(image, x, y);
      const int k = want[y][x];
      EXPECT_EQ(c.b, k * 3) << x << "," << y;
      EXPECT_EQ(c.g, k * 5) << x << "," << y;
      EXPECT_EQ(c.r, k * 7) << x << "," << y;
    }
  }
}

TEST(ImageReaders, PngTransparencyBecomesAlpha) {
  // A tRNS chunk makes its colour transparent in every kind of picture that has one: the
  // palette entry, the RGB colour or the grey level of the top left pixel (red, and black).
  const struct {
    const char* file;
    bool grey;
  } keyed[] = {{"png-palette-trns.png", false}, {"png-rgb-trns.png", false}, {"png-grey-trns.png", true}};
  for (const auto& k : keyed) {
    SCOPED_TRACE(k.file);
    CDib picture;
    ASSERT_EQ(picture.LoadFile(SpecFor(Fixture(k.file)), true), kLoadFileLoaded);
    ASSERT_EQ(picture.BitsPerPixel(), 32);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Colour got = PixelAt(picture, x, y);
        EXPECT_EQ(got.a, x == 0 && y == 0 ? 0 : 255) << x << "," << y;
        if (got.a != 0) {
          EXPECT_EQ(got.r, k.grey ? kGreys[y][x] : kColours[y][x].r) << x << "," << y;
          EXPECT_EQ(got.b, k.grey ? kGreys[y][x] : kColours[y][x].b) << x << "," << y;
        }
      }
    }
  }
  // Grey and alpha: the grey in all three colours, the alpha beside it.
  CDib grey;
  ASSERT_EQ(grey.LoadFile(SpecFor(Fixture("png-grey-alpha.png")), true), kLoadFileLoaded);
  ASSERT_EQ(grey.BitsPerPixel(), 32);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Colour got = PixelAt(grey, x, y);
      EXPECT_EQ(got.r, kGreys[y][x]);
      EXPECT_EQ(got.g, kGreys[y][x]);
      EXPECT_EQ(got.b, kGreys[y][x]);
      EXPECT_EQ(got.a, kAlpha[y][x]);
    }
  }
}

namespace {

// Sets the fourth byte of every pixel of an uncompressed 32-bit picture whose rows (no padding
// at 7 pixels) start at offset.
void SetFourthBytes(std::vector<uint8_t>& bytes, size_t offset, uint8_t value) {
  for (size_t k = 0; k < static_cast<size_t>(kWidth * kHeight); ++k)
    bytes[offset + 4 * k + 3] = value;
}

size_t Le32At(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<size_t>(b[at + 3]) << 24);
}

// The little-endian TIFF's first directory entry with this tag; its value field is 8 bytes on.
size_t TiffEntry(const std::vector<uint8_t>& b, int tag) {
  const size_t directory = Le32At(b, 4);
  const size_t count = b[directory] | (b[directory + 1] << 8);
  for (size_t k = 0; k < count; ++k) {
    const size_t at = directory + 2 + 12 * k;
    if ((b[at] | (b[at + 1] << 8)) == tag)
      return at;
  }
  return 0;
}

} // namespace

TEST(ImageReaders, TheFourthByteIsAlphaOnlyWhereTheFileSaysSo) {
  // Each case is a 32-bit fixture with real transparency, changed the way a tool that writes no
  // alpha leaves it: the picture must show opaque with its colours.
  struct Case {
    const char* what;
    const char* file;
    void (*change)(std::vector<uint8_t>&);
  };
  const Case cases[] = {
      {"bitmap without mask, fourth bytes 0", "bmp32.bmp",
       [](std::vector<uint8_t>& b) { SetFourthBytes(b, Le32At(b, 10), 0); }},
      {"bitmap whose alpha mask is 0", "bmp32-bitfields.bmp",
       [](std::vector<uint8_t>& b) { b[14 + 52] = b[14 + 53] = b[14 + 54] = b[14 + 55] = 0; }},
      {"Targa with 0 alpha bits", "tga32.tga", [](std::vector<uint8_t>& b) { b[17] &= 0xf0; }},
      {"Targa with alpha bits, alpha 0 everywhere", "tga32.tga",
       [](std::vector<uint8_t>& b) { SetFourthBytes(b, 18 + b[0], 0); }},
      {"TIFF whose extra sample is unspecified", "tif32.tif",
       [](std::vector<uint8_t>& b) {
         const size_t entry = TiffEntry(b, 338);
         ASSERT_NE(entry, 0u) << "the fixture marks its extra sample";
         b[entry + 8] = b[entry + 9] = 0;
       }},
      {"TIFF with alpha 0 everywhere", "tif32.tif",
       [](std::vector<uint8_t>& b) { SetFourthBytes(b, Le32At(b, TiffEntry(b, 273) + 8), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = ReadBytes(Fixture(c.file));
    c.change(bytes);
    CDib image;
    ASSERT_EQ(LoadPath(image, WriteTemp(std::string("opaque-") + c.file, bytes)), kLoadOk);
    ASSERT_EQ(image.BitsPerPixel(), 32);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Colour got = PixelAt(image, x, y);
        EXPECT_EQ(got.a, 255) << x << "," << y;
        EXPECT_EQ(got.r, kColours[y][x].r) << x << "," << y;
        EXPECT_EQ(got.b, kColours[y][x].b) << x << "," << y;
      }
    }
  }
}
