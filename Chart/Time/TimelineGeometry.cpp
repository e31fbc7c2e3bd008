#include "TimelineGeometry.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace timeline {

namespace {
int64_t SafeScale(int scale) { return scale > 0 ? scale : 1; }
} // namespace

int FrameToX(int frame, int scale) { return static_cast<int>(int64_t{frame} * 60 / SafeScale(scale) + 4); }

int XToFrame(int x, int scale) {
  int64_t frame = (int64_t{x} - 4) * SafeScale(scale) / 60;
  return frame > 0 ? static_cast<int>(std::min<int64_t>(frame, INT32_MAX)) : 0;
}

int ChooseScale(int frames, int currentScale, int frameRate) {
  if (currentScale > 0)
    return currentScale;
  int rounded = (frameRate + 50) / 100;
  if (frames < 3 * rounded)
    return 5;
  if (frames < 8 * rounded)
    return 10;
  return rounded > 0 ? rounded : 1;
}

int ContentWidth(int frames, int scale) {
  int64_t width = int64_t{frames} * 60 / SafeScale(scale) + 4 + kRulerEndMargin;
  return static_cast<int>(std::clamp<int64_t>(width, 0, kMaxContentWidth));
}

namespace {
int UnclampedLeft(int index, int frame, int scale) { return index == 0 ? 6 : FrameToX(frame, scale) - 6; }
} // namespace

int MarkerLeft(int index, int frame, int scale, int contentWidth) {
  return std::min(UnclampedLeft(index, frame, scale), contentWidth - 14);
}

bool MarkerCoversCursor(int index, int frame, int currentFrame, int scale) {
  // Keyframe 0's marker is tested where frame 0 lies, not where the marker is drawn.
  int left = index == 0 ? 0 : UnclampedLeft(index, frame, scale);
  int tip = FrameToX(currentFrame, scale) + 2;
  return tip >= left && tip <= left + kMarkerSize;
}

bool IsHold(const KeyFrame& a, const KeyFrame& b) {
  return a.x == b.x && a.y == b.y && a.widthScale == b.widthScale && a.heightScale == b.heightScale &&
         a.spin == b.spin && a.tilt == b.tilt && a.dataSet == b.dataSet && a.reserved7 == b.reserved7;
}

HoldSegment LayoutHold(int previousIndex, int previousFrame, int frame, int scale, int textWidth) {
  HoldSegment s;
  // Every hold starts two pixels right of the marker it leaves; keyframe 0's marker is drawn
  // at the start of the lane rather than around frame 0, so its hold starts after that marker.
  s.x0 = previousIndex == 0 ? 6 + kMarkerSize + 2 : FrameToX(previousFrame, scale) + 8;
  s.x1 = FrameToX(frame, scale);
  s.t = s.x0 + (s.x1 - 8 - s.x0 - textWidth) / 2;
  s.leftLine = s.t > s.x0;
  s.rightLine = s.x1 - 8 > s.x0;
  s.label = textWidth < s.x1 - 8 - s.x0;
  s.labelCentre = s.t + textWidth - textWidth / 2;
  return s;
}

int HitTest(const KeyFrame* keys, int count, int x, int y, int scrollPos, int scale) {
  if (y < kLaneTop || y > kLaneBottom)
    return -1;
  int frame = XToFrame(x + scrollPos, scale);
  for (int i = 0; i < count; ++i) {
    if (std::llabs(int64_t{keys[i].frame} - frame) < kNearFrames)
      return i;
  }
  return -1;
}

int DeleteBelowFrame(int scale) { return std::min(scale / 2, 5); }

int ScrollPosToShow(int x, int scrollPos, int clientLeft, int clientRight) {
  if (x <= scrollPos + clientRight && x >= scrollPos + clientLeft)
    return scrollPos;
  return std::max(0, x - (clientRight - clientLeft) / 2);
}

} // namespace timeline
