// The panes as start-up makes them: inside the real main window, reached through its keys,
// its control strip and the layer's event queue.
#include "ScenePaneFixture.h"

#include "Chart/Time/TimelineGeometry.h"

namespace {
// A screen rectangle in the main window's client coordinates.
Rect InClient(const Rect& screen) {
  const Point origin = ScreenToOwner(*gSceneView, Point{screen.left, screen.top});
  return Rect{origin.x, origin.y, origin.x + screen.Width(), origin.y + screen.Height()};
}

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The mean x of the pixels of a window that are not the given background colour.
double MeanX(const CWindow& window, PackedColour background, int& count) {
  Rect client;
  window.GetClientRect(client);
  double sum = 0;
  count = 0;
  for (int y = 0; y < client.bottom; y += 2)
    for (int x = 0; x < client.right; x += 2) {
      PackedColour c = 0;
      if (window.ReadPixel(x, y, c) && c != background) {
        sum += x;
        ++count;
      }
    }
  return count ? sum / count : 0;
}
} // namespace

TEST_F(PanesTest, StartUpPlacesThePanesInsideTheClientAreaAtTheAspectRatio) {
  EXPECT_EQ(gPanes->Window(PaneId::SceneView), scene);
  EXPECT_EQ(gPanes->Window(PaneId::Timeline), timeline);
  EXPECT_EQ(gControlStrip.Host(), host);
  EXPECT_EQ(gShow->renderer->AttachedWindow(), scene) << "the renderer presents into the scene view";
  for (const bool wide : {false, true}) {
    if (wide) {
      host->Command(kCmdAspect169);
      Pump();
    }
    SCOPED_TRACE(wide ? "16:9" : "4:3");
    Rect window, client, sceneScreen, timelineScreen;
    ASSERT_TRUE(host->GetWindowRect(window));
    ASSERT_TRUE(host->GetClientRect(client));
    ASSERT_TRUE(scene->GetWindowRect(sceneScreen));
    ASSERT_TRUE(timeline->GetWindowRect(timelineScreen));
    const int w = window.Width();
    // The scene view: at the right, at most 70 % of the width, shaped to the picture.
    EXPECT_EQ(sceneScreen.right, window.right - w / 30);
    EXPECT_LE(sceneScreen.Width(), w * 7 / 10);
    EXPECT_GE(sceneScreen.Width(), w / 3);
    EXPECT_NEAR(double(sceneScreen.Height()) / sceneScreen.Width(), wide ? 0.5625 : 0.75, 0.01);
    EXPECT_GE(sceneScreen.top, window.top + w / 20 + MenuBarHeight() + CaptionHeight());
    // The timeline under it, as wide, right-aligned with it.
    EXPECT_EQ(timelineScreen.right, sceneScreen.right);
    EXPECT_EQ(timelineScreen.Width(), sceneScreen.Width());
    EXPECT_GT(timelineScreen.top, sceneScreen.bottom);
    // Everything inside the client area, and the strip's parts clear of the panes.
    const Rect sceneRect = InClient(sceneScreen);
    const Rect timelineRect = InClient(timelineScreen);
    EXPECT_TRUE(Inside(sceneRect, client));
    EXPECT_TRUE(Inside(timelineRect, client));
    host->Draw();
    const StripLayout& strip = gControlStrip.Layout();
    // The strip finds the scene view's edges again from the window metrics, to a pixel.
    EXPECT_NEAR(strip.sceneLeft, sceneRect.left, 1);
    EXPECT_NEAR(strip.sceneBottom, sceneRect.bottom, 1);
    EXPECT_TRUE(Inside(strip.panel, client));
    EXPECT_TRUE(Inside(strip.transportBox, client));
    for (const Rect& part : {strip.panel, strip.transportBox}) {
      EXPECT_FALSE(Overlap(part, sceneRect));
      EXPECT_FALSE(Overlap(part, timelineRect));
    }
  }
}

TEST_F(PanesTest, EnterSetsAKeyframeThatTheTimelineShows) {
  using namespace timeline;
  gShow->GoToFrame(90, true);
  const int left = MarkerLeft(1, 90, timeline->scale, timeline->contentWidth) - timeline->GetHScrollPos();
  auto markerPixels = [&] {
    int marked = 0;
    for (int y = kMarkerTop; y < kMarkerTop + kMarkerSize; ++y)
      for (int x = left; x < left + kMarkerSize; ++x) {
        PackedColour c = 0;
        if (timeline->ReadPixel(x, y, c) && c != 0xffff00u && c != 0x0000ffu) // lane, frame cursor
          ++marked;
      }
    return marked;
  };
  EXPECT_EQ(markerPixels(), 0) << "a plain lane before the key";
  // Keys typed into the scene view reach the main window's keyboard map.
  PostEvent(scene->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  Pump();
  ASSERT_EQ(gShow->keyFrameCount, 2);
  EXPECT_EQ(gShow->keyFrames[1].frame, 90);
  EXPECT_GT(markerPixels(), 20) << "the timeline draws the new marker";
}

TEST_F(PanesTest, AMoveDragMovesTheDrawnChart) {
  ClickMode(kModeMove);
  ASSERT_EQ(scene->Mode(), kModeMove);
  scene->Draw();
  PackedColour background = 0;
  ASSERT_TRUE(scene->ReadPixel(1, 1, background));
  int before = 0, after = 0;
  const double x0 = MeanX(*scene, background, before);
  ASSERT_GT(before, 100) << "the scene view shows the renderer's frame";
  Rect client;
  scene->GetClientRect(client);
  Drag(scene, client.Width() / 2, client.Height() / 2, client.Width() / 2 + client.Width() / 5, client.Height() / 2);
  EXPECT_NEAR(gShow->currentState.x, 0.2, 0.01);
  const double x1 = MeanX(*scene, background, after);
  EXPECT_GT(x1 - x0, client.Width() / 20.0) << "the picture follows the drag";
}

TEST_F(PanesTest, TheTestRenderingKeyShowsASmallFrameAtTheTopLeft) {
  // Middle and near the lower right corner of the 320 by 240 frame.
  PackedColour middle = 0, corner = 0;
  ASSERT_TRUE(scene->ReadPixel(310, 230, corner));
  ASSERT_NE(corner, 0x000000u) << "the full-size frame's chart lies there";
  Key(WM_CHAR, 'd');
  ASSERT_TRUE(scene->ReadPixel(160, 120, middle));
  ASSERT_TRUE(scene->ReadPixel(310, 230, corner));
  EXPECT_NE(middle, 0x000000u) << "the small frame's chart";
  EXPECT_EQ(corner, 0x000000u) << "the small frame's black surround";
  EXPECT_EQ(gCurrentFrame, 0);
}

TEST_F(PanesTest, ChangingTheAspectRatioLeavesNoTraceOfTheOldStrip) {
  // A window wide enough for a 4:3 scene view narrower than 70 %.
  host->Show(kShowNormal);
  Pump();
  host->MoveTo(0, 0, 1920, 1080, true);
  Pump();
  host->HandleEvent(WM_MOVE, 0, 0);
  Pump();
  host->Draw();
  const Rect old = gControlStrip.Layout().panel;
  host->Command(kCmdAspect169);
  Pump();
  const Rect now = gControlStrip.Layout().panel;
  ASSERT_LT(now.right, old.right) << "the wider scene view pushes the panel's right edge left";
  Rect sceneScreen, timelineScreen;
  scene->GetWindowRect(sceneScreen);
  timeline->GetWindowRect(timelineScreen);
  int traces = 0;
  for (int x = now.right + 2; x < old.right - 2; ++x) {
    if (RectContains(InClient(sceneScreen), x, old.top) || RectContains(InClient(timelineScreen), x, old.top))
      continue;
    PackedColour c = 0;
    if (host->ReadPixel(x, old.top, c) && c == 0x000000u)
      ++traces;
  }
  EXPECT_EQ(traces, 0) << "the old panel's black outline is painted over";
}
