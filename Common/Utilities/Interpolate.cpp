#include "Interpolate.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kHalfTurn = 1.5707; // deliberately not exactly pi/2: the stored curves use it
constexpr double kSineSlope = 0.5 / kHalfTurn;

enum class Shape { kInOut, kSlowIn, kSlowOut, kNone };

inline double Field(const KeyFrame& key, int field) {
  float value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&key) + field * 4, sizeof(value));
  return value;
}

inline double Minimum(double a, double b) { return a < b ? a : b; }
inline double Maximum(double a, double b) { return a > b ? a : b; }

} // namespace

int32_t TruncToInt(double value) {
  if (std::isnan(value))
    return 0;
  if (value >= 2147483647.0)
    return INT32_MAX;
  if (value <= -2147483648.0)
    return INT32_MIN;
  return static_cast<int32_t>(value);
}

float EaseCurve(float sf, float gf, float hf) {
  const double s = sf;
  const double g = gf;
  const double h = hf;
  const double total = 2 * kSineSlope * g + (h - g) + 2 * kSineSlope * (1 - h);
  if (total <= 0)
    return sf;
  if (s < g)
    return static_cast<float>(2 * kSineSlope * g * (1 + std::sin(kHalfTurn * (s / g) - kHalfTurn)) / total);
  if (s <= h)
    return static_cast<float>((2 * kSineSlope * g + (s - g)) / total);
  return static_cast<float>(
      (2 * kSineSlope * g + (h - g) + 2 * kSineSlope * (1 - h) * std::sin(kHalfTurn * (s - h) / (1 - h))) / total);
}

float InterpolateKeys(int n, const KeyFrame* keys, int field, int frame, InterpolationMode mode) {
  return InterpolateKeys(n, keys, field, static_cast<double>(frame), mode);
}

float InterpolateKeys(int n, const KeyFrame* keys, int field, double frame, InterpolationMode mode) {
  if (n < 1 || !keys || field < 0 || field >= kKeyFloatFields)
    return 0;
  if (n == 1)
    return static_cast<float>(Field(keys[0], field));

  double carried = 0; // the end tangent of the previous segment
  double span = std::abs(static_cast<double>(TruncToInt(Field(keys[1], field) - Field(keys[0], field))));
  for (int i = 0; i <= n - 2; ++i) {
    const double v0 = Field(keys[i], field);
    const double v1 = Field(keys[i + 1], field);
    const bool last = i == n - 2;
    double factor = 1.0;
    if (!last) {
      // Where a short move meets a long one the tangent shrinks, so a hold stays (almost) still.
      const double v2 = Field(keys[i + 2], field);
      double next = std::abs(static_cast<double>(TruncToInt(v2 - v1)));
      if (next == 0)
        next = 1;
      factor = Minimum(1.0, 3.0 * Minimum(next, span) / Maximum(next, span));
      span = next;
    }
    double m0, m1;
    if (last) {
      m0 = carried;
      m1 = factor * (v1 - v0);
    } else {
      m0 = i == 0 ? 0 : carried;
      m1 = 0.5 * factor * (Field(keys[i + 2], field) - v0);
    }
    carried = m1;

    // Frames are whole numbers well inside a double's exact range, so a whole frame gives
    // the very s it always did.
    const double start = keys[i].frame;
    const double end = keys[i + 1].frame;
    if (!(start <= frame && frame < end))
      continue;

    if (mode == InterpolationMode::kStep)
      return static_cast<float>(v0);
    const double s = (frame - start) / (end - start);
    Shape shape = n == 2 ? Shape::kInOut : (i == 0 ? Shape::kSlowIn : (last ? Shape::kSlowOut : Shape::kNone));
    int percent = 0;
    bool linear = true;
    const double ease = keys[i].ease;
    if (ease > 0) {
      switch (TruncToInt((ease - 900) * 0.001)) {
      case 0:
        shape = Shape::kInOut;
        break;
      case 1:
        shape = Shape::kSlowIn;
        break;
      case 2:
        shape = Shape::kSlowOut;
        break;
      default:
        shape = Shape::kNone;
        break;
      }
      const int32_t code = TruncToInt(ease);
      percent = code % 1000;
      linear = code % 2 != 0;
    }
    const double c = percent * 0.01;
    double s2 = s;
    switch (shape) {
    case Shape::kInOut:
      s2 = EaseCurve(static_cast<float>(s), static_cast<float>(0.5 - 0.5 * c), static_cast<float>(0.5 + 0.5 * c));
      break;
    case Shape::kSlowIn:
      s2 = EaseCurve(static_cast<float>(s), static_cast<float>(1 - c), 1.0f);
      break;
    case Shape::kSlowOut:
      s2 = EaseCurve(static_cast<float>(s), 0.0f, static_cast<float>(c));
      break;
    case Shape::kNone:
      break;
    }
    if (linear)
      return static_cast<float>(v0 + s2 * (v1 - v0));
    const double a0 = v0;
    const double a1 = m0;
    const double a2 = 3 * (v1 - v0) - 2 * m0 - m1;
    const double a3 = 2 * (v0 - v1) + m0 + m1;
    return static_cast<float>(((a3 * s2 + a2) * s2 + a1) * s2 + a0);
  }
  return static_cast<float>(Field(keys[n - 1], field));
}
