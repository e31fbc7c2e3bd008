// The image file readers behind CDib::Load, one file each. Every reader seeks to the start of
// the stream, makes the image at the file's size and depth and returns a LoadResult; none
// shows a message. A file that ends early leaves the rows it did not reach zero.
#pragma once

#include "CDib.h"

#include <cstddef>
#include <cstdint>
#include <memory>

int ReadBmp(CDib& image, FileStream& stream);
int ReadTarga(CDib& image, FileStream& stream);
int ReadTiff(CDib& image, FileStream& stream);
int ReadPhotoshop(CDib& image, FileStream& stream);
int ReadJpeg(CDib& image, FileStream& stream);
int ReadPng(CDib& image, FileStream& stream);

// True when the first bytes (at least 8) are a PNG file's signature.
bool IsPngSignature(const unsigned char* start, size_t count);

// Create for a reader: on success the pixels are zero and an 8-bit palette is the grey ramp,
// also when Create kept the buffers of an image of the same size and depth.
bool CreateForReading(CDib& image, int width, int height, int bitsPerPixel);

// The fourth byte of a 32-bit image as the file gave it: alpha only where the file says so
// (fileHasAlpha), and never an alpha that is 0 in every pixel, which would hide the whole
// picture; otherwise every pixel is made opaque (255). Other depths are left alone.
void SettleFourthByte(CDib& image, bool fileHasAlpha);

// Reads count bytes at the current position; false when fewer arrived.
bool ReadExactly(FileStream& stream, void* buffer, long count);

// Bytes left from the current position to the end of the file (0 when unknown).
long BytesLeft(FileStream& stream);

// A byte block that reports a failed allocation instead of throwing; owns its memory.
class ByteBuffer {
public:
  // False when the memory could not be had; the buffer is then empty.
  bool Allocate(size_t size);
  uint8_t* Data() { return data_.get(); }
  size_t Size() const { return size_; }

private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
};

// Reads the rest of the file from the current position, at most most bytes and never more than
// the file still holds (so a short file costs no large allocation), into buffer; got is the
// number read. Returns kLoadOk, kLoadNoMemory or kLoadUnreadable.
int ReadRemaining(FileStream& stream, long most, ByteBuffer& buffer, size_t& got);

// PackBits (the TIFF run-length scheme): a header byte n of 0..127 is followed by n + 1
// literal bytes, -1..-127 by one byte repeated 1 - n times, -128 is skipped. Stops when the
// input is used up or the output is full; returns the number of bytes written to out.
size_t DecodePackBits(const uint8_t* in, size_t inCount, uint8_t* out, size_t outCount);
