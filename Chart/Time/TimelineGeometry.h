// Where things lie on the timeline: frames and ruler x positions, keyframe markers, holds and
// the hit test. All positions are pixels; "ruler x" is a client x plus the horizontal scroll
// position. Integer arithmetic truncates toward zero, as the drawing does.
#pragma once

#include "../Doc/Panes.h"
#include "../Doc/Show.h"

namespace timeline {

constexpr int kLaneTop = 14;     // the keyframe lane, and the band the hit test accepts
constexpr int kLaneBottom = 30;
constexpr int kMarkerTop = 16;
// Far wider than any timeline of the ten-minute show at one frame per 60 pixels.
constexpr int kMaxContentWidth = 1 << 22;
// Room right of the last frame: the visible area's rightmost 7 pixels are a grey band, so the
// last frame's line and a click on it lie left of that band when the ruler is scrolled to its end.
constexpr int kRulerEndMargin = 12;
constexpr int kNearFrames = 7;   // a press within this many frames of a keyframe picks it

// scale is frames per 60 pixels; a scale of 0 or less counts as 1 so nothing divides by zero.
int FrameToX(int frame, int scale);
// 0 for any x at or left of the first frame's position.
int XToFrame(int x, int scale);

// The scale the timeline keeps for a show of frames: current when it is above 0, else the
// rounded frame rate, or 10 below 8 seconds, or 5 below 3 seconds. frameRate in hundredths.
int ChooseScale(int frames, int currentScale, int frameRate);
// Width in pixels of the whole ruler (the last frame's x and the end margin), at most kMaxContentWidth.
int ContentWidth(int frames, int scale);

// Left edge of keyframe index's marker in ruler x; keyframe 0's marker sits at the very start.
int MarkerLeft(int index, int frame, int scale, int contentWidth);
// True when the frame cursor's tip lies on the marker (before the right-edge limit).
bool MarkerCoversCursor(int index, int frame, int currentFrame, int scale);

// Two neighbouring keyframes hold the chart still when every channel but ease and frame matches.
bool IsHold(const KeyFrame& previous, const KeyFrame& next);

// The " HOLD " segment between two markers: a line from x0 to t, the label of width textWidth,
// a line from t + textWidth to x1 - 8. Lines and label are drawn only when their flags say so.
struct HoldSegment {
  int x0 = 0;
  int x1 = 0;
  int t = 0;
  bool leftLine = false;
  bool rightLine = false;
  bool label = false;
  int labelCentre = 0;
};
HoldSegment LayoutHold(int previousIndex, int previousFrame, int frame, int scale, int textWidth);

// Index of the first keyframe within kNearFrames of the frame under the point, or -1.
// x and y are client coordinates; scrollPos is the horizontal scroll position.
int HitTest(const KeyFrame* keys, int count, int x, int y, int scrollPos, int scale);

// A marker released left of this frame is removed: the smaller of half the scale and 5.
int DeleteBelowFrame(int scale);

// The visible part of the ruler needs scrolling to show x when it lies outside it: the new
// position puts x in the middle, never below 0. Returns the unchanged position otherwise.
int ScrollPosToShow(int x, int scrollPos, int clientLeft, int clientRight);

} // namespace timeline
