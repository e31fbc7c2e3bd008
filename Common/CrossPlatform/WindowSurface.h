// Drawing on a window's backing image for one scope: takes the window's surface and makes it
// the current one; gives it back on leaving and restores the surface that was current before.
// Test it before drawing: a window without an image (not created, or zero size) gives none.
#pragma once

#include "Draw.h"
#include "Window.h"

class CWindowSurface {
public:
  explicit CWindowSurface(CWindow* window) : window_(window), previous_(GetDrawSurface()) {
    surface_ = window_ ? window_->GetDC() : nullptr;
    if (surface_)
      SetDrawSurface(surface_);
  }
  explicit CWindowSurface(CWindow& window) : CWindowSurface(&window) {}
  // For drawing only inside area (client pixels), which alone is repainted.
  CWindowSurface(CWindow& window, const Rect& area) : window_(&window), previous_(GetDrawSurface()) {
    surface_ = window_->GetDC(area);
    if (surface_)
      SetDrawSurface(surface_);
  }
  ~CWindowSurface() {
    if (!surface_)
      return;
    window_->ReleaseDC(surface_);
    SetDrawSurface(previous_);
  }
  CWindowSurface(const CWindowSurface&) = delete;
  CWindowSurface& operator=(const CWindowSurface&) = delete;

  explicit operator bool() const { return surface_ != nullptr; }
  DrawSurface* Get() const { return surface_; }

private:
  CWindow* window_;
  DrawSurface* previous_;
  DrawSurface* surface_ = nullptr;
};
