// Painting the data editor: header, row numbers, scroll marks, cell lines and cell texts.
#include "SceneView.h"

#include "../../Common/CrossPlatform/Draw.h"
#include "../../Common/Utilities/TextUtils.h"
#include "../../Common/CrossPlatform/WindowSurface.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr PackedColour kYellow = 0x00ffff;
constexpr PackedColour kHeaderGrey = 0xa0a0a0;
constexpr PackedColour kMarkGrey = 0xe0e0e0;
constexpr int kBackgroundTile = 113;
} // namespace

void CSceneView::DrawDataGrid() {
  CWindowSurface surface(this);
  if (!surface)
    return;
  Rect client;
  GetClientRect(client);
  const int right = client.right;
  const int bottom = client.bottom;
  const int c = CDataGrid::ColumnWidth(client.Width());

  for (int x = 0; x < right; x += 128)
    DrawResourceBitmap({x, 0, x + 128, 128}, kBackgroundTile);
  // The header bar with rounded top corners runs on down the right column.
  const Rect frame{0, 0, right, bottom + 12};
  FillRoundRect(kHeaderGrey, frame, 12);
  FrameRoundRect(kBlack, frame, 12);

  SelectFont(FontSans8, -1, 1);
  if (grid.firstVisibleRow != 0)
    FillTriangle(kMarkGrey, right - 13, 10, 4, kPointUp);
  else
    DrawText(grid.selectedRow == 0 ? kYellow : kWhite, "Label", right - 13, 20, kTextCentre);
  SelectFont(nullptr);

  SelectFont(FontSans12, -1, 1);
  static const char* const kHeadings[kGridColumns] = {"Label", "A", "B", "C", "D"};
  for (int column = 0; column < kGridColumns; ++column)
    DrawText(grid.selectedColumn == column ? kYellow : kWhite, kHeadings[column], column * c + c / 2, 2, kTextCentre);

  grid.firstRowNotShown = grid.FirstRowNotShown(bottom);
  for (int row = grid.firstVisibleRow; row < grid.firstRowNotShown; ++row) {
    if (row == 0)
      continue;
    char number[16];
    std::snprintf(number, sizeof number, "%d", row);
    DrawText(grid.selectedRow == row ? kYellow : kWhite, number, right - 12, grid.RowTop(row), kTextCentre);
  }
  if (grid.firstRowNotShown < kGridRows)
    FillTriangle(kMarkGrey, right - 12, grid.RowTop(grid.firstRowNotShown) + 7, 4, kPointDown);

  const int cellsRight = right - kGridMargin;
  const Rect cells{0, kGridHeader - 1, cellsRight, bottom};
  FillRect(kWhite, cells);
  FrameRect(kBlack, cells);
  for (int column = 1; column < kGridColumns; ++column)
    StrokeLine(kDarkGrey, column * c, kGridHeader - 1, column * c, bottom);
  for (int row = grid.firstVisibleRow; row < grid.firstRowNotShown; ++row) {
    const int y = grid.RowTop(row);
    StrokeLine(kDarkGrey, 1, y, cellsRight - 1, y);
  }

  for (int row = grid.firstVisibleRow; row < grid.firstRowNotShown; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      char text[kTextSize + 4];
      std::strcpy(text, grid.Cell(column, row));
      FitTextToWidth(text, sizeof text, c - 12, "...", MeasureText);
      DrawText(kBlack, text, column * c + 6, grid.RowTop(row), kTextLeft);
    }
  }
  SelectFont(nullptr);
}
