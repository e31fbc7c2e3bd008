// Plain geometry types shared by the layer and everything above it.
// Window coordinates: y grows down; a rectangle's right and bottom edges lie outside it.
#pragma once

#include <cstdint>

struct Point {
  int32_t x = 0;
  int32_t y = 0;
};

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

// A packed colour: red in bits 0-7, green 8-15, blue 16-23, the top byte 0.
using PackedColour = uint32_t;
constexpr PackedColour MakeColour(int r, int g, int b) {
  return static_cast<PackedColour>((r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16));
}
// The colours the panes draw their frames, rulers and text with.
constexpr PackedColour kBlack = 0x000000;
constexpr PackedColour kWhite = 0xffffff;
constexpr PackedColour kLightGrey = 0xc0c0c0;
constexpr PackedColour kDarkGrey = 0x808080;

constexpr int ColourRed(PackedColour c) { return static_cast<int>(c & 0xff); }
constexpr int ColourGreen(PackedColour c) { return static_cast<int>((c >> 8) & 0xff); }
constexpr int ColourBlue(PackedColour c) { return static_cast<int>((c >> 16) & 0xff); }

// A drawing surface belongs to the window layer; code outside it only passes the pointer on.
class DrawSurface;
