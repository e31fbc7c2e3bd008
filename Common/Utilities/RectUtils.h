// Rectangle helpers. Window coordinates: y grows down; right and bottom lie outside.
#pragma once

#include "../CrossPlatform/Types.h"

// A rectangle from its top left corner and size.
constexpr Rect RectAt(int32_t left, int32_t top, int32_t width, int32_t height) {
  return Rect{left, top, left + width, top + height};
}
inline void SetRect(Rect& r, int32_t left, int32_t top, int32_t right, int32_t bottom) { r = Rect{left, top, right, bottom}; }
inline void InflateRect(Rect& r, int32_t dx, int32_t dy) {
  r.left -= dx;
  r.top -= dy;
  r.right += dx;
  r.bottom += dy;
}
inline void OffsetRect(Rect& r, int32_t dx, int32_t dy) {
  r.left += dx;
  r.top += dy;
  r.right += dx;
  r.bottom += dy;
}
// Moves the top left corner to (x, y), keeping the size.
inline void MoveRectTo(Rect& r, int32_t x, int32_t y) { OffsetRect(r, x - r.left, y - r.top); }
inline int32_t RectWidth(const Rect& r) { return r.right - r.left; }
inline int32_t RectHeight(const Rect& r) { return r.bottom - r.top; }
inline int32_t RectCentreX(const Rect& r) { return r.left + RectWidth(r) / 2; }
inline int32_t RectCentreY(const Rect& r) { return r.top + RectHeight(r) / 2; }
// Edges count as inside on all four sides.
inline bool RectContains(const Rect& r, int32_t x, int32_t y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}
