#include "SceneDrag.h"

#include <algorithm>

DragAnchor StartMoveDrag(int x, int y, const KeyFrame& state, int width, int height) {
  DragAnchor a;
  a.x = x - static_cast<int>(width * state.x);
  a.y = y + static_cast<int>(height * state.y);
  return a;
}

void ContinueMoveDrag(KeyFrame& state, const DragAnchor& anchor, int x, int y, int width, int height) {
  if (!anchor.Active() || width <= 0 || height <= 0)
    return;
  state.x = static_cast<float>(x - anchor.x) / static_cast<float>(width);
  state.y = static_cast<float>(anchor.y - y) / static_cast<float>(height);
}

DragAnchor StartSpinDrag(int x, int y, const KeyFrame& state) {
  DragAnchor a;
  a.x = x - static_cast<int>(2 * state.spin);
  a.y = y - static_cast<int>(2 * state.tilt);
  return a;
}

void ContinueSpinDrag(KeyFrame& state, const DragAnchor& anchor, int x, int y, int style) {
  if (!anchor.Active())
    return;
  int spin = std::clamp((x - anchor.x) / 2, -90, 90);
  // Only a pie may be seen from below; every other chart stands on its floor.
  int lowestTilt = style == kStylePie ? -90 : 0;
  int tilt = std::clamp((y - anchor.y) / 2, lowestTilt, 90);
  state.spin = static_cast<float>(spin);
  state.tilt = static_cast<float>(tilt);
}
