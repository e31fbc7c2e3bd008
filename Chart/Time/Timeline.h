// The timeline pane: a ruler of timecodes with the keyframes as markers on a lane. Dragging
// on it scrubs, dragging a marker retimes its keyframe, and dropping a marker at the very
// start deletes it.
#pragma once

#include "../../Common/CrossPlatform/Window.h"
#include "../Doc/Show.h"

class CTimeline : public CWindow {
public:
  // parent is the main window (null places the pane at 0, 0, 640, 480).
  explicit CTimeline(CWindow* parent);
  ~CTimeline() override;

  long HandleEvent(uint32_t message, uint32_t wParam, int32_t lParam) override;
  void Draw() override;

  // Chooses the scale and the ruler width for a show of frames, then places the pane.
  void SetLength(int frames);
  // Scrolls so that the current frame is visible, then draws.
  void ScrollToCurrent();
  // The same when nothing but the current frame changed since the last draw (a movie being
  // made): without a scroll, only the columns the frame line leaves and enters are redrawn.
  void FollowCurrentFrame();
  // Under the main window's right edge, as wide as the scene view (or the ruler, if shorter).
  void Place();

  int scale = 30;         // frames per 60 pixels
  int contentWidth = 4;   // pixels of the whole ruler
  int dragKeyFrame = -1;  // the keyframe whose marker is being dragged
  bool scrubbing = false;

private:
  // visibleLeft and visibleRight: the part of the ruler in view, in ruler pixels.
  // Draws the pane; with area (client pixels) only what lies in its columns is redrawn and
  // repainted.
  void DrawPart(const Rect* area);
  // The ruler's blocks from drawLeft to drawRight (ruler pixels); visibleRight is the ruler x
  // of the client's right edge.
  void DrawRuler(int height, int drawLeft, int drawRight, int visibleRight);
  void DrawLane(int height);
  void MoveGhostRing(int x);
  void LeftButtonUp(int x);
  // On a marker: the keyframe options form for that keyframe, with an undo entry.
  void RightButtonUp(int x, int y);
  bool ghostShown_ = false;
  int drawnCursor_ = -1; // ruler x of the frame line at the last draw; -1 before the first
  int drawnScroll_ = 0;
};

// The program sets it while its timeline exists.
extern CTimeline* gTimeline;
