// A frame rate as it goes from the show to the encoder: hundredths of a frame per second (2997
// NTSC, 2500 PAL, 2397 Film, or what the user typed, to the nearest hundredth), and whether a
// broadcast rate is written exactly. Every container's own numbers are made from it in its
// writer, in one place each: the AVI stream's rate over its scale, the QuickTime media time
// scale and sample duration, the encoder's time base, the DPS library's thousandths.
#pragma once

struct MovieRate {
  int hundredths = 2997;
  // The rates of the 1000/1001 family (23.976, 29.97, 47.952, 59.94, 119.88: 2397 or 2398, 2997,
  // 4795, 5994, 11988) are written as N x 1000 over 1001 (30000/1001 for 29.97), what editors'
  // NTSC project profiles use; without it, and for every other rate, hundredths over 100.
  bool exact = false;

  // fps to the nearest hundredth; no rate (0) for anything not above 0 or not a number, and at
  // most 100000 frames a second.
  static MovieRate FromFramesPerSecond(double fps);
  bool Valid() const { return hundredths > 0; }
  // Frames a second are TimeScale() / FrameTicks(): 2997 / 100, or exact 30000 / 1001.
  int TimeScale() const;
  int FrameTicks() const;
  double FramesPerSecond() const { return static_cast<double>(TimeScale()) / FrameTicks(); }
  // True when the rate is one of the 1000/1001 family, which exact writes otherwise.
  bool HasExactForm() const { return ExactWholeFrames() > 0; }
  // The whole frames a second the rate's video standard is named by: 30 for 29.97, 24 for 23.97.
  int WholeFrames() const { return (hundredths + 50) / 100; }
  bool IsPal() const;
  friend bool operator==(MovieRate, MovieRate) = default;

private:
  // N for a rate of the family (24 for 2397 and 2398), else 0.
  int ExactWholeFrames() const;
};

constexpr int kPalRate = 2500;

// The height of a standard-definition frame at rate: 576 lines for PAL, 486 for the others.
int VideoHeightFor(MovieRate rate);
