// Format detection, result codes and the messages LoadFile shows for them.
#include "ReaderTestSupport.h"

using namespace readertest;

namespace {

void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k)
    bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

void PutLe16(std::vector<uint8_t>& bytes, size_t at, uint16_t v) {
  bytes[at] = static_cast<uint8_t>(v);
  bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Where the value field of a little-endian TIFF's first directory entry with tag lies.
size_t TiffValueAt(const std::vector<uint8_t>& b, int tag) {
  const size_t directory = b[4] | b[5] << 8 | b[6] << 16 | static_cast<size_t>(b[7]) << 24;
  const int count = b[directory] | b[directory + 1] << 8;
  for (int i = 0; i < count; ++i) {
    const size_t entry = directory + 2 + 12 * static_cast<size_t>(i);
    if ((b[entry] | b[entry + 1] << 8) == tag)
      return entry + 8;
  }
  ADD_FAILURE() << "no tag " << tag;
  return 0;
}

struct RejectCase {
  const char* what;
  std::string path;
  int code;
  const char* message;
};

std::vector<RejectCase> RejectCases() {
  std::vector<uint8_t> wide = ReadBytes(Fixture("bmp24.bmp"));
  PutLe32(wide, 18, 8193);
  std::vector<uint8_t> topDown = ReadBytes(Fixture("bmp24.bmp"));
  PutLe32(topDown, 22, static_cast<uint32_t>(-3));
  // Run-length codes for a depth they do not fit, and a Targa type beyond the run-length ones.
  std::vector<uint8_t> runLength24 = ReadBytes(Fixture("bmp24.bmp"));
  PutLe32(runLength24, 30, 1);
  std::vector<uint8_t> huffmanTarga = ReadBytes(Fixture("tga24.tga"));
  huffmanTarga[2] = 32;
  // tif24.tif's directory entries, changed in place: compression, bits per sample, width.
  std::vector<uint8_t> unknownTiff = ReadBytes(Fixture("tif24.tif"));
  PutLe16(unknownTiff, TiffValueAt(unknownTiff, 259), 12345);
  std::vector<uint8_t> bilevelTiff = ReadBytes(Fixture("tif8.tif"));
  PutLe16(bilevelTiff, TiffValueAt(bilevelTiff, 258), 1);
  std::vector<uint8_t> wideTiff = ReadBytes(Fixture("tif24.tif"));
  PutLe16(wideTiff, TiffValueAt(wideTiff, 256), 8193);
  return {
      {"4-bit bitmap", Fixture("bmp4.bmp"), kLoadTooFewColours, "Images must have 256 colors or more"},
      {"run-length 24-bit bitmap", WriteTemp("rle24.bmp", runLength24), kLoadCompressed,
       "Can't read compressed images"},
      {"bitmap 8193 wide", WriteTemp("wide.bmp", wide), kLoadTooLarge, "Images must be smaller than 8192 pixels"},
      {"top-down bitmap", WriteTemp("topdown.bmp", topDown), kLoadNoMemory, "Not enough memory to load image"},
      {"Huffman-coded Targa", WriteTemp("huffman.tga", huffmanTarga), kLoadCompressed,
       "Can't read compressed images"},
      {"TIFF in a compression this system lacks", WriteTemp("unknown.tif", unknownTiff), kLoadCompressed,
       "Can't read compressed images"},
      {"two-colour TIFF", WriteTemp("bilevel.tif", bilevelTiff), kLoadTooFewColours,
       "Images must have 256 colors or more"},
      {"TIFF 8193 wide", WriteTemp("wide.tif", wideTiff), kLoadTooLarge, "Images must be smaller than 8192 pixels"},
      {"CMYK Photoshop", Fixture("psd-cmyk.psd"), kLoadUnreadable, "Can't read image file  [ 3 ]"},
      {"text named .jpg", WriteTemp("notes.jpg", {'h', 'e', 'l', 'l', 'o', '\n'}), kLoadUnreadable,
       "Can't read image file  [ 3 ]"},
  };
}

} // namespace

TEST(ImageLoad, RejectedFilesGiveTheirCodeAndMessage) {
  for (const RejectCase& c : RejectCases()) {
    SCOPED_TRACE(c.what);
    CDib image;
    EXPECT_EQ(LoadPath(image, c.path), c.code);
    MessageCatcher catcher;
    EXPECT_EQ(image.LoadFile(SpecFor(c.path), true), kLoadFileFailed);
    ASSERT_EQ(catcher.shown.size(), 1u);
    EXPECT_EQ(catcher.shown[0], c.message);
    // Without messages the same failure is quiet.
    EXPECT_EQ(image.LoadFile(SpecFor(c.path), false), kLoadFileFailedQuietly);
    EXPECT_EQ(catcher.shown.size(), 1u);
  }
}

TEST(ImageLoad, MissingFile) {
  CDib image(5, 4, 24);
  image.Row(0)[0] = 77;
  MessageCatcher catcher;
  const FileSpec missing = SpecFor(Fixture("no-such-picture.bmp"));
  EXPECT_EQ(image.LoadFile(missing, false), kLoadFileFailedQuietly);
  EXPECT_TRUE(catcher.shown.empty());
  EXPECT_EQ(image.Width(), 5);
  EXPECT_EQ(image.Row(0)[0], 77);
  EXPECT_EQ(image.LoadFile(missing, true), kLoadFileFailed);
  ASSERT_EQ(catcher.shown.size(), 1u);
  // The message names the picture and why, on one line, whatever the file is called.
  EXPECT_EQ(catcher.shown[0], "Can't open graphics file " + std::string(missing.name) + ": " + std::strerror(ENOENT));
  const FileSpec odd = SpecFor(Fixture("line\nbreak.bmp"));
  EXPECT_EQ(image.LoadFile(odd, true), kLoadFileFailed);
  ASSERT_EQ(catcher.shown.size(), 2u);
  EXPECT_EQ(catcher.shown[1].find('\n'), std::string::npos) << catcher.shown[1];
  EXPECT_NE(catcher.shown[1].find("line\\nbreak.bmp: "), std::string::npos) << catcher.shown[1];
}

TEST(ImageLoad, ImageWithoutHeader) {
  // A failed Create leaves the image without a header; loads then do nothing.
  CDib image(0, 0, 24);
  ASSERT_FALSE(image.HasHeader());
  MessageCatcher catcher;
  EXPECT_EQ(image.LoadFile(SpecFor(Fixture("bmp24.bmp")), true), kLoadFileFailed);
  EXPECT_TRUE(catcher.shown.empty());
  EXPECT_EQ(LoadPath(image, Fixture("bmp24.bmp")), kLoadNoHeader);
}

TEST(ImageLoad, ReaderIsChosenBySignatureThenName) {
  const std::vector<uint8_t> targa = ReadBytes(Fixture("tga24.tga"));
  const std::vector<uint8_t> jpeg = ReadBytes(Fixture("jpeg-colour.jpg"));
  const std::vector<uint8_t> tiff = ReadBytes(Fixture("tif24.tif"));
  const std::vector<uint8_t> png = ReadBytes(Fixture("png-rgb.png"));
  const struct {
    const char* name;
    const std::vector<uint8_t>& bytes;
    int code;
    int width;
  } cases[] = {
      // The JFIF marker alone finds the JPEG reader.
      {"picture.dat", jpeg, kLoadOk, 16},
      // ".JP" or ".jp" anywhere in the name sends a file without the marker there too...
      {"picture.JPG", targa, kLoadUnreadable, 0},
      {"set.jpeg.d-picture", targa, kLoadUnreadable, 0},
      // ...but other spellings do not: a Targa file loads as one.
      {"picture.Jpg", targa, kLoadOk, kWidth},
      // Signatures win over names.
      {"scan.jpg", tiff, kLoadOk, kWidth},
      {"photo.jpg", png, kLoadOk, kWidth},
      {"picture.tga", png, kLoadOk, kWidth},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDib image;
    EXPECT_EQ(LoadPath(image, WriteTemp(c.name, c.bytes)), c.code);
    if (c.code == kLoadOk) {
      EXPECT_EQ(image.Width(), c.width);
    }
  }
}

TEST(ImageLoad, LoadingAgainAtTheSameSizeStartsFromZero) {
  // Create keeps the pixels of an image of the same size and depth; a load must not show
  // them through rows the file does not reach, nor keep an earlier palette.
  CDib image;
  ASSERT_EQ(LoadPath(image, Fixture("bmp8.bmp")), kLoadOk);
  ASSERT_EQ(LoadPath(image, Fixture("tga8-grey.tga")), kLoadOk);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      EXPECT_EQ(PixelAt(image, x, y).g, kGreys[y][x]);

  // Files cut after their bottom row: the rows above it stay zero.
  const struct {
    const char* file;
    size_t cut;
  } cases[] = {{"bmp24.bmp", 2 * 24}, {"tga24.tga", 2 * kWidth * 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<uint8_t> bytes = ReadBytes(Fixture(c.file));
    ASSERT_EQ(LoadPath(image, Fixture(c.file)), kLoadOk);
    bytes.resize(bytes.size() - c.cut);
    ASSERT_EQ(LoadPath(image, WriteTemp(std::string("short-") + c.file, bytes)), kLoadOk);
    for (int x = 0; x < kWidth; ++x)
      EXPECT_EQ(PixelAt(image, x, kHeight - 1).b, kColours[kHeight - 1][x].b);
    for (int y = 0; y < kHeight - 1; ++y)
      for (int k = 0; k < image.RowLength(); ++k)
        EXPECT_EQ(image.Row(image.Height() - 1 - y)[k], 0);
  }
}

TEST(ImageLoad, BitmapFileSizeFieldIsNotTrusted) {
  // Some writers leave the file size field 0; the rows are there all the same.
  std::vector<uint8_t> bytes = ReadBytes(Fixture("bmp24.bmp"));
  PutLe32(bytes, 2, 0);
  CDib image;
  ASSERT_EQ(LoadPath(image, WriteTemp("nosize.bmp", bytes)), kLoadOk);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      EXPECT_EQ(PixelAt(image, x, y).r, kColours[y][x].r);
}
