// A small stand-in for the main window, so the panes can be driven through the layer's event
// queue as a user's input would arrive: it carries the control strip and an Edit menu, passes
// Enter and Space to the show and the strip, and lets GoToFrame redraw the panes.
#pragma once

#include "Chart/Doc/Show.h"
#include "Chart/Main/ControlStrip.h"
#include "Chart/Scene/SceneView.h"
#include "Chart/Time/Timeline.h"
#include "Common/CrossPlatform/Draw.h"
#include "Common/CrossPlatform/Events.h"
#include "Common/CrossPlatform/Platform.h"
#include "Common/CrossPlatform/Window.h"
#include "Common/Utilities/Globals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class CTestHost : public CWindow {
public:
  long HandleEvent(uint32_t message, uint32_t wParam, int32_t lParam) override {
    const int x = LowSigned(lParam), y = HighSigned(lParam);
    switch (message) {
    case WM_PAINT: Draw(); break;
    case WM_LBUTTONDOWN: gControlStrip.MouseDown(x, y); break;
    case WM_LBUTTONUP: gControlStrip.MouseUp(x, y); break;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN)
        gShow->SetKey();
      if (wParam == VK_SPACE)
        gControlStrip.Play(1);
      ++keysSeen;
      break;
    case WM_CHAR: ++charsSeen; break;
    default: break;
    }
    return 1;
  }
  void Draw() override {
    KeyFrame none;
    DrawControlStrip(gSceneView ? gSceneView->sceneState : none);
  }
  int keysSeen = 0;
  int charsSeen = 0;
};

class CTestPanes : public CShowPanes {
public:
  KeyFrame* SceneState() override { return gSceneView ? &gSceneView->sceneState : nullptr; }
  void RedrawPanes(int frame) override {
    if (gSceneView)
      gSceneView->Draw();
    if (gTimeline)
      gTimeline->ScrollToCurrent();
    DrawFrameDisplay(frame);
  }
};

class PanesTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    std::string dir = std::string(PV_BINARY_DIR) + "/panes-test-config";
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    static bool started = PlatformInit("Plotvane", 101) != 0;
    (void)started;
  }

  void SetUp() override {
    ClearEventQueue();
    gFrameRate = 2997;
    gCurrentFrame = 0;
    gShow = new CShow;
    gShow->maxFrame = 17980;
    gShowPanes = &panes;
    host = new CTestHost;
    ASSERT_TRUE(host->Create(nullptr, kStyleOverlapped));
    host->MoveTo(0, 0, 1000, 640, true);
    host->Show(kShowNormal);
    gMenuBar.Attach(*host);
    gMenuBar.AddMenu("Edit");
    for (int id : {9004, 9005, -1, 9001, 9000, 9002, 9003})
      gMenuBar.AddMenuItem(id, id == -1 ? "" : "Item", 2);
    gControlStrip.Attach(host);
    scene = new CSceneView(host);
    timeline = new CTimeline(host);
    ASSERT_EQ(gSceneView, scene);
    ASSERT_EQ(gTimeline, timeline);
    Pump();
    host->Draw();
  }

  void TearDown() override {
    delete timeline;
    delete scene;
    gControlStrip.Detach();
    gShowPanes = nullptr;
    delete gShow;
    gShow = nullptr;
    delete host;
    ClearEventQueue();
  }

  // Handles what is queued, as the event loop would.
  static void Pump() {
    Event event;
    for (int i = 0; i < 1000 && PollEvent(event); ++i)
      DispatchEvent(event);
  }
  static void Post(CWindow* window, uint32_t message, int x, int y, uint32_t wParam = 0) {
    PostEvent(window->Handle(), message, wParam, MakeLParam(x, y));
  }
  static void Drag(CWindow* window, int x0, int y0, int x1, int y1) {
    Post(window, WM_LBUTTONDOWN, x0, y0, MK_LBUTTON);
    Post(window, WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2, MK_LBUTTON);
    Post(window, WM_MOUSEMOVE, x1, y1, MK_LBUTTON);
    Post(window, WM_LBUTTONUP, x1, y1);
    Pump();
  }
  static void Click(CWindow* window, int x, int y) {
    Post(window, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Post(window, WM_LBUTTONUP, x, y);
    Pump();
  }
  // A click on the strip's mode switch.
  void ClickMode(int mode) {
    const Rect& r = gControlStrip.Layout().modeMark[mode];
    Click(host, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Adds a keyframe at frame from the scene view's present state, as Enter does.
  void KeyAt(int frame) {
    gShow->GoToFrame(frame, false);
    gShow->SetKey();
  }

  CTestPanes panes;
  CTestHost* host = nullptr;
  CSceneView* scene = nullptr;
  CTimeline* timeline = nullptr;
};
