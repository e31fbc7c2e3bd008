#include "FrameOps.h"

#include <cstring>

FieldOrder FieldOrderForHeight(int height) {
  return height == 480 || height == 486 ? FieldOrder::kLowerFirst : FieldOrder::kUpperFirst;
}

FieldOrder SwappedFieldOrder(FieldOrder order) {
  if (order == FieldOrder::kUpperFirst)
    return FieldOrder::kLowerFirst;
  if (order == FieldOrder::kLowerFirst)
    return FieldOrder::kUpperFirst;
  return order;
}

bool InterleaveFields(CDib& image, const CDib& later, FieldOrder order) {
  if (order == FieldOrder::kProgressive || !image.Pixels() || !later.Pixels() || image.Width() != later.Width() ||
      image.Height() != later.Height() || image.BitsPerPixel() != later.BitsPerPixel())
    return false;
  const int h = image.Height();
  const size_t rowBytes = static_cast<size_t>(image.RowLength());
  // The second field is the lower one (odd lines from the top) when the upper one comes first.
  const int secondParity = order == FieldOrder::kUpperFirst ? 1 : 0;
  for (int fromTop = secondParity; fromTop < h; fromTop += 2) {
    const int stored = h - 1 - fromTop;
    std::memcpy(image.Row(stored), later.Row(stored), rowBytes);
  }
  return true;
}

bool MakeKeyImage(const CDib& fill, CDib& key) {
  if (!fill.Pixels() || fill.BitsPerPixel() != 32)
    return false;
  const int w = fill.Width();
  const int h = fill.Height();
  if (!key.Create(w, h, 24) || !key.Pixels())
    return false;
  for (int r = 0; r < h; ++r) {
    const uint8_t* in = fill.Row(r);
    uint8_t* out = key.Row(r);
    for (int x = 0; x < w; ++x) {
      const uint8_t a = in[4 * x + 3];
      out[3 * x] = a;
      out[3 * x + 1] = a;
      out[3 * x + 2] = a;
    }
  }
  return true;
}

FieldOrder MovieFieldOrderFor(bool fields, int height, bool flop) {
  if (!fields)
    return FieldOrder::kProgressive;
  const FieldOrder order = FieldOrderForHeight(height);
  return flop ? SwappedFieldOrder(order) : order;
}

const char* FieldOrderText(FieldOrder order) {
  switch (order) {
  case FieldOrder::kLowerFirst:
    return "lower field first";
  case FieldOrder::kUpperFirst:
    return "upper field first";
  case FieldOrder::kProgressive:
    break;
  }
  return "progressive";
}
