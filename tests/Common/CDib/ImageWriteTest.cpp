// Still pictures written from rendered frames: every format keeps every pixel where it was.
#include "Common/CDib/ImageWrite.h"

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>

namespace {

// A 5 by 3 picture (odd width: rows are padded) whose every pixel is different.
void MakePicture(CDib& image) {
  ASSERT_TRUE(image.Create(5, 3, 24));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      uint8_t* p = image.Row(y) + 3 * x;
      p[0] = static_cast<uint8_t>(10 * x + y);  // blue
      p[1] = static_cast<uint8_t>(100 + y);     // green
      p[2] = static_cast<uint8_t>(200 + x);     // red
    }
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
unsigned U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }

struct PngReader {
  const std::vector<uint8_t>* bytes;
  size_t at = 8;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
  if (r->at + n > r->bytes->size())
    png_error(png, "short");
  std::memcpy(out, r->bytes->data() + r->at, n);
  r->at += n;
}

} // namespace

TEST(ImageWrite, FormatComesFromTheNameEnding) {
  const struct {
    const char* path;
    ImageFormat format;
  } cases[] = {{"a.png", ImageFormat::Png}, {"dir.tga/A.PNG", ImageFormat::Png}, {"a.bmp", ImageFormat::Bmp},
               {"a.Tga", ImageFormat::Tga}, {"a.tif", ImageFormat::Tiff}, {"a.TIFF", ImageFormat::Tiff},
               {"a.png.txt", ImageFormat::Unknown}, {"png", ImageFormat::Unknown}};
  for (const auto& c : cases)
    EXPECT_EQ(ImageFormatFor(c.path), c.format) << c.path;
}

TEST(ImageWrite, BmpKeepsTheStoredRows) {
  CDib image;
  MakePicture(image);
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(EncodeImage(image, ImageFormat::Bmp, out, error)) << error;
  ASSERT_EQ(out.size(), 54u + 16 * 3);
  EXPECT_EQ(out[0], 'B');
  EXPECT_EQ(out[1], 'M');
  EXPECT_EQ(U32(out, 2), out.size());
  EXPECT_EQ(U32(out, 10), 54u);
  EXPECT_EQ(U32(out, 18), 5u);
  EXPECT_EQ(U32(out, 22), 3u);
  EXPECT_EQ(U16(out, 28), 24u);
  EXPECT_EQ(0, std::memcmp(out.data() + 54, image.Pixels(), 16 * 3));
}

TEST(ImageWrite, TargaIsBottomUpWithoutPadding) {
  CDib image;
  MakePicture(image);
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(EncodeImage(image, ImageFormat::Tga, out, error)) << error;
  ASSERT_EQ(out.size(), 18u + 5 * 3 * 3);
  EXPECT_EQ(out[2], 2);
  EXPECT_EQ(U16(out, 12), 5u);
  EXPECT_EQ(U16(out, 14), 3u);
  EXPECT_EQ(out[16], 24);
  EXPECT_EQ(out[17], 0) << "origin at the bottom left";
  for (int y = 0; y < 3; ++y)
    EXPECT_EQ(0, std::memcmp(out.data() + 18 + y * 15, image.Row(y), 15)) << y;
}

TEST(ImageWrite, PngDecodesToTheSamePixelsTopRowFirst) {
  CDib image;
  MakePicture(image);
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(EncodeImage(image, ImageFormat::Png, out, error)) << error;
  ASSERT_GT(out.size(), 8u);
  ASSERT_EQ(png_sig_cmp(out.data(), 0, 8), 0);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    FAIL() << "libpng cannot read it";
  }
  PngReader reader{&out};
  png_set_read_fn(png, &reader, ReadBytes);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  ASSERT_EQ(png_get_image_width(png, info), 5u);
  ASSERT_EQ(png_get_image_height(png, info), 3u);
  ASSERT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB);
  uint8_t rows[3][15];
  png_bytep pointers[3] = {rows[0], rows[1], rows[2]};
  png_read_image(png, pointers);
  png_destroy_read_struct(&png, &info, nullptr);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const uint8_t* stored = image.Row(2 - y) + 3 * x;
      EXPECT_EQ(rows[y][3 * x], stored[2]);
      EXPECT_EQ(rows[y][3 * x + 1], stored[1]);
      EXPECT_EQ(rows[y][3 * x + 2], stored[0]);
    }
}

TEST(ImageWrite, RefusesWhatItCannotWrite) {
  CDib paletted(4, 4, 8);
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(EncodeImage(paletted, ImageFormat::Png, out, error));
  EXPECT_FALSE(error.empty());
  CDib image;
  MakePicture(image);
  error.clear();
  EXPECT_FALSE(WriteImageFile(image, "/nonexistent-folder/frame.png", error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(WriteImageFile(image, (std::string(PV_BINARY_DIR) + "/frame.jpg").c_str(), error));
  EXPECT_FALSE(error.empty());
}

TEST(ImageWrite, AlphaPicturesDecodeToTheSamePixelsAndAlpha) {
  // A real reader (ffmpeg) takes each kind back to straight blue, green, red, alpha, top row first.
  CDib image(5, 3, 32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      uint8_t* p = image.Row(y) + 4 * x;
      p[0] = static_cast<uint8_t>(10 * x + y);
      p[1] = static_cast<uint8_t>(100 + y);
      p[2] = static_cast<uint8_t>(200 + x);
      p[3] = static_cast<uint8_t>(x * 60 + y);
    }
  std::string expected;
  for (int y = 2; y >= 0; --y)
    expected.append(reinterpret_cast<const char*>(image.Row(y)), 20);
  for (const char* name : {"alpha.png", "alpha.tga", "alpha.tif", "alpha.tiff"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(PV_BINARY_DIR) + "/" + name;
    std::string error;
    ASSERT_TRUE(WriteImageFile(image, path.c_str(), error)) << error;
    std::string decoded;
    if (FILE* pipe = popen(("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt bgra -").c_str(), "r")) {
      char buffer[4096];
      size_t got = 0;
      while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        decoded.append(buffer, got);
      pclose(pipe);
    }
    EXPECT_TRUE(decoded == expected) << decoded.size() << " bytes";
  }
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(EncodeImage(image, ImageFormat::Bmp, out, error)) << "BMP is written at 24 bits only";
  EXPECT_FALSE(error.empty());
}

TEST(ImageWrite, OurOwnPicturesLoadBackAsTheyWereWritten) {
  // A picture sequence's frames must serve as a background again: every kind at both depths.
  CDib colour;
  MakePicture(colour);
  CDib alpha(5, 3, 32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      uint8_t* p = alpha.Row(y) + 4 * x;
      p[0] = static_cast<uint8_t>(10 * x + y);
      p[1] = static_cast<uint8_t>(100 + y);
      p[2] = static_cast<uint8_t>(200 + x);
      p[3] = static_cast<uint8_t>(1 + x * 60 + y);
    }
  for (const CDib* image : {&colour, &alpha}) {
    for (const char* name : {"back.png", "back.tga", "back.tif", "back.bmp"}) {
      if (image->BitsPerPixel() == 32 && ImageFormatFor(name) == ImageFormat::Bmp)
        continue;
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(image->BitsPerPixel()) + " bits");
      const std::string path = std::string(PV_BINARY_DIR) + "/" + name;
      std::string error;
      ASSERT_TRUE(WriteImageFile(*image, path.c_str(), error)) << error;
      FileSpec spec;
      ASSERT_TRUE(spec.SetPath(path.c_str()));
      CDib loaded;
      ASSERT_EQ(loaded.LoadFile(spec, false), kLoadFileLoaded);
      ASSERT_EQ(loaded.Width(), 5);
      ASSERT_EQ(loaded.Height(), 3);
      ASSERT_EQ(loaded.BitsPerPixel(), image->BitsPerPixel());
      const int bytes = 5 * image->BitsPerPixel() / 8;
      for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(loaded.Row(y), image->Row(y), bytes), 0) << "row " << y;
    }
  }
}

TEST(ImageWrite, PicturesRecordThePixelsShapeAndPngItsColour) {
  // A 720 x 486 frame shown at 16:9 has pixels 6 wide to 5 high.
  CDib image;
  MakePicture(image);
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(EncodeImage(image, ImageFormat::Png, out, error, PixelShape{6, 5})) << error;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    FAIL() << "libpng cannot read it";
  }
  PngReader reader{&out};
  png_set_read_fn(png, &reader, ReadBytes);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  EXPECT_FLOAT_EQ(png_get_pixel_aspect_ratio(png, info), 1.2f);
  int intent = -1;
  EXPECT_EQ(png_get_sRGB(png, info, &intent), PNG_INFO_sRGB);
  png_destroy_read_struct(&png, &info, nullptr);

  // TIFF: as many pixels an inch across as the shape gives, 72 down.
  ASSERT_TRUE(EncodeImage(image, ImageFormat::Tiff, out, error, PixelShape{9, 10})) << error;
  const std::string path = std::string(PV_BINARY_DIR) + "/shape.tif";
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  std::fwrite(out.data(), 1, out.size(), file);
  std::fclose(file);
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  ASSERT_TRUE(tiff);
  float x = 0;
  float y = 0;
  EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x));
  EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y));
  TIFFClose(tiff);
  EXPECT_FLOAT_EQ(x, 80.0f);
  EXPECT_FLOAT_EQ(y, 72.0f);
}
