// Writes the frame description seeds: the requests a renderer process is sent for frames of
// movies of a show file (the program's own source of descriptions and wire writer), as
// fuzz_framewire reads them: a run of messages, each with its four-byte length.
// Usage: make_frame_seeds <folder> <show.pvn>
#include "FuzzInput.h"

#include "Chart/Doc/FrameWire.h"
#include "Chart/Movie/MovieRenderers.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The requests for frames of a movie of show made with step, on one channel.
std::vector<unsigned char> Requests(const CShow& show, const MovieFrameStep& step, std::initializer_list<int> frames) {
  std::shared_ptr<const CMovieFrameSource> source = CMovieFrameSource::Make(show, step);
  CFrameWireWriter writer;
  std::vector<unsigned char> seed;
  for (int frame : frames) {
    FrameDescription described[kMostFrameDescriptions];
    const int count = source->Describe(frame, 1, described);
    std::vector<unsigned char> request;
    writer.Write(described, count, request);
    for (int i = 0; i < 4; ++i)
      seed.push_back(static_cast<unsigned char>(request.size() >> (8 * i)));
    seed.insert(seed.end(), request.begin(), request.end());
  }
  return seed;
}

void Still(CShow& show, int width, int height, int bits) {
  show.settings.seeVideo = 1;
  show.backgroundImage.Create(width, height, bits);
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < show.backgroundImage.RowLength(); ++i)
      show.backgroundImage.Row(y)[i] = static_cast<uint8_t>(y * 16 + i);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_frame_seeds <folder> <show.pvn>\n");
    return 2;
  }
  const std::string folder = argv[1];
  CShow show;
  FileSpec spec;
  if (!spec.SetPath(argv[2]) || show.LoadShow(spec, false) != CShow::LoadResult::kLoaded) {
    std::fprintf(stderr, "make_frame_seeds: can't read the show %s\n", argv[2]);
    return 1;
  }
  const int last = show.keyFrames[show.keyFrameCount - 1].frame;
  bool ok = true;
  ok &= SaveSeed(folder + "/movie", Requests(show, MovieFrameStep{}, {0, last / 3, last / 2, last}));
  ok &= SaveSeed(folder + "/fields", Requests(show, {24, FieldOrder::kLowerFirst}, {0, last / 2}));
  ok &= SaveSeed(folder + "/fill", Requests(show, {32, FieldOrder::kProgressive}, {last / 4}));
  Still(show, 12, 9, 24);
  ok &= SaveSeed(folder + "/still-24", Requests(show, MovieFrameStep{}, {0, 1, last}));
  Still(show, 7, 5, 8);
  ok &= SaveSeed(folder + "/still-8-fields", Requests(show, {24, FieldOrder::kUpperFirst}, {2, 3}));
  show.settings.style = kStylePie;
  show.settings.animateData = 1;
  show.settings.seeVideo = 0;
  ok &= SaveSeed(folder + "/pie", Requests(show, MovieFrameStep{}, {last / 2}));
  return ok ? 0 : 1;
}
