// The panes keep their mouse drags apart: a left-button release in one ends the drags of the
// others. Each pane registers itself while it exists.
#pragma once

class CWindow;

void RegisterPane(CWindow* pane);
void UnregisterPane(CWindow* pane);
// Hands the cancel-drag event directly to every registered pane except from (null: to all).
void CancelDragInOtherPanes(const CWindow* from);
