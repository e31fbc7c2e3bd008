// Writes the show file seeds with the program's own WriteShow: a new show, a show with data,
// names and three keyframes, the same file as a big-endian writer would have stored it, and a
// show with every keyframe slot used. Usage: make_show_seeds <folder>
#include "FuzzInput.h"

#include "Chart/Doc/Show.h"
#include "Common/CrossPlatform/FileSpec.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> Written(CShow& show) {
  std::vector<unsigned char> bytes(kMaxShowBytes);
  bytes.resize(show.WriteShow(bytes.data()));
  return bytes;
}

KeyFrame Key(int frame, float x, float spin, float ease, float dataSet) {
  KeyFrame key;
  key.frame = frame;
  key.x = x;
  key.y = 0.5f;
  key.widthScale = 1;
  key.heightScale = 1;
  key.spin = spin;
  key.ease = ease;
  key.dataSet = dataSet;
  return key;
}

// What a writer on a big-endian machine stores: the magic, the id, the count and every keyframe
// field reversed; values and settings as they are.
std::vector<unsigned char> Swapped(std::vector<unsigned char> bytes) {
  ReverseBytes(&bytes[0], 2);
  ReverseBytes(&bytes[2], 2);
  ReverseBytes(&bytes[5913], 4);
  for (size_t at = kShowHeaderBytes; at + sizeof(KeyFrame) <= bytes.size(); at += sizeof(KeyFrame)) {
    for (int i = 0; i < 13; ++i)
      ReverseBytes(&bytes[at + 4 * i], 4);
    ReverseBytes(&bytes[at + 52], 2);
    ReverseBytes(&bytes[at + 54], 2);
  }
  return bytes;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_show_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = true;

  CShow show;
  show.Reset();
  ok &= SaveSeed(folder + "/new", Written(show));

  std::snprintf(show.settings.setNames[1], kTextSize, "Sales");
  std::snprintf(show.settings.setNames[2], kTextSize, "Costs");
  std::snprintf(show.settings.labels[1], kTextSize, "Jan");
  std::snprintf(show.settings.labels[2], kTextSize, "Feb");
  std::snprintf(show.settings.title, kTextSize, "First quarter");
  show.values[1][1] = 10;
  show.values[1][2] = 12.5f;
  show.values[2][1] = 7;
  show.values[2][2] = 8;
  show.settings.animateData = 1;
  show.settings.style = kStyleLine;
  show.settings.background.SetPath("/nonexistent/background.bmp");
  show.keyFrameCount = 3;
  show.keyFrames[0] = Key(0, 0.5f, 0, kEaseInOut, 1);
  show.keyFrames[1] = Key(45, 0.3f, 30, kEaseIn, 2);
  show.keyFrames[2] = Key(90, 0.7f, -20, kEaseNone, 0);
  const std::vector<unsigned char> three = Written(show);
  ok &= SaveSeed(folder + "/three-keys", three);
  ok &= SaveSeed(folder + "/three-keys-big-endian", Swapped(three));

  show.keyFrameCount = kMaxKeyFrames;
  for (int i = 0; i < kMaxKeyFrames; ++i)
    show.keyFrames[i] = Key(i * 10, 0.01f * i, 5.0f * i, static_cast<float>(1000 * (i % 5)), static_cast<float>(i % 5));
  ok &= SaveSeed(folder + "/all-keys", Written(show));
  return ok ? 0 : 1;
}
