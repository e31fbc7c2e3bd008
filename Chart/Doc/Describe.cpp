// A show's frame as a description for the chart renderer.
#include "FrameDescription.h"

#include "../../Common/Utilities/Globals.h"
#include "../../Common/Utilities/Interpolate.h"

#include <cstring>

void CShow::FillDescription(const KeyFrame& state, int32_t showSet, const float animated[kTableLabels],
                            FrameDescription& out) const {
  const ChartSettings& s = settings;
  out.state = state;
  out.aspectRatio = aspectRatio;
  out.antiAliasing = s.antiAliasing;
  out.style = s.style;
  out.visibility = s.visibility;
  out.lighting = s.lighting;
  out.gridLines = s.gridLines;
  out.gridColour = s.gridColour;
  out.tickLength = s.tickLength;
  out.tickLines = s.tickLines;
  out.tickColour = s.tickColour;
  out.wallColour = s.wallColour;
  out.seeBack = s.seeBack;
  out.seeLeft = s.seeLeft;
  out.seeBottom = s.seeBottom;
  out.dataMin = s.dataMin;
  out.dataMax = s.dataMax;
  out.placement = s.placement;
  out.seriesWidth = s.seriesWidth;
  out.seriesDepth = s.seriesDepth;
  out.animateData = s.animateData;
  out.showSet = showSet;
  std::memcpy(out.setColour, s.setColour, sizeof out.setColour);
  out.titleFont = s.titleFont;
  out.valuesFont = s.valuesFont;
  out.decimalPlaces = s.decimalPlaces;
  out.spacing = s.spacing;
  std::memcpy(out.title, s.title, sizeof out.title);
  std::memcpy(out.prefix, s.prefix, sizeof out.prefix);
  std::memcpy(out.suffix, s.suffix, sizeof out.suffix);
  static_assert(sizeof out.labels <= sizeof s.labels);
  std::memcpy(out.labels, s.labels, sizeof out.labels);
  out.wallTexture = s.wallTexture;
  for (int i = 0; i < kMaxSets; ++i) {
    out.setTexture[i] = s.setTexture[i];
    std::memcpy(out.values[i], values[i], sizeof out.values[i]);
  }
  std::memcpy(out.currentValues, animated, sizeof out.currentValues);
  out.background = nullptr;
}

void CShow::Describe(FrameDescription& out, int level, bool noBackground) {
  const bool backgroundReady = FetchBackgroundFrame(renderCopy_ ? evaluatedFrame : gCurrentFrame);
  FillDescription(currentState, settings.showSet, currentValues, out);
  out.antiAliasing = level;
  if (settings.seeVideo && !noBackground && backgroundReady)
    out.background = &backgroundImage;
}

void CShow::DescribeMovieFrame(double frame, FrameDescription& out) {
  GoToTime(frame, false);
  Describe(out, settings.antiAliasing, false);
}

void CShow::DescribeAt(double frame, FrameDescription& out) const {
  KeyFrame state;
  float animated[kTableLabels];
  std::memcpy(animated, currentValues, sizeof animated);
  EvaluateAt(ClampTime(frame), state, animated);
  FillDescription(state, TruncToInt(state.dataSet), animated, out);
  if (settings.seeVideo && StillBackground())
    out.background = &backgroundImage;
}
