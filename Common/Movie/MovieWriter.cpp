#include "MovieWriter.h"

#include "AviWriter.h"
#include "CompanionWriters.h"
#include "PictureSequence.h"
#include "QuickTimeWriter.h"

#include <cstring>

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
  if (EndsWithText(path, ".mkv") || std::strcmp(path, "-") == 0)
    return kMovieMatroska;
  if (IsPictureSequencePath(path))
    return kMovieSequence;
  return kMovieAvi;
}

bool IsWritableMovieName(const char* path) {
  if (!path || !path[0])
    return false;
  return MovieKindForPath(path) != kMovieAvi || EndsWithText(path, ".avi");
}

MovieKind MovieKindFor(const char* path, const MovieWriterOptions& options) {
  return options.kind ? *options.kind : MovieKindForPath(path);
}

const CodecEntry* CodecTableFor(MovieKind kind) {
  if (kind == kMovieAvi)
    return kAviCodecs;
  if (kind == kMovieQuickTime)
    return kQuickTimeCodecs;
  if (kind == kMovieMp4)
    return kMp4Codecs;
  if (kind == kMovieMatroska)
    return kMatroskaCodecs;
  return nullptr;
}

const CodecEntry* MovieCodecFor(MovieKind kind, const char* code) {
  const CodecEntry* table = CodecTableFor(kind);
  if (!table)
    return nullptr;
  const char* wanted = code ? code : "";
  if (!wanted[0])
    wanted = DefaultCodecFor(kind, wanted);
  return FindCodec(table, wanted);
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
  // Standard output ("-") is no file of ours to remove.
  if (path_ != "-")
    RemovePartialMovie(path_.c_str());
}

std::unique_ptr<CMovieWriter> MakeMovieWriter(const char* path, const MovieWriterOptions& options) {
  switch (MovieKindFor(path, options)) {
  case kMovieQuickTime:
  case kMovieMp4:
  case kMovieMatroska: return std::make_unique<CQuickTimeWriter>(MovieKindFor(path, options));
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
