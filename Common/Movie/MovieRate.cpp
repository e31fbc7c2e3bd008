#include "MovieRate.h"

#include <cmath>
#include <initializer_list>

MovieRate MovieRate::FromFramesPerSecond(double fps) {
  if (!(fps > 0) || !std::isfinite(fps))
    return MovieRate{0};
  return MovieRate{static_cast<int>(std::lround(std::fmin(fps, 100000.0) * 100.0))};
}

int MovieRate::ExactWholeFrames() const {
  for (const int whole : {24, 30, 48, 60, 120}) {
    // N x 1000/1001 in hundredths, cut or rounded: 2397.6 is typed as 23.97 or 23.98.
    const double family = whole * 100000.0 / 1001.0;
    if (hundredths == static_cast<int>(family) || hundredths == static_cast<int>(std::lround(family)))
      return whole;
  }
  return 0;
}

int MovieRate::TimeScale() const {
  const int whole = exact ? ExactWholeFrames() : 0;
  return whole > 0 ? whole * 1000 : hundredths;
}

int MovieRate::FrameTicks() const { return exact && ExactWholeFrames() > 0 ? 1001 : 100; }

bool MovieRate::IsPal() const { return hundredths == kPalRate; }

int VideoHeightFor(MovieRate rate) { return rate.IsPal() ? 576 : 486; }
