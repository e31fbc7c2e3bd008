#include "Show.h"

#include "Panes.h"

#include "../../Common/Utilities/Globals.h"
#include "../../Common/Utilities/Interpolate.h"

#include <cstring>

namespace {

void SetField(KeyFrame& key, int field, float value) {
  std::memcpy(reinterpret_cast<unsigned char*>(&key) + field * 4, &value, sizeof(value));
}

// The data row a key shows: set d is row d - 1; all sets (0) and set 1 use the first row, and a
// number past the table takes its last row.
int DataRow(const KeyFrame& key) {
  const int32_t d = TruncToInt(key.dataSet);
  if (d < 2)
    return 0;
  return d - 1 < kTableSets ? d - 1 : kTableSets - 1;
}

constexpr int kSmoothFields[] = {kFieldX,           kFieldY,    kFieldWidthScale, kFieldHeightScale,
                                 kFieldSpin,        kFieldTilt, kFieldReserved7};
constexpr int kStepFields[] = {kFieldEase, kFieldDataSet};

} // namespace

void CShow::GoToFrame(int frame, bool redraw) {
  if (frame <= 0)
    frame = 0;
  if (frame >= maxFrame)
    frame = maxFrame;
  evaluatedFrame = frame;
  if (!renderCopy_)
    gCurrentFrame = frame;
  Evaluate(frame, redraw);
}

double CShow::ClampTime(double frame) const {
  if (!(frame > 0))
    return 0;
  return frame >= maxFrame ? maxFrame : frame;
}

void CShow::GoToTime(double frame, bool redraw) {
  frame = ClampTime(frame);
  evaluatedFrame = static_cast<int>(frame);
  if (!renderCopy_)
    gCurrentFrame = evaluatedFrame;
  Evaluate(frame, redraw);
}

void CShow::EvaluateAt(double frame, KeyFrame& state, float animated[kTableLabels]) const {
  const int count = keyFrameCount < 1 ? 1 : (keyFrameCount > kMaxKeyFrames ? kMaxKeyFrames : keyFrameCount);
  state = KeyFrame{};
  for (int field : kSmoothFields)
    SetField(state, field, InterpolateKeys(count, keyFrames, field, frame, InterpolationMode::kSmooth));
  for (int field : kStepFields)
    SetField(state, field, InterpolateKeys(count, keyFrames, field, frame, InterpolationMode::kStep));

  if (settings.animateData) {
    int segment = count - 1;
    for (int i = 0; i + 1 < count; ++i) {
      if (keyFrames[i].frame <= frame && frame < keyFrames[i + 1].frame) {
        segment = i;
        break;
      }
    }
    KeyFrame pair[2] = {keyFrames[segment], keyFrames[segment + 1 < count ? segment + 1 : count - 1]};
    const int rowA = DataRow(pair[0]);
    const int rowB = DataRow(pair[1]);
    for (int j = 0; j < kTableLabels; ++j) {
      pair[0].x = values[rowA][j];
      pair[1].x = values[rowB][j];
      animated[j] = InterpolateKeys(2, pair, kFieldX, frame, InterpolationMode::kSmooth);
    }
  }
}

void CShow::Evaluate(double frame, bool redraw) {
  EvaluateAt(frame, currentState, currentValues);
  settings.chartWidth = TruncToInt((static_cast<double>(currentState.widthScale) - 0.5) * 200);
  settings.chartHeight = TruncToInt((static_cast<double>(currentState.heightScale) - 0.5) * 200);
  settings.showSet = TruncToInt(currentState.dataSet);

  if (gPanes && !renderCopy_ && redraw)
    gPanes->FrameChanged(gCurrentFrame);
}
