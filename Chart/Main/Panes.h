// The three panes as the main window reaches them. Each pointer is null until its pane exists;
// every user tests it first. The panes' own code defines and sets the pointers; start-up
// installs gPaneHooks.
#pragma once

#include "../../Common/CrossPlatform/Window.h"
#include "../../Common/Utilities/ChartRecords.h"
#include "../Scene/SceneMode.h"

#include <cstdint>

class CMainWindow;
class CSceneView;
class CTimeline;
class CTabPanel;

// The light speckled tile of the main window's background and the tab panel's top edge.
constexpr int kBitmapBackgroundTile = 113;
constexpr int kBackgroundTileSize = 128;

extern CSceneView* gSceneView;
extern CTimeline* gTimeline;
extern CTabPanel* gTabPanel;

// What the main window asks of the panes and of the control strip they draw on it. With no
// hooks installed the main window runs alone (menus, keys, files, background).
class CPaneHooks {
public:
  virtual ~CPaneHooks() = default;
  // Attaches the control strip to the main window, then makes the scene view, the timeline and
  // the tab panel, in that order, on it.
  virtual void CreatePanes(CMainWindow& main) = 0;
  // Deletes the panes that exist and clears their pointers; detaches the control strip.
  virtual void DeletePanes() = 0;
  // The panes as windows; null when the pane does not exist.
  virtual CWindow* SceneWindow() = 0;
  virtual CWindow* TimelineWindow() = 0;
  virtual CWindow* TabPanelWindow() = 0;
  // The scene view's chart state; null without a scene view.
  virtual KeyFrame* SceneState() = 0;
  // The scene view's display switches; each toggle returns the new value.
  virtual bool ToggleTVSafe() = 0;
  virtual bool ToggleDrawFast() = 0;
  virtual int SceneMode() = 0;
  virtual void SetSceneMode(int mode) = 0;
  // The data grid's selected cell (column, row); negative when none.
  virtual void SelectedCell(int& column, int& row) = 0;
  // What GoToFrame's redraw shows: the scene view, the timeline scrolled to the current frame,
  // the tab panel and the frame display.
  virtual void RedrawPanes(int frame) = 0;
  // The control strip on the main window's client area.
  virtual void DrawControlStrip(const KeyFrame& state) = 0;
  // Mouse events on the main window's client area.
  virtual void StripMouse(uint32_t message, uint32_t wParam, int32_t lParam) = 0;
  // Real-time playback: 1 forward, -1 backward, 0 stop.
  virtual void Play(int direction) = 0;
  // The "d" key: one frame rendered off-screen and shown in the scene view's corner.
  virtual void TestRendering() = 0;
};
extern CPaneHooks* gPaneHooks;
