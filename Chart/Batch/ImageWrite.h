// Still pictures of rendered frames: PNG, BMP and Targa files from a 24-bit image buffer
// (bottom row first, blue, green, red), as the frame command writes them.
#pragma once

#include "../../Common/CDib/CDib.h"

#include <cstdint>
#include <string>
#include <vector>

enum class ImageFormat { Unknown, Png, Bmp, Tga };

// The format a file name asks for by its ending (.png, .bmp, .tga in any case).
ImageFormat ImageFormatFor(const char* path);

// Encodes image into out. False, with the reason in error, when the image is not 24 bits or the
// encoder fails.
bool EncodeImage(const CDib& image, ImageFormat format, std::vector<uint8_t>& out, std::string& error);

// Encodes image in the format path names and writes it without ever leaving a half-written file
// behind; false with the reason in error.
bool WriteImageFile(const CDib& image, const char* path, std::string& error);
