// One step of dragging a slider of the tab panel: the pointer moves over the "Chart Width"
// slider, the value and the scene view's chart state are stored, the page is repainted and the
// chart is drawn and presented in the scene view of a 1920 by 1080 main window, Draw Chart Fast
// on. A step should take under 16 ms.
#include "Chart/Doc/Show.h"
#include "Chart/Tab/TabPages.h"
#include "Chart/Tab/TabPanel.h"
#include "ProgramAt1080.h"

#include <benchmark/benchmark.h>

namespace {
void SliderStep(benchmark::State& state) {
  if (!StartProgramAt1080()) {
    state.SkipWithError("start-up failed");
    return;
  }
  if (!gTabPanel) {
    state.SkipWithError("no tab panel");
    EndProgramAt1080();
    return;
  }
  CSceneView* scene = gSceneView;
  CTabPanel* panel = gTabPanel;
  scene->SetMode(kModeSpin);
  scene->drawFast = true;
  Rect client;
  panel->GetClientRect(client);
  const int m = client.Width() / 2;
  const int rowY = tabs::kFirstRowTop + tabs::kRowHeight * 8 + 9; // Chart Width on the Style page
  panel->HandleEvent(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(m + 40, rowY));
  int step = 0;
  for (auto _ : state) {
    // The pointer sweeps the slider's 62 pixels back and forth, one pixel a step.
    const int d = step % 124 < 62 ? step % 62 : 61 - step % 62;
    ++step;
    panel->HandleEvent(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(m + tabs::kSliderInset + d, rowY));
  }
  panel->HandleEvent(WM_LBUTTONUP, 0, MakeLParam(m + 40, 2000));
  Rect sceneClient;
  scene->GetClientRect(sceneClient);
  state.counters["width"] = sceneClient.Width();
  state.counters["height"] = sceneClient.Height();
  EndProgramAt1080();
}
} // namespace

BENCHMARK(SliderStep)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
