#include "PaneLinks.h"

#include "../CrossPlatform/Events.h"
#include "../CrossPlatform/Window.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<CWindow*>& Panes() {
  static std::vector<CWindow*> panes;
  return panes;
}
} // namespace

void RegisterPane(CWindow* pane) {
  auto& panes = Panes();
  if (pane && std::find(panes.begin(), panes.end(), pane) == panes.end())
    panes.push_back(pane);
}

void UnregisterPane(CWindow* pane) {
  auto& panes = Panes();
  panes.erase(std::remove(panes.begin(), panes.end(), pane), panes.end());
}

void CancelDragInOtherPanes(const CWindow* from) {
  // A copy: a pane may unregister while it handles the event.
  std::vector<CWindow*> panes = Panes();
  for (CWindow* pane : panes) {
    if (pane != from)
      pane->HandleEvent(kCancelDragEvent, 0, 0);
  }
}

bool HandlePaneEvent(CWindow& pane, uint32_t message, uint32_t wParam, int32_t lParam) {
  switch (message) {
  case WM_CLOSE:
    PostQuitEvent(0);
    return true;
  case WM_PAINT:
    pane.Draw();
    return true;
  case WM_KEYDOWN:
  case WM_CHAR:
    if (wParam != VK_SHIFT && pane.owner)
      pane.owner->HandleEvent(message, wParam, lParam);
    return true;
  default:
    return false;
  }
}
