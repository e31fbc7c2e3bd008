// The data editor's grid: the show's title, set names, labels and values as text cells, and
// where each cell lies in the scene view. Column 0 holds the title (row 0) and the labels;
// columns 1 to 4 hold a set's name (row 0) and its values. Positions are client pixels.
#pragma once

#include "../Doc/Show.h"

constexpr int kGridColumns = 5;
constexpr int kGridRows = 33;
constexpr int kGridHeader = 19;   // rows start this far down
constexpr int kGridRowHeight = 14;
constexpr int kGridMargin = 24;   // the right column with row numbers and scroll marks

// Writes a value as the grid shows it: empty for 0, else at most three decimals without
// trailing zeros, e.g. 102.5, 100.05, 104, -1.25. The text reads back as the value rounded to
// three decimals. out holds at least kTextSize bytes.
void FormatGridValue(char* out, float value);

class CDataGrid {
public:
  // Texts are kept NUL-terminated, at most kTextSize - 1 characters.
  char* Cell(int column, int row) { return cells_[column][row]; }
  const char* Cell(int column, int row) const { return cells_[column][row]; }
  void SetCell(int column, int row, const char* text);
  void Clear();

  // Fills every cell from the show.
  void FillFrom(const CShow& show);
  // Stores the cells into the show. Cells left as FillFrom wrote them keep the show's exact
  // value, so opening and closing the editor never rounds data. True when the show changed.
  bool StoreInto(CShow& show) const;

  // Layout for a client area of the given size.
  static int ColumnWidth(int clientWidth) { return (clientWidth - kGridMargin) / kGridColumns; }
  int RowTop(int row) const { return kGridHeader + (row - firstVisibleRow) * kGridRowHeight; }
  // The first row whose number does not fit above the bottom marks (kGridRows when all fit).
  int FirstRowNotShown(int clientHeight) const;

  // A click in the scroll column: -1 scrolls up, +1 down, 0 nothing. Needs firstRowNotShown
  // from the last paint.
  int ScrollClick(int y, int clientHeight) const;
  // The cell a key moves to from (column, row): Tab the next one along the row and on to the next
  // row's first, Enter the one below; backwards with Shift. The first and last cells stay put.
  static void NextCell(bool tab, bool backwards, int& column, int& row);
  // Scrolls so that row is visible; needs firstRowNotShown from the last paint.
  void ScrollTo(int row);
  // The cell under a click, false when there is none.
  bool CellAt(int x, int y, int clientWidth, int& column, int& row) const;

  int firstVisibleRow = 0;
  int firstRowNotShown = kGridRows;
  int selectedColumn = -1;
  int selectedRow = -1;

private:
  char cells_[kGridColumns][kGridRows][kTextSize] = {};
  char filled_[kGridColumns][kGridRows][kTextSize] = {};  // the texts FillFrom wrote
};
