#include "MovieRate.h"

#include <cmath>

MovieRate MovieRate::FromFramesPerSecond(double fps) {
  if (!(fps > 0) || !std::isfinite(fps))
    return MovieRate{0};
  return MovieRate{static_cast<int>(std::lround(std::fmin(fps, 100000.0) * 100.0))};
}

bool MovieRate::IsPal() const { return hundredths == kPalRate; }

int VideoHeightFor(MovieRate rate) { return rate.IsPal() ? 576 : 486; }
