// Outline text: the four-slot glyph-set cache, drawing a string in the scene and measuring it.
#include "GLRenderer.h"

#include "GLGlyphs.h"
#include "GLHeaders.h"

#include <cstring>

namespace {

// A show file's face name need not end inside its 256 bytes.
std::string FaceName(const FontSpec& font) {
  return std::string(font.face, strnlen(font.face, sizeof(font.face)));
}

constexpr float kTextScale = 0.005f; // chart units of em height per point

} // namespace

// One list is reserved per byte value, so a character's list is the base plus its code. Zero means
// no set was built, and lists reserved for a failed build are released here.
int CGLRenderer::BuildFontLists(const char* face, int styleFlags) {
  if (!Live() || !face)
    return 0;
  const GLuint base = glGenLists(256);
  if (base == 0)
    return 0;
  if (!faces_->BuildGlyphLists(face, styleFlags, base)) {
    glDeleteLists(base, 256);
    return 0;
  }
  return static_cast<int>(base);
}

// The point size is no part of the match, because DrawText3D scales the glyphs: one set serves a
// face and style at any size.
int CGLRenderer::FontSlotFor(const FontSpec& font) {
  const std::string face = FaceName(font);
  for (int i = 0; i < kFontSlots; ++i)
    if (fontCache_[i].listBase != 0 && fontCache_[i].face == face && fontCache_[i].style == font.style)
      return i;
  int slot = -1;
  for (int i = 0; i < kFontSlots && slot < 0; ++i)
    if (fontCache_[i].listBase == 0)
      slot = i;
  // All four taken: the sets are replaced oldest first, in rotation, however recently used.
  if (slot < 0) {
    slot = nextFontSlot_;
    glDeleteLists(static_cast<GLuint>(fontCache_[slot].listBase), 256);
  }
  // The slot is emptied before the build, so a failed build cannot leave it naming deleted lists.
  fontCache_[slot] = FontSlot{};
  const int base = BuildFontLists(face.c_str(), font.style);
  if (base != 0)
    fontCache_[slot] = FontSlot{base, face, font.style};
  // Filling slots 0 to 3 from the start brings the index back to 0, so the fifth face replaces the
  // first.
  nextFontSlot_ = (nextFontSlot_ + 1) % kFontSlots;
  return base != 0 ? slot : -1;
}

void CGLRenderer::DrawText3D(const char* text, const GLVertex& anchor, const FontSpec& font, int alignment,
                             float tilt) {
  if (!Live() || !text || !*text)
    return;
  const int slot = FontSlotFor(font);
  if (slot < 0)
    return;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  const bool lit = glIsEnabled(GL_LIGHTING);
  if (font.style & kFontLit) {
    const float ambient[4] = {anchor.r, anchor.g, anchor.b, anchor.a};
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, anchor.a};
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glNormal3f(0, 0, 1);
  } else {
    // Unlit text keeps its exact colour.
    glDisable(GL_LIGHTING);
  }
  glColor4f(anchor.r, anchor.g, anchor.b, anchor.a);
  // Glyphs run right from the origin, so a text 0.2 wide moves left by 0.2 when right-aligned and
  // by 0.1 when centred.
  float offset = 0;
  if (alignment == kAlignRight)
    offset = TextWidth(text, font);
  else if (alignment == kAlignCentre)
    offset = TextWidth(text, font) / 2;
  const float scale = font.size * kTextScale;
  // Vertices meet these transforms in reverse: scaled, tilted about the baseline, then moved, so
  // the offset stays in unscaled chart units.
  glTranslatef(anchor.x - offset, anchor.y, anchor.z);
  glRotatef(tilt, 1, 0, 0);
  glScalef(scale, scale, scale);
  glListBase(static_cast<GLuint>(fontCache_[slot].listBase));
  // Bytes are read as unsigned, so codes above 127 reach the upper half of the 256 lists.
  glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
  glPopMatrix();
  if (lit)
    glEnable(GL_LIGHTING);
}

float CGLRenderer::TextWidth(const char* text, const FontSpec& font) {
  if (!ready || !text)
    return 0;
  const int pixels = faces_->TextPixels12(FaceName(font), font.style, reinterpret_cast<const unsigned char*>(text));
  // The factor is 1/12: 60 pixels at size 24 give 2 * 60 * 0.005 = 0.6 chart units.
  return font.size * 0.083333336f * static_cast<float>(pixels) * kTextScale;
}

std::string CGLRenderer::FontSlotFace(int slot, int* styleFlags) const {
  if (slot < 0 || slot >= kFontSlots || fontCache_[slot].listBase == 0)
    return "";
  if (styleFlags)
    *styleFlags = fontCache_[slot].style;
  return fontCache_[slot].face;
}
