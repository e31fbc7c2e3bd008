// The value axis against the data: whether the numbers of the table fit between Data Min and
// Max, and the range that shows them all, rounded to a readable step. The tab panel's "Fit Range
// to Data", the question after an import and plotvane-cli import --fit-range all use these.
#pragma once

class CShow;

struct DataRange {
  float min = 0;
  float max = 0;
};

enum class RangeFit {
  kFitted,   // range holds the fitted range
  kNoValues, // the table holds no value to fit (every cell 0, or none a real number)
  kTooWide,  // the values span more than a single-precision range can hold
};

// The range that shows every value of the table's four sets (0.0 is no value; infinities and
// NaN are skipped): its ends multiples of a step of 1, 2, 2.5 or 5 times a power of ten, the
// smallest step that gives at most ten steps. Bars, areas and pies, and stacked sets, keep zero
// in view; stacked sets are fitted to their stacks as the chart piles them. A single value, or
// values all equal, gets a range around it.
RangeFit FitDataRange(const CShow& show, DataRange& range);

// Whether a value of the table, or a stack of stacked sets, lies outside Data Min to Max (or the
// range is empty or reversed, so the chart shows nothing of the data).
bool DataLeavesRange(const CShow& show);

// After an import: when the values leave the range and can be fitted, asks once (Yes / No)
// whether to fit the range to the data, and on Yes fits it (CShow::FitRangeToData) and redraws.
// True when the range was changed.
bool OfferRangeFit(CShow& show);
