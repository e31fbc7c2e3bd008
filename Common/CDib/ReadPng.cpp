// PNG files through libpng. Grey pictures become 8-bit images over the grey palette; colour,
// palette and grey pictures with transparency become 24- or 32-bit images, blue, green, red
// (and alpha). 16-bit samples keep their high byte, pictures of 1, 2 or 4 bits widen to 8, and
// interlaced files are put together pass by pass in the image's own rows.
#include "Readers.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Readers never speak; a warning changes nothing in the picture.
void OnWarning(png_structp, png_const_charp) {}

// Everything libpng allocates belongs to its structs; nothing here has a destructor, so
// leaving through longjmp loses nothing.
int Decode(CDib& image, FILE* file, png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png)))
    return kLoadUnreadable;
  png_init_io(png, file);
  png_read_info(png, info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int depth = 0;
  int colourType = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
  if (width > static_cast<png_uint_32>(kMaxImageSide) || height > static_cast<png_uint_32>(kMaxImageSide))
    return kLoadTooLarge;

  const bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparent;
  const bool grey = (colourType & PNG_COLOR_MASK_COLOR) == 0;
  if (colourType == PNG_COLOR_TYPE_PALETTE)
    png_set_palette_to_rgb(png);
  if (grey && depth < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  if (transparent)
    png_set_tRNS_to_alpha(png);
  if (depth == 16)
    png_set_strip_16(png);
  // Grey with transparency has no 8-bit layout of its own: it goes to colour with alpha.
  if (grey && alpha)
    png_set_gray_to_rgb(png);
  png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const int channels = png_get_channels(png, info);
  if (channels != 1 && channels != 3 && channels != 4)
    return kLoadUnreadable;
  const int bits = 8 * channels;
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * static_cast<size_t>(channels))
    return kLoadUnreadable;
  const int rows = static_cast<int>(height);
  if (!CreateForReading(image, static_cast<int>(width), rows, bits))
    return kLoadNoMemory;
  // Each pass adds its pixels to the rows the earlier passes filled, top row first.
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < rows; ++y)
      png_read_row(png, image.Row(rows - 1 - y), nullptr);
  SettleFourthByte(image, alpha);
  return kLoadOk;
}

} // namespace

bool IsPngSignature(const unsigned char* start, size_t count) {
  return count >= sizeof(kSignature) && std::memcmp(start, kSignature, sizeof(kSignature)) == 0;
}

int ReadPng(CDib& image, FileStream& stream) {
  if (!stream.Seek(0, kSeekStart) || !stream.Handle())
    return kLoadUnreadable;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png)
    return kLoadNoMemory;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return kLoadNoMemory;
  }
  const int result = Decode(image, stream.Handle(), png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}
