// What the document and the panes tell each other. The main window, the scene view, the
// timeline and the tab panel never reach each other's classes: they make these calls on gPanes,
// which the program sets while its windows exist. The batch tool has none: gPanes stays null,
// and every caller tests it first.
#pragma once

class CWindow;

// The scene view's three mouse modes, in the order of the control strip's mode switch.
enum MouseMode : int { kModeMove = 0, kModeSpin = 1, kModeEditData = 2 };

// The windows a pane may ask for.
enum class PaneId { SceneView, Timeline, TabPanel, MainWindow };

// What a repaint draws again.
enum class PanePart {
  SceneView,     // the chart (or the data grid), then the control strip's readouts
  Timeline,      // the ruler and the lane as they are
  TimelineFrame, // the same, scrolled first so the current frame is in view
  TabPage,       // the rows of the tab panel's current page
  ControlStrip,  // the strip with the show's chart state, then the frame display
  FrameDisplay,  // the timecode box, showing the frame given
};

// The light speckled tile of the main window's background and the tab panel's top edge.
constexpr int kBitmapBackgroundTile = 113;
constexpr int kBackgroundTileSize = 128;
// The timeline's keyframe markers; the tab panel shows the black one in its legend.
constexpr int kBitmapMarkerBlack = 140;
constexpr int kBitmapMarkerRed = 141;
constexpr int kMarkerSize = 12;

class CPanes {
public:
  virtual ~CPanes() = default;

  // GoToFrame with redraw: the scene view, the timeline scrolled to frame, the tab page and the
  // frame display.
  virtual void FrameChanged(int frame) = 0;
  // A chart setting, the data, a display switch or the chart's placement changed outside a
  // frame change: the scene view draws the chart again.
  virtual void ShowChanged() = 0;
  // The timeline's paint found the selected keyframe: the Edit menu follows it.
  virtual void SelectionChanged() = 0;
  // The scene view takes a new mouse mode (leaving the data editor stores the grid into the
  // show, entering it fills the grid). Nothing is drawn.
  virtual void ModeChanged(int mode) = 0;
  // Draws one part again; frame is for the frame display only.
  virtual void Repaint(PanePart part, int frame = 0) = 0;
  // The show's modified mark was set or cleared or its undo history moved (CShow::SetModified):
  // the window title's mark and the Edit menu's Undo and Redo items follow.
  virtual void ModifiedChanged() {}
  // The short sound of a keyframe set, deleted or pasted.
  virtual void Beep() {}

  // A pane's window, null while it does not exist.
  virtual CWindow* Window(PaneId pane) = 0;
  // The scene view's mouse mode (Move Chart without a scene view).
  virtual int Mode() = 0;
  // The data grid's selected cell (column, row); negative when none.
  virtual void SelectedCell(int& column, int& row) = 0;
  // The Options menu's display switches reach the scene view ("ShowTVSafe", "DrawFast").
  virtual void SetDisplaySwitches(bool showTVSafe, bool drawFast) = 0;
};

extern CPanes* gPanes;
