#include "Chart/Doc/DataRange.h"
#include "Chart/Doc/Show.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

struct Case {
  const char* what;
  int style;
  int placement;
  std::vector<float> set1;
  std::vector<float> set2;
  RangeFit fit;
  float min; // expected ends; NaN: only checked to cover the data and stay finite
  float max;
};

void Fill(CShow& show, const Case& c) {
  show.ClearData();
  show.settings.style = c.style;
  show.settings.placement = c.placement;
  for (size_t k = 0; k < c.set1.size(); ++k)
    show.values[0][k] = c.set1[k];
  for (size_t k = 0; k < c.set2.size(); ++k)
    show.values[1][k] = c.set2[k];
}

} // namespace

TEST(FitDataRange, RoundsToAReadableStepAndKeepsZeroWhereTheChartStandsOnIt) {
  const float n = std::nanf("");
  const Case cases[] = {
      {"votes as lines", kStyleLine, kPlaceAside, {380, 512, 700, 455}, {}, RangeFit::kFitted, 350, 700},
      {"votes as bars", kStyleBar, kPlaceAside, {380, 512, 700, 455}, {}, RangeFit::kFitted, 0, 700},
      {"votes as a pie", kStylePie, kPlaceAside, {380, 512, 700, 455}, {}, RangeFit::kFitted, 0, 700},
      {"votes as areas", kStyleArea, kPlaceAside, {380, 700}, {}, RangeFit::kFitted, 0, 700},
      {"markers across zero", kStyleMarker, kPlaceAside, {-12, 3}, {7.5f}, RangeFit::kFitted, -12, 8},
      {"bars all below zero", kStyleBar, kPlaceAside, {-5, -20}, {}, RangeFit::kFitted, -20, 0},
      {"one value as a line", kStyleLine, kPlaceAside, {42}, {}, RangeFit::kFitted, 37, 47},
      {"one value as a bar", kStyleBar, kPlaceAside, {42}, {}, RangeFit::kFitted, 0, 45},
      {"all equal as lines", kStyleLine, kPlaceAside, {5, 5, 5}, {5}, RangeFit::kFitted, 4.5f, 5.5f},
      {"small fractions", kStyleLine, kPlaceAside, {0.31f, 0.42f}, {}, RangeFit::kFitted, 0.3f, 0.42f},
      {"stacked bars fit their stacks", kStyleBar, kPlaceStacked, {10, 20}, {5, 25}, RangeFit::kFitted, 0, 45},
      {"stacked lines keep zero too", kStyleLine, kPlaceStacked, {300, 400}, {300, 350}, RangeFit::kFitted, 0, 800},
      {"infinities are no values", kStyleLine, kPlaceAside, {kInf, 20, -kInf, 10}, {}, RangeFit::kFitted, 10, 20},
      {"huge lines near the float limit", kStyleLine, kPlaceAside, {3e38f, 3.3e38f}, {}, RangeFit::kFitted, n, n},
      {"huge bars up to the float limit", kStyleBar, kPlaceAside, {3.4e38f, FLT_MAX}, {}, RangeFit::kFitted, 0,
       FLT_MAX},
      {"huge both ways is too wide", kStyleLine, kPlaceAside, {-3e38f, 3e38f}, {}, RangeFit::kTooWide, 0, 0},
      {"no values at all", kStyleBar, kPlaceAside, {}, {}, RangeFit::kNoValues, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CShow show;
    Fill(show, c);
    DataRange range;
    ASSERT_EQ(FitDataRange(show, range), c.fit);
    if (c.fit != RangeFit::kFitted)
      continue;
    if (!std::isnan(c.min)) {
      EXPECT_FLOAT_EQ(range.min, c.min);
      EXPECT_FLOAT_EQ(range.max, c.max);
    }
    EXPECT_TRUE(std::isfinite(range.max - range.min)) << range.min << " " << range.max;
    EXPECT_LT(range.min, range.max);
    // Applied, the range shows every value: nothing is left outside it.
    show.settings.dataMin = 100;
    show.settings.dataMax = 104;
    show.modified = false;
    EXPECT_EQ(show.FitRangeToData(), RangeFit::kFitted);
    EXPECT_EQ(show.settings.dataMin, range.min);
    EXPECT_EQ(show.settings.dataMax, range.max);
    EXPECT_TRUE(show.modified);
    EXPECT_FALSE(DataLeavesRange(show));
  }
}

TEST(FitDataRange, AFailedFitChangesNothing) {
  CShow show;
  show.ClearData();
  show.values[0][0] = -3e38f;
  show.values[0][1] = 3e38f;
  show.modified = false;
  EXPECT_EQ(show.FitRangeToData(), RangeFit::kTooWide);
  EXPECT_EQ(show.settings.dataMin, 100.0f);
  EXPECT_EQ(show.settings.dataMax, 104.0f);
  EXPECT_FALSE(show.modified);
}

TEST(DataLeavesRange, TellsValuesAndStacksOutsideTheAxis) {
  CShow show; // 100.5 to 104 in 100 to 104
  EXPECT_FALSE(DataLeavesRange(show));
  show.values[0][2] = 99.5f;
  EXPECT_TRUE(DataLeavesRange(show)) << "below Data Min";
  show.values[0][2] = 103.5f;
  show.settings.placement = kPlaceStacked;
  EXPECT_TRUE(DataLeavesRange(show)) << "the stacks pile up past Max";
  show.settings.placement = kPlaceAside;
  show.settings.dataMax = show.settings.dataMin;
  EXPECT_TRUE(DataLeavesRange(show)) << "an empty range shows nothing";
  show.ClearData();
  EXPECT_FALSE(DataLeavesRange(show)) << "no values, nothing outside";
}
