// Still pictures of rendered frames: PNG, BMP, Targa and TIFF files from an image buffer (bottom
// row first, blue, green, red and, at 32 bits, straight alpha), as the frame command and picture
// sequences write them. BMP is 24 bits only; the others keep the alpha of a 32-bit image.
#pragma once

#include "../../Common/CDib/CDib.h"

#include <cstdint>
#include <string>
#include <vector>

enum class ImageFormat { Unknown, Png, Bmp, Tga, Tiff };

// The format a file name asks for by its ending (.png, .bmp, .tga, .tif, .tiff in any case).
ImageFormat ImageFormatFor(const char* path);

// True when the format can hold an alpha channel.
bool ImageFormatHasAlpha(ImageFormat format);

// The shape of one pixel, width to height (1:1 square), that PNG (pHYs) and TIFF (X and Y
// resolution) pictures record, so a compositing program shows a 720 x 486 frame at 4:3.
struct PixelShape {
  int width = 1;
  int height = 1;
};

// Encodes image into out. False, with the reason in error, when the image is not 24 or 32 bits
// (32 where the format has alpha) or the encoder fails. PNG pictures also say they are sRGB.
bool EncodeImage(const CDib& image, ImageFormat format, std::vector<uint8_t>& out, std::string& error,
                 PixelShape shape = {});

// Encodes image in the format path names and writes it without ever leaving a half-written file
// behind; false with the reason in error.
bool WriteImageFile(const CDib& image, const char* path, std::string& error);
