// A show's worth of keyframes with every kind of segment, and one number for every value the
// interpolation gives over it: the fingerprint of the evaluation at whole frames.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace wholeshow {

constexpr int kKeys = 9;
constexpr int kLastFrame = 400;

inline void BuildKeys(KeyFrame (&keys)[kKeys]) {
  const int frames[kKeys] = {0, 30, 45, 45, 90, 150, 151, 260, 400};
  const float eases[kKeys] = {0, 1000, 1050, 2000, 3001, 4000, 2037, 1001, 0};
  for (int i = 0; i < kKeys; ++i) {
    keys[i] = KeyFrame{};
    keys[i].frame = frames[i];
    keys[i].ease = eases[i];
    keys[i].x = 0.37f * static_cast<float>((i * 7) % 5) - 0.6f;
    keys[i].y = i == 4 || i == 5 ? 0.25f : -0.1f * static_cast<float>(i);
    keys[i].widthScale = 0.5f + 0.13f * static_cast<float>(i % 4);
    keys[i].heightScale = 1.5f - 0.07f * static_cast<float>(i);
    keys[i].spin = 45.0f * static_cast<float>(i) - 100.0f;
    keys[i].tilt = static_cast<float>((i * 37) % 90) - 30.0f;
    keys[i].dataSet = static_cast<float>(i % 5);
  }
}

// FNV-1a over the bytes of every field's value in both modes at frames -3 to kLastFrame + 3.
template <typename Evaluate>
uint64_t Fingerprint(Evaluate evaluate) {
  uint64_t hash = 1469598103934665603ull;
  for (int frame = -3; frame <= kLastFrame + 3; ++frame)
    for (int field : {0, 2, 3, 4, 5, 6, 7, 8, 9})
      for (bool smooth : {true, false}) {
        const float value = evaluate(field, frame, smooth);
        unsigned char bytes[4];
        std::memcpy(bytes, &value, 4);
        for (unsigned char b : bytes)
          hash = (hash ^ b) * 1099511628211ull;
      }
  return hash;
}

} // namespace wholeshow
