#include "Progress.h"

#include "../../Common/CrossPlatform/Draw.h"
#include "../../Common/CrossPlatform/Events.h"
#include "../../Common/CrossPlatform/Window.h"
#include "../../Common/CrossPlatform/WindowSurface.h"

#include <cstdio>

long SecondsToGo(float fraction, uint32_t elapsed) {
  if (!(fraction > 0))
    return 0;
  const long total = static_cast<long>(elapsed / fraction);
  return (total - static_cast<long>(elapsed)) / 1000;
}

void DrawProgress(CWindow& window, const Rect& r, float p, const char* message, uint32_t startTick) {
  CWindowSurface surface(window, r);
  if (!surface)
    return;
  FillRect(MakeColour(192, 192, 192), r);
  DrawBevel(MakeColour(255, 255, 255), MakeColour(64, 64, 64), r, 1);
  const Rect bar{r.left + 8, r.top + 34, r.right - 48, r.bottom - 8};
  FillRect(MakeColour(0, 255, 0), bar);
  FillRect(MakeColour(255, 0, 0), Rect{bar.left + static_cast<int>(bar.Width() * p), bar.top, bar.right, bar.bottom});
  FrameRect(0, bar, 1, kPenSolid);
  SelectFont(FontSans10, -1, 1);
  char text[64];
  if (startTick != 0) {
    const long s = SecondsToGo(p, TickCount() - startTick);
    std::snprintf(text, sizeof text, "Time to go: %02ld:%02ld", (s + 1) / 60, (s + 1) % 60);
    DrawText(0, text, bar.left, bar.top - 18, kTextLeft);
  }
  DrawText(0, message, bar.left, bar.top - 30, kTextLeft);
  std::snprintf(text, sizeof text, "%d%c", static_cast<int>(100 * p), '%');
  DrawText(0, text, bar.right + 4, bar.bottom - 14, kTextLeft);
  SelectFont(nullptr);
}
