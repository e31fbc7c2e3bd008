#include "ColorConvert.h"

#include <algorithm>

int HueToValue(int p, int q, int hue) {
  if (hue < 0)
    hue += 240;
  else if (hue > 240)
    hue -= 240;
  if (hue < 40)
    return p + ((q - p) * hue + 20) / 40;
  if (hue < 120)
    return q;
  if (hue < 160)
    return p + ((q - p) * (160 - hue) + 20) / 40;
  return p;
}

RgbColour HlsToRgb(int hue, int luminance, int saturation) {
  const int L = luminance;
  const int S = saturation;
  const int m2 = L <= 120 ? (L * (240 + S) + 120) / 240 : L + S - (L * S + 120) / 240;
  const int m1 = 2 * L - m2;
  RgbColour rgb;
  rgb.red = (HueToValue(m1, m2, hue + 80) * 255 + 120) / 240;
  rgb.green = (HueToValue(m1, m2, hue) * 255 + 120) / 240;
  rgb.blue = (HueToValue(m1, m2, hue - 80) * 255 + 120) / 240;
  return rgb;
}

HlsColour RgbToHls(int red, int green, int blue) {
  const int max = std::max({red, green, blue});
  const int min = std::min({red, green, blue});
  HlsColour hls;
  hls.luminance = ((max + min) * 240 + 255) / 510;
  if (max == min)
    return hls;
  const int sum = max + min;
  if (hls.luminance <= 120)
    hls.saturation = ((max - min) * 240 + sum / 2) / sum;
  else
    hls.saturation = ((max - min) * 240 + (510 - sum) / 2) / (510 - sum);
  const int d = max - min;
  const int rd = ((max - red) * 40 + d / 2) / d;
  const int gd = ((max - green) * 40 + d / 2) / d;
  const int bd = ((max - blue) * 40 + d / 2) / d;
  int h;
  if (red == max)
    h = bd - gd;
  else if (green == max)
    h = 80 + rd - bd;
  else
    h = 160 + gd - rd;
  if (h < 0)
    h += 240;
  else if (h > 240)
    h -= 240;
  hls.hue = h;
  return hls;
}
