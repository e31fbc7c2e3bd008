// Shared pieces of the image reader tests: fixture paths, a message catcher, temporary files
// and pixel access by position from the top row.
#pragma once

#include "Common/CDib/CDib.h"
#include "Common/CrossPlatform/Messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace readertest {

inline std::string Fixture(const std::string& name) {
  return std::string(PV_SOURCE_DIR) + "/tests/Common/CDib/fixtures/" + name;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes bytes to a file of this name in the test's own temporary folder; returns its path.
inline std::string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "cdib-readers";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / name).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

inline FileSpec SpecFor(const std::string& path) {
  FileSpec spec;
  spec.SetPath(path.c_str());
  return spec;
}

// Runs Load on the file at path.
inline int LoadPath(CDib& image, const std::string& path) {
  FileStream stream;
  if (!stream.Open(SpecFor(path), kFileRead))
    return -1;
  return image.Load(stream);
}

// Catches the texts of ShowMessage while it lives.
class MessageCatcher : public MessageHandler {
public:
  MessageCatcher() { previous_ = SetMessageHandler(this); }
  ~MessageCatcher() override { SetMessageHandler(previous_); }
  void Show(const char* text) override { shown.emplace_back(text); }
  int AskYesNoCancel(const char*, const char*) override { return -1; }
  bool AskYesNo(const char*, const char*) override { return false; }
  std::vector<std::string> shown;

private:
  MessageHandler* previous_ = nullptr;
};

struct Colour {
  int r = 0;
  int g = 0;
  int b = 0;
  int a = 255;
};

// The pixel at x of row y counted from the top, through the palette for 8 bits and with
// 5-bit fields widened for 16 bits. Alpha is 255 for images without a fourth byte.
inline Colour PixelAt(const CDib& image, int x, int yFromTop) {
  const uint8_t* row = image.Row(image.Height() - 1 - yFromTop);
  switch (image.BitsPerPixel()) {
  case 8: {
    const PaletteEntry& p = image.Palette()[row[x]];
    return {p.red, p.green, p.blue, 255};
  }
  case 16: {
    const int v = row[2 * x] | (row[2 * x + 1] << 8);
    return {((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31, 255};
  }
  case 24:
    return {row[3 * x + 2], row[3 * x + 1], row[3 * x], 255};
  default:
    return {row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]};
  }
}

// The pictures the fixtures were made from (fixtures/colours.ppm, alpha.pgm, greys.pgm).
constexpr int kWidth = 7;
constexpr int kHeight = 3;
inline const Colour kColours[kHeight][kWidth] = {
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 0}, {0, 255, 255}},
    {{255, 0, 255}, {128, 128, 128}, {10, 20, 30}, {200, 100, 50}, {5, 60, 20}, {250, 240, 230}, {60, 70, 80}},
    {{90, 0, 180}, {33, 66, 99}, {120, 5, 250}, {7, 140, 77}, {240, 16, 128}, {99, 99, 0}, {180, 180, 240}},
};
inline const int kAlpha[kHeight][kWidth] = {
    {0, 12, 24, 36, 48, 60, 72}, {84, 96, 108, 120, 132, 144, 156}, {168, 180, 192, 204, 216, 228, 255}};
inline const int kGreys[kHeight][kWidth] = {
    {0, 10, 20, 30, 40, 50, 60}, {70, 80, 90, 100, 110, 120, 130}, {140, 160, 180, 200, 220, 240, 255}};

} // namespace readertest
