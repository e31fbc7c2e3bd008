// The byte arithmetic of the anti-aliasing sum, kept apart so it is built for vector units.
#pragma once

#include <cstdint>

// sum[i] = pass[i] * m >> 16 for the first pass, sum[i] + (pass[i] * m >> 16) after it.
void AddPassShares(uint8_t* __restrict sum, const uint8_t* __restrict pass, int count, uint16_t m, bool first);

// sum[x] = alpha of pixel x (the fourth byte of rgba) for the first pass, sum[x] + it after.
void AddAlphaSums(uint16_t* __restrict sum, const uint8_t* __restrict rgba, int pixels, bool first);

// Straight blue, green, red, alpha from premultiplied RGBA pixels, alpha given apart (alpha null:
// each pixel's own fourth byte).
void StraightFromPremultiplied(uint8_t* __restrict out, const uint8_t* __restrict rgba,
                               const uint8_t* __restrict alpha, int pixels);

// Blue, green, red from RGBA pixels (the image buffer's row layout from the framebuffer's).
void BgrFromRgba(uint8_t* __restrict out, const uint8_t* __restrict rgba, int pixels);
