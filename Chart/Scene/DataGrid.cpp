#include "DataGrid.h"

#include "../../Common/Utilities/TextUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
void CopyText(char* destination, const char* source) {
  size_t n = strnlen(source, kTextSize - 1);
  std::memmove(destination, source, n);
  destination[n] = 0;
}
} // namespace

void FormatGridValue(char* out, float value) {
  out[0] = 0;
  if (value == 0.0f)
    return;
  double magnitude = std::fabs(static_cast<double>(value));
  const char* sign = value < 0 ? "-" : "";
  if (!(magnitude < 1e15)) {
    // Too large for thousandths in an integer (or not a number at all): the shortest form
    // that reads back as the same float.
    std::snprintf(out, kTextSize, "%.9g", static_cast<double>(value));
    return;
  }
  // Round the whole number to thousandths at once, so 0.9996 becomes 1, not 0 and 1000/1000.
  auto thousandths = static_cast<long long>(magnitude * 1000.0 + 0.5);
  if (thousandths == 0)
    return;
  std::snprintf(out, kTextSize, "%s%lld.%03lld", sign, thousandths / 1000, thousandths % 1000);
  TrimZeros(out);
}

void CDataGrid::SetCell(int column, int row, const char* text) { CopyText(cells_[column][row], text); }

void CDataGrid::Clear() {
  std::memset(cells_, 0, sizeof cells_);
  std::memset(filled_, 0, sizeof filled_);
}

void CDataGrid::FillFrom(const CShow& show) {
  Clear();
  const ChartSettings& s = show.settings;
  CopyText(cells_[0][0], s.title);
  // Column k shows data set k, stored at index k - 1; row r shows label r at index r - 1.
  for (int set = 1; set <= kMaxSets; ++set)
    CopyText(cells_[set][0], s.setNames[set - 1]);
  for (int row = 1; row <= kMaxLabels; ++row) {
    CopyText(cells_[0][row], s.labels[row - 1]);
    for (int set = 1; set <= kMaxSets; ++set)
      FormatGridValue(cells_[set][row], show.values[set - 1][row - 1]);
  }
  std::memcpy(filled_, cells_, sizeof cells_);
}

namespace {
bool StoreText(char* field, const char* text) {
  if (std::strncmp(field, text, kTextSize) == 0)
    return false;
  CopyText(field, text);
  return true;
}
} // namespace

bool CDataGrid::StoreInto(CShow& show) const {
  ChartSettings& s = show.settings;
  bool changed = StoreText(s.title, cells_[0][0]);
  for (int set = 1; set <= kMaxSets; ++set)
    changed |= StoreText(s.setNames[set - 1], cells_[set][0]);
  for (int row = 1; row <= kMaxLabels; ++row) {
    changed |= StoreText(s.labels[row - 1], cells_[0][row]);
    for (int set = 1; set <= kMaxSets; ++set) {
      if (std::strcmp(cells_[set][row], filled_[set][row]) == 0)
        continue;
      float& stored = show.values[set - 1][row - 1];
      const float value = ParseShowFloat(cells_[set][row]);
      changed |= value != stored;
      stored = value;
    }
  }
  return changed;
}

int CDataGrid::FirstRowNotShown(int clientHeight) const {
  for (int row = firstVisibleRow; row < kGridRows; ++row) {
    if (RowTop(row) > clientHeight - 28)
      return row;
  }
  return kGridRows;
}

int CDataGrid::ScrollClick(int y, int clientHeight) const {
  if (y < 0 || y >= clientHeight)
    return 0;
  if (firstVisibleRow > 0 && y < kGridHeader - 1)
    return -1;
  if (firstRowNotShown < kGridRows && y > RowTop(firstRowNotShown))
    return 1;
  return 0;
}

bool CDataGrid::CellAt(int x, int y, int clientWidth, int& column, int& row) const {
  int c = ColumnWidth(clientWidth);
  if (c <= 0)
    return false;
  column = x / c;
  int offset = (y - kGridHeader) / kGridRowHeight;
  row = firstVisibleRow + offset;
  return offset >= 0 && row <= kGridRows - 1 && column >= 0 && column <= kGridColumns - 1;
}

void CDataGrid::NextCell(bool tab, bool backwards, int& column, int& row) {
  const int step = backwards ? -1 : 1;
  if (!tab) {
    row = std::clamp(row + step, 0, kGridRows - 1);
    return;
  }
  const int place = std::clamp(row * kGridColumns + column + step, 0, kGridRows * kGridColumns - 1);
  row = place / kGridColumns;
  column = place % kGridColumns;
}

void CDataGrid::ScrollTo(int row) {
  if (row < firstVisibleRow)
    firstVisibleRow = row;
  else if (row >= firstRowNotShown)
    firstVisibleRow = std::clamp(firstVisibleRow + row - firstRowNotShown + 1, 0, kGridRows - 1);
}
