// The panes keep their mouse drags apart: a left-button release in one ends the drags of the
// others. Each pane registers itself while it exists.
#pragma once

#include <cstdint>

class CWindow;

void RegisterPane(CWindow* pane);
void UnregisterPane(CWindow* pane);
// Hands the cancel-drag event directly to every registered pane except from (null: to all).
void CancelDragInOtherPanes(const CWindow* from);

// The events every pane answers alike: a close request ends the program, a paint request
// draws it, and keys (but Shift alone) go to the main window's keyboard map, so the commands
// work whichever pane has the focus. True when the event was one of them.
bool HandlePaneEvent(CWindow& pane, uint32_t message, uint32_t wParam, int32_t lParam);
