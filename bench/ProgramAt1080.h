// The desktop program as start-up makes it, its main window sized as a maximised 1920 by 1080
// one, on Qt's offscreen platform unless a platform is given; settings in build/bench-config.
#pragma once

#include "Chart/Main/MainWindow.h"
#include "Chart/Producer/Startup.h"
#include "Chart/Scene/SceneView.h"
#include "Common/CrossPlatform/Events.h"

#include <cstdlib>
#include <string>

inline void PumpEvents() {
  Event event;
  while (PollEvent(event))
    DispatchEvent(event);
}

// False when the program or its scene view could not start.
inline bool StartProgramAt1080() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::string dir = std::string(PV_SOURCE_DIR) + "/build/bench-config";
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  if (!StartProgram() || !gSceneView)
    return false;
  gMainWindow->Show(kShowNormal);
  PumpEvents();
  gMainWindow->MoveTo(0, 0, 1920, 1080, true);
  PumpEvents();
  gMainWindow->HandleEvent(WM_MOVE, 0, 0);
  gMainWindow->HandleEvent(WM_SIZE, 0, 0);
  PumpEvents();
  return true;
}

inline void EndProgramAt1080() {
  ClearEventQueue();
  EndProgram();
}
