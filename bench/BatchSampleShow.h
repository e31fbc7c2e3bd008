// The sample show of examples/ loaded as plotvane-cli loads it, with an off-screen renderer at
// 720 by 486, made once for the run with the settings file in folder. Exits when it cannot.
#pragma once

#include "Chart/Batch/BatchRenderer.h"
#include "Chart/Batch/BatchSupport.h"
#include "Common/CrossPlatform/Prefs.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

// Never freed: the benchmarks use it until the process ends.
inline BatchShow* LoadBatchSampleShow(const std::string& folder) {
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  std::filesystem::create_directories(folder);
  LoadPrefs();
  auto* made = new BatchShow;
  std::ostringstream err;
  int status = 0;
  std::string error;
  if (!made->Load(std::string(PV_SOURCE_DIR) + "/examples/sample.pvn", err, status) ||
      !AttachBatchRenderer(**made, 720, 486, error)) {
    std::cerr << err.str() << error << "\n";
    std::exit(1);
  }
  return made;
}

// The sample show turning and moving over 300 frames (it has one keyframe), so every frame of a
// movie or a play-out is drawn afresh.
inline BatchShow* LoadMovingSampleShow(const std::string& folder) {
  BatchShow* made = LoadBatchSampleShow(folder);
  CShow& s = **made;
  s.keyFrames[1] = s.keyFrames[0];
  s.keyFrames[1].frame = 300;
  s.keyFrames[1].spin = 120;
  s.keyFrames[1].tilt = 30;
  s.keyFrames[1].x = 0.2f;
  s.keyFrameCount = 2;
  return made;
}
