// The byte arithmetic of the anti-aliasing sum, kept apart so it is built for vector units.
#pragma once

#include <cstdint>

// sum[i] = pass[i] * m >> 16 for the first pass, sum[i] + (pass[i] * m >> 16) after it.
void AddPassShares(uint8_t* __restrict sum, const uint8_t* __restrict pass, int count, uint16_t m, bool first);
