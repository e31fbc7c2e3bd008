// Real-time playback and the test rendering. Playback runs inside the main window's event
// handling: it polls the queue once a frame and consumes what it takes.
#include "ControlStrip.h"

#include "../../Common/CrossPlatform/Draw.h"
#include "../../Common/OpenGL/GLRenderer.h"
#include "../../Common/Utilities/Globals.h"
#include "../Doc/Panes.h"
#include "../../Common/CrossPlatform/WindowSurface.h"

#include <algorithm>

void CControlStrip::Play(int direction) {
  direction_ = direction;
  stop.SetButtonState(kButtonUp);
  playForward.SetButtonState(kButtonUp);
  playBackward.SetButtonState(kButtonUp);
  if (direction == 1)
    playForward.SetButtonState(kButtonLatched);
  else if (direction == -1)
    playBackward.SetButtonState(kButtonLatched);
  // Without the main window there is no strip to stop playback from.
  if (direction == 0 || !gShow || !host_)
    return;
  const KeyFrame& last = gShow->keyFrames[std::clamp(gShow->keyFrameCount - 1, 0, kMaxKeyFrames - 1)];
  endFrame_ = std::min(gShow->maxFrame, last.frame);
  // Forward play from the end starts again from 0; backward play from there runs down from the
  // end frame.
  if (direction > 0 && gCurrentFrame >= endFrame_)
    gCurrentFrame = 0;
  else if (direction < 0 && gCurrentFrame > endFrame_)
    gCurrentFrame = endFrame_;
  startFrame_ = gCurrentFrame;
  // The rate in force now: NTSC, PAL or Film chosen since start-up plays at its own speed,
  // although the timeline keeps its start-up length until the next start.
  ticksPerFrame_ = TicksPerFrameAt(gFrameRate);
  startCounter_ = PerfCounter();
  RunPlaybackLoop();
  Play(0);
  gShow->GoToFrame(gCurrentFrame, true);
}

void CControlStrip::RunPlaybackLoop() {
  while (direction_ != 0) {
    if (gCurrentFrame < 0 || gCurrentFrame > endFrame_)
      Play(0);
    gShow->GoToFrame(gCurrentFrame, false);
    if (gPanes)
      gPanes->Repaint(PanePart::SceneView);
    // The frame follows the clock, so slow drawing drops frames instead of slowing down.
    const int64_t elapsed = (PerfCounter() - startCounter_) / ticksPerFrame_;
    if (direction_ != 0)
      gCurrentFrame = startFrame_ + static_cast<int>(elapsed) * direction_;
    if (gPanes)
      gPanes->Repaint(PanePart::TimelineFrame);
    DrawFrameDisplay(gCurrentFrame);
    Event event;
    if (PollEvent(event) && EndsPlayback(event))
      break;
  }
}

bool CControlStrip::EndsPlayback(const Event& event) {
  if (event.message == WM_KEYDOWN) {
    // The layer queues a key's character right behind its key-down, where the platform would
    // only have made it on dispatch: take it too, so the key that stops playback does not
    // start it again. Anything else behind the key-down is handled as the event loop would.
    Event next;
    if (PollEvent(next) && !(next.message == WM_CHAR && next.window == event.window))
      DispatchEvent(next);
    return true;
  }
  if (event.message == WM_LBUTTONUP && host_ && event.window == host_->Handle()) {
    const int x = LowSigned(event.lParam);
    const int y = HighSigned(event.lParam);
    return playBackward.HitButton(x, y, -1) || stop.HitButton(x, y, -1) || playForward.HitButton(x, y, -1);
  }
  return false;
}

void CControlStrip::TestRender() {
  CWindow* scene = gPanes ? gPanes->Window(PaneId::SceneView) : nullptr;
  if (!gShow || !gShow->renderer || !scene)
    return;
  CGLRenderer& renderer = *gShow->renderer;
  GLPresentTarget* shown = renderer.AttachedWindow();
  CDib image(320, 240, 24);
  int width = 0, height = 0;
  renderer.ViewportSize(width, height);
  renderer.AttachWindow(nullptr);
  renderer.SetViewAndProjection(320, 240, 0, 0);
  gShow->RenderFrame(gCurrentFrame, &image);
  renderer.SetViewAndProjection(width, height, 0, 0);
  renderer.AttachWindow(shown);
  CWindowSurface surface(scene);
  if (surface)
    StretchDibToSurface({0, 0, 320, 240}, {0, 0, 320, 240}, surface.Get(), image);
}
