#include "MovieWriter.h"

#include "AviWriter.h"
#include "CompanionWriters.h"
#include "PictureSequence.h"
#include "QuickTimeWriter.h"

#include <cstring>

MovieKind MovieKindForPath(const char* path) {
  if (!path)
    return kMovieAvi;
  if (std::strstr(path, ".mov"))
    return kMovieQuickTime;
  if (std::strstr(path, ".dps"))
    return kMovieDps;
  if (std::strstr(path, ".rtv"))
    return kMovieVideoToaster;
  if (IsPictureSequencePath(path))
    return kMovieSequence;
  return kMovieAvi;
}

MovieKind MovieKindFor(const char* path, const MovieWriterOptions& options) {
  return options.kind ? *options.kind : MovieKindForPath(path);
}

const CodecEntry* CodecTableFor(MovieKind kind) {
  if (kind == kMovieAvi)
    return kAviCodecs;
  if (kind == kMovieQuickTime)
    return kQuickTimeCodecs;
  return nullptr;
}

const CodecEntry* MovieCodecFor(MovieKind kind, const char* code) {
  const CodecEntry* table = CodecTableFor(kind);
  if (!table)
    return nullptr;
  const char* wanted = code ? code : "";
  if (kind == kMovieQuickTime && !wanted[0])
    wanted = kQuickTimeDefaultCodec;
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
  RemovePartialMovie(path_.c_str());
}

std::unique_ptr<CMovieWriter> MakeMovieWriter(const char* path, const MovieWriterOptions& options) {
  switch (MovieKindFor(path, options)) {
  case kMovieQuickTime: return std::make_unique<CQuickTimeWriter>();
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
