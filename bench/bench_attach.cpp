// What moving the renderer between the scene view and its own surfaces costs: a paint of the data
// editor grid (the renderer is taken off the window while the grid draws) and the test rendering
// (320 by 240 off-screen, then back to the window) followed by the chart paint the user sees
// next; the chart paint alone to set them against. The scene view of a 1920 by 1080 main window,
// after one chart paint, so the renderer holds the glyph sets of the default show's texts.
#include "Chart/Doc/Show.h"
#include "Chart/Main/ControlStrip.h"
#include "ProgramAt1080.h"

#include <benchmark/benchmark.h>

namespace {
enum class Work : int64_t { DataGridPaint, TestRendering, ChartPaint };

void Paint(benchmark::State& state) {
  if (!StartProgramAt1080()) {
    state.SkipWithError("start-up failed");
    return;
  }
  const auto work = static_cast<Work>(state.range(0));
  gSceneView->SetMode(kModeSpin);
  gSceneView->Draw();
  if (work == Work::DataGridPaint)
    gSceneView->SetMode(kModeEditData);
  for (auto _ : state) {
    if (work == Work::TestRendering)
      gControlStrip.TestRender();
    gSceneView->Draw();
  }
  EndProgramAt1080();
}
} // namespace

BENCHMARK(Paint)
    ->Arg(static_cast<int64_t>(Work::DataGridPaint))
    ->Arg(static_cast<int64_t>(Work::TestRendering))
    ->Arg(static_cast<int64_t>(Work::ChartPaint))
    ->ArgName("dataGrid0_testRendering1_chart2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
