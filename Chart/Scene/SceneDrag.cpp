#include "SceneDrag.h"

#include "../../Common/Utilities/Interpolate.h"

#include <algorithm>
#include <cstdint>

namespace {
// Anchors are worked out in 64 bits and saturated, so a state far off the view (a show file may
// hold any float) can neither overflow them nor the offsets taken from them later.
int Saturate(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }
} // namespace

DragAnchor StartMoveDrag(int x, int y, const KeyFrame& state, int width, int height) {
  DragAnchor a;
  a.x = Saturate(int64_t{x} - TruncToInt(width * state.x));
  a.y = Saturate(int64_t{y} + TruncToInt(height * state.y));
  return a;
}

void ContinueMoveDrag(KeyFrame& state, const DragAnchor& anchor, int x, int y, int width, int height) {
  if (!anchor.Active() || width <= 0 || height <= 0)
    return;
  state.x = static_cast<float>(int64_t{x} - anchor.x) / static_cast<float>(width);
  state.y = static_cast<float>(int64_t{anchor.y} - y) / static_cast<float>(height);
}

DragAnchor StartSpinDrag(int x, int y, const KeyFrame& state) {
  DragAnchor a;
  a.x = Saturate(int64_t{x} - TruncToInt(2 * state.spin));
  a.y = Saturate(int64_t{y} - TruncToInt(2 * state.tilt));
  return a;
}

void ContinueSpinDrag(KeyFrame& state, const DragAnchor& anchor, int x, int y, int style) {
  if (!anchor.Active())
    return;
  const int64_t spin = std::clamp<int64_t>((int64_t{x} - anchor.x) / 2, -90, 90);
  // Only a pie may be seen from below; every other chart stands on its floor.
  const int64_t lowestTilt = style == kStylePie ? -90 : 0;
  const int64_t tilt = std::clamp<int64_t>((int64_t{y} - anchor.y) / 2, lowestTilt, 90);
  state.spin = static_cast<float>(spin);
  state.tilt = static_cast<float>(tilt);
}
