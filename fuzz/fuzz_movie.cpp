// Background movies from anywhere: OpenBackgroundMovie, a few frame reads, and closing.
// Input: one byte choosing the name (".mov" goes the QuickTime way), one byte of frame choices,
// then the file.
#include "FuzzInput.h"

#include "Common/MovieReader/BackgroundMovie.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"input.avi", "input.mov", "input.mp4"};
  SilenceMessages();
  // The decoders' complaints about broken files would drown the fuzzer's own report.
  av_log_set_level(AV_LOG_QUIET);
  FuzzInput input(data, size);
  const char* name = kNames[input.Choice(3)];
  const int frames = input.Byte();
  const std::string path = WriteScratchFile(input.Rest(), input.RestSize(), name);

  FileSpec spec;
  spec.SetPath(path.c_str());
  CDib image(16, 16, 8);
  const long count = OpenBackgroundMovie(spec, image);
  if (count > 0) {
    if (!image.HasHeader())
      std::abort();
    // The first frame, the last, one past it and a few in between, as playback would ask.
    const int asked[] = {0, static_cast<int>(count - 1), static_cast<int>(count), frames, frames / 2};
    for (int frame : asked)
      ReadBackgroundFrame(frame, image);
  }
  if (!CloseBackgroundMovie())
    std::abort();
  return 0;
}
