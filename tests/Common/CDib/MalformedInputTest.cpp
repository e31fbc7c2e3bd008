// Damaged and hand-made files: every one gives a result code, reads and writes nothing
// outside its buffers (run these under the sanitizer build to see that) and never hangs.
#include "ReaderTestSupport.h"

#include "Common/CDib/Readers.h"

#include <cstring>

using namespace readertest;

namespace {

void PutBe16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  PutBe16(b, at, v >> 16);
  PutBe16(b, at + 2, v & 0xffff);
}
void AppendBe16(std::vector<uint8_t>& b, uint32_t v) {
  b.resize(b.size() + 2);
  PutBe16(b, b.size() - 2, v);
}
void AppendBe32(std::vector<uint8_t>& b, uint32_t v) {
  b.resize(b.size() + 4);
  PutBe32(b, b.size() - 4, v);
}
void AppendLe16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void AppendLe32(std::vector<uint8_t>& b, uint32_t v) {
  AppendLe16(b, v & 0xffff);
  AppendLe16(b, v >> 16);
}

// A Photoshop file: the header, colourBytes of colour data, empty resource and layer
// sections, then compression and the image data as given.
std::vector<uint8_t> Photoshop(int channels, int width, int height, int mode, uint32_t colourBytes,
                               uint32_t compression, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
  AppendBe16(b, channels);
  AppendBe32(b, height);
  AppendBe32(b, width);
  AppendBe16(b, 8);
  AppendBe16(b, mode);
  AppendBe32(b, colourBytes);
  b.resize(b.size() + colourBytes);
  AppendBe32(b, 0);
  AppendBe32(b, 0);
  AppendBe16(b, compression);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

struct TiffEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint32_t value;
};

// A little-endian TIFF whose directory sits at directoryAt, with pixels placed by the entries.
std::vector<uint8_t> Tiff(size_t directoryAt, const std::vector<TiffEntry>& entries, size_t size) {
  std::vector<uint8_t> b = {'I', 'I', 42, 0};
  AppendLe32(b, static_cast<uint32_t>(directoryAt));
  b.resize(directoryAt);
  AppendLe16(b, static_cast<uint32_t>(entries.size()));
  for (const TiffEntry& e : entries) {
    AppendLe16(b, e.tag);
    AppendLe16(b, e.type);
    AppendLe32(b, e.count);
    AppendLe32(b, e.value);
  }
  if (b.size() < size)
    b.resize(size);
  return b;
}

bool IsResultCode(int code) {
  return code >= kLoadOk && code <= kLoadNoMemory;
}

} // namespace

TEST(MalformedImages, EveryCutOfEveryFixtureGivesAResultCode) {
  const char* files[] = {"bmp8.bmp",
                         "bmp8-v5.bmp",
                         "bmp24.bmp",
                         "bmp32-bitfields.bmp",
                         "tga8-mapped.tga",
                         "tga16.tga",
                         "tga24-top.tga",
                         "tga32.tga",
                         "tga24-rle.tga",
                         "tga32-rle.tga",
                         "tga8-mapped-rle.tga",
                         "blocks-tga24-rle.tga",
                         "blocks-bmp8-rle.bmp",
                         "png-rgb.png",
                         "png-palette-trns.png",
                         "png-rgba16-interlaced.png",
                         "png-grey-alpha.png",
                         "tif24.tif",
                         "tif24-strips.tif",
                         "tif24-lzw.tif",
                         "tif24-tiles.tif",
                         "tif64-lzw.tif",
                         "tif24-be.tif",
                         "tif8.tif",
                         "psd-rgb.psd",
                         "psd-rgb-rle.psd",
                         "psd-rgb16-rle.psd",
                         "psd-rgba-rle.psd",
                         "psd-indexed-rle.psd",
                         "psd-grey-alpha.psd",
                         "jpeg-colour.jpg",
                         "jpeg-grey.jpg"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> whole = ReadBytes(Fixture(file));
    CDib image;
    for (size_t length = 0; length < whole.size(); ++length) {
      const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(length));
      const int code = LoadPath(image, WriteTemp(std::string("cut-") + file, cut));
      ASSERT_TRUE(IsResultCode(code)) << "at " << length << " bytes: " << code;
    }
  }
}

TEST(MalformedImages, PhotoshopLimits) {
  CDib image;
  // Colour-mode data longer than the 768 + 768 byte table.
  EXPECT_EQ(LoadPath(image, WriteTemp("long-colours.psd", Photoshop(3, 2, 2, 2, 1537, 0, {}))), kLoadUnreadable);
  // Row counts of 200 bytes for rows of 2 pixels: more than the channel buffer can hold.
  std::vector<uint8_t> counts;
  for (int k = 0; k < 3 * 2; ++k)
    AppendBe16(counts, 200);
  counts.resize(counts.size() + 1200, 0);
  EXPECT_EQ(LoadPath(image, WriteTemp("long-runs.psd", Photoshop(3, 2, 2, 3, 0, 1, counts))), kLoadUnreadable);
  // Run-length data cut short: the rows it holds load, the others stay zero, and the load fails.
  std::vector<uint8_t> rows;
  for (int k = 0; k < 3 * 2; ++k)
    AppendBe16(rows, 2);
  for (const uint8_t v : {0xff, 0x40, 0xff, 0x41, 0xff, 0x50}) // red: rows of 0x40 and 0x41; green...
    rows.push_back(v);
  EXPECT_EQ(LoadPath(image, WriteTemp("short-runs.psd", Photoshop(3, 2, 2, 3, 0, 1, rows))), kLoadUnreadable);
  EXPECT_EQ(PixelAt(image, 1, 0).r, 0x40);
  EXPECT_EQ(PixelAt(image, 1, 1).r, 0x41);
  EXPECT_EQ(PixelAt(image, 0, 0).g, 0x50);
  EXPECT_EQ(PixelAt(image, 0, 1).g, 0);
  EXPECT_EQ(PixelAt(image, 0, 0).b, 0);
}

TEST(MalformedImages, PhotoshopFiveChannelsLoadAs32Bits) {
  // Raw channels of one pixel: red 10, green 20, blue 30, then 40 and 50.
  CDib image;
  ASSERT_EQ(LoadPath(image, WriteTemp("five.psd", Photoshop(5, 1, 1, 3, 0, 0, {10, 20, 30, 40, 50}))), kLoadOk);
  ASSERT_EQ(image.BitsPerPixel(), 32);
  const uint8_t* p = image.Row(0);
  EXPECT_EQ(p[0], 30);
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[2], 10);
  EXPECT_EQ(p[3], 40);
}

TEST(MalformedImages, TiffDirectoriesAnywhereAndHostileCounts) {
  // Two by one pixels at offset 8, without strip byte counts; the directory lies past 4096 bytes.
  const std::vector<TiffEntry> plain = {{256, 3, 1, 2}, {257, 3, 1, 1}, {258, 3, 1, 8}, {273, 4, 1, 8}, {277, 3, 1, 3}};
  std::vector<uint8_t> straddling = Tiff(4090, plain, 0);
  const uint8_t pixels[] = {1, 2, 3, 4, 5, 6};
  std::memcpy(straddling.data() + 8, pixels, sizeof(pixels));
  CDib image;
  ASSERT_EQ(LoadPath(image, WriteTemp("straddle.tif", straddling)), kLoadOk);
  ASSERT_EQ(image.Width(), 2);
  EXPECT_EQ(PixelAt(image, 1, 0).r, 4);
  EXPECT_EQ(PixelAt(image, 1, 0).b, 6);

  // Four billion strips, strip offsets past the file, a directory of 65535 entries in a file far
  // too short for them, a directory offset past the end: refused, nothing read out of bounds.
  const std::vector<TiffEntry> hostile = {
      {256, 3, 1, 8}, {257, 3, 1, 8}, {258, 3, 1, 8}, {273, 4, 0xffffffffu, 0x7ffffff0u}, {277, 3, 1, 3}, {278, 4, 1, 0}};
  EXPECT_EQ(LoadPath(image, WriteTemp("strips.tif", Tiff(8, hostile, 200))), kLoadUnreadable);
  std::vector<uint8_t> counted = Tiff(8, plain, 0);
  counted[8] = 0xff;
  counted[9] = 0xff;
  EXPECT_EQ(LoadPath(image, WriteTemp("count.tif", counted)), kLoadUnreadable);
  std::vector<uint8_t> lost = Tiff(8, plain, 0);
  lost[7] = 0x70;
  EXPECT_EQ(LoadPath(image, WriteTemp("lost.tif", lost)), kLoadUnreadable);
  // A strip that is not in the file leaves its rows zero; the picture still loads.
  const std::vector<TiffEntry> shortStrip = {{256, 3, 1, 2}, {257, 3, 1, 1}, {258, 3, 1, 8},
                                             {273, 4, 1, 100}, {277, 3, 1, 3}, {279, 4, 1, 6}};
  EXPECT_EQ(LoadPath(image, WriteTemp("short.tif", Tiff(8, shortStrip, 0))), kLoadOk);
  EXPECT_EQ(image.Row(0)[0], 0);
}

TEST(MalformedImages, TargaAndBitmapHeaders) {
  const auto targa = [](int depth, int type) {
    std::vector<uint8_t> b(18, 0);
    b[2] = static_cast<uint8_t>(type);
    b[12] = 4;
    b[14] = 2;
    b[16] = static_cast<uint8_t>(depth);
    b.resize(18 + 64, 0x11);
    return b;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int code;
  } cases[] = {
      {"15-bit Targa", targa(15, 2), kLoadUnreadable},
      {"7-bit Targa", targa(7, 2), kLoadUnreadable},
      {"33-bit Targa", targa(33, 2), kLoadUnreadable},
      // 0x11 heads a literal of 18 pixels: the first packet fills all 8 and stops there.
      {"run-length colour-mapped Targa", targa(8, 9), kLoadOk},
      {"Targa type 12", targa(24, 12), kLoadCompressed},
      {"Targa with no image data", targa(24, 0), kLoadOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CDib image;
    EXPECT_EQ(LoadPath(image, WriteTemp("case.tga", c.bytes)), c.code);
  }

  // A 12-bit bitmap and one with an old 12-byte core header.
  std::vector<uint8_t> twelve = ReadBytes(Fixture("bmp24.bmp"));
  twelve[28] = 12;
  std::vector<uint8_t> core = ReadBytes(Fixture("bmp24.bmp"));
  core[14] = 12;
  CDib image;
  EXPECT_EQ(LoadPath(image, WriteTemp("twelve.bmp", twelve)), kLoadUnreadable);
  EXPECT_EQ(LoadPath(image, WriteTemp("core.bmp", core)), kLoadUnreadable);
}

TEST(MalformedImages, RunLengthCodesStayInsideTheirRows) {
  // A 3 by 2 Targa (rows of 9 bytes padded to 12) with one run of 128 pixels: it fills the
  // picture and nothing beyond, not even the padding.
  std::vector<uint8_t> targa(18, 0);
  targa[2] = 10;
  targa[12] = 3;
  targa[14] = 2;
  targa[16] = 24;
  for (uint8_t v : {0xff, 10, 20, 30, 0x85, 1, 2, 3})
    targa.push_back(v);
  CDib image;
  ASSERT_EQ(LoadPath(image, WriteTemp("run.tga", targa)), kLoadOk);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(PixelAt(image, x, y).b, 10);
    for (int k = 9; k < 12; ++k)
      EXPECT_EQ(image.Row(y)[k], 0);
  }
  // The same picture cut inside a run: one literal pixel, then a run of 5 whose pixel has only
  // two of its three bytes. The run is not drawn: nothing past the input is read.
  targa.resize(18);
  for (uint8_t v : {0x00, 1, 2, 3, 0x84, 10, 20})
    targa.push_back(v);
  ASSERT_EQ(LoadPath(image, WriteTemp("cut-run.tga", targa)), kLoadOk);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const bool first = x == 0 && y == 1; // the file's first pixel: bottom left
      EXPECT_EQ(PixelAt(image, x, y).b, first ? 1 : 0) << x << "," << y;
      EXPECT_EQ(PixelAt(image, x, y).g, first ? 2 : 0) << x << "," << y;
    }

  // A 3 by 2 RLE8 bitmap: a run of 200 on a row of 3 (rows padded to 4), the row's end, then
  // a literal longer than the file.
  std::vector<uint8_t> bitmap = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  AppendLe32(bitmap, 40);
  AppendLe32(bitmap, 3);
  AppendLe32(bitmap, 2);
  AppendLe16(bitmap, 1);
  AppendLe16(bitmap, 8);
  AppendLe32(bitmap, 1);
  bitmap.resize(14 + 40 + 1024, 0);
  bitmap[10] = static_cast<uint8_t>(bitmap.size() & 0xff);
  bitmap[11] = static_cast<uint8_t>(bitmap.size() >> 8);
  const std::vector<uint8_t> header = bitmap;
  for (uint8_t v : {200, 7, 0, 0, 0, 250, 9, 9})
    bitmap.push_back(v);
  ASSERT_EQ(LoadPath(image, WriteTemp("run.bmp", bitmap)), kLoadOk);
  ASSERT_EQ(image.BitsPerPixel(), 8);
  EXPECT_EQ(std::vector<uint8_t>(image.Row(0), image.Row(0) + 4), (std::vector<uint8_t>{7, 7, 7, 0}));
  EXPECT_EQ(std::vector<uint8_t>(image.Row(1), image.Row(1) + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
  // A move past the top ends the picture: the run after it writes nothing.
  bitmap = header;
  for (uint8_t v : {0, 2, 1, 5, 3, 4})
    bitmap.push_back(v);
  ASSERT_EQ(LoadPath(image, WriteTemp("move.bmp", bitmap)), kLoadOk);
  for (int y = 0; y < 2; ++y)
    EXPECT_EQ(std::vector<uint8_t>(image.Row(y), image.Row(y) + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(MalformedImages, JpegDamage) {
  std::vector<uint8_t> jpeg = ReadBytes(Fixture("jpeg-colour.jpg"));
  CDib image;
  // The header survives, the picture data is noise: decoded as well as it goes, or refused.
  std::vector<uint8_t> noisy = jpeg;
  for (size_t k = noisy.size() / 2; k + 2 < noisy.size(); ++k)
    noisy[k] = static_cast<uint8_t>(k * 37);
  const int code = LoadPath(image, WriteTemp("noisy.jpg", noisy));
  EXPECT_TRUE(code == kLoadOk || code == kLoadUnreadable) << code;
  // Cut inside the picture data: the rows the file does not reach stay zero.
  std::vector<uint8_t> gradient = ReadBytes(Fixture("jpeg-gradient.jpg"));
  gradient.resize(gradient.size() - 120);
  ASSERT_EQ(LoadPath(image, WriteTemp("short.jpg", gradient)), kLoadOk);
  EXPECT_NE(PixelAt(image, 0, 0).r, 0);
  for (int k = 0; k < image.RowLength(); ++k)
    ASSERT_EQ(image.Row(0)[k], 0);
}

TEST(PackBits, DecodesRunsAndStopsAtEitherEnd) {
  const struct {
    const char* what;
    std::vector<uint8_t> in;
    size_t room;
    std::vector<uint8_t> out;
  } cases[] = {
      {"literal and repeat", {2, 'a', 'b', 'c', 0xfd, 'x'}, 16, {'a', 'b', 'c', 'x', 'x', 'x', 'x'}},
      {"-128 is skipped", {0x80, 0, 'q'}, 16, {'q'}},
      {"literal cut by the input", {5, 'a', 'b'}, 16, {'a', 'b'}},
      {"repeat without its byte", {'\x01', 'a', 'b', 0xfe}, 16, {'a', 'b'}},
      {"output full in a literal", {3, 'a', 'b', 'c', 'd'}, 2, {'a', 'b'}},
      {"output full in a repeat", {0x81, 'z'}, 5, {'z', 'z', 'z', 'z', 'z'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> out(c.room, 0xee);
    const size_t made = DecodePackBits(c.in.data(), c.in.size(), out.data(), out.size());
    ASSERT_EQ(made, c.out.size());
    EXPECT_TRUE(std::equal(c.out.begin(), c.out.end(), out.begin()));
    if (made < out.size()) {
      EXPECT_EQ(out[made], 0xee);
    }
  }
}
