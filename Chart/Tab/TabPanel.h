// The property tab panel left of the scene view: tabs "Style", "Grids", "Sets" and "Text", each a
// page of 18-pixel rows with a caption on the left and a small control on the right. Every
// edit goes straight into the show as one step of its undo history; the page and the scene view
// follow.
#pragma once

#include "../../Common/CrossPlatform/Window.h"
#include "../../Common/Utilities/Controls.h"
#include "../Doc/Show.h"

#include <string>

// The slider row being dragged, -1 when none. A press on a slider row sets it; any left-button
// release, here or in the other panes, and the cancel-drag event clear it.
extern int gArmedSliderRow;

class CTabPanel : public CWindow {
public:
  // parent is the main window (null places the panel at 0, 0, 640, 480). Makes the window and
  // the edit field, shows and places it.
  explicit CTabPanel(CWindow* parent);
  // Deletes the edit field, then the window.
  ~CTabPanel() override;

  long HandleEvent(uint32_t message, uint32_t wParam, int32_t lParam) override;
  // The tab strip, the body and the current page.
  void Draw() override;
  // Paints the rows of the current page only and returns how many there are. Without a
  // surface it takes the window's own; with one it draws on that (the current surface).
  int DrawPage(DrawSurface* surface = nullptr);
  // Opens the in-place edit field on a page row holding text, or, when text is null, the
  // number with at most three decimals; all of it selected.
  void OpenEditField(int row, double number, const char* text);
  // Left of the scene view at its height; recomputes the tab width.
  void Place();

  int currentTab = 0; // 0 Style, 1 Grids, 2 Sets, 3 Text
  int editRow = -1;   // the row whose edit field is open
  int tabWidth = 0;   // pixels of one tab
  CEditField editField;

private:
  void Press(int x, int y);
  void Move(int x);
  void Release(int x, int y);
  // Disarms the slider; a drag that was going on becomes one undo step.
  void EndSliderDrag();
  // Takes the open field's text into the show and closes it.
  void CloseEditField();
  void RunRowAction(int row, int y);
  void DrawRow(int row, int middle);
  void DrawSetDecorations(int middle);
  int Middle() const;
  std::string openedText_; // what the edit field opened with
  CSliderDrag sliderDrag_{gArmedSliderRow};
};

// The program sets it while its tab panel exists.
extern CTabPanel* gTabPanel;
