// One evaluation of the show at a frame, as playback and rendering do for every frame: a show
// of 63 keyframes with Animate Data on (nine channels walked over up to 63 segments, plus 33
// two-key value morphs). Reports nanoseconds per GoToFrame.
#include "Chart/Doc/Show.h"

#include <benchmark/benchmark.h>

namespace {

void FillShow(CShow& show) {
  show.settings.animateData = 1;
  show.keyFrameCount = 63;
  for (int i = 0; i < 63; ++i) {
    KeyFrame& k = show.keyFrames[i];
    k = KeyFrame{};
    k.frame = i * 60;
    k.x = 0.1f * static_cast<float>(i % 7) - 0.3f;
    k.y = 0.05f * static_cast<float>(i % 5);
    k.widthScale = 1.0f + 0.01f * static_cast<float>(i % 3);
    k.heightScale = 0.9f + 0.02f * static_cast<float>(i % 4);
    k.spin = 15.0f * static_cast<float>(i % 9);
    k.tilt = 5.0f * static_cast<float>(i % 6);
    k.ease = static_cast<float>(1000 * (1 + i % 4));
    k.dataSet = static_cast<float>(1 + i % 4);
  }
  for (int set = 0; set < kMaxSets; ++set)
    for (int label = 0; label < kMaxLabels; ++label)
      show.values[set][label] = 100.0f + static_cast<float>((set * 7 + label * 3) % 40) * 0.1f;
}

void BM_GoToFrame(benchmark::State& state) {
  CShow show;
  FillShow(show);
  const int last = show.keyFrames[62].frame;
  int frame = 0;
  for (auto _ : state) {
    show.GoToFrame(frame, false);
    benchmark::DoNotOptimize(show.currentState);
    benchmark::DoNotOptimize(show.currentValues);
    frame += 37; // spread over the whole timeline, so early and late segments both count
    if (frame > last)
      frame -= last;
  }
}
BENCHMARK(BM_GoToFrame);

// The worst case: the frame in the last segment, so every channel walks all 62 segments.
void BM_GoToFrameLastSegment(benchmark::State& state) {
  CShow show;
  FillShow(show);
  const int frame = show.keyFrames[62].frame - 10;
  for (auto _ : state) {
    show.GoToFrame(frame, false);
    benchmark::DoNotOptimize(show.currentState);
  }
}
BENCHMARK(BM_GoToFrameLastSegment);

} // namespace

BENCHMARK_MAIN();
