// The live preview pane: shows the chart through the renderer at the video aspect ratio, lets
// the user move and spin it by dragging, draws the TV-safe overlay, and in its third mode is
// the data editor grid.
#pragma once

#include "../../Common/CrossPlatform/Window.h"
#include "../../Common/OpenGL/GLRenderer.h"
#include "../Doc/Panes.h"
#include "../Doc/Show.h"
#include "DataGrid.h"
#include "SceneDrag.h"

constexpr int kGridEditId = 123456;

// The renderer presents its frames to the scene view, which copies them into its backing image.
class CSceneView : public CWindow, public GLPresentTarget {
public:
  // owner is the main window (null places the pane at 0, 0, 640, 480). Ends the program with a
  // message when OpenGL cannot be used.
  explicit CSceneView(CWindow* owner);
  ~CSceneView() override;

  long HandleEvent(uint32_t message, uint32_t wParam, int32_t lParam) override;
  void Draw() override;
  void PresentFrame(const uint8_t* pixels, int width, int height, int rowBytes) override {
    CWindow::PresentFrame(pixels, width, height, rowBytes);
  }

  // Leaving the data editor stores the grid into the show (each cell also reaches it as it is
  // typed); entering it fills the grid.
  void SetMode(int newMode);
  int Mode() const { return mode; }
  void DrawDataGrid();
  // Places the pane at the main window's right, 70 % of its width or less, at the aspect ratio.
  void Layout();

  // The chart state shown is the show's currentState: GoToFrame writes it, the drags change it
  // in place, DrawFrame draws it and SetKey stores it.
  int mode = kModeSpin;
  bool showTVSafe = false;
  bool drawFast = true;
  DragAnchor anchor;
  CDataGrid grid;
  CEditField editField;

private:
  void GridClick(int x, int y);
  // Tab, Enter (Shift reverses) and Esc typed in the open cell, as a spreadsheet takes them.
  void GridKey(uint32_t key, bool shift);
  // Selects the cell, scrolls it into view, draws the grid and opens the edit field on it.
  void OpenCell(int column, int row);
  // Copies the open field's text into its cell and the grid into the show, and closes the field.
  void CloseEditField();
  // The grid into the show: one undo step ("Typing") when that changes it.
  void StoreGrid();
  void DrawTVSafe();
};

// The program sets it while its scene view exists (null before, after, and when the window
// could not be made).
extern CSceneView* gSceneView;
