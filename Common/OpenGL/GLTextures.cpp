// Textures: the 64-slot cache keyed by file name, image upload and conversion, and the
// full-viewport background picture.
#include "GLRenderer.h"

#include "GLHeaders.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// The defaults make opaque black, which FetchPixel gives for a palette index out of range or an
// unknown depth.
struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Colour of pixel x of a stored row; alpha is the image's own only at 32 bits.
inline Rgba FetchPixel(const uint8_t* row, int bitsPerPixel, const PaletteEntry* palette, int paletteSize, int x) {
  switch (bitsPerPixel) {
  case 8: {
    const int index = row[x];
    // An image without a palette comes with paletteSize 0, so each index ends here and the null
    // palette is not read.
    if (index >= paletteSize)
      return Rgba{};
    const PaletteEntry& entry = palette[index];
    return Rgba{entry.red, entry.green, entry.blue, 255};
  }
  case 16: {
    // The word is stored low byte first with five bits per channel, red highest. Shifting by 3
    // makes the brightest level 248, not 255; the top bit is ignored.
    const unsigned word = static_cast<unsigned>(row[2 * x]) | (static_cast<unsigned>(row[2 * x + 1]) << 8);
    return Rgba{static_cast<uint8_t>(((word >> 10) & 31) << 3), static_cast<uint8_t>(((word >> 5) & 31) << 3),
                static_cast<uint8_t>((word & 31) << 3), 255};
  }
  case 24:
    return Rgba{row[3 * x + 2], row[3 * x + 1], row[3 * x], 255};
  case 32:
    return Rgba{row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]};
  default:
    return Rgba{};
  }
}

// Fills a texture of textureWidth by textureHeight RGBA pixels from image, whose picture is
// sampled (nearest pixel) into the contentWidth by contentHeight corner at texture (0, 0).
void ConvertFitted(const CDib& image, int contentWidth, int contentHeight, int textureWidth, int textureHeight,
                   uint8_t* destination, long keyColour) {
  const int imageWidth = image.Width();
  const int imageHeight = image.Height();
  const int bits = image.BitsPerPixel();
  const PaletteEntry* palette = image.Palette();
  const int paletteSize = palette ? image.PaletteSize() : 0;
  // A key of -1 means no keying. Otherwise the lowest byte is red, then green, then blue.
  const bool keyed = keyColour != -1;
  // Comparing the upper four bits alone makes the key tolerant: a key red of 200 becomes 12 and
  // matches reds from 192 to 207.
  const int keyRed = static_cast<int>(keyColour & 255) >> 4;
  const int keyGreen = static_cast<int>((keyColour >> 8) & 255) >> 4;
  const int keyBlue = static_cast<int>((keyColour >> 16) & 255) >> 4;
  // A texture smaller than the content crops it.
  const int width = std::clamp(contentWidth, 0, textureWidth);
  const int height = std::clamp(contentHeight, 0, textureHeight);
  // The source column of each texel is the same for all rows, so it is worked out once. With 1000
  // image pixels fitted into 500, texel 3 takes pixel 6; the 64-bit product keeps large sizes from
  // overflowing.
  std::vector<int> column(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x)
    column[x] = static_cast<int>(static_cast<long long>(x) * imageWidth / contentWidth);
  for (int r = 0; r < textureHeight; ++r) {
    uint8_t* out = destination + static_cast<size_t>(r) * textureWidth * 4;
    // x carries on from the picture loop into the padding loop. When there is no source row it is
    // still 0, and the whole row becomes padding.
    int x = 0;
    const uint8_t* row =
        r < height ? image.Row(static_cast<int>(static_cast<long long>(r) * imageHeight / contentHeight)) : nullptr;
    if (row) {
      for (; x < width; ++x) {
        Rgba p = FetchPixel(row, bits, palette, paletteSize, column[x]);
        // Keying replaces the alpha a 32-bit image brought along: a match is fully transparent,
        // anything else opaque.
        if (keyed)
          p.a = (p.r >> 4) == keyRed && (p.g >> 4) == keyGreen && (p.b >> 4) == keyBlue ? 0 : 255;
        out[4 * x] = p.r;
        out[4 * x + 1] = p.g;
        out[4 * x + 2] = p.b;
        out[4 * x + 3] = p.a;
      }
    }
    // Padding beyond the picture is opaque black.
    for (; x < textureWidth; ++x) {
      out[4 * x] = 0;
      out[4 * x + 1] = 0;
      out[4 * x + 2] = 0;
      out[4 * x + 3] = 255;
    }
  }
}

} // namespace

int CGLRenderer::TextureSide(int imageSide, int maxSize) {
  int side = 2;
  while (side * 2 <= imageSide && side * 2 > 0)
    side *= 2;
  // The loop stops at the largest power of two not above the image side, and one more doubling
  // covers a remainder: 300 gives 256, then 512, while 256 stays 256.
  if (side < imageSide)
    side *= 2;
  // The cap itself need not be a power of two: side 300 with a cap of 400 gives 400. Callers limit
  // the content to maxSize first, so it still fits.
  if (maxSize > 0 && side >= maxSize)
    side = maxSize;
  return side;
}

void CGLRenderer::ConvertToRGBA(const CDib& image, int textureWidth, int textureHeight, uint8_t* destination,
                                long keyColour) {
  if (!destination || textureWidth < 1 || textureHeight < 1)
    return;
  // Passing the image's own size as the content means no scaling: a larger texture is padded, and
  // a smaller one loses the columns at the right and the last stored rows.
  ConvertFitted(image, image.Width(), image.Height(), textureWidth, textureHeight, destination, keyColour);
}

// Asks the current context, so a caller must have made it current. The answer is at least 64
// unless a lower side limit is set; limits below 2 are ignored, as TextureSide never starts lower.
int CGLRenderer::MaxTextureSide() const {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  int side = maxSize < 64 ? 64 : static_cast<int>(maxSize);
  if (textureSideLimit_ >= 2 && textureSideLimit_ < side)
    side = textureSideLimit_;
  return side;
}

// Leaves the texture bound, which the callers rely on when they send their texels straight
// afterwards.
void CGLRenderer::PrepareTexture(unsigned name, int textureWidth, int textureHeight, int contentWidth,
                                 int contentHeight) {
  glBindTexture(GL_TEXTURE_2D, name);
  // Clamping keeps linear filtering at one edge from mixing in texels of the opposite edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The GL's default minifying filter expects mipmaps. None are uploaded, so without this line the
  // texture would count as incomplete and not be applied.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  // Full-viewport pictures come every frame at one size: their storage and padding are made once.
  const bool background = name == kBackgroundTextureName;
  // All four sizes must match, since a different content size in the same storage moves the
  // padding. The texels themselves are still sent by the caller each time.
  if (background && backgroundTextureWidth_ == textureWidth && backgroundTextureHeight_ == textureHeight &&
      backgroundContentWidth_ == contentWidth && backgroundContentHeight_ == contentHeight)
    return;
  // A null pointer reserves storage with undefined contents, which is why the padding has to be
  // written below.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Beyond the picture the texture is opaque black.
  const int right = textureWidth - contentWidth;
  const int top = textureHeight - contentHeight;
  // One buffer serves both strips, so it takes the size of the larger. A 300 by 200 picture in a
  // 512 by 256 texture needs 212 * 200 = 42400 pixels at the right and 512 * 56 = 28672 on top, so
  // 42400 are made.
  std::vector<uint8_t> black(static_cast<size_t>(std::max(right * contentHeight, textureWidth * top)) * 4);
  for (size_t i = 3; i < black.size(); i += 4)
    black[i] = 255;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (right > 0)
    glTexSubImage2D(GL_TEXTURE_2D, 0, contentWidth, 0, right, contentHeight, GL_RGBA, GL_UNSIGNED_BYTE, black.data());
  if (top > 0)
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, contentHeight, textureWidth, top, GL_RGBA, GL_UNSIGNED_BYTE, black.data());
  if (background) {
    backgroundTextureWidth_ = textureWidth;
    backgroundTextureHeight_ = textureHeight;
    backgroundContentWidth_ = contentWidth;
    backgroundContentHeight_ = contentHeight;
  }
}

// Works out the content and texture sizes, lets PrepareTexture bind and size the storage, then
// sends the texels. The image must have pixels and sides of at least 1, which the callers check.
void CGLRenderer::UploadImage(const CDib& image, unsigned name, float* coverS, float* coverT) {
  const int maxSize = MaxTextureSide();
  // A picture larger than the GL takes is scaled down to the largest texture.
  const int contentWidth = std::min(image.Width(), maxSize);
  const int contentHeight = std::min(image.Height(), maxSize);
  const int textureWidth = TextureSide(contentWidth, maxSize);
  const int textureHeight = TextureSide(contentHeight, maxSize);
  PrepareTexture(name, textureWidth, textureHeight, contentWidth, contentHeight);
  const int bits = image.BitsPerPixel();
  // The direct way needs an unscaled picture, because the GL copies texels here without
  // resampling.
  if ((bits == 24 || bits == 32) && contentWidth == image.Width() && contentHeight == image.Height()) {
    // 24- and 32-bit rows go up as they are stored (blue, green, red and alpha, 4-byte padded):
    // the conversion would give the same texels.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Just the picture's corner is written; the padding is what PrepareTexture put there.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, contentWidth, contentHeight, bits == 24 ? GL_BGR : GL_BGRA,
                    GL_UNSIGNED_BYTE, image.Pixels());
  } else {
    std::vector<uint8_t> pixels(static_cast<size_t>(textureWidth) * textureHeight * 4);
    // The -1 turns keying off, so a 32-bit picture that had to be scaled keeps its own alpha.
    ConvertFitted(image, contentWidth, contentHeight, textureWidth, textureHeight, pixels.data(), -1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, textureWidth, textureHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // A picture 300 wide in a 512 texture covers 300 / 512, about 0.586. Drawing up to 1 instead
  // would show the black padding.
  if (coverS)
    *coverS = static_cast<float>(contentWidth) / static_cast<float>(textureWidth);
  if (coverT)
    *coverT = static_cast<float>(contentHeight) / static_cast<float>(textureHeight);
}

unsigned CGLRenderer::UploadTexture(const CDib& image, bool asBackground) {
  if (!Live() || !image.Pixels() || image.Width() < 1 || image.Height() < 1)
    return kNoTextureName;
  // The background has a name outside the slot range, so it can be uploaded again and again
  // without using up a slot.
  unsigned name = kBackgroundTextureName;
  if (!asBackground) {
    // The 64 loaded textures keep their slots; one more image draws untextured.
    if (nextTextureSlot >= kTextureSlots)
      return kNoTextureName;
    // The slot number doubles as the GL texture name, and BindTexture uses the same number as its
    // cache index. The three must stay in step.
    name = static_cast<unsigned>(nextTextureSlot++);
  }
  UploadImage(image, name, nullptr, nullptr);
  return name;
}

void CGLRenderer::BindTexture(const FileSpec* file) {
  if (!Live())
    return;
  if (!file || file->IsEmpty()) {
    glDisable(GL_TEXTURE_2D);
    textured = false;
    return;
  }
  for (int slot = 0; slot < kTextureSlots; ++slot) {
    // Names are compared exactly, so two spellings of one path take two slots. Empty entries are
    // passed over, including slots filled by a direct UploadTexture call.
    if (!textureCache_[slot].IsEmpty() && std::strcmp(textureCache_[slot].name, file->name) == 0) {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(slot));
      textured = true;
      return;
    }
  }
  // Texturing goes off before the load is tried, so each early return below leaves the primitives
  // untextured.
  glDisable(GL_TEXTURE_2D);
  textured = false;
  // Checked before loading, so that a full cache does not cost a file read at each use.
  if (nextTextureSlot >= kTextureSlots)
    return;
  CDib image(16, 16, 8);
  // A file that does not load is tried again at its next use, without a message.
  if (image.LoadFile(*file, false) != kLoadFileLoaded)
    return;
  const unsigned slot = UploadTexture(image, false);
  if (slot == kNoTextureName)
    return;
  // The name is recorded after the upload has succeeded; a file that failed is therefore not found
  // in the cache later.
  textureCache_[slot] = *file;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, slot);
  textured = true;
}

void CGLRenderer::DrawBackgroundImage(const CDib& image) {
  if (!Live() || !image.Pixels() || image.Width() < 1 || image.Height() < 1)
    return;
  if (!alphaOutput_) {
    DrawViewportTexture([&](float* s, float* t) { UploadImage(image, kBackgroundTextureName, s, t); });
    return;
  }
  // Where the picture is shown the frame is opaque, whatever alpha the picture file holds; what
  // the picture's own alpha leaves out is black.
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  DrawViewportTexture([&](float* s, float* t) { UploadImage(image, kBackgroundTextureName, s, t); });
  // With the colour channels masked, the clear writes alpha alone, taking the 1 from the clear
  // colour set above. The picture's colours stay.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Goes back to the transparent clear colour that frames with alpha output start from.
  glClearColor(0, 0, 0, 0);
}

void CGLRenderer::DrawRgbaOverViewport(const uint8_t* rgba, int width, int height) {
  DrawViewportTexture([&](float* s, float* t) {
    const int maxSize = MaxTextureSide();
    if (width > maxSize || height > maxSize)
      return;
    const int textureWidth = TextureSide(width, maxSize);
    const int textureHeight = TextureSide(height, maxSize);
    // Frames of an unchanged size reuse the background storage. A background picture of another
    // size in between makes it be set up anew.
    PrepareTexture(kBackgroundTextureName, textureWidth, textureHeight, width, height);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    *s = static_cast<float>(width) / static_cast<float>(textureWidth);
    *t = static_cast<float>(height) / static_cast<float>(textureHeight);
  });
}

// The upload callback runs after lighting and blending are off and before the quad is drawn. It
// fills the background texture and reports how much of it the picture covers, from which the
// corner coordinates are taken.
void CGLRenderer::DrawViewportTexture(const std::function<void(float* coverS, float* coverT)>& upload) {
  const float w = static_cast<float>(viewWidth_);
  const float h = static_cast<float>(viewHeight_);
  // Both states are noted so that they are turned on again at the end just where they were on
  // before.
  const bool lit = glIsEnabled(GL_LIGHTING);
  const bool blended = glIsEnabled(GL_BLEND);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  float s = 1;
  float t = 1;
  upload(&s, &t);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one pixel here, so the quad from (0, 0) to (w, h) fills the viewport whatever the
  // chart's projection is.
  glOrtho(0, w, 0, h, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // Depth left by earlier drawing could otherwise hide parts of the quad.
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, kBackgroundTextureName);
  // The texture is modulated by the current colour, so anything but white would tint the picture.
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  // Texture row 0 is the picture's bottom row and goes to y = 0, so no flip is needed.
  glTexCoord2f(0, t);
  glVertex3f(0, h, 0);
  glTexCoord2f(s, t);
  glVertex3f(w, h, 0);
  glTexCoord2f(s, 0);
  glVertex3f(w, 0, 0);
  glTexCoord2f(0, 0);
  glVertex3f(0, 0, 0);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  // The matrix mode is left at modelview, after both stacks are back to their earlier depth.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  if (blended)
    glEnable(GL_BLEND);
  if (lit)
    glEnable(GL_LIGHTING);
  // The picture never hides what is drawn after it.
  glClear(GL_DEPTH_BUFFER_BIT);
}
