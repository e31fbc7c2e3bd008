#include "MovieWriter.h"

#include "AviWriter.h"
#include "CompanionWriters.h"
#include "PictureSequence.h"
#include "QuickTimeWriter.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr const char* kExactRateTag = "; exact rate";
} // namespace

std::string SegmentTag(const MovieWriterOptions& options, const CDib& image) {
  const MovieSegment& segment = options.segment;
  const MovieCompressor& c = options.compressor;
  uint32_t code = 0;
  std::memcpy(&code, c.code, 4);
  char text[256];
  std::snprintf(text, sizeof text,
                "plotvane segment: frames %ld to %ld of %ld; %dx%dx%d; rate %d; codec %08x; quality %d %d; "
                "keys %d; alpha %d; fields %d; aspect %d:%d",
                segment.first, segment.last, segment.total, image.Width(), image.Height(), image.BitsPerPixel(),
                options.rate.hundredths, static_cast<unsigned>(code), options.quality, c.quality, c.keyFrameInterval,
                c.alpha ? 1 : 0, static_cast<int>(options.picture.fields), options.picture.aspectX,
                options.picture.aspectY);
  // Said only when it is so: the tags of movies with rates in hundredths stay as they were.
  return std::string(text) + (options.rate.exact ? kExactRateTag : "");
}

bool ReadSegmentTag(const std::string& text, MovieWriterOptions& options, int& width, int& height, int& bits) {
  MovieWriterOptions read;
  MovieSegment& segment = read.segment;
  unsigned code = 0;
  int alpha = 0;
  int fields = 0;
  int used = 0;
  if (std::sscanf(text.c_str(),
                  "plotvane segment: frames %ld to %ld of %ld; %dx%dx%d; rate %d; codec %8x; quality %d %d; "
                  "keys %d; alpha %d; fields %d; aspect %d:%d%n",
                  &segment.first, &segment.last, &segment.total, &width, &height, &bits, &read.rate.hundredths, &code,
                  &read.quality, &read.compressor.quality, &read.compressor.keyFrameInterval, &alpha, &fields,
                  &read.picture.aspectX, &read.picture.aspectY, &used) != 15 ||
      (static_cast<size_t>(used) != text.size() && text.compare(used, std::string::npos, kExactRateTag) != 0) ||
      segment.first < 0 || segment.last < segment.first ||
      segment.total <= segment.last || fields < 0 || fields > 2 || !read.rate.Valid())
    return false;
  const uint32_t bytes = code;
  std::memcpy(read.compressor.code, &bytes, 4);
  read.compressor.code[4] = 0;
  read.compressor.alpha = alpha != 0;
  read.picture.fields = static_cast<FieldOrder>(fields);
  read.frameCount = segment.last - segment.first + 1;
  read.rate.exact = static_cast<size_t>(used) != text.size();
  options = read;
  return true;
}
namespace {

// Case matters, as in the substring tests.
bool EndsWithText(const char* text, const char* ending) {
  const size_t n = std::strlen(text);
  const size_t m = std::strlen(ending);
  return n >= m && std::strcmp(text + n - m, ending) == 0;
}

} // namespace

MovieKind MovieKindForPath(const char* path) {
  if (!path)
    return kMovieAvi;
  if (std::strstr(path, ".mov"))
    return kMovieQuickTime;
  if (std::strstr(path, ".dps"))
    return kMovieDps;
  if (std::strstr(path, ".rtv"))
    return kMovieVideoToaster;
  if (EndsWithText(path, ".mp4"))
    return kMovieMp4;
  if (EndsWithText(path, ".mkv") || IsStreamedMoviePath(path))
    return kMovieMatroska;
  if (IsPictureSequencePath(path))
    return kMovieSequence;
  return kMovieAvi;
}

bool IsStreamedMoviePath(const char* path) { return path && std::strcmp(path, "-") == 0; }

bool IsWritableMovieName(const char* path) {
  if (!path || !path[0])
    return false;
  return MovieKindForPath(path) != kMovieAvi || EndsWithText(path, ".avi");
}

MovieKind MovieKindFor(const char* path, const MovieWriterOptions& options) {
  return options.kind ? *options.kind : MovieKindForPath(path);
}

unsigned CodecPlaceFor(MovieKind kind) {
  switch (kind) {
  case kMovieAvi: return kCodecInAvi;
  case kMovieQuickTime: return kCodecInQuickTime;
  case kMovieMp4: return kCodecInMp4;
  case kMovieMatroska:
  case kMovieNut: return kCodecInMatroska;
  case kMovieDps:
  case kMovieVideoToaster:
  case kMovieSequence: break;
  }
  return 0;
}

std::vector<const CodecEntry*> MovieCodecsFor(MovieKind kind) {
  const unsigned place = CodecPlaceFor(kind);
  return place ? CodecsIn(place) : std::vector<const CodecEntry*>{};
}

const char* DefaultCodecFor(MovieKind kind, const char* code) {
  if (code && code[0])
    return code;
  switch (kind) {
  case kMovieQuickTime: return "rle ";
  case kMovieMp4: return "avc1";
  case kMovieMatroska:
  case kMovieNut: return "FFV1";
  default: return "";
  }
}

const CodecEntry* MovieCodecFor(MovieKind kind, const char* code) {
  const unsigned place = CodecPlaceFor(kind);
  if (!place)
    return nullptr;
  return FindCodec(place, DefaultCodecFor(kind, code));
}

bool MovieCarriesAlpha(MovieKind kind, const char* codecCode) {
  if (kind == kMovieSequence)
    return true;
  const CodecEntry* entry = MovieCodecFor(kind, codecCode);
  return entry && CodecCarriesAlpha(*entry);
}

void CMovieWriter::Discard() {
  if (IsOpen())
    Close();
  if (!IsStreamedMoviePath(path_))
    RemovePartialMovie(path_.c_str());
}

std::unique_ptr<CMovieWriter> MakeMovieWriter(const char* path, const MovieWriterOptions& options) {
  switch (MovieKindFor(path, options)) {
  case kMovieQuickTime:
  case kMovieMp4:
  case kMovieMatroska:
  case kMovieNut: return std::make_unique<CQuickTimeWriter>(MovieKindFor(path, options));
  case kMovieDps: return std::make_unique<CDpsWriter>();
  case kMovieVideoToaster: return std::make_unique<CRtvWriter>();
  case kMovieSequence: return std::make_unique<CPictureSequence>();
  case kMovieAvi: break;
  }
  return std::make_unique<CAviWriter>();
}

std::string CMovieWriter::Reason(MovieFault fault) const {
  if (fault == MovieFault::CannotCreateFile && createError_ != 0)
    return FileErrorText(createError_);
  return MovieFaultText(fault);
}
