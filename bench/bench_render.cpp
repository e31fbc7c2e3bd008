// Rendering costs: whole chart frames of the sample show against a bare clear-and-read-back of
// the same size, and the memory a 4096 by 4096 anti-aliased frame takes.
#include "SampleShow.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>

namespace {

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

void BM_BareClearAndReadBack(benchmark::State& state) {
  auto show = SampleShow(720, 486, 0);
  if (!show) {
    state.SkipWithError("no OpenGL or no sample show");
    return;
  }
  CDib image(16, 16, 24);
  for (auto _ : state) {
    show->renderer->Clear(true);
    show->renderer->Present(false);
    show->renderer->ReadFrame(image);
    benchmark::DoNotOptimize(image.Pixels());
  }
}
BENCHMARK(BM_BareClearAndReadBack)->Unit(benchmark::kMillisecond);

// Arguments: the anti-aliasing level (0 one pass, 100 four) and the frame's height (486 for
// 720 by 486, 1080 for 1920 by 1080).
void BM_ChartFrame(benchmark::State& state) {
  const bool hd = state.range(1) == 1080;
  auto show = SampleShow(hd ? 1920 : 720, hd ? 1080 : 486, static_cast<int>(state.range(0)));
  if (!show) {
    state.SkipWithError("no OpenGL or no sample show");
    return;
  }
  // As a movie's and the play-out's renderers draw: the frame is read back, never shown.
  show->renderer->SetReadBackOnly(true);
  CDib image(16, 16, 24);
  show->RenderFrame(0, &image); // builds the glyph sets once, as the first frame of a movie does
  for (auto _ : state) {
    show->RenderFrame(0, &image);
    benchmark::DoNotOptimize(image.Pixels());
  }
}
BENCHMARK(BM_ChartFrame)->ArgNames({"aa", "height"})->Args({0, 486})->Args({100, 486})->Args({0, 1080})
  ->Args({100, 1080})->Unit(benchmark::kMillisecond);

// Building one glyph set (256 outlines, flattened and tessellated into display lists), as the
// first text of a typeface and style in a context does.
void BM_BuildGlyphSet(benchmark::State& state) {
  CGLRenderer renderer(nullptr, 0.75f);
  if (!renderer.IsReady()) {
    state.SkipWithError("no OpenGL or no sample show");
    return;
  }
  const int style = static_cast<int>(state.range(0));
  renderer.BuildFontLists("Arial", style); // fontconfig and FreeType load the face once
  for (auto _ : state) {
    const int base = renderer.BuildFontLists("Arial", style);
    benchmark::DoNotOptimize(base);
    state.PauseTiming();
    glDeleteLists(static_cast<GLuint>(base), 256);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildGlyphSet)->Arg(0)->Arg(kFontBold)->Unit(benchmark::kMillisecond);

// One frame at the largest size; the peak memory of the whole process is the figure that counts.
void BM_LargestFrameMemory(benchmark::State& state) {
  auto show = SampleShow(4096, 4096, 100);
  if (!show) {
    state.SkipWithError("no OpenGL or no sample show");
    return;
  }
  CDib image(16, 16, 24);
  for (auto _ : state) {
    show->RenderFrame(0, &image);
    benchmark::DoNotOptimize(image.Pixels());
  }
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_LargestFrameMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
