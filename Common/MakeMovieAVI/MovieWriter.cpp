#include "MovieWriter.h"

#include "../CrossPlatform/Dialogs.h"
#include "../CrossPlatform/Prefs.h"
#include "../MakeMovieQT/QuickTimeWriter.h"
#include "AviWriter.h"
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

struct MovieWriterState {
  MovieKind kind = kMovieAvi;
  long frameCounter = 0;
  bool open = false;
  MovieFault fault = MovieFault::None;
  int dpsError = 0;
  CAviWriter avi;
};
MovieWriterState gWriter;

bool Report(MovieFault fault) {
  gWriter.fault = fault;
  return fault == MovieFault::None;
}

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
  return kMovieAvi;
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

const CodecEntry* CodecTableFor(MovieKind kind) {
  if (kind == kMovieAvi)
    return kAviCodecs;
  if (kind == kMovieQuickTime)
    return kQuickTimeCodecs;
  return nullptr;
}

bool ChooseMovieCompression(CWindow* window, MovieKind kind, int quality, MovieCompressor& compressor) {
  compressor = MovieCompressor{};
  const CodecEntry* table = CodecTableFor(kind);
  if (!table)
    return true;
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
      ++count;
    }
    if (entry == preselected)
      choice.selected = line;
  }
  choice.quality = quality;
  choice.keyFrameInterval = gKeyFrames.For(kind);
  if (!CompressionSettingsDialog(window, offers, count, choice))
    return false;

  const CodecEntry& chosen = *entries[choice.selected];
  std::snprintf(compressor.code, sizeof compressor.code, "%s", chosen.code);
  compressor.quality = choice.quality;
  if (!chosen.intraOnly) {
    gKeyFrames.For(kind) = choice.keyFrameInterval;
    compressor.keyFrameInterval = choice.keyFrameInterval;
  }
  WritePrefString("CodecType", compressor.code);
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
               const MovieCompressor& compressor) {
  if (gWriter.open)
    CloseMovie();
  gWriter.kind = MovieKindForPath(spec.name);
  gWriter.frameCounter = 0;
  gWriter.dpsError = 0;
  MovieFault fault = MovieFault::None;
  switch (gWriter.kind) {
  case kMovieQuickTime: {
    // The settings the last ChooseCompression made, with this movie's compressor.
    QuickTimeCompression settings = CurrentQuickTimeCompression();
    std::memcpy(settings.codecType, compressor.code, sizeof settings.codecType);
    settings.codecType[4] = 0;
    if (compressor.quality >= 0)
      settings.spatialQuality = SpatialQualityFor(compressor.quality);
    settings.keyFrameRate = compressor.keyFrameInterval;
    fault = OpenQuickTimeMovie(spec.name, image, framesPerSecond, settings);
    break;
  }
  case kMovieDps: {
    const bool pal = framesPerSecond == 25.0f;
    if (image.Width() != 720 || image.Height() != (pal ? 576 : 486)) {
      fault = MovieFault::DpsSize;
      break;
    }
    gWriter.dpsError = OpenDps(spec.name, static_cast<long>(framesPerSecond * 1000.0f), frameCount, quality,
                               image.BitsPerPixel());
    fault = gWriter.dpsError == kDpsOk ? MovieFault::None : MovieFault::DpsLibrary;
    break;
  }
  case kMovieVideoToaster:
    fault = OpenRtv(spec.name, image) ? MovieFault::None : MovieFault::RtvLibrary;
    break;
  case kMovieAvi: {
    const CodecEntry* codec = FindCodec(kAviCodecs, compressor.code);
    const int q = compressor.quality >= 0 ? compressor.quality : quality;
    fault = codec ? gWriter.avi.Open(spec.name, image, framesPerSecond, codec, q, compressor.keyFrameInterval)
                  : MovieFault::UnknownCodec;
    break;
  }
  }
  gWriter.open = fault == MovieFault::None;
  return Report(fault);
}

bool AddFrame(const CDib& image) {
  if (!gWriter.open)
    return Report(MovieFault::NotOpen);
  const long frame = gWriter.frameCounter++;
  switch (gWriter.kind) {
  case kMovieQuickTime:
    return Report(AddQuickTimeFrame(image));
  case kMovieVideoToaster:
    return Report(AddRtvFrame(static_cast<int>(frame), image) ? MovieFault::None : MovieFault::RtvLibrary);
  case kMovieDps:
    return Report(AddDpsFrame(image) == 0 ? MovieFault::None : MovieFault::DpsFrame);
  case kMovieAvi:
    return Report(gWriter.avi.AddFrame(image));
  }
  return Report(MovieFault::NotOpen);
}

bool CloseMovie() {
  if (!gWriter.open)
    return Report(MovieFault::NotOpen);
  gWriter.open = false;
  switch (gWriter.kind) {
  case kMovieQuickTime:
    return Report(CloseQuickTimeMovie());
  case kMovieVideoToaster:
    return Report(CloseRtv() ? MovieFault::None : MovieFault::RtvLibrary);
  case kMovieDps:
    CloseDps();
    return Report(MovieFault::None);
  case kMovieAvi:
    return Report(gWriter.avi.Close());
  }
  return Report(MovieFault::NotOpen);
}

long MovieFrameCounter() { return gWriter.frameCounter; }
MovieKind CurrentMovieKind() { return gWriter.kind; }
MovieFault LastMovieFault() { return gWriter.fault; }
int LastDpsError() { return gWriter.dpsError; }
void SetAviSegmentLimit(long long bytes) { gWriter.avi.SetSegmentLimit(bytes); }
