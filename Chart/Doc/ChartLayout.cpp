#include "ChartParts.h"

#include "../../Common/Utilities/TextUtils.h"

#include <algorithm>

namespace {
// (x, y) pixel offsets of each pass, by pass count.
constexpr double kJitter2[2][2] = {{0.25, 0.75}, {0.75, 0.25}};
constexpr double kJitter3[3][2] = {
    {0.50339226, 0.83179672}, {0.78060162, 0.25043808}, {0.22618289, 0.41315536}};
constexpr double kJitter4[4][2] = {{0.375, 0.25}, {0.125, 0.75}, {0.875, 0.25}, {0.625, 0.75}};
} // namespace

int PassCount(int level) {
  if (level > 74)
    return 4;
  if (level > 49)
    return 3;
  if (level > 24)
    return 2;
  return 1;
}

int GridBands(const FrameDescription& frame) {
  const int lines = frame.gridLines;
  return (lines < 0 ? 0 : (lines > 100 ? 100 : lines)) / 6;
}

void PassJitter(int passCount, int pass, double& x, double& y) {
  x = y = 0;
  if (pass < 0 || pass >= passCount)
    return;
  const double* offset = nullptr;
  switch (passCount) {
  case 2:
    offset = kJitter2[pass];
    break;
  case 3:
    offset = kJitter3[pass];
    break;
  case 4:
    offset = kJitter4[pass];
    break;
  default:
    return;
  }
  x = offset[0];
  y = offset[1];
}

int CategoryCount(const FrameDescription& frame) {
  int n = 0;
  for (int s = 0; s < kMaxSets; ++s)
    for (int k = kMaxLabels - 1; k >= n; --k)
      if (frame.values[s][k] != 0.0f) {
        n = k + 1;
        break;
      }
  return n;
}

const float* ShownRow(const FrameDescription& frame, int set) {
  return frame.animateData ? frame.currentValues : frame.values[set];
}

const float* PieRow(const FrameDescription& frame) { return frame.animateData ? frame.currentValues : frame.values[0]; }

bool PieAngles(const FrameDescription& frame, int n, float* angles) {
  const float* row = PieRow(frame);
  const double dataMin = ToShowFloat(frame.dataMin);
  double total = 0;
  for (int k = 0; k < n; ++k)
    total += ToShowFloat(row[k]) - dataMin;
  // Every value at dataMin (or a row below it) leaves nothing to divide the circle by.
  if (!(total > 0) || n < 1)
    return false;
  // Values below dataMin can carry the sum past a full turn; it stays within ten turns, so the
  // slices' rim steps stay few whatever the numbers.
  constexpr double kMostTurns = 3600;
  double sum = 0;
  for (int k = 0; k < n; ++k) {
    angles[k] = static_cast<float>(std::clamp(360 * sum / total, -kMostTurns, kMostTurns));
    sum += ToShowFloat(row[k]) - dataMin;
  }
  angles[n] = 360.0f;
  return true;
}

float PointSpan(int seriesWidth) { return 0.75f + 0.0075001875f * seriesWidth; }

float PointX(int k, int n, int seriesWidth) {
  const float span = PointSpan(seriesWidth);
  if (k == 0 || n < 2)
    return -span / 2;
  return -span / 2 + k * span / (n - 1);
}
