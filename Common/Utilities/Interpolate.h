// Keyframe interpolation: an eased cubic Hermite spline through one field of a keyframe list.
#pragma once

#include "ChartRecords.h"

#include <cstdint>

// Float fields of a keyframe by index (the float at index * 4 in the record).
enum KeyField : int {
  kFieldX = 0,
  kFieldY = 2,
  kFieldWidthScale = 3,
  kFieldHeightScale = 4,
  kFieldSpin = 5,
  kFieldTilt = 6,
  kFieldReserved7 = 7,
  kFieldEase = 8,
  kFieldDataSet = 9,
};
constexpr int kKeyFloatFields = 12;

enum class InterpolationMode {
  kSmooth, // spline or straight line, with the segment's easing
  kStep,   // the value of the key that starts the segment
};

// The value of one float field (kFieldX ... kFieldDataSet) at frame, over n keys sorted by
// frame. Before the first key and from the last key on, the last key's value holds.
float InterpolateKeys(int n, const KeyFrame* keys, int field, int frame, InterpolationMode mode);
// The same curve at a time between frames (a field half a frame on); at a whole frame exactly
// the value of the frame.
float InterpolateKeys(int n, const KeyFrame* keys, int field, double frame, InterpolationMode mode);

// Eased segment parameter for s in [0, 1): sine acceleration up to g, constant speed up to h,
// sine deceleration after h (0 <= g <= h <= 1).
float EaseCurve(float s, float g, float h);

// Truncates toward zero into 32 bits; values outside saturate and NaN gives 0, so numbers read
// from a file can never make the conversion undefined.
int32_t TruncToInt(double value);
