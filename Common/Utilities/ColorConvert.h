// Colour models of the colour chooser, in integers: RGB components 0 to 255; hue, luminance and
// saturation 0 to 240. Every division truncates toward zero.
#pragma once

struct HlsColour {
  int hue = 0;
  int luminance = 0;
  int saturation = 0;
};

struct RgbColour {
  int red = 0;
  int green = 0;
  int blue = 0;
};

// One RGB component from the two HLS intermediates p and q at a hue (wrapped once into 0..240).
int HueToValue(int p, int q, int hue);
RgbColour HlsToRgb(int hue, int luminance, int saturation);
// A grey gives hue 0 and saturation 0.
HlsColour RgbToHls(int red, int green, int blue);
