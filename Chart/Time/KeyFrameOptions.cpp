#include "KeyFrameOptions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

const ItemText kKeyFrameOptionLabels[kKeyFrameItems] = {
    "Horizontal Position", "Vertical Position", "Width", "Height", "Spin", "Tilt", "Data Set",
    "@RSlows|In & Out",    "@RIn",              "@ROut", "@RNone",
};

namespace {
constexpr int kFirstEase = 7; // the slots of the four easing choices, 1000 to 4000

// The whole part shown for a stored field times its scale. A value stored from a whole number
// (0.7 from 700) comes back a hair below it in single precision: that hair is no fraction, or
// every confirmation would move the chart by a step.
int ShownValue(float field, double scale) {
  const double v = static_cast<double>(field) * scale;
  if (!std::isfinite(v))
    return 0;
  const double nearest = std::round(v);
  const double hair = std::fabs(v) * 2.4e-7 + 1e-9; // two steps of a float's precision
  const double whole = std::fabs(v - nearest) <= hair ? nearest : std::trunc(v);
  return static_cast<int>(std::clamp(whole, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

void WriteInteger(ItemText& slot, int value) { std::snprintf(slot, kItemSlot, "%d", value); }
} // namespace

int ReadItemInteger(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t')
    ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+')
    ++p;
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    value = std::min<long long>(value * 10 + (*p - '0'), static_cast<long long>(INT_MAX) + 1);
  if (negative)
    value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void KeyFrameToItems(const KeyFrame& key, ItemText* values) {
  for (int i = 0; i <= kKeyFrameItems; ++i)
    values[i][0] = 0;
  WriteInteger(values[0], ShownValue(key.x, 1000));
  WriteInteger(values[1], ShownValue(key.y, 1000));
  WriteInteger(values[2], ShownValue(key.widthScale, 100));
  WriteInteger(values[3], ShownValue(key.heightScale, 100));
  WriteInteger(values[4], ShownValue(key.spin, 1));
  WriteInteger(values[5], ShownValue(key.tilt, 1));
  WriteInteger(values[6], ShownValue(key.dataSet, 1));
  // The nearest thousand picks the choice; the percentage part of a code is not shown.
  const double thousands = std::isfinite(key.ease) ? std::clamp(key.ease * 0.001 + 0.5, -10.0, 10.0) : 0.0;
  const int k = std::min(static_cast<int>(std::trunc(thousands)), 4);
  std::snprintf(values[std::max(k + 6, kFirstEase)], kItemSlot, "1");
}

void ItemsToKeyFrame(const ItemText* values, KeyFrame& key) {
  key.x = static_cast<float>(ReadItemInteger(values[0]) * 0.001);
  key.y = static_cast<float>(ReadItemInteger(values[1]) * 0.001);
  key.widthScale = static_cast<float>(ReadItemInteger(values[2]) * 0.01);
  key.heightScale = static_cast<float>(ReadItemInteger(values[3]) * 0.01);
  key.spin = static_cast<float>(ReadItemInteger(values[4]));
  key.tilt = static_cast<float>(ReadItemInteger(values[5]));
  key.dataSet = static_cast<float>(ReadItemInteger(values[6]));
  for (int i = kFirstEase; i < kKeyFrameItems; ++i) {
    if (values[i][0]) {
      key.ease = static_cast<float>(1000 * (i - kFirstEase + 1));
      break;
    }
  }
}

bool RunKeyFrameOptions(CWindow& sceneView, int x, int y, KeyFrame& key, bool withoutEasing) {
  ItemText values[kKeyFrameItems + 1];
  KeyFrameToItems(key, values);
  const int count = withoutEasing ? kKeyFrameItemsBare : kKeyFrameItems;
  if (RunItemDialog(&sceneView, std::max(x - 250, 8), y, count, kKeyFrameOptionLabels, values,
                    "Set KeyFrame Options") == kItemCancel)
    return false;
  ItemsToKeyFrame(values, key);
  return true;
}
