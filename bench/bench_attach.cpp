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
enum class Work { DataGridPaint, TestRendering, ChartPaint };

void Paint(benchmark::State& state, Work work) {
  if (!StartProgramAt1080()) {
    state.SkipWithError("start-up failed");
    return;
  }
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

BENCHMARK_CAPTURE(Paint, dataGrid, Work::DataGridPaint)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paint, testRenderingThenChart, Work::TestRendering)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paint, chart, Work::ChartPaint)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
