#include "MovieWriter.h"

#include "../CrossPlatform/Dialogs.h"
#include "../CrossPlatform/Prefs.h"
#include "CompanionWriters.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxOffers = 16;

// What the compression dialog remembers for the run, per container.
struct KeyFrameMemory {
  int avi = kDefaultKeyFrameInterval;
  int quickTime = kDefaultKeyFrameInterval;
  int& For(MovieKind kind) { return kind == kMovieQuickTime ? quickTime : avi; }
};
KeyFrameMemory gKeyFrames;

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

bool ChooseMovieCompression(CWindow* window, MovieKind kind, int quality, MovieCompressor& compressor) {
  compressor = MovieCompressor{};
  const bool alphaKept = ReadPrefInt("MovieAlpha", 0) != 0;
  const bool keyKept = ReadPrefInt("MovieKey", 0) != 0;
  const CodecEntry* table = CodecTableFor(kind);
  if (!table) {
    compressor.alpha = alphaKept && MovieCarriesAlpha(kind, "");
    compressor.keyMovie = compressor.alpha && keyKept;
    return true;
  }
  char stored[5] = {};
  ReadCodecType(stored);
  const char* wanted = stored[0] || kind != kMovieQuickTime ? stored : kQuickTimeDefaultCodec;
  const CodecEntry* preselected = FindCodec(table, wanted);

  // One line a compressor: codes that are another name for the same one (AVI's "" and "DIB ")
  // share the first one's line.
  const CodecEntry* entries[kMaxOffers] = {};
  CompressorOffer offers[kMaxOffers];
  CompressionChoice choice;
  int count = 0;
  for (const CodecEntry* entry = table; entry->code && count < kMaxOffers; ++entry) {
    int line = 0;
    while (line < count && std::strcmp(entries[line]->name, entry->name) != 0)
      ++line;
    if (line == count) {
      entries[count] = entry;
      offers[count].name = entry->name;
      offers[count].keyFrames = !entry->intraOnly;
      offers[count].available = CodecAvailable(*entry);
      offers[count].alpha = CodecCarriesAlpha(*entry);
      ++count;
    }
    if (entry == preselected)
      choice.selected = line;
  }
  choice.quality = quality;
  choice.keyFrameInterval = gKeyFrames.For(kind);
  choice.alpha = alphaKept;
  choice.keyMovie = keyKept;
  if (!CompressionSettingsDialog(window, offers, count, choice))
    return false;

  const CodecEntry& chosen = *entries[choice.selected];
  std::snprintf(compressor.code, sizeof compressor.code, "%s", chosen.code);
  compressor.quality = choice.quality;
  if (!chosen.intraOnly) {
    gKeyFrames.For(kind) = choice.keyFrameInterval;
    compressor.keyFrameInterval = choice.keyFrameInterval;
  }
  compressor.alpha = choice.alpha;
  compressor.keyMovie = choice.keyMovie;
  WritePrefString("CodecType", compressor.code);
  WritePrefInt("MovieAlpha", choice.alpha ? 1 : 0);
  WritePrefInt("MovieKey", choice.keyMovie ? 1 : 0);
  return true;
}

CMovieWriter::~CMovieWriter() {
  if (open_)
    Close();
}

bool CMovieWriter::Open(const FileSpec& spec, const CDib& image, float framesPerSecond, int quality,
                        long frameCount, const MovieCompressor& compressor, const MoviePicture& picture) {
  if (open_)
    Close();
  kind_ = MovieKindForPath(spec.name);
  frameCounter_ = 0;
  dpsError_ = 0;
  MovieFault fault = MovieFault::None;
  switch (kind_) {
  case kMovieQuickTime: {
    // The settings the last ChooseCompression made, with this movie's compressor.
    QuickTimeCompression settings = CurrentQuickTimeCompression();
    std::memcpy(settings.codecType, compressor.code, sizeof settings.codecType);
    settings.codecType[4] = 0;
    if (compressor.quality >= 0)
      settings.spatialQuality = SpatialQualityFor(compressor.quality);
    settings.keyFrameRate = compressor.keyFrameInterval;
    fault = quickTime_.Open(spec.name, image, framesPerSecond, settings, picture);
    break;
  }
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
    const CodecEntry* codec = FindCodec(kAviCodecs, compressor.code);
    const int q = compressor.quality >= 0 ? compressor.quality : quality;
    fault = codec ? avi_.Open(spec.name, image, framesPerSecond, codec, q, compressor.keyFrameInterval, picture)
                  : MovieFault::UnknownCodec;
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

bool OpenMovie(const FileSpec& spec, const CDib& image, float framesPerSecond, int quality, long frameCount) {
  // AVI takes the compressor from CodecType; QuickTime from the last ChooseCompression.
  MovieCompressor compressor;
  if (MovieKindForPath(spec.name) == kMovieQuickTime) {
    const QuickTimeCompression& chosen = CurrentQuickTimeCompression();
    std::memcpy(compressor.code, chosen.codecType, sizeof compressor.code);
    compressor.keyFrameInterval = chosen.keyFrameRate;
  } else {
    ReadCodecType(compressor.code);
  }
  return OpenMovie(spec, image, framesPerSecond, quality, frameCount, compressor);
}

bool OpenMovie(const FileSpec& spec, const CDib& image, float framesPerSecond, int quality, long frameCount,
               const MovieCompressor& compressor, const MoviePicture& picture) {
  return ProgramMovieWriter().Open(spec, image, framesPerSecond, quality, frameCount, compressor, picture);
}
bool AddFrame(const CDib& image) { return ProgramMovieWriter().AddFrame(image); }
bool CloseMovie() { return ProgramMovieWriter().Close(); }
long MovieFrameCounter() { return ProgramMovieWriter().FrameCounter(); }
MovieKind CurrentMovieKind() { return ProgramMovieWriter().Kind(); }
MovieFault LastMovieFault() { return ProgramMovieWriter().Fault(); }
int LastDpsError() { return ProgramMovieWriter().DpsError(); }
void SetAviSegmentLimit(long long bytes) { ProgramMovieWriter().SetAviSegmentLimit(bytes); }
