#include "Common/Utilities/Interpolate.h"
#include "WholeShowKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

KeyFrame Key(int frame, float x, float ease) {
  KeyFrame k;
  k.frame = frame;
  k.x = x;
  k.ease = ease;
  return k;
}

float X(const std::vector<KeyFrame>& keys, int frame) {
  return InterpolateKeys(static_cast<int>(keys.size()), keys.data(), kFieldX, frame, InterpolationMode::kSmooth);
}

} // namespace

TEST(EaseCurve, PhasesMeetAtTheDocumentedValues) {
  struct Case {
    float s, g, h, expected;
  } cases[] = {
      {0.25f, 0.5f, 0.5f, 0.146464f}, {0.75f, 0.5f, 0.5f, 0.853536f}, {0.5f, 1, 1, 0.292927f},
      {0.5f, 0, 0, 0.707073f},        {0.0f, 0.5f, 0.5f, 0.0f},       {0.5f, 0.25f, 0.75f, 0.5f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(EaseCurve(c.s, c.g, c.h), c.expected, 2e-6) << c.s << " " << c.g << " " << c.h;
}

TEST(InterpolateKeys, TwoKeysInAndOutSpline) {
  const std::vector<KeyFrame> keys = {Key(0, 0, 1000), Key(30, 1, 1000)};
  EXPECT_NEAR(X(keys, 10), 0.109386f, 1e-6);
  EXPECT_FLOAT_EQ(X(keys, 15), 0.375f);
  EXPECT_NEAR(X(keys, 29), 0.997249f, 1e-6);
  for (int frame : {30, 31, 5000})
    EXPECT_FLOAT_EQ(X(keys, frame), 1.0f);
  EXPECT_NEAR(X(keys, 0), 0.0f, 1e-12); // the curve constant is not exactly pi/2
}

TEST(InterpolateKeys, AutomaticEasingIsLinearOverTheInOutCurve) {
  const std::vector<KeyFrame> keys = {Key(0, 0, 0), Key(30, 1, 0)};
  EXPECT_FLOAT_EQ(X(keys, 15), 0.5f);
  EXPECT_LT(X(keys, 3), 0.1f); // slow at the start
}

TEST(InterpolateKeys, HoldBarelyMoves) {
  const std::vector<KeyFrame> keys = {Key(0, 0, 1000), Key(30, 100, 1000), Key(60, 100, 1000)};
  EXPECT_FLOAT_EQ(X(keys, 15), 49.8125f);
  EXPECT_FLOAT_EQ(X(keys, 45), 100.1875f);
}

TEST(InterpolateKeys, EasingCodeVariants) {
  // 1001: odd, so the segment is straight; with the in-and-out curve the middle is still 0.5.
  const std::vector<KeyFrame> linear = {Key(0, 0, 1001), Key(40, 1, 0)};
  EXPECT_FLOAT_EQ(X(linear, 20), 0.5f);
  // 1051: the middle half runs at constant speed, so equal steps there move equal amounts.
  const std::vector<KeyFrame> halfLinear = {Key(0, 0, 1051), Key(40, 1, 0)};
  const float a = X(halfLinear, 16), b = X(halfLinear, 20), c = X(halfLinear, 24);
  EXPECT_NEAR(b - a, c - b, 1e-6);
  EXPECT_FLOAT_EQ(b, 0.5f);
  // 4000: no easing at all.
  const std::vector<KeyFrame> none = {Key(0, 0, 4001), Key(40, 1, 0)};
  EXPECT_FLOAT_EQ(X(none, 10), 0.25f);
}

TEST(InterpolateKeys, StepModeTakesTheEarlierKeyUntilTheNextFrame) {
  std::vector<KeyFrame> keys = {Key(0, 0, 0), Key(30, 0, 0)};
  keys[0].dataSet = 1;
  keys[1].dataSet = 2;
  const auto step = [&](int frame) {
    return InterpolateKeys(2, keys.data(), kFieldDataSet, frame, InterpolationMode::kStep);
  };
  EXPECT_EQ(step(0), 1);
  EXPECT_EQ(step(29), 1);
  EXPECT_EQ(step(30), 2);
  EXPECT_EQ(step(100), 2);
}

TEST(InterpolateKeys, DegenerateInputs) {
  const std::vector<KeyFrame> one = {Key(0, 7, 1000)};
  EXPECT_EQ(X(one, -5), 7);
  EXPECT_EQ(X(one, 100), 7);
  EXPECT_EQ(InterpolateKeys(0, nullptr, kFieldX, 0, InterpolationMode::kSmooth), 0);
  // Keys on the same frame: the last of them governs from there on.
  const std::vector<KeyFrame> same = {Key(0, 0, 0), Key(10, 5, 0), Key(10, 9, 0), Key(20, 9, 0)};
  EXPECT_EQ(X(same, 10), 9);
  // Values far outside 32 bits must not make the span truncation undefined.
  const std::vector<KeyFrame> huge = {Key(0, -3e38f, 1000), Key(10, 3e38f, 1000), Key(20, 0, 1000)};
  EXPECT_TRUE(std::isfinite(X(huge, 5)) || std::isinf(X(huge, 5)));
}

TEST(TruncToInt, SaturatesAndTruncates) {
  EXPECT_EQ(TruncToInt(79.9999), 79);
  EXPECT_EQ(TruncToInt(-1.5), -1);
  EXPECT_EQ(TruncToInt(1e20), INT32_MAX);
  EXPECT_EQ(TruncToInt(-1e20), INT32_MIN);
  EXPECT_EQ(TruncToInt(std::nan("")), 0);
}

TEST(InterpolateKeys, WholeFramesEvaluateAsTheIntegerEvaluationAlwaysDid) {
  // The fingerprint of every value of a show of all kinds of segments, taken from the integer
  // evaluation before evaluation between frames existed.
  constexpr uint64_t kFingerprint = 0x98297057cf10ffeeull;
  KeyFrame keys[wholeshow::kKeys];
  wholeshow::BuildKeys(keys);
  const auto mode = [](bool smooth) { return smooth ? InterpolationMode::kSmooth : InterpolationMode::kStep; };
  EXPECT_EQ(wholeshow::Fingerprint([&](int field, int frame, bool smooth) {
              return InterpolateKeys(wholeshow::kKeys, keys, field, frame, mode(smooth));
            }),
            kFingerprint);
  EXPECT_EQ(wholeshow::Fingerprint([&](int field, int frame, bool smooth) {
              return InterpolateKeys(wholeshow::kKeys, keys, field, static_cast<double>(frame), mode(smooth));
            }),
            kFingerprint);
}

TEST(InterpolateKeys, BetweenFramesFollowsTheSameCurve) {
  // A straight segment without easing (4001) moves evenly: half a frame is half a frame's move.
  const KeyFrame straight[2] = {Key(0, 0, 4001), Key(30, 1, 4001)};
  EXPECT_NEAR(InterpolateKeys(2, straight, kFieldX, 10.5, InterpolationMode::kSmooth), 0.35, 1e-6);
  // An eased spline: half-frame values lie between their whole frames' values.
  const KeyFrame eased[2] = {Key(0, 0, 1000), Key(30, 1, 1000)};
  for (int frame = 0; frame < 30; ++frame) {
    const float here = InterpolateKeys(2, eased, kFieldX, frame, InterpolationMode::kSmooth);
    const float half = InterpolateKeys(2, eased, kFieldX, frame + 0.5, InterpolationMode::kSmooth);
    const float next = InterpolateKeys(2, eased, kFieldX, frame + 1, InterpolationMode::kSmooth);
    EXPECT_LT(here, half) << frame;
    EXPECT_LT(half, next) << frame;
  }
  // Step channels switch only at the key's own frame, not half a frame before it.
  const KeyFrame sets[2] = {Key(0, 1, 0), Key(30, 2, 0)};
  EXPECT_EQ(InterpolateKeys(2, sets, kFieldX, 29.5, InterpolationMode::kStep), 1.0f);
  EXPECT_EQ(InterpolateKeys(2, sets, kFieldX, 30.0, InterpolationMode::kStep), 2.0f);
}
