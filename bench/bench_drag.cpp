// One step of dragging the chart: the pointer moves, the show is evaluated, the frame is drawn
// and presented in the scene view of a 1920 by 1080 main window. Argument: Draw Chart Fast on
// (1) or off (0), and the show's anti-aliasing level that Draw Chart Fast off pays for. With it on
// a step should take under 16 ms.
#include "Chart/Doc/Show.h"
#include "Common/Utilities/Globals.h"
#include "ProgramAt1080.h"

#include <benchmark/benchmark.h>

namespace {
void DragStep(benchmark::State& state) {
  if (!StartProgramAt1080()) {
    state.SkipWithError("start-up failed");
    return;
  }
  CSceneView* scene = gSceneView;
  scene->SetMode(kModeSpin);
  scene->drawFast = state.range(0) != 0;
  gShow->settings.antiAliasing = static_cast<int32_t>(state.range(1));
  Rect client;
  scene->GetClientRect(client);
  int x = 0;
  for (auto _ : state) {
    gShow->GoToFrame(0, false);
    // The pointer moves one pixel a step; the spin follows it as a drag would.
    gShow->currentState.spin = static_cast<float>((x++ % 180) - 90);
    scene->Draw();
  }
  state.counters["width"] = client.Width();
  state.counters["height"] = client.Height();
  EndProgramAt1080();
}
} // namespace

BENCHMARK(DragStep)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({0, 100})
    ->ArgNames({"drawFast", "antiAliasing"})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
