// Interlacing two renders into one frame, and the key picture beside a fill.
#include "Common/CDib/FrameOps.h"

#include <gtest/gtest.h>

namespace {

// Every stored row of the image filled with value + its row counted from the top.
void FillRows(CDib& image, int value) {
  for (int y = 0; y < image.Height(); ++y)
    for (int i = 0; i < image.RowLength(); ++i)
      image.Row(y)[i] = static_cast<uint8_t>(value + (image.Height() - 1 - y));
}

} // namespace

TEST(FrameOps, NtscHeightsPutTheLowerFieldFirst) {
  const struct {
    int height;
    FieldOrder order;
  } cases[] = {{486, FieldOrder::kLowerFirst}, {480, FieldOrder::kLowerFirst}, {576, FieldOrder::kUpperFirst},
               {487, FieldOrder::kUpperFirst}, {1080, FieldOrder::kUpperFirst}};
  for (const auto& c : cases)
    EXPECT_EQ(FieldOrderForHeight(c.height), c.order) << c.height;
  EXPECT_EQ(SwappedFieldOrder(FieldOrder::kLowerFirst), FieldOrder::kUpperFirst);
  EXPECT_EQ(SwappedFieldOrder(FieldOrder::kUpperFirst), FieldOrder::kLowerFirst);
  EXPECT_EQ(SwappedFieldOrder(FieldOrder::kProgressive), FieldOrder::kProgressive);
}

TEST(FrameOps, TheSecondFieldsLinesComeFromTheLaterRender) {
  // Odd height: the upper field has one line more. Even height: counted from the bottom row
  // (the first one stored) the fields swap parity, so lines counted the wrong way show.
  for (int height : {7, 6})
    for (FieldOrder order : {FieldOrder::kUpperFirst, FieldOrder::kLowerFirst}) {
      CDib image(3, height, 24);
      CDib later(3, height, 24);
      FillRows(image, 0);
      FillRows(later, 100);
      ASSERT_TRUE(InterleaveFields(image, later, order));
      for (int fromTop = 0; fromTop < height; ++fromTop) {
        const bool upper = fromTop % 2 == 0;
        const bool first = upper == (order == FieldOrder::kUpperFirst);
        const uint8_t* row = image.Row(height - 1 - fromTop);
        EXPECT_EQ(row[0], (first ? 0 : 100) + fromTop) << "height " << height << " line " << fromTop;
        EXPECT_EQ(row[8], row[0]) << "the whole line";
      }
    }
  CDib image(3, 7, 24);
  CDib other(3, 6, 24);
  EXPECT_FALSE(InterleaveFields(image, other, FieldOrder::kUpperFirst));
  CDib same(3, 7, 24);
  EXPECT_FALSE(InterleaveFields(image, same, FieldOrder::kProgressive));
}

TEST(FrameOps, TheKeyIsTheFillsAlphaAsOpaqueGrey) {
  CDib fill(5, 2, 32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) {
      uint8_t* p = fill.Row(y) + 4 * x;
      p[0] = 200;
      p[1] = 100;
      p[2] = 50;
      p[3] = static_cast<uint8_t>(x * 63 + y);
    }
  CDib key(16, 16, 8);
  ASSERT_TRUE(MakeKeyImage(fill, key));
  ASSERT_EQ(key.Width(), 5);
  ASSERT_EQ(key.Height(), 2);
  ASSERT_EQ(key.BitsPerPixel(), 24);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(key.Row(y)[3 * x + c], x * 63 + y);
  CDib plain(5, 2, 24);
  EXPECT_FALSE(MakeKeyImage(plain, key)) << "a fill without alpha has no key";
}
