// Start-up of the desktop program to its first painted main window, and the cost of one event
// through the layer's queue (posted, polled and dispatched). Runs on Qt's offscreen platform
// unless a display is given.
#include "Chart/Main/MainWindow.h"
#include "Chart/Producer/Startup.h"
#include "Common/CrossPlatform/Events.h"
#include "Common/CrossPlatform/Platform.h"
#include "Common/CrossPlatform/Prefs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
void UseScratchSettings() {
  static const std::string folder = (std::filesystem::temp_directory_path() / "pv-bench-ui").string();
  std::filesystem::create_directories(folder);
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  if (!std::getenv("DISPLAY"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}


void BM_StartupToFirstPaint(benchmark::State& state) {
  UseScratchSettings();
  for (auto _ : state) {
    if (!StartProgram()) {
      state.SkipWithError("start-up failed");
      return;
    }
    bool painted = false;
    Event e;
    while (!painted && WaitEvent(e)) {
      DispatchEvent(e);
      painted = e.window == gMainWindow->Handle() && e.message == WM_PAINT;
    }
    state.PauseTiming();
    EndProgram();
    ClearEventQueue();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartupToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

class Counter : public CWindow {
public:
  long HandleEvent(uint32_t, uint32_t, int32_t) override {
    ++count;
    return 1;
  }
  long count = 0;
};

void BM_OneEventThroughTheQueue(benchmark::State& state) {
  UseScratchSettings();
  PlatformInit("Plotvane", 101);
  {
    Counter window;
    window.Create(nullptr, kStyleOverlapped);
    ClearEventQueue();
    Event e;
    for (auto _ : state) {
      PostEvent(window.Handle(), WM_COMMAND, 1001, 0);
      PollEvent(e);
      DispatchEvent(e);
    }
    benchmark::DoNotOptimize(window.count);
  }
  PlatformShutdown();
}
BENCHMARK(BM_OneEventThroughTheQueue)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
