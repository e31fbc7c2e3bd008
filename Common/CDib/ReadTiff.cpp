// TIFF files through libtiff: uncompressed, LZW, Deflate, PackBits and whatever else this
// libtiff decodes; strips or tiles, pixels together or in planes; 8 or 16 bits a sample (16 keep
// their high byte). One sample is grey (an 8-bit image over the grey palette), two grey and
// alpha, three RGB, four RGB and a fourth sample; an 8-bit palette becomes 24-bit colour. The
// result codes are the reader's own: a compression libtiff lacks is kLoadCompressed, fewer than
// 8 bits kLoadTooFewColours, anything else it cannot lay into the buffer kLoadUnreadable.
#include "Readers.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// libtiff reads the open stream through these.
tsize_t StreamRead(thandle_t handle, tdata_t data, tsize_t size) {
  const long got = static_cast<FileStream*>(handle)->Read(data, static_cast<long>(size));
  return got < 0 ? -1 : static_cast<tsize_t>(got);
}

tsize_t StreamWrite(thandle_t, tdata_t, tsize_t) { return -1; }

toff_t StreamSeek(thandle_t handle, toff_t offset, int whence) {
  auto* stream = static_cast<FileStream*>(handle);
  long base = 0;
  if (whence == SEEK_CUR)
    base = stream->Tell();
  else if (whence == SEEK_END)
    base = stream->Length();
  const auto target = static_cast<int64_t>(base) + static_cast<int64_t>(offset);
  if (base < 0 || target < 0 || target > 0x7fffffff || !stream->Seek(static_cast<long>(target), kSeekStart))
    return static_cast<toff_t>(-1);
  return static_cast<toff_t>(target);
}

int StreamClose(thandle_t) { return 0; }

toff_t StreamSize(thandle_t handle) {
  const long length = static_cast<FileStream*>(handle)->Length();
  return length < 0 ? 0 : static_cast<toff_t>(length);
}

int StreamMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void StreamUnmap(thandle_t, tdata_t, toff_t) {}

// The reader shows no messages; libtiff's go nowhere.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// No strip or tile of a picture up to the largest side needs more than this, even at 16 bits
// and four samples; a file asking more is refused before anything is allocated.
constexpr tmsize_t kMostBlockBytes = tmsize_t{kMaxImageSide} * kMaxImageSide * 8;

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

struct OptionsFree {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// How the file's samples become the buffer's bytes.
struct Layout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t samples = 1;
  uint16_t bits = 8;
  uint16_t photometric = PHOTOMETRIC_RGB;
  bool planes = false;  // one plane a sample
  bool alpha = false;   // the sample after the colours is transparency
  int channels = 3;     // colour samples used: 1 grey or palette, 3 RGB
  int pixelBytes = 3;   // of the buffer: 1, 3 or 4
  const uint16_t* map[3] = {}; // palette, 16-bit red, green, blue
};

// One decoded block (a strip, or a tile) of blockWidth x rows pixels whose top left pixel is
// (left, top) of the picture, holding sample plane (or all samples when not in planes), laid
// into the buffer: red and blue change places, rows go bottom row first.
void PlaceBlock(CDib& image, const Layout& l, const uint8_t* block, uint32_t blockWidth, uint32_t rows,
                uint32_t left, uint32_t top, int plane) {
  const int perPixel = l.planes ? 1 : l.samples;
  const int sampleBytes = l.bits / 8;
  // 16-bit samples are in the machine's order after decoding: the high byte is where it lands.
  uint16_t probe = 1;
  uint8_t little = 0;
  std::memcpy(&little, &probe, 1);
  const int high = sampleBytes == 2 && little ? 1 : 0;
  const uint32_t across = std::min(blockWidth, l.width - left);
  const uint32_t down = std::min(rows, l.height - top);
  // 8-bit grey, RGB and RGBA with the samples together, the common case, in one tight loop.
  if (!l.planes && sampleBytes == 1 && perPixel == l.pixelBytes &&
      (l.photometric == PHOTOMETRIC_RGB || l.photometric == PHOTOMETRIC_MINISBLACK)) {
    for (uint32_t r = 0; r < down; ++r) {
      uint8_t* out = image.Row(static_cast<int>(l.height - 1 - (top + r))) + static_cast<size_t>(left) * perPixel;
      const uint8_t* in = block + static_cast<size_t>(r) * blockWidth * perPixel;
      if (perPixel == 1) {
        std::memcpy(out, in, across);
        continue;
      }
      for (uint32_t x = 0; x < across; ++x, out += perPixel, in += perPixel) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        if (perPixel == 4)
          out[3] = in[3];
      }
    }
    return;
  }
  for (uint32_t r = 0; r < down; ++r) {
    uint8_t* out = image.Row(static_cast<int>(l.height - 1 - (top + r))) + static_cast<size_t>(left) * l.pixelBytes;
    const uint8_t* in = block + static_cast<size_t>(r) * blockWidth * perPixel * sampleBytes;
    for (uint32_t x = 0; x < across; ++x, out += l.pixelBytes) {
      for (int s = 0; s < perPixel; ++s) {
        const int sample = l.planes ? plane : s;
        const uint8_t* at = in + (static_cast<size_t>(x) * perPixel + s) * sampleBytes;
        uint8_t value = at[high];
        if (sample == 0 && l.photometric == PHOTOMETRIC_MINISWHITE)
          value = static_cast<uint8_t>(255 - value);
        if (l.photometric == PHOTOMETRIC_PALETTE && sample == 0) {
          const uint8_t index = at[0];
          out[2] = static_cast<uint8_t>(l.map[0][index] >> 8);
          out[1] = static_cast<uint8_t>(l.map[1][index] >> 8);
          out[0] = static_cast<uint8_t>(l.map[2][index] >> 8);
        } else if (sample < l.channels) {
          out[l.channels == 3 ? 2 - sample : 0] = value;
        } else if (sample == l.channels && l.pixelBytes == 4) {
          out[3] = value;
        }
      }
      // Grey and alpha: the grey goes into all three colour bytes.
      if (l.channels == 1 && l.pixelBytes == 4)
        out[1] = out[2] = out[0];
    }
  }
}

int ReadPixels(TIFF* tiff, CDib& image, const Layout& l) {
  const bool tiled = TIFFIsTiled(tiff) != 0;
  uint32_t blockWidth = l.width;
  uint32_t blockHeight = 0;
  if (tiled) {
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &blockWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &blockHeight);
  } else {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &blockHeight);
    blockHeight = std::min(blockHeight, l.height);
  }
  if (blockWidth == 0 || blockHeight == 0)
    return kLoadUnreadable;
  const tmsize_t blockBytes = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
  const int perPixel = l.planes ? 1 : l.samples;
  const auto needed = static_cast<uint64_t>(blockWidth) * blockHeight * perPixel * (l.bits / 8);
  if (blockBytes <= 0 || blockBytes > kMostBlockBytes || static_cast<uint64_t>(blockBytes) < needed)
    return kLoadUnreadable;
  ByteBuffer block;
  if (!block.Allocate(static_cast<size_t>(blockBytes)))
    return kLoadNoMemory;
  const int planes = l.planes ? l.samples : 1;
  for (int plane = 0; plane < planes; ++plane) {
    // Only the samples the buffer keeps are decoded.
    if (plane > l.channels)
      break;
    for (uint32_t top = 0; top < l.height; top += blockHeight) {
      for (uint32_t left = 0; left < l.width; left += blockWidth) {
        const tmsize_t got =
          tiled ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, left, top, 0, static_cast<uint16_t>(plane)),
                                      block.Data(), blockBytes)
                : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, top, static_cast<uint16_t>(plane)), block.Data(),
                                       blockBytes);
        // A block that does not decode leaves its pixels zero; the others still load.
        if (got <= 0)
          continue;
        if (got < blockBytes)
          std::memset(block.Data() + got, 0, static_cast<size_t>(blockBytes - got));
        PlaceBlock(image, l, block.Data(), blockWidth, blockHeight, left, top, plane);
      }
    }
  }
  return kLoadOk;
}

} // namespace

int ReadTiff(CDib& image, FileStream& stream) {
  unsigned char head[4] = {};
  if (!stream.Seek(0, kSeekStart) || !ReadExactly(stream, head, sizeof(head)))
    return kLoadUnreadable;
  const bool little = head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0;
  const bool big = head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42;
  // BigTIFF (43) is not a picture of ours to read.
  if (!little && !big)
    return kLoadUnreadable;
  if (!stream.Seek(0, kSeekStart))
    return kLoadUnreadable;

  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options)
    return kLoadNoMemory;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Quiet, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMostBlockBytes);
  // "m": no memory mapping, the stream is read as it is.
  std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt(stream.Spec().name, "rm", &stream, StreamRead,
                                                          StreamWrite, StreamSeek, StreamClose, StreamSize, StreamMap,
                                                          StreamUnmap, options.get()));
  if (!tiff)
    return kLoadUnreadable;
  TIFF* t = tiff.get();

  Layout l;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t format = SAMPLEFORMAT_UINT;
  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &l.height))
    return kLoadUnreadable;
  if (l.width > static_cast<uint32_t>(kMaxImageSide) || l.height > static_cast<uint32_t>(kMaxImageSide))
    return kLoadTooLarge;
  if (l.width == 0 || l.height == 0)
    return kLoadUnreadable;
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  if (!TIFFIsCODECConfigured(compression))
    return kLoadCompressed;
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &l.bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &l.photometric))
    l.photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  // JPEG-in-TIFF is handed over as RGB rather than as its YCbCr.
  if (compression == COMPRESSION_JPEG && l.photometric == PHOTOMETRIC_YCBCR) {
    TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    l.photometric = PHOTOMETRIC_RGB;
  }
  l.planes = planar == PLANARCONFIG_SEPARATE && l.samples > 1;
  if (l.bits < 8)
    return kLoadTooFewColours;
  if ((l.bits != 8 && l.bits != 16) || (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID))
    return kLoadUnreadable;

  uint16_t extraCount = 0;
  const uint16_t* extra = nullptr;
  TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  const auto transparency = [&](int index) {
    return index < extraCount && extra &&
           (extra[index] == EXTRASAMPLE_ASSOCALPHA || extra[index] == EXTRASAMPLE_UNASSALPHA);
  };
  switch (l.photometric) {
  case PHOTOMETRIC_MINISBLACK:
  case PHOTOMETRIC_MINISWHITE:
    if (l.samples < 1 || l.samples > 2)
      return kLoadUnreadable;
    l.channels = 1;
    // A second grey sample is always its alpha: a grey picture has no other.
    l.alpha = l.samples == 2;
    l.pixelBytes = l.alpha ? 4 : 1;
    break;
  case PHOTOMETRIC_PALETTE:
    if (l.samples != 1 || l.bits != 8 ||
        !TIFFGetField(t, TIFFTAG_COLORMAP, &l.map[0], &l.map[1], &l.map[2]) || !l.map[0] || !l.map[1] || !l.map[2])
      return kLoadUnreadable;
    l.channels = 1;
    l.pixelBytes = 3;
    break;
  case PHOTOMETRIC_RGB:
    if (l.samples != 3 && l.samples != 4)
      return kLoadUnreadable;
    l.channels = 3;
    l.pixelBytes = l.samples == 4 ? 4 : 3;
    l.alpha = l.samples == 4 && transparency(0);
    break;
  default:
    return kLoadUnreadable;
  }

  if (!CreateForReading(image, static_cast<int>(l.width), static_cast<int>(l.height), 8 * l.pixelBytes))
    return kLoadNoMemory;
  const int read = ReadPixels(t, image, l);
  if (read != kLoadOk)
    return read;
  SettleFourthByte(image, l.alpha);
  return kLoadOk;
}
