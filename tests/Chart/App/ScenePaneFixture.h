// The whole program started on Qt's offscreen platform, with its real main window, scene view,
// timeline and control strip, driven through the layer's event queue as a user's input would
// arrive.
#pragma once

#include "Chart/Main/ControlStrip.h"
#include "Chart/Scene/SceneView.h"
#include "Chart/Time/Timeline.h"
#include "Common/CrossPlatform/Draw.h"
#include "ProgramFixture.h"

#include <vector>

// The pixels of area in window's client area (all of it without area), row by row.
inline std::vector<PackedColour> Pixels(const CWindow& window, const Rect& area) {
  std::vector<PackedColour> pixels;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      PackedColour c = 0;
      window.ReadPixel(x, y, c);
      pixels.push_back(c);
    }
  return pixels;
}
inline std::vector<PackedColour> Pixels(const CWindow& window) {
  Rect client;
  window.GetClientRect(client);
  return Pixels(window, client);
}

class PanesTest : public ProgramTest {
protected:
  void SetUp() override {
    ProgramTest::SetUp();
    gCurrentFrame = 0;
    ASSERT_TRUE(StartProgram());
    host = gMainWindow;
    scene = gSceneView;
    timeline = gTimeline;
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(timeline, nullptr);
    Pump();
    host->Draw();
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

  CMainWindow* host = nullptr;
  CSceneView* scene = nullptr;
  CTimeline* timeline = nullptr;
};
