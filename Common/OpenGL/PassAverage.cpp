#include "PassAverage.h"

void AddPassShares(uint8_t* __restrict sum, const uint8_t* __restrict pass, int count, uint16_t m, bool first) {
  if (first) {
    for (int i = 0; i < count; ++i)
      sum[i] = static_cast<uint8_t>((static_cast<uint32_t>(static_cast<uint16_t>(pass[i])) * m) >> 16);
  } else {
    for (int i = 0; i < count; ++i)
      sum[i] = static_cast<uint8_t>(sum[i] + ((static_cast<uint32_t>(static_cast<uint16_t>(pass[i])) * m) >> 16));
  }
}
