// Broadcast output costs: a field-rendered frame against a progressive one, a frame with alpha
// against one without, and a PNG picture sequence against a PNG-in-QuickTime movie at 720 by 486.
#include "Common/Movie/MovieWriter.h"
#include "SampleShow.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <filesystem>

namespace {

// The sample show with a move, so the two fields of a frame are two different pictures.
std::unique_ptr<CShow> MovingShow(int antiAliasing) {
  auto show = SampleShow(720, 486, antiAliasing);
  if (!show)
    return nullptr;
  show->keyFrames[1] = show->keyFrames[0];
  show->keyFrames[1].frame = 60;
  show->keyFrames[1].spin = 90;
  show->keyFrameCount = 2;
  show->maxFrame = 100;
  return show;
}

// Argument: anti-aliasing level. Kind: 0 progressive, 1 fields, 2 alpha.
void FrameCost(benchmark::State& state, int kind) {
  auto show = MovingShow(static_cast<int>(state.range(0)));
  if (!show) {
    state.SkipWithError("no OpenGL or no sample show");
    return;
  }
  CDib image(16, 16, 24);
  CDib later(16, 16, 24);
  show->RenderFrame(0, &image); // builds the glyph sets once, as the first frame of a movie does
  int frame = 0;
  for (auto _ : state) {
    frame = (frame + 1) % 60;
    if (kind == 0)
      show->RenderFrame(frame, &image);
    else if (kind == 1)
      show->RenderFields(frame, image, later, 24, FieldOrder::kLowerFirst);
    else
      show->RenderTime(frame, &image, 32);
    benchmark::DoNotOptimize(image.Pixels());
  }
}

void BM_ProgressiveFrame(benchmark::State& state) { FrameCost(state, 0); }
void BM_FieldFrame(benchmark::State& state) { FrameCost(state, 1); }
void BM_AlphaFrame(benchmark::State& state) { FrameCost(state, 2); }
BENCHMARK(BM_ProgressiveFrame)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldFrame)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlphaFrame)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

// One rendered 720 by 486 frame written 30 times into a new movie, closing included (both
// writers compress beside the caller and finish at the close).
void WriteCost(benchmark::State& state, bool sequence, int bits) {
  auto show = MovingShow(0);
  if (!show) {
    state.SkipWithError("no OpenGL or no sample show");
    return;
  }
  CDib image(16, 16, 24);
  show->RenderTime(10, &image, bits);
  const std::string folder = "/tmp/plotvane-bench-broadcast";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = folder + (sequence ? "/frame.png" : "/movie.mov");
  constexpr int kFrames = 30;
  MovieWriterOptions options;
  options.frameCount = kFrames;
  std::snprintf(options.compressor.code, sizeof options.compressor.code, "%s", sequence ? "" : "png ");
  for (auto _ : state) {
    auto writer = MakeMovieWriter(path.c_str(), options);
    bool made = writer->Open(path.c_str(), image, options) == MovieFault::None;
    for (int i = 0; i < kFrames && made; ++i)
      made = writer->AddFrame(image) == MovieFault::None;
    made = writer->Close() == MovieFault::None && made;
    if (!made)
      state.SkipWithError("the movie could not be written");
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  std::filesystem::remove_all(folder);
}

void BM_PngSequenceFrame(benchmark::State& state) { WriteCost(state, true, static_cast<int>(state.range(0))); }
void BM_PngQuickTimeFrame(benchmark::State& state) { WriteCost(state, false, static_cast<int>(state.range(0))); }
// Real time: both write on threads of their own. items_per_second is frames a second.
BENCHMARK(BM_PngSequenceFrame)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngQuickTimeFrame)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
