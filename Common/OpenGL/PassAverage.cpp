#include "PassAverage.h"

#include <cstring>

void AddPassShares(uint8_t* __restrict sum, const uint8_t* __restrict pass, int count, uint16_t m, bool first) {
  if (first) {
    for (int i = 0; i < count; ++i)
      sum[i] = static_cast<uint8_t>((static_cast<uint32_t>(static_cast<uint16_t>(pass[i])) * m) >> 16);
  } else {
    for (int i = 0; i < count; ++i)
      sum[i] = static_cast<uint8_t>(sum[i] + ((static_cast<uint32_t>(static_cast<uint16_t>(pass[i])) * m) >> 16));
  }
}

void AddAlphaSums(uint16_t* __restrict sum, const uint8_t* __restrict rgba, int pixels, bool first) {
  if (first) {
    for (int x = 0; x < pixels; ++x)
      sum[x] = rgba[4 * x + 3];
  } else {
    for (int x = 0; x < pixels; ++x)
      sum[x] = static_cast<uint16_t>(sum[x] + rgba[4 * x + 3]);
  }
}

namespace {

inline uint8_t Straight(uint8_t colour, unsigned alpha) {
  const unsigned value = (colour * 255u + alpha / 2) / alpha;
  return static_cast<uint8_t>(value > 255 ? 255 : value);
}

} // namespace

void StraightFromPremultiplied(uint8_t* __restrict out, const uint8_t* __restrict rgba,
                               const uint8_t* __restrict alpha, int pixels) {
  // First every pixel as if fully covered (a loop the compiler vectorises), then the few partly
  // covered or empty ones put right.
  for (int x = 0; x < pixels; ++x) {
    out[4 * x] = rgba[4 * x + 2];
    out[4 * x + 1] = rgba[4 * x + 1];
    out[4 * x + 2] = rgba[4 * x];
    out[4 * x + 3] = alpha ? alpha[x] : rgba[4 * x + 3];
  }
  for (int x = 0; x < pixels; ++x) {
    const unsigned a = out[4 * x + 3];
    if (a == 255)
      continue;
    uint8_t* to = out + 4 * x;
    if (a == 0) {
      to[0] = 0;
      to[1] = 0;
      to[2] = 0;
    } else {
      to[0] = Straight(to[0], a);
      to[1] = Straight(to[1], a);
      to[2] = Straight(to[2], a);
    }
  }
}

namespace {

void BgrFromRgbaBytes(uint8_t* __restrict out, const uint8_t* __restrict rgba, int pixels) {
  for (int x = 0; x < pixels; ++x) {
    out[3 * x] = rgba[4 * x + 2];
    out[3 * x + 1] = rgba[4 * x + 1];
    out[3 * x + 2] = rgba[4 * x];
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a byte shuffle: 16 bytes in, 12 out. Each store writes 16 bytes, of which the last
// four are overwritten by the next; the last pixels go byte by byte so nothing past the row is written.
__attribute__((target("ssse3"))) void BgrFromRgbaShuffled(uint8_t* __restrict out, const uint8_t* __restrict rgba,
                                                          int pixels) {
  typedef char Bytes __attribute__((vector_size(16)));
  const Bytes order = {2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -128, -128, -128, -128};
  int x = 0;
  for (; x + 6 <= pixels; x += 4) {
    Bytes in;
    std::memcpy(&in, rgba + 4 * x, 16);
    const Bytes shuffled = __builtin_ia32_pshufb128(in, order);
    std::memcpy(out + 3 * x, &shuffled, 16);
  }
  BgrFromRgbaBytes(out + 3 * x, rgba + 4 * x, pixels - x);
}
#endif

} // namespace

void BgrFromRgba(uint8_t* __restrict out, const uint8_t* __restrict rgba, int pixels) {
#if defined(__x86_64__) || defined(__i386__)
  static const bool shuffles = __builtin_cpu_supports("ssse3");
  if (shuffles) {
    BgrFromRgbaShuffled(out, rgba, pixels);
    return;
  }
#endif
  BgrFromRgbaBytes(out, rgba, pixels);
}
