// The timeline pane: a ruler of timecodes with the keyframes as markers on a lane. Dragging
// on it scrubs, dragging a marker retimes its keyframe, and dropping a marker at the very
// start deletes it.
#pragma once

#include "../../Common/CrossPlatform/Window.h"
#include "../Doc/Show.h"

class CTimeline : public CWindow {
public:
  // parent is the main window (null places the pane at 0, 0, 640, 480). Sets gTimeline.
  explicit CTimeline(CWindow* parent);
  ~CTimeline() override;

  long HandleEvent(uint32_t message, uint32_t wParam, int32_t lParam) override;
  void Draw() override;

  // Chooses the scale and the ruler width for a show of frames, then places the pane.
  void SetLength(int frames);
  // Scrolls so that the current frame is visible, then draws.
  void ScrollToCurrent();
  // Under the main window's right edge, as wide as the scene view (or the ruler, if shorter).
  void Place();

  int scale = 30;         // frames per 60 pixels
  int contentWidth = 4;   // pixels of the whole ruler
  int dragKeyFrame = -1;  // the keyframe whose marker is being dragged
  bool scrubbing = false;

private:
  void DrawRuler(int height, int clientRight);
  void DrawLane(int height);
  void MoveGhostRing(int x);
  void LeftButtonUp(int x);
  // On a marker: the keyframe options form for that keyframe, with an undo entry.
  void RightButtonUp(int x, int y);
  bool ghostShown_ = false;
};

extern CTimeline* gTimeline;
