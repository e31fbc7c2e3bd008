#include "SceneView.h"

#include "../../Common/CrossPlatform/Draw.h"
#include "../../Common/CrossPlatform/Messages.h"
#include "../../Common/CrossPlatform/Prefs.h"
#include "../../Common/OpenGL/GLRenderer.h"
#include "../Doc/FrameDescription.h"
#include "../../Common/CrossPlatform/WindowSurface.h"
#include "../../Common/Utilities/PaneLinks.h"
#include "../../Common/Utilities/TextUtils.h"

#include <algorithm>

CSceneView* gSceneView = nullptr;

CSceneView::CSceneView(CWindow* ownerWindow) {
  owner = ownerWindow;
  showTVSafe = ReadPrefInt("ShowTVSafe", 0) != 0;
  drawFast = ReadPrefInt("DrawFast", 1) != 0;
  if (!Create(owner ? owner->Handle() : nullptr, kStylePopup))
    return;
  Show(kShowNormal);
  HandleEvent(WM_MOVE, 0, 0);
  RegisterPane(this);
  grid.Clear();
  if (gShow) {
    // Until a frame is evaluated the chart shows unmoved at full size.
    gShow->currentState = KeyFrame{};
    gShow->currentState.widthScale = 1;
    gShow->currentState.heightScale = 1;
    if (gShow->renderer) {
      gShow->renderer->AttachWindow(this);
    } else {
      gShow->MakeRenderer(this);
    }
    if (!gShow->renderer->IsReady()) {
      // Short of memory, the message says so, in the words plotvane-cli uses.
      const OpenGLProblem& problem = gShow->renderer->Problem();
      ShowMessage(problem.failure == OpenGLFailure::kNoMemory ? Sentence(OpenGLProblemText(problem, 0, 0)).c_str()
                                                               : "OpenGL is not installed!");
      PostQuitEvent(0);
      return;
    }
    gShow->renderer->Clear(true);
  }
  Rect client;
  GetClientRect(client);
  HandleEvent(WM_SIZE, 0, MakeLParam(client.Width(), client.Height()));
}

CSceneView::~CSceneView() {
  UnregisterPane(this);
  editField.Destroy();
  if (gShow && gShow->renderer && gShow->renderer->AttachedWindow() == this)
    gShow->renderer->AttachWindow(nullptr);
  Destroy();
}

void CSceneView::Layout() {
  if (!owner) {
    MoveTo(0, 0, 640, 480, true);
    return;
  }
  Rect w;
  if (!owner->GetWindowRect(w))
    return;
  const int width = w.Width();
  const int minimumTop = w.top + width / 20 + MenuBarHeight() + CaptionHeight();
  const float aspect = gShow ? gShow->aspectRatio : 0.75f;
  Rect r;
  // Shrink a step of 1 % at a time until the picture's height fits under the menus.
  for (float f = 0.7f; f > 0.0f; f -= 0.01f) {
    r.right = w.right - width / 30;
    r.left = r.right - static_cast<int>(f * width);
    r.bottom = w.bottom - width / 30 - HScrollArrowWidth() - 88;
    r.top = r.bottom - static_cast<int>((r.right - r.left) * aspect);
    if (r.top >= minimumTop)
      break;
  }
  MoveTo(r, true);
}

long CSceneView::HandleEvent(uint32_t message, uint32_t wParam, int32_t lParam) {
  const int x = LowSigned(lParam);
  const int y = HighSigned(lParam);
  if (HandlePaneEvent(*this, message, wParam, lParam))
    return 1;
  switch (message) {
  case WM_MOVE:
    Layout();
    break;
  case WM_SIZE: {
    Layout();
    Rect client;
    GetClientRect(client);
    if (gShow && gShow->renderer)
      gShow->renderer->SetViewAndProjection(client.Width(), client.Height(), 0, 0);
    break;
  }
  case WM_MOUSEMOVE: {
    Rect client;
    GetClientRect(client);
    if (mode == kModeMove) {
      SetCursorKind(kCursorOpenHand);
      if (anchor.Active() && gShow) {
        ContinueMoveDrag(gShow->currentState, anchor, x, y, client.Width(), client.Height());
        Draw();
      }
    } else if (mode == kModeSpin) {
      SetCursorKind(kCursorSpin);
      if (anchor.Active() && gShow) {
        ContinueSpinDrag(gShow->currentState, anchor, x, y, gShow->settings.style);
        Draw();
      }
    } else {
      SetCursorKind(kCursorArrow);
    }
    break;
  }
  case WM_LBUTTONDOWN: {
    Rect client;
    GetClientRect(client);
    if (!gShow)
      break;
    if (mode == kModeMove)
      anchor = StartMoveDrag(x, y, gShow->currentState, client.Width(), client.Height());
    else if (mode == kModeSpin)
      anchor = StartSpinDrag(x, y, gShow->currentState);
    break;
  }
  case WM_LBUTTONUP:
    CancelDragInOtherPanes(this);
    anchor = DragAnchor{};
    if (mode == kModeEditData)
      GridClick(x, y);
    break;
  case kCancelDragEvent:
    anchor = DragAnchor{};
    break;
  case kEditFieldKeyEvent:
    if (mode == kModeEditData)
      GridKey(wParam, ShiftHeld(lParam));
    break;
  default:
    break;
  }
  return 1;
}

void CSceneView::Draw() {
  if (!gShow)
    return;
  if (mode == kModeEditData) {
    // The grid is drawn on the window's own image; the renderer must not present over it.
    CGLRenderer* renderer = gShow->renderer.get();
    if (renderer)
      renderer->AttachWindow(nullptr);
    DrawDataGrid();
    if (renderer)
      renderer->AttachWindow(this);
  } else {
    if (gShow->renderer) {
      // "Draw Chart Fast": one pass and never the background picture.
      FrameDescription frame;
      gShow->Describe(frame, drawFast ? 0 : gShow->settings.antiAliasing, drawFast);
      DrawFrameDescription(*gShow->renderer, frame, true);
    }
    if (showTVSafe)
      DrawTVSafe();
  }
  if (gPanes)
    gPanes->Repaint(PanePart::ControlStrip);
}

void CSceneView::DrawTVSafe() {
  CWindowSurface surface(this);
  if (!surface)
    return;
  Rect c;
  GetClientRect(c);
  const int a = c.Width();
  const int b = c.Height();
  const int ax = static_cast<int>(0.048 * a), ay = static_cast<int>(0.048 * b);
  FrameRect(0xffffff, {c.left + ax, c.top + ay, c.right - ax, c.bottom - ay});
  const int bx = static_cast<int>(0.096 * a), by = static_cast<int>(0.096 * b);
  FrameRoundRect(0xffffff, {c.left + bx, c.top + by, c.right - bx, c.bottom - by}, static_cast<int>(0.1 * a));
}

void CSceneView::CloseEditField() {
  if (editField.Exists() && grid.selectedColumn >= 0 && grid.selectedRow >= 0) {
    char text[kTextSize];
    editField.GetText(text, kTextSize - 1);
    grid.SetCell(grid.selectedColumn, grid.selectedRow, text);
    editField.Destroy();
    StoreGrid();
  }
  editField.Destroy();
}

void CSceneView::StoreGrid() {
  // Each cell typed reaches the show at once, as one undo step.
  if (!gShow)
    return;
  gShow->BeginEdit();
  grid.StoreInto(*gShow);
  gShow->EndEdit("Typing");
}

void CSceneView::SetMode(int newMode) {
  if (mode == kModeEditData) {
    if (grid.selectedColumn != -1 || grid.selectedRow != -1)
      CloseEditField();
    StoreGrid();
  } else if (newMode == kModeEditData && gShow) {
    grid.FillFrom(*gShow);
  }
  grid.selectedColumn = -1;
  grid.selectedRow = -1;
  mode = newMode;
}

void CSceneView::GridClick(int x, int y) {
  Rect client;
  GetClientRect(client);
  const int w = client.Width();
  const int h = client.Height();
  if (x > w - kGridMargin && x < w && y >= 0 && y < h) {
    int step = grid.ScrollClick(y, h);
    if (step != 0) {
      grid.firstVisibleRow = std::clamp(grid.firstVisibleRow + step, 0, kGridRows - 1);
      Draw();
    }
    return;
  }
  CloseEditField();
  int column = 0;
  int row = 0;
  // The grid is drawn once the new selection is known, so its headings light up the cell
  // just clicked.
  if (!grid.CellAt(x, y, w, column, row)) {
    grid.selectedColumn = -1;
    grid.selectedRow = -1;
    DrawDataGrid();
    return;
  }
  OpenCell(column, row);
}

void CSceneView::OpenCell(int column, int row) {
  Rect client;
  GetClientRect(client);
  grid.selectedColumn = column;
  grid.selectedRow = row;
  grid.ScrollTo(row);
  DrawDataGrid();
  const int c = CDataGrid::ColumnWidth(client.Width());
  if (editField.Create(*this, column * c, grid.RowTop(row), c + 1, 15, kGridEditId, FontSans12)) {
    editField.ReportKeys(CEditField::kReportTab | CEditField::kReportEnter | CEditField::kReportEscape);
    editField.SetText(grid.Cell(column, row), true);
  }
}

void CSceneView::GridKey(uint32_t key, bool shift) {
  if (!editField.Exists() || grid.selectedColumn < 0 || grid.selectedRow < 0)
    return;
  if (key == VK_ESCAPE) {
    // The cell keeps what it held before the field opened.
    editField.Destroy();
    grid.selectedColumn = -1;
    grid.selectedRow = -1;
    DrawDataGrid();
    return;
  }
  if (key != VK_TAB && key != VK_RETURN)
    return;
  int column = grid.selectedColumn;
  int row = grid.selectedRow;
  CloseEditField();
  CDataGrid::NextCell(key == VK_TAB, shift, column, row);
  OpenCell(column, row);
}
