#include "DataRange.h"

#include "Show.h"

#include "../../Common/CrossPlatform/Messages.h"
#include "../../Common/Utilities/Globals.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int kMostSteps = 10;
constexpr double kStepMultiples[] = {1, 2, 2.5, 5};

bool IsValue(float v) { return v != 0.0f && std::isfinite(v); }

// Bars, areas and pies stand on zero, and stacks pile up from it.
bool KeepsZero(const ChartSettings& s) {
  return s.placement == kPlaceStacked || s.style == kStyleBar || s.style == kStyleArea || s.style == kStylePie;
}

struct Extent {
  double lo = 0;
  double hi = 0;
  bool any = false;
};

Extent ValueExtent(const CShow& show) {
  Extent e;
  for (int set = 0; set < kMaxSets; ++set)
    for (int k = 0; k < kMaxLabels; ++k) {
      const float v = show.values[set][k];
      if (!IsValue(v))
        continue;
      e.lo = e.any ? std::min(e.lo, static_cast<double>(v)) : v;
      e.hi = e.any ? std::max(e.hi, static_cast<double>(v)) : v;
      e.any = true;
    }
  return e;
}

// The top of the tallest stack with the axis starting at floor, as the chart piles stacked sets
// with every set shown: the sets up to the last one holding a value each add their height
// above the floor, in every category up to the last one holding a value.
double StackTop(const CShow& show, double floor) {
  int sets = 0;
  int categories = 0;
  for (int set = 0; set < kMaxSets; ++set)
    for (int k = 0; k < kMaxLabels; ++k)
      if (show.values[set][k] != 0.0f) {
        ++sets;
        break;
      }
  for (int set = 0; set < kMaxSets; ++set)
    for (int k = categories; k < kMaxLabels; ++k)
      if (show.values[set][k] != 0.0f)
        categories = k + 1;
  double top = floor;
  for (int k = 0; k < categories; ++k) {
    double pile = floor;
    for (int set = 0; set < sets; ++set) {
      const float v = show.values[set][k];
      pile += (std::isfinite(v) ? v : 0.0) - floor;
    }
    top = std::max(top, pile);
  }
  return top;
}

std::string Number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.7g", v);
  return text;
}

} // namespace

RangeFit FitDataRange(const CShow& show, DataRange& range) {
  const Extent e = ValueExtent(show);
  if (!e.any)
    return RangeFit::kNoValues;
  const ChartSettings& s = show.settings;
  const bool stacked = s.placement == kPlaceStacked;
  double lo = e.lo;
  double hi = e.hi;
  if (KeepsZero(s)) {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
  } else if (lo == hi) {
    // One value, or all the same: a tenth of it either side (it is not 0: 0 is no value).
    const double margin = std::fabs(lo) / 10;
    lo -= margin;
    hi += margin;
  }
  const auto top = [&](double floor) { return stacked ? std::max(hi, StackTop(show, floor)) : hi; };
  const double span = top(lo) - lo;
  if (!(span > 0) || !(span <= FLT_MAX))
    return RangeFit::kTooWide;

  // Steps from a tenth of the span up: the first that covers the data in at most ten steps.
  double power = std::pow(10.0, std::floor(std::log10(span / kMostSteps)));
  double low = lo;
  double high = top(lo);
  bool found = false;
  for (int decade = 0; decade < 4 && !found; ++decade, power *= 10)
    for (double multiple : kStepMultiples) {
      const double step = multiple * power;
      // A hair of slack keeps 0.3 / 0.1 from counting as 2.999...
      low = std::floor(lo / step + 1e-9) * step;
      high = std::ceil(top(low) / step - 1e-9) * step;
      if ((high - low) / step <= kMostSteps + 1e-9) {
        found = true;
        break;
      }
    }
  if (!found) {
    low = lo;
    high = top(lo);
  }
  // At the ends of the float range the rounded ends may lie past it; the data do not.
  low = std::max(low, -static_cast<double>(FLT_MAX));
  high = std::min(high, static_cast<double>(FLT_MAX));
  if (!(high - low <= FLT_MAX))
    return RangeFit::kTooWide;
  range.min = std::min(static_cast<float>(low), static_cast<float>(lo));
  range.max = std::max(static_cast<float>(high), static_cast<float>(top(range.min)));
  return RangeFit::kFitted;
}

bool DataLeavesRange(const CShow& show) {
  const Extent e = ValueExtent(show);
  if (!e.any)
    return false;
  const double min = show.settings.dataMin;
  const double max = show.settings.dataMax;
  if (!(max > min))
    return true;
  if (e.lo < min || e.hi > max)
    return true;
  return show.settings.placement == kPlaceStacked && StackTop(show, min) > max;
}

RangeFit CShow::FitRangeToData() {
  DataRange range;
  const RangeFit fit = FitDataRange(*this, range);
  if (fit != RangeFit::kFitted)
    return fit;
  BeginEdit();
  settings.dataMin = range.min;
  settings.dataMax = range.max;
  EndEdit("Fit Range");
  return fit;
}

bool OfferRangeFit(CShow& show) {
  DataRange range;
  if (!DataLeavesRange(show) || FitDataRange(show, range) != RangeFit::kFitted)
    return false;
  const Extent e = ValueExtent(show);
  const std::string text = "The numbers run from " + Number(e.lo) + " to " + Number(e.hi) +
                           ", and the value axis from Data Min " + Number(show.settings.dataMin) + " to Max " +
                           Number(show.settings.dataMax) + ", so the chart does not show them all. Fit the range to " +
                           "the data, from " + Number(range.min) + " to " + Number(range.max) + "?";
  if (!AskYesNo(text.c_str(), "Fit Range to Data"))
    return false;
  show.FitRangeToData();
  show.GoToFrame(gCurrentFrame, true);
  return true;
}
