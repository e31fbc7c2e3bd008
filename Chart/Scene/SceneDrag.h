// The arithmetic of dragging the chart in the scene view. Pointer positions are client pixels
// (y down); the chart state is in view fractions (y up) and degrees.
#pragma once

#include "../Doc/Show.h"

constexpr int kNoAnchor = -9999;

// Where a drag started, shifted so the pointer's offset from it gives the new state directly.
struct DragAnchor {
  int x = kNoAnchor;
  int y = kNoAnchor;
  bool Active() const { return x != kNoAnchor && y != kNoAnchor; }
};

// Move Chart: the chart follows the pointer; width and height are the client size.
DragAnchor StartMoveDrag(int x, int y, const KeyFrame& state, int width, int height);
void ContinueMoveDrag(KeyFrame& state, const DragAnchor& anchor, int x, int y, int width, int height);

// Spin Chart: two pixels a degree; spin -90..90, tilt -90..90 for a pie and 0..90 otherwise.
DragAnchor StartSpinDrag(int x, int y, const KeyFrame& state);
void ContinueSpinDrag(KeyFrame& state, const DragAnchor& anchor, int x, int y, int style);
