#include "MovieWriter.h"

#include "../CrossPlatform/Prefs.h"
#include "CompanionWriters.h"

#include <cstring>

namespace {

void ReadCodecType(char (&code)[5]) { ReadPrefString("CodecType", "", code, 4); }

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
  if (IsPictureSequencePath(path))
    return kMovieSequence;
  return kMovieAvi;
}

const CodecEntry* CodecTableFor(MovieKind kind) {
  if (kind == kMovieAvi)
    return kAviCodecs;
  if (kind == kMovieQuickTime)
    return kQuickTimeCodecs;
  return nullptr;
}

bool MovieCarriesAlpha(MovieKind kind, const char* codecCode) {
  if (kind == kMovieSequence)
    return true;
  const CodecEntry* table = CodecTableFor(kind);
  if (!table)
    return false;
  const char* code = codecCode ? codecCode : "";
  if (kind == kMovieQuickTime && !code[0])
    code = kQuickTimeDefaultCodec;
  const CodecEntry* entry = FindCodec(table, code);
  return entry && CodecCarriesAlpha(*entry);
}

CMovieWriter::~CMovieWriter() {
  if (open_)
    Close();
}

bool CMovieWriter::Open(const FileSpec& spec, const CDib& image, float framesPerSecond, int quality,
                        long frameCount, const MoviePicture& picture) {
  if (open_)
    Close();
  kind_ = MovieKindForPath(spec.name);
  frameCounter_ = 0;
  dpsError_ = 0;
  MovieFault fault = MovieFault::None;
  switch (kind_) {
  case kMovieQuickTime:
    fault = quickTime_.Open(spec.name, image, framesPerSecond, picture);
    break;
  case kMovieDps: {
    const bool pal = framesPerSecond == 25.0f;
    if (image.Width() != 720 || image.Height() != (pal ? 576 : 486)) {
      fault = MovieFault::DpsSize;
      break;
    }
    dpsError_ = OpenDps(spec.name, static_cast<long>(framesPerSecond * 1000.0f), frameCount, quality,
                        image.BitsPerPixel());
    fault = dpsError_ == kDpsOk ? MovieFault::None : MovieFault::DpsLibrary;
    break;
  }
  case kMovieVideoToaster:
    fault = OpenRtv(spec.name, image) ? MovieFault::None : MovieFault::RtvLibrary;
    break;
  case kMovieSequence:
    fault = sequence_.Open(spec.name, image);
    break;
  case kMovieAvi: {
    char code[5] = {};
    ReadCodecType(code);
    const CodecEntry* codec = FindCodec(kAviCodecs, code);
    fault = codec ? avi_.Open(spec.name, image, framesPerSecond, codec, quality, picture) : MovieFault::UnknownCodec;
    break;
  }
  }
  open_ = fault == MovieFault::None;
  return Report(fault);
}

bool CMovieWriter::AddFrame(const CDib& image) {
  if (!open_)
    return Report(MovieFault::NotOpen);
  const long frame = frameCounter_++;
  switch (kind_) {
  case kMovieQuickTime:
    return Report(quickTime_.AddFrame(image));
  case kMovieVideoToaster:
    return Report(AddRtvFrame(static_cast<int>(frame), image) ? MovieFault::None : MovieFault::RtvLibrary);
  case kMovieDps:
    return Report(AddDpsFrame(image) == 0 ? MovieFault::None : MovieFault::DpsFrame);
  case kMovieSequence:
    return Report(sequence_.AddFrame(image));
  case kMovieAvi:
    return Report(avi_.AddFrame(image));
  }
  return Report(MovieFault::NotOpen);
}

bool CMovieWriter::Close() {
  if (!open_)
    return Report(MovieFault::NotOpen);
  open_ = false;
  switch (kind_) {
  case kMovieQuickTime:
    return Report(quickTime_.Close());
  case kMovieVideoToaster:
    return Report(CloseRtv() ? MovieFault::None : MovieFault::RtvLibrary);
  case kMovieDps:
    CloseDps();
    return Report(MovieFault::None);
  case kMovieSequence:
    return Report(sequence_.Close());
  case kMovieAvi:
    return Report(avi_.Close());
  }
  return Report(MovieFault::NotOpen);
}

CMovieWriter& ProgramMovieWriter() {
  static CMovieWriter writer;
  return writer;
}

bool ChooseCompression(CWindow* window, float framesPerSecond, int quality, bool quickTime) {
  if (!quickTime)
    return true;
  char code[5] = {};
  ReadCodecType(code);
  if (!ChooseQuickTimeCompression(window, framesPerSecond, quality, code))
    return false;
  WritePrefString("CodecType", CurrentQuickTimeCompression().codecType);
  return true;
}

bool OpenMovie(const FileSpec& spec, const CDib& image, float framesPerSecond, int quality, long frameCount,
               const MoviePicture& picture) {
  return ProgramMovieWriter().Open(spec, image, framesPerSecond, quality, frameCount, picture);
}
bool AddFrame(const CDib& image) { return ProgramMovieWriter().AddFrame(image); }
bool CloseMovie() { return ProgramMovieWriter().Close(); }
long MovieFrameCounter() { return ProgramMovieWriter().FrameCounter(); }
MovieKind CurrentMovieKind() { return ProgramMovieWriter().Kind(); }
MovieFault LastMovieFault() { return ProgramMovieWriter().Fault(); }
int LastDpsError() { return ProgramMovieWriter().DpsError(); }
void SetAviSegmentLimit(long long bytes) { ProgramMovieWriter().SetAviSegmentLimit(bytes); }
