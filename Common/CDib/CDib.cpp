#include "CDib.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {
StretchDibHook gStretchHook = nullptr;
}

void SetStretchDibHook(StretchDibHook hook) { gStretchHook = hook; }

int CDib::RowLengthFor(int width, int bitsPerPixel) {
  return ((width * (bitsPerPixel / 8)) + 3) & ~3;
}

int CDib::PaletteSizeFor(int bitsPerPixel) {
  switch (bitsPerPixel) {
  case 2:
    return 4;
  case 4:
    return 16;
  case 8:
    return 256;
  default:
    return 0;
  }
}

CDib::CDib(int width, int height, int bitsPerPixel) { Create(width, height, bitsPerPixel); }

CDib::~CDib() {
  std::free(header_);
  std::free(pixels_);
}

bool CDib::Create(int width, int height, int bitsPerPixel) {
  if (header_ && pixels_ && header_->width == width && header_->height == height && header_->bitCount == bitsPerPixel)
    return true;
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide)
    return false;
  // A depth read from a file must not make the row length overflow or the block absurd.
  if (bitsPerPixel < 1 || bitsPerPixel > kMaxBitsPerPixel)
    return false;
  std::free(header_);
  std::free(pixels_);
  header_ = nullptr;
  pixels_ = nullptr;

  const int paletteSize = PaletteSizeFor(bitsPerPixel);
  const size_t headerBytes = sizeof(BitmapInfoHeader) + sizeof(PaletteEntry) * static_cast<size_t>(paletteSize);
  header_ = static_cast<BitmapInfoHeader*>(std::malloc(headerBytes));
  if (!header_)
    return false;
  const size_t pixelBytes = static_cast<size_t>(height) * static_cast<size_t>(RowLengthFor(width, bitsPerPixel)) + 4;
  pixels_ = static_cast<uint8_t*>(std::calloc(pixelBytes, 1));
  if (!pixels_) {
    std::free(header_);
    header_ = nullptr;
    return false;
  }
  new (header_) BitmapInfoHeader();
  header_->width = width;
  header_->height = height;
  header_->bitCount = static_cast<uint16_t>(bitsPerPixel);
  auto* palette = reinterpret_cast<PaletteEntry*>(header_ + 1);
  for (int k = 0; k < paletteSize; ++k) {
    const auto level = static_cast<uint8_t>(k);
    palette[k] = PaletteEntry{level, level, level, 0};
  }
  return true;
}

void CDib::Swap(CDib& other) noexcept {
  std::swap(header_, other.header_);
  std::swap(pixels_, other.pixels_);
}

bool CDib::CopyFrom(const CDib& source) {
  if (&source == this)
    return true;
  if (!source.header_ || !source.pixels_ || !Create(source.Width(), source.Height(), source.BitsPerPixel()) || !pixels_)
    return false;
  std::memcpy(header_, source.header_, source.HeaderBytes());
  std::memcpy(pixels_, source.pixels_, static_cast<size_t>(RowLength()) * static_cast<size_t>(Height()));
  return true;
}

int CDib::Width() const { return header_ ? header_->width : 0; }

int CDib::Height() const {
  if (!header_)
    return 0;
  return header_->height < 0 ? -header_->height : header_->height;
}

int CDib::BitsPerPixel() const { return header_ ? header_->bitCount : 0; }

int CDib::RowLength() const { return header_ ? RowLengthFor(header_->width, header_->bitCount) : 0; }

size_t CDib::HeaderBytes() const {
  return header_ ? sizeof(BitmapInfoHeader) + sizeof(PaletteEntry) * static_cast<size_t>(PaletteSize()) : 0;
}

int CDib::PaletteSize() const { return header_ ? PaletteSizeFor(header_->bitCount) : 0; }

PaletteEntry* CDib::Palette() { return header_ && PaletteSize() ? reinterpret_cast<PaletteEntry*>(header_ + 1) : nullptr; }

const PaletteEntry* CDib::Palette() const {
  return header_ && PaletteSize() ? reinterpret_cast<const PaletteEntry*>(header_ + 1) : nullptr;
}

uint8_t* CDib::Row(int i) {
  if (!header_ || !pixels_ || i < 0 || i >= Height())
    return nullptr;
  return pixels_ + static_cast<size_t>(i) * static_cast<size_t>(RowLength());
}

const uint8_t* CDib::Row(int i) const { return const_cast<CDib*>(this)->Row(i); }

void CDib::SetRow(int i, const void* source) {
  uint8_t* row = Row(i);
  if (row && source)
    std::memcpy(row, source, static_cast<size_t>(RowLength()));
}

void CDib::GetRow(int i, void* destination, int maximum) const {
  const uint8_t* row = Row(i);
  if (!row || !destination || maximum <= 0)
    return;
  const int count = RowLength() < maximum ? RowLength() : maximum;
  std::memcpy(destination, row, static_cast<size_t>(count));
}

void CDib::FlipVertical() {
  const int height = Height();
  const size_t length = static_cast<size_t>(RowLength());
  if (!pixels_ || length == 0)
    return;
  // The 4 spare bytes after the last row are too few for a row; swap in small pieces instead.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = Row(top);
    uint8_t* b = Row(bottom);
    for (size_t k = 0; k < length; ++k) {
      const uint8_t t = a[k];
      a[k] = b[k];
      b[k] = t;
    }
  }
}

void CDib::SwapRedBlue() {
  const int bytesPerPixel = BitsPerPixel() / 8;
  if (!pixels_ || bytesPerPixel < 3)
    return;
  const int width = Width();
  for (int y = 0; y < Height(); ++y) {
    uint8_t* p = Row(y);
    for (int x = 0; x < width; ++x, p += bytesPerPixel) {
      const uint8_t t = p[0];
      p[0] = p[2];
      p[2] = t;
    }
  }
}

bool CDib::Save(const FileSpec&, int) { return false; }

bool CDib::WriteToStream(FileStream&, int) { return false; }

void CDib::DrawStretched(const Rect& destination, const Rect& source, DrawSurface* surface) {
  if (header_ && gStretchHook)
    gStretchHook(*this, destination, source, surface);
}

void CDib::Draw(const Rect& destination, DrawSurface* surface) {
  if (!header_)
    return;
  DrawStretched(destination, Rect{0, 0, Width(), Height()}, surface);
}
