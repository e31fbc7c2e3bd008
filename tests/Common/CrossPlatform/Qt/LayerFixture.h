// Starts the window layer once per test on Qt's offscreen platform, with a scratch settings
// folder, and ends it afterwards.
#pragma once

#include "../../../../Common/CrossPlatform/Events.h"
#include "../../../../Common/CrossPlatform/Platform.h"
#include "../../../../Common/CrossPlatform/Prefs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class LayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("pv-layer-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    ClearPrefs();
    PlatformInit("Plotvane", 101);
  }
  void TearDown() override {
    ClearEventQueue();
    PlatformShutdown();
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};
