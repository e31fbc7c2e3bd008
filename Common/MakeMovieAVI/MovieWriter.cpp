#include "MovieWriter.h"

#include "../CrossPlatform/Prefs.h"
#include "../MakeMovieQT/QuickTimeWriter.h"
#include "AviWriter.h"
#include "CompanionWriters.h"

#include <cstring>

namespace {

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

bool OpenMovie(const FileSpec& spec, const CDib& image, float framesPerSecond, int quality, long frameCount) {
  if (gWriter.open)
    CloseMovie();
  gWriter.kind = MovieKindForPath(spec.name);
  gWriter.frameCounter = 0;
  gWriter.dpsError = 0;
  MovieFault fault = MovieFault::None;
  switch (gWriter.kind) {
  case kMovieQuickTime:
    fault = OpenQuickTimeMovie(spec.name, image, framesPerSecond);
    break;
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
    char code[5] = {};
    ReadCodecType(code);
    const CodecEntry* codec = FindCodec(kAviCodecs, code);
    fault = codec ? gWriter.avi.Open(spec.name, image, framesPerSecond, codec, quality) : MovieFault::UnknownCodec;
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
