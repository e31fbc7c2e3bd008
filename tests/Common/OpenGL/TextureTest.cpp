// Texture sizes, pixel conversion into RGBA, the slot limit and the background picture.
#include "RenderFixture.h"

#include <cstdio>
#include <string>
#include <vector>

TEST(Textures, SidesArePowersOfTwoWithinTheLargestTexture) {
  struct Case {
    int side, maxSize, expected;
  };
  const Case cases[] = {{720, 16384, 1024}, {486, 16384, 512}, {256, 16384, 256}, {257, 16384, 512},
                        {1, 16384, 2},      {2, 16384, 2},     {3, 16384, 4},     {5000, 4096, 4096},
                        {4096, 4096, 4096}, {3000, 2048, 2048}};
  for (const Case& c : cases)
    EXPECT_EQ(CGLRenderer::TextureSide(c.side, c.maxSize), c.expected) << c.side << " within " << c.maxSize;
}

namespace {
struct Texel {
  int r, g, b, a;
};
Texel At(const std::vector<uint8_t>& rgba, int width, int x, int y) {
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return Texel{p[0], p[1], p[2], p[3]};
}
void ExpectTexel(const Texel& t, int r, int g, int b, int a, const char* what) {
  EXPECT_EQ(t.r, r) << what;
  EXPECT_EQ(t.g, g) << what;
  EXPECT_EQ(t.b, b) << what;
  EXPECT_EQ(t.a, a) << what;
}
} // namespace

TEST(Textures, ConvertToRGBAReadsEveryDepthBottomRowFirstAndPadsBlack) {
  std::vector<uint8_t> out(4 * 4 * 4);
  {
    CDib image(3, 2, 24);
    uint8_t* bottom = image.Row(0);
    bottom[0] = 10, bottom[1] = 20, bottom[2] = 30; // blue, green, red
    image.Row(1)[3 * 2 + 2] = 200;                  // top row, last pixel: red
    CGLRenderer::ConvertToRGBA(image, 4, 4, out.data(), -1);
    ExpectTexel(At(out, 4, 0, 0), 30, 20, 10, 255, "24-bit bottom-left lands at texture (0, 0)");
    ExpectTexel(At(out, 4, 2, 1), 200, 0, 0, 255, "24-bit top row");
    ExpectTexel(At(out, 4, 3, 0), 0, 0, 0, 255, "padding to the right");
    ExpectTexel(At(out, 4, 0, 3), 0, 0, 0, 255, "padding above");
  }
  {
    CDib image(2, 1, 16);
    const uint16_t word = (31 << 10) | (16 << 5) | 1; // 5-5-5 red, green, blue
    image.Row(0)[0] = static_cast<uint8_t>(word & 0xff);
    image.Row(0)[1] = static_cast<uint8_t>(word >> 8);
    CGLRenderer::ConvertToRGBA(image, 4, 4, out.data(), -1);
    ExpectTexel(At(out, 4, 0, 0), 248, 128, 8, 255, "16-bit");
  }
  {
    CDib image(2, 1, 32);
    uint8_t* p = image.Row(0);
    p[0] = 1, p[1] = 2, p[2] = 3, p[3] = 77;
    CGLRenderer::ConvertToRGBA(image, 4, 4, out.data(), -1);
    ExpectTexel(At(out, 4, 0, 0), 3, 2, 1, 77, "32-bit keeps its alpha");
    CGLRenderer::ConvertToRGBA(image, 4, 4, out.data(), MakeColour(9, 9, 9));
    ExpectTexel(At(out, 4, 0, 0), 3, 2, 1, 0, "a key overrides the alpha: upper four bits match");
    CGLRenderer::ConvertToRGBA(image, 4, 4, out.data(), MakeColour(16, 0, 0));
    ExpectTexel(At(out, 4, 0, 0), 3, 2, 1, 255, "red's upper bits differ from the key");
  }
  {
    CDib image(2, 1, 8);
    image.Palette()[7] = PaletteEntry{40, 50, 60, 0};
    image.Row(0)[1] = 7;
    CGLRenderer::ConvertToRGBA(image, 4, 4, out.data(), -1);
    ExpectTexel(At(out, 4, 1, 0), 60, 50, 40, 255, "8-bit through its palette");
  }
  {
    // A texture smaller than the image keeps the corner at (0, 0).
    CDib image(6, 6, 24);
    image.Row(1)[3 * 1 + 1] = 99;
    image.Row(5)[3 * 5 + 1] = 99;
    std::vector<uint8_t> small(2 * 2 * 4);
    CGLRenderer::ConvertToRGBA(image, 2, 2, small.data(), -1);
    ExpectTexel(At(small, 2, 1, 1), 0, 99, 0, 255, "cropped, not scaled");
  }
}

TEST_F(RenderTest, UploadTakesSlotsInOrderAndStopsAtTheLimit) {
  auto image = Solid(3, 3, 255, 0, 0);
  for (unsigned slot = 0; slot < kTextureSlots; ++slot)
    ASSERT_EQ(renderer->UploadTexture(*image, false), slot);
  EXPECT_EQ(renderer->UploadTexture(*image, false), kNoTextureName);
  EXPECT_EQ(renderer->UploadTexture(*image, true), kBackgroundTextureName);
  // Attaching keeps the context and so its textures: the slots stay taken.
  ASSERT_TRUE(renderer->AttachWindow(nullptr));
  EXPECT_EQ(renderer->UploadTexture(*image, false), kNoTextureName);
}

TEST_F(RenderTest, BackgroundFillsTheViewportAndNeverHidesLaterDrawing) {
  // A 720 by 486 picture (a 1024 by 512 texture) maps pixel for pixel: left half red, right blue.
  CDib picture(720, 486, 24);
  for (int y = 0; y < 486; ++y)
    for (int x = 0; x < 720; ++x)
      picture.Row(y)[3 * x + (x < 360 ? 2 : 0)] = 255;
  // Something drawn before is covered; the depth buffer is cleared, so a far panel drawn after shows.
  Panel(-3, -3, 3, 3, 1.0f, MakeColour(0, 255, 0), 1);
  renderer->DrawBackgroundImage(picture);
  renderer->ReadFrame(frame);
  for (int y : {0, 243, 485}) {
    EXPECT_EQ(PixelOf(frame, 0, y).r, 255);
    EXPECT_EQ(PixelOf(frame, 359, y).r, 255);
    EXPECT_EQ(PixelOf(frame, 360, y).b, 255);
    EXPECT_EQ(PixelOf(frame, 360, y).r, 0);
    EXPECT_EQ(PixelOf(frame, 719, y).b, 255);
    EXPECT_EQ(PixelOf(frame, 719, y).g, 0);
  }
  Panel(-0.1f, -0.1f, 0.1f, 0.1f, -2.0f, MakeColour(0, 255, 0), 1);
  EXPECT_EQ(PixelAt(360, 243).g, 255);
}

namespace {

// Writes a 24-bit BMP of one colour; the smallest picture file the readers take.
void WriteBmp(const std::string& path, int width, int height, int r, int g, int b) {
  const int row = (width * 3 + 3) & ~3;
  const uint32_t size = 54 + static_cast<uint32_t>(row * height);
  std::vector<uint8_t> file(size, 0);
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      file[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  file[26] = 1;
  file[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &file[54 + y * row + 3 * x];
      p[0] = static_cast<uint8_t>(b);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(r);
    }
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
}

FileSpec Spec(const std::string& path, int16_t volume = 0, int32_t parent = 0) {
  FileSpec spec;
  spec.SetPath(path.c_str());
  spec.volume = volume;
  spec.parentId = parent;
  return spec;
}

} // namespace

TEST_F(RenderTest, TextureSlotsAreSharedByFileNameAndRetriedUntilTheyLoad) {
  const std::string folder = ::testing::TempDir();
  const std::string green = folder + "/pv_texture_green.bmp";
  const std::string red = folder + "/pv_texture_red.bmp";
  const std::string late = folder + "/pv_texture_late.bmp";
  std::remove(late.c_str());
  WriteBmp(green, 8, 8, 0, 200, 0);
  WriteBmp(red, 8, 8, 200, 0, 0);

  // A white panel takes the texture's colour.
  auto texturedCentre = [&](const FileSpec* file) {
    renderer->Clear(true);
    renderer->BindTexture(file);
    Panel(-0.3f, -0.3f, 0.3f, 0.3f, 0, MakeColour(255, 255, 255), 1);
    return PixelAt(360, 243);
  };
  const FileSpec greenHere = Spec(green);
  EXPECT_EQ(texturedCentre(&greenHere).g, 200);
  EXPECT_TRUE(renderer->textured);
  // The same name under another volume and folder number shares the slot.
  const FileSpec greenThere = Spec(green, 3, 77);
  EXPECT_EQ(texturedCentre(&greenThere).g, 200);
  const FileSpec redSpec = Spec(red);
  EXPECT_EQ(texturedCentre(&redSpec).r, 200);
  auto image = Solid(2, 2, 0, 0, 255);
  EXPECT_EQ(renderer->UploadTexture(*image, false), 2u) << "two files took slots 0 and 1";

  // A file that does not load draws in plain colour and takes no slot; once it exists it loads.
  const FileSpec lateSpec = Spec(late);
  EXPECT_EQ(texturedCentre(&lateSpec).r, 255);
  EXPECT_FALSE(renderer->textured);
  WriteBmp(late, 4, 4, 0, 0, 200);
  EXPECT_EQ(texturedCentre(&lateSpec).b, 200);

  // No texture: plain colour again.
  EXPECT_EQ(texturedCentre(nullptr).r, 255);
  EXPECT_FALSE(renderer->textured);

  // With every slot taken a new picture draws untextured while the loaded ones keep theirs.
  while (renderer->UploadTexture(*image, false) != kNoTextureName) {
  }
  const std::string extra = folder + "/pv_texture_extra.bmp";
  WriteBmp(extra, 4, 4, 0, 0, 200);
  const FileSpec extraSpec = Spec(extra);
  EXPECT_EQ(texturedCentre(&extraSpec).r, 255);
  EXPECT_FALSE(renderer->textured);
  EXPECT_EQ(texturedCentre(&greenHere).g, 200);
  for (const std::string& path : {green, red, late, extra})
    std::remove(path.c_str());
}

TEST_F(RenderTest, PicturesLargerThanTheLargestTextureAreScaledDownToFit) {
  // With textures capped at 64, a 200 by 100 picture becomes a 64 by 64 texture that still
  // shows the whole picture: left half red, right half blue, a green top row band.
  renderer->SetTextureSideLimit(64);
  CDib picture(200, 100, 24);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      picture.Row(y)[3 * x + (y >= 90 ? 1 : x < 100 ? 2 : 0)] = 255;
  renderer->DrawBackgroundImage(picture);
  renderer->ReadFrame(frame);
  EXPECT_EQ(PixelOf(frame, 100, 100).r, 255);
  EXPECT_EQ(PixelOf(frame, 620, 100).b, 255);
  EXPECT_EQ(PixelOf(frame, 620, 100).r, 0);
  EXPECT_EQ(PixelOf(frame, 360, 480).g, 255);
  EXPECT_EQ(PixelOf(frame, 360, 400).g, 0);
}
