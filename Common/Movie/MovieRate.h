// A frame rate as it goes from the show to the encoder: hundredths of a frame per second (2997
// NTSC, 2500 PAL, 2397 Film, or what the user typed, to the nearest hundredth). Every container's
// own numbers are made from it in its writer, in one place each: the AVI stream's rate over a
// scale of 100, the QuickTime media time scale, the DPS library's thousandths.
#pragma once

struct MovieRate {
  int hundredths = 2997;

  // fps to the nearest hundredth; no rate (0) for anything not above 0 or not a number, and at
  // most 100000 frames a second.
  static MovieRate FromFramesPerSecond(double fps);
  bool Valid() const { return hundredths > 0; }
  double FramesPerSecond() const { return hundredths / 100.0; }
  // The whole frames a second the rate's video standard is named by: 30 for 29.97, 24 for 23.97.
  int WholeFrames() const { return (hundredths + 50) / 100; }
  bool IsPal() const;
  friend bool operator==(MovieRate, MovieRate) = default;
};

constexpr int kPalRate = 2500;

// The height of a standard-definition frame at rate: 576 lines for PAL, 486 for the others.
int VideoHeightFor(MovieRate rate);
