// The desktop program started for a benchmark as start-up makes it, on Qt's offscreen platform,
// its main window sized as a maximised one on a 1920 by 1080 screen.
#pragma once

#include "Chart/Main/MainWindow.h"
#include "Chart/Producer/Startup.h"
#include "Chart/Scene/SceneView.h"
#include "Common/CrossPlatform/Events.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

inline void PumpEvents() {
  Event event;
  while (PollEvent(event))
    DispatchEvent(event);
}

// False (with the benchmark skipped) when the program or its scene view could not start.
inline bool StartProgramAt1080(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::string dir = std::string(PV_SOURCE_DIR) + "/build/bench-config";
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  if (!StartProgram() || !gSceneView) {
    state.SkipWithError("start-up failed");
    return false;
  }
  gMainWindow->Show(kShowNormal);
  PumpEvents();
  gMainWindow->MoveTo(0, 0, 1920, 1080, true);
  PumpEvents();
  gMainWindow->HandleEvent(WM_MOVE, 0, 0);
  gMainWindow->HandleEvent(WM_SIZE, 0, 0);
  PumpEvents();
  return true;
}
