// Frame descriptions in the checked form a renderer process reads: what goes over comes back
// field for field and pixel for pixel, and what does not add up is refused whole with a reason
// before anything is made of it.
#include "FrameWireCraft.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

using namespace wire_craft;

namespace {

// A show whose description sets every field to something of its own: long texts that fill
// their fields without a terminator, textures, animated data, an odd placement.
std::unique_ptr<CShow> BusyShow() {
  auto show = std::make_unique<CShow>();
  show->aspectRatio = 0.5625f;
  show->keyFrames[0].x = 0.125f;
  show->keyFrames[0].spin = -33.5f;
  show->keyFrames[0].dataSet = 3;
  ChartSettings& s = show->settings;
  s.style = kStyleArea;
  s.visibility = 61;
  s.lighting = 42;
  s.gridLines = 77;
  s.gridColour = 0x123456;
  s.tickLength = 13;
  s.tickLines = 88;
  s.tickColour = 0xabcdef;
  s.wallColour = 0x010203;
  s.seeLeft = 1;
  s.dataMin = -2.5f;
  s.dataMax = 1e6f;
  s.placement = kPlaceStacked;
  s.seriesWidth = 99;
  s.seriesDepth = 3;
  s.animateData = 1;
  s.antiAliasing = 80;
  s.decimalPlaces = 4;
  s.spacing = 7;
  s.titleFont.style = kFontBold | kFontLit;
  std::memset(s.titleFont.face, 'F', sizeof s.titleFont.face);
  std::memset(s.title, 'T', sizeof s.title);
  std::snprintf(s.prefix, kTextSize, "\x80$");
  std::snprintf(s.suffix, kTextSize, " %%");
  for (int k = 0; k < kMaxLabels; k += 3)
    std::snprintf(s.labels[k], kTextSize, "Label \xe9%d", k);
  std::memset(s.labels[31], 'L', kTextSize);
  s.wallTexture.SetPath("/textures/wall.bmp");
  s.setTexture[2].SetPath("/textures/set 3.png");
  for (int set = 0; set < kTableSets; ++set)
    for (int k = 0; k < kTableLabels; ++k)
      show->values[set][k] = static_cast<float>(set * 100 + k) + 0.25f;
  show->GoToFrame(0, false);
  return show;
}

// A picture of width by height at bits with a pattern in every pixel byte and, at 8 bits, a
// palette of its own.
void Fill(CDib& picture, int width, int height, int bits) {
  ASSERT_TRUE(picture.Create(width, height, bits));
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < picture.RowLength(); ++i)
      picture.Row(y)[i] = static_cast<uint8_t>(y * 31 + i * 7);
  for (int i = 0; i < picture.PaletteSize(); ++i)
    picture.Palette()[i] = PaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 9, 0};
}

bool SamePictures(const CDib& a, const CDib& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && a.BitsPerPixel() == b.BitsPerPixel() &&
         a.PaletteSize() == b.PaletteSize() &&
         (a.PaletteSize() == 0 ||
          std::memcmp(a.Palette(), b.Palette(), static_cast<size_t>(a.PaletteSize()) * sizeof(PaletteEntry)) == 0) &&
         std::memcmp(a.Pixels(), b.Pixels(), static_cast<size_t>(a.RowLength()) * a.Height()) == 0;
}

} // namespace

TEST(FrameWire, WhatGoesOverComesBackFieldForFieldAndPixelForPixel) {
  auto show = BusyShow();
  for (const int bits : {8, 16, 24, 32}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    CDib picture;
    Fill(picture, 13, 5, bits);
    FrameDescription frames[2];
    show->DescribeAt(0, frames[0]);
    show->DescribeAt(0.5, frames[1]);
    frames[0].background = &picture;
    frames[1].background = &picture;

    CFrameWireWriter writer;
    std::vector<unsigned char> first;
    ASSERT_TRUE(writer.Write(frames, 2, first));
    CFrameWireReader reader;
    FrameDescription read[2];
    int count = 0;
    std::string why;
    ASSERT_TRUE(reader.Read(first.data(), first.size(), read, count, why)) << why;
    ASSERT_EQ(count, 2);
    // Written again from what was read, the message is the same bytes: nothing was lost.
    EXPECT_EQ(Message(read, 2), first);
    ASSERT_TRUE(read[0].background);
    EXPECT_NE(read[0].background, &picture) << "the picture is rebuilt on the reading side";
    EXPECT_EQ(read[1].background, read[0].background) << "one picture, sent once";
    EXPECT_TRUE(SamePictures(*read[0].background, picture));
    EXPECT_EQ(std::memcmp(read[0].title, show->settings.title, kTextSize), 0);
    EXPECT_EQ(std::memcmp(read[0].labels[31], show->settings.labels[31], kTextSize), 0);
    EXPECT_EQ(std::memcmp(read[0].titleFont.face, show->settings.titleFont.face, 256), 0);
    EXPECT_EQ(read[0].showSet, 3);

    // The next frame refers to the picture the reader kept, until the writer forgets it.
    std::vector<unsigned char> next;
    ASSERT_TRUE(writer.Write(frames, 1, next));
    EXPECT_LT(next.size(), first.size() / 2 + 64);
    const CDib* kept = read[0].background;
    ASSERT_TRUE(reader.Read(next.data(), next.size(), read, count, why)) << why;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(read[0].background, kept);
    writer.Forget();
    next.clear();
    ASSERT_TRUE(writer.Write(frames, 1, next));
    ASSERT_TRUE(reader.Read(next.data(), next.size(), read, count, why)) << why;
    EXPECT_TRUE(SamePictures(*read[0].background, picture));
  }
}

TEST(FrameWire, APictureWhoseFieldsDisagreeWithItsPixelsIsRefused) {
  auto show = BusyShow();
  CDib picture;
  FrameDescription d = WithPicture(*show, picture);
  const std::vector<unsigned char> good = Message(&d, 1);
  const PictureFields at = LastPicture(good, 0, 8 * 3 * 6);
  const struct {
    const char* name;
    int64_t width, height, bits, paletteEntries, pixelBytes; // -1 keeps the field
    const char* reason;
  } cases[] = {
      {"4096 x 4096 claimed for 8 x 6 pixels", 4096, 4096, -1, -1, -1,
       "a picture of 4096 x 4096 at 24 bits needs 50331648 bytes of pixels, not 144"},
      {"4096 x 4096 with its pixel count", 4096, 4096, -1, -1, 50331648, "the message has 144 left"},
      {"8 bits a pixel", -1, -1, 8, -1, -1, "comes with 0 palette entries, not 256"},
      {"8 bits a pixel with a palette count", -1, -1, 8, 256, -1, "the message ends inside the picture"},
      {"8 bits a pixel counted as 8 bits", -1, -1, 8, 256, 48, "the message ends inside the picture"},
      {"a palette for 24 bits", -1, -1, -1, 256, -1, "comes with 256 palette entries, not 0"},
      {"7 bits a pixel", -1, -1, 7, -1, -1, "cannot be drawn"},
      {"no width", 0, -1, -1, -1, -1, "cannot be drawn"},
      {"a negative height", -1, -6, -1, -1, -1, "cannot be drawn"},
      {"wider than any picture", 9000, -1, -1, -1, -1, "cannot be drawn"},
      {"more pixels than the picture", -1, -1, -1, -1, 145, "needs 144 bytes of pixels, not 145"},
      {"a pixel count past 2^63", -1, -1, -1, -1, -144, "not 18446744073709551472"},
  };
  CFrameWireReader reader;
  FrameDescription read;
  int count = 0;
  std::string why;
  ASSERT_TRUE(reader.Read(good.data(), good.size(), &read, count, why)) << why;
  const CDib* kept = read.background;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> crafted = good;
    if (c.width != -1)
      Put(crafted, at.width, static_cast<uint64_t>(c.width));
    if (c.height != -1)
      Put(crafted, at.height, static_cast<uint64_t>(c.height));
    if (c.bits != -1)
      Put(crafted, at.bits, static_cast<uint64_t>(c.bits));
    if (c.paletteEntries != -1)
      Put(crafted, at.paletteEntries, static_cast<uint64_t>(c.paletteEntries));
    if (c.pixelBytes != -1)
      Put(crafted, at.pixelBytes, static_cast<uint64_t>(c.pixelBytes), 8);
    why.clear();
    EXPECT_FALSE(reader.Read(crafted.data(), crafted.size(), &read, count, why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(why.rfind("the frame description is damaged: ", 0), 0u) << why;
    // The refused message changed nothing: the description read before still shows its picture.
    EXPECT_EQ(read.background, kept);
    EXPECT_TRUE(SamePictures(*read.background, picture));
  }
}

TEST(FrameWire, AMessageThatDoesNotAddUpIsRefusedWhole) {
  auto show = BusyShow();
  CDib picture;
  FrameDescription frames[2] = {WithPicture(*show, picture), WithPicture(*show, picture, 1)};
  std::snprintf(frames[0].title, kTextSize, "Quarterly");
  const std::vector<unsigned char> good = Message(frames, 2);
  std::string why;
  int count = 0;
  FrameDescription read[2];
  {
    CFrameWireReader reader;
    ASSERT_TRUE(reader.Read(good.data(), good.size(), read, count, why)) << why;
  }
  // Cut short anywhere, or followed by anything.
  for (size_t size = 0; size < good.size(); ++size) {
    CFrameWireReader reader;
    ASSERT_FALSE(reader.Read(good.data(), size, read, count, why)) << size;
  }
  std::vector<unsigned char> longer = good;
  longer.push_back(0);
  CFrameWireReader reader;
  EXPECT_FALSE(reader.Read(longer.data(), longer.size(), read, count, why));
  EXPECT_NE(why.find("1 bytes follow the last description"), std::string::npos) << why;

  // Counts and lengths past their fields, found by where the title's text lies.
  const auto title = std::search(good.begin(), good.end(), frames[0].title, frames[0].title + 9);
  ASSERT_NE(title, good.end());
  const size_t titleLength = static_cast<size_t>(title - good.begin()) - 4;
  const struct {
    const char* name;
    size_t at;
    uint64_t value;
    const char* reason;
  } cases[] = {
      {"not a description", 0, 0x12345678, "it is not a frame description"},
      {"no descriptions", 4, 0, "0 descriptions in one message"},
      {"three descriptions", 4, 3, "3 descriptions in one message"},
      {"a title longer than its field", titleLength, 65, "the title of 65 bytes is longer than its 64"},
      {"a title past the message", titleLength, 0x7fffffff, "longer than its 64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> crafted = good;
    Put(crafted, c.at, c.value);
    EXPECT_FALSE(reader.Read(crafted.data(), crafted.size(), read, count, why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  // Without labels or a picture, the label count is the five bytes before the end.
  FrameDescription bare = frames[0];
  std::memset(bare.labels, 0, sizeof bare.labels);
  bare.background = nullptr;
  for (const int32_t labels : {33, -1}) {
    std::vector<unsigned char> crafted = Message(&bare, 1);
    Put(crafted, crafted.size() - 5, static_cast<uint32_t>(labels));
    EXPECT_FALSE(reader.Read(crafted.data(), crafted.size(), read, count, why));
    EXPECT_NE(why.find(std::to_string(labels) + " labels, not 0 to 32"), std::string::npos) << why;
  }
  std::vector<unsigned char> nul = good;
  nul[titleLength + 4 + 3] = 0;
  EXPECT_FALSE(reader.Read(nul.data(), nul.size(), read, count, why));
  EXPECT_NE(why.find("the title holds a NUL byte"), std::string::npos) << why;

  // The second frame of a movie refers to the picture sent with the first: a reader that never
  // had it refuses the frame.
  CFrameWireWriter writer;
  std::vector<unsigned char> first;
  std::vector<unsigned char> second;
  ASSERT_TRUE(writer.Write(frames, 1, first));
  ASSERT_TRUE(writer.Write(frames, 1, second));
  CFrameWireReader fresh;
  EXPECT_FALSE(fresh.Read(second.data(), second.size(), read, count, why));
  EXPECT_NE(why.find("shows the picture before, and none came"), std::string::npos) << why;
  // The picture's kind is its last byte but the picture's own.
  second.back() = 7;
  EXPECT_FALSE(fresh.Read(second.data(), second.size(), read, count, why));
  EXPECT_NE(why.find("the picture's kind 7 is unknown"), std::string::npos) << why;
}
