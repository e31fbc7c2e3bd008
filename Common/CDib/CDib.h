// The program's one image buffer: a 40-byte bitmap information header (with its palette) and
// rows padded to 4 bytes, stored bottom row first. 24-bit pixels are blue, green, red.
#pragma once

#include <string>

#include "../CrossPlatform/FileSpec.h"
#include "../CrossPlatform/Types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct BitmapInfoHeader {
  uint32_t size = 40;
  int32_t width = 0;
  int32_t height = 0; // positive: bottom row first
  uint16_t planes = 1;
  uint16_t bitCount = 0;
  uint32_t compression = 0;
  uint32_t sizeImage = 0;
  int32_t xPelsPerMeter = 1600;
  int32_t yPelsPerMeter = 1600;
  uint32_t clrUsed = 0;
  uint32_t clrImportant = 0;
};
struct PaletteEntry {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint8_t reserved = 0;
};
#pragma pack(pop)
static_assert(sizeof(BitmapInfoHeader) == 40, "the movie writers hand this header on as it is");
static_assert(sizeof(PaletteEntry) == 4);

// Results of Load.
enum LoadResult : int {
  kLoadOk = 0,
  kLoadCompressed = 1,
  kLoadTooLarge = 2,
  kLoadUnreadable = 3,
  kLoadNoHeader = 4,
  kLoadTooFewColours = 5,
  kLoadNoMemory = 6,
};

// The message LoadFile shows for a Load result other than kLoadOk, into text (size bytes); returns
// the number shown after it, or kNoNumber (-9999) when none is ("Can't read image file  [ 3 ]").
long LoadResultText(int result, char* text, size_t size);

// Why the picture file spec names cannot be loaded, "" when it can: the system's reason when it
// does not open (opened false), else the reader's ("Can't read compressed images").
std::string PictureLoadProblem(const FileSpec& spec, bool& opened);

// Results of LoadFile.
constexpr int kLoadFileFailed = 0;
constexpr int kLoadFileLoaded = 1;
constexpr int kLoadFileFailedQuietly = 2;

constexpr int kMaxImageSide = 8192;
constexpr int kMaxBitsPerPixel = 32;

class CDib {
public:
  CDib(int width = 16, int height = 16, int bitsPerPixel = 8);
  virtual ~CDib();
  CDib(const CDib&) = delete;
  CDib& operator=(const CDib&) = delete;

  // Keeps the pixels when size and depth are already these; false for sides outside 1..8192 or
  // a depth outside 1..32 (image unchanged) or when memory runs out (image left without pixels).
  virtual bool Create(int width, int height, int bitsPerPixel);
  // 1 loaded, 0 failed (a message was shown when asked), 2 failed without messages.
  virtual int LoadFile(const FileSpec& spec, bool showMessages);
  // Chooses the reader by the file's first bytes and name; returns a LoadResult.
  virtual int Load(FileStream& stream);
  virtual bool Save(const FileSpec& spec, int type);
  virtual bool WriteToStream(FileStream& stream, int type);
  virtual void DrawStretched(const Rect& destination, const Rect& source, DrawSurface* surface);
  // Stretches the whole image onto destination; nothing without a header.
  virtual void Draw(const Rect& destination, DrawSurface* surface);

  bool HasHeader() const { return header_ != nullptr; }
  int Width() const;
  int Height() const;
  int BitsPerPixel() const;
  // Bytes in one stored row, padded to a multiple of 4.
  int RowLength() const;
  // Address of stored row i (0 is the bottom row); null without pixels or for a row outside.
  uint8_t* Row(int i);
  const uint8_t* Row(int i) const;
  void SetRow(int i, const void* source);
  void GetRow(int i, void* destination, int maximum) const;
  void FlipVertical();
  void SwapRedBlue();
  // Trades header and pixels with other: a finished frame changes hands without a copy.
  void Swap(CDib& other) noexcept;
  // Makes this image the same size and depth as source and copies its palette and pixels;
  // false (this image as Create left it) when source has no pixels or memory runs out.
  bool CopyFrom(const CDib& source);

  // The header followed by the palette (HeaderBytes long); null before the first Create.
  const BitmapInfoHeader* Header() const { return header_; }
  BitmapInfoHeader* Header() { return header_; }
  size_t HeaderBytes() const;
  // Palette entries (4, 16 or 256 for 2, 4 or 8 bits, else none).
  PaletteEntry* Palette();
  const PaletteEntry* Palette() const;
  int PaletteSize() const;
  // The pixel block: Height() rows of RowLength() bytes, bottom row first.
  uint8_t* Pixels() { return pixels_; }
  const uint8_t* Pixels() const { return pixels_; }

  static int RowLengthFor(int width, int bitsPerPixel);
  static int PaletteSizeFor(int bitsPerPixel);

private:
  BitmapInfoHeader* header_ = nullptr; // owned; palette follows it in the same block
  uint8_t* pixels_ = nullptr;          // owned
};

// The window layer stretches images onto its surfaces through this hook; with none set
// (the batch tool) Draw does nothing.
using StretchDibHook = void (*)(const CDib& image, const Rect& destination, const Rect& source, DrawSurface* surface);
void SetStretchDibHook(StretchDibHook hook);
