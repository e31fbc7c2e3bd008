#include "ImageWrite.h"

#include <png.h>
#include <tiffio.h>

#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace {

void PutU16(std::vector<uint8_t>& out, unsigned value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  PutU16(out, value & 0xffff);
  PutU16(out, value >> 16);
}

// File header, the 40-byte information header, then the stored rows as they are.
void EncodeBmp(const CDib& image, std::vector<uint8_t>& out) {
  const uint32_t pixelBytes = static_cast<uint32_t>(image.RowLength()) * image.Height();
  constexpr uint32_t kOffset = 14 + 40;
  out.reserve(kOffset + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  PutU32(out, kOffset + pixelBytes);
  PutU32(out, 0);
  PutU32(out, kOffset);
  PutU32(out, 40);
  PutU32(out, static_cast<uint32_t>(image.Width()));
  PutU32(out, static_cast<uint32_t>(image.Height())); // positive: bottom row first
  PutU16(out, 1);
  PutU16(out, 24);
  PutU32(out, 0); // no compression
  PutU32(out, pixelBytes);
  PutU32(out, 2835); // 72 dots per inch
  PutU32(out, 2835);
  PutU32(out, 0);
  PutU32(out, 0);
  out.insert(out.end(), image.Pixels(), image.Pixels() + pixelBytes);
}

// Uncompressed true-colour Targa, origin at the bottom left, rows without padding; at 32 bits
// the descriptor announces 8 alpha bits.
void EncodeTga(const CDib& image, std::vector<uint8_t>& out) {
  const int bits = image.BitsPerPixel();
  const int rowBytes = image.Width() * (bits / 8);
  out.reserve(18 + static_cast<size_t>(rowBytes) * image.Height());
  const uint8_t head[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  out.insert(out.end(), head, head + sizeof(head));
  PutU16(out, static_cast<unsigned>(image.Width()));
  PutU16(out, static_cast<unsigned>(image.Height()));
  out.push_back(static_cast<uint8_t>(bits));
  out.push_back(bits == 32 ? 8 : 0);
  for (int r = 0; r < image.Height(); ++r) {
    const uint8_t* row = image.Row(r);
    out.insert(out.end(), row, row + rowBytes);
  }
}

struct PngSink {
  std::vector<uint8_t>* out = nullptr;
  jmp_buf failed;
  char message[200] = "";
};

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->out->insert(sink->out->end(), data, data + length);
}

void PngFlush(png_structp) {}

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof(sink->message), "%s", message);
  std::longjmp(sink->failed, 1);
}

void PngWarning(png_structp, png_const_charp) {}

bool EncodePng(const CDib& image, std::vector<uint8_t>& out, std::string& error, PixelShape shape) {
  const int w = image.Width();
  const int h = image.Height();
  // PNG runs top row first: the image's last stored row comes first.
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int i = 0; i < h; ++i)
    rows[i] = const_cast<png_bytep>(image.Row(h - 1 - i));
  PngSink sink;
  sink.out = &out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, PngError, PngWarning);
  if (!png) {
    error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(sink.failed)) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    error = sink.message[0] ? sink.message : "out of memory";
    return false;
  }
  png_set_write_fn(png, &sink, PngWrite, PngFlush);
  const int colourType = image.BitsPerPixel() == 32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The rendered picture is sRGB (gAMA and cHRM beside it for readers that know only those), and
  // pHYs with no unit gives the pixel's shape alone.
  png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  if (shape.width > 0 && shape.height > 0 && shape.width != shape.height)
    png_set_pHYs(png, info, static_cast<png_uint_32>(shape.height), static_cast<png_uint_32>(shape.width),
                 PNG_RESOLUTION_UNKNOWN);
  // Charts are flat colour: the Sub filter and a fast deflate keep files small at a fraction of
  // the default effort, so a picture sequence keeps pace with a movie.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  png_set_bgr(png);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// libtiff writes through these into a growing buffer.
struct TiffSink {
  std::vector<uint8_t>* out = nullptr;
  toff_t at = 0;
};

tsize_t TiffRead(thandle_t, tdata_t, tsize_t) { return 0; }

tsize_t TiffWrite(thandle_t handle, tdata_t data, tsize_t size) {
  auto* sink = static_cast<TiffSink*>(handle);
  const size_t end = static_cast<size_t>(sink->at) + static_cast<size_t>(size);
  if (end > sink->out->size())
    sink->out->resize(end);
  std::memcpy(sink->out->data() + sink->at, data, static_cast<size_t>(size));
  sink->at = end;
  return size;
}

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
  auto* sink = static_cast<TiffSink*>(handle);
  if (whence == SEEK_SET)
    sink->at = offset;
  else if (whence == SEEK_CUR)
    sink->at += offset;
  else
    sink->at = sink->out->size() + offset;
  return sink->at;
}

int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t handle) { return static_cast<TiffSink*>(handle)->out->size(); }
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

// Uncompressed-then-LZW RGB or RGBA strips, top row first; alpha is marked unassociated
// (straight), which is how the frames are stored.
bool EncodeTiff(const CDib& image, std::vector<uint8_t>& out, std::string& error, PixelShape shape) {
  const int w = image.Width();
  const int h = image.Height();
  const int channels = image.BitsPerPixel() / 8;
  TiffSink sink;
  sink.out = &out;
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  TIFF* tiff = TIFFClientOpen("frame", "w", &sink, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                              TiffUnmap);
  if (!tiff) {
    error = "the TIFF encoder could not start";
    return false;
  }
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  if (channels == 4) {
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  // 72 pixels an inch down and as many across as the pixel's shape gives: a wide pixel is fewer.
  if (shape.width > 0 && shape.height > 0) {
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 72.0f * shape.height / shape.width);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 72.0f);
  }
  std::vector<uint8_t> row(static_cast<size_t>(w) * channels);
  bool ok = true;
  for (int y = 0; y < h && ok; ++y) {
    const uint8_t* in = image.Row(h - 1 - y);
    for (int x = 0; x < w; ++x) {
      row[channels * x] = in[channels * x + 2];
      row[channels * x + 1] = in[channels * x + 1];
      row[channels * x + 2] = in[channels * x];
      if (channels == 4)
        row[channels * x + 3] = in[channels * x + 3];
    }
    ok = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  TIFFClose(tiff);
  if (!ok) {
    error = "the TIFF encoder failed";
    return false;
  }
  return true;
}

bool EndsWith(const char* text, const char* ending) {
  const size_t n = std::strlen(text);
  const size_t m = std::strlen(ending);
  if (m > n)
    return false;
  for (size_t i = 0; i < m; ++i)
    if (std::tolower(static_cast<unsigned char>(text[n - m + i])) != ending[i])
      return false;
  return true;
}

} // namespace

ImageFormat ImageFormatFor(const char* path) {
  if (EndsWith(path, ".png"))
    return ImageFormat::Png;
  if (EndsWith(path, ".bmp"))
    return ImageFormat::Bmp;
  if (EndsWith(path, ".tga"))
    return ImageFormat::Tga;
  if (EndsWith(path, ".tif") || EndsWith(path, ".tiff"))
    return ImageFormat::Tiff;
  return ImageFormat::Unknown;
}

bool ImageFormatHasAlpha(ImageFormat format) { return format != ImageFormat::Bmp && format != ImageFormat::Unknown; }

bool EncodeImage(const CDib& image, ImageFormat format, std::vector<uint8_t>& out, std::string& error,
                 PixelShape shape) {
  out.clear();
  const int bits = image.HasHeader() && image.Pixels() ? image.BitsPerPixel() : 0;
  if (bits != 24 && !(bits == 32 && ImageFormatHasAlpha(format))) {
    error = bits == 32 ? "this kind of picture cannot hold alpha" : "the picture is not a 24-bit image";
    return false;
  }
  switch (format) {
  case ImageFormat::Png:
    return EncodePng(image, out, error, shape);
  case ImageFormat::Bmp:
    EncodeBmp(image, out);
    return true;
  case ImageFormat::Tga:
    EncodeTga(image, out);
    return true;
  case ImageFormat::Tiff:
    return EncodeTiff(image, out, error, shape);
  case ImageFormat::Unknown:
    break;
  }
  error = "the name must end in .png, .bmp, .tga, .tif or .tiff";
  return false;
}

bool WriteImageFile(const CDib& image, const char* path, std::string& error) {
  FileSpec spec;
  if (!spec.SetPath(path)) {
    error = "the path is longer than 255 characters";
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!EncodeImage(image, ImageFormatFor(path), bytes, error))
    return false;
  errno = 0;
  if (!WriteFileSafely(spec, bytes.data(), static_cast<long>(bytes.size()))) {
    error = errno ? std::strerror(errno) : "cannot write the file";
    return false;
  }
  return true;
}
