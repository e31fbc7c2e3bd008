// Fonts and text on the current surface.
#include "Internal.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
DrawSurface* Current() {
  DrawSurface* s = GetDrawSurface();
  return s && s->image && !s->image->isNull() ? s : nullptr;
}

// A surface that has no font selected uses this one.
UiFont& DefaultFont() {
  static UiFont* font = CreateUiFont("Sans", 12, 0);
  return *font;
}

UiFont& UiFontOf(const DrawSurface* s) { return s && s->font ? *s->font : DefaultFont(); }

constexpr size_t kMaxRememberedWidths = 512;

int WidthOf(UiFont& font, const char* text) {
  const auto known = font.widths.find(std::string_view(text));
  if (known != font.widths.end())
    return known->second;
  if (font.widths.size() >= kMaxRememberedWidths)
    font.widths.clear();
  const int width = QFontMetrics(font.font).horizontalAdvance(FromCp1252(text));
  font.widths.emplace(text, width);
  return width;
}

// The pixels text sets drawn with its box's top left at (0, 0), found by drawing it on a
// scratch image with room on every side for glyphs that reach outside the box. On a scaled
// surface the text is drawn in the font made that much larger, and the pixels are device pixels.
const TextPixels& PixelsOf(UiFont& font, const char* text, int width, qreal scale) {
  if (font.pixelsScale != scale) {
    font.pixels.clear();
    font.pixelsScale = scale;
    font.scaledFont = font.font;
    if (scale != 1.0)
      font.scaledFont.setPixelSize(std::max(1, static_cast<int>(std::lround(font.font.pixelSize() * scale))));
  }
  const auto known = font.pixels.find(std::string_view(text));
  if (known != font.pixels.end())
    return known->second;
  if (font.pixels.size() >= kMaxRememberedWidths)
    font.pixels.clear();
  const QFont& drawn = scale != 1.0 ? font.scaledFont : font.font;
  const QFontMetrics metrics(drawn);
  const int margin = metrics.height();
  const int deviceWidth = scale != 1.0 ? static_cast<int>(std::ceil(width * scale)) + metrics.maxWidth() : width;
  QImage scratch(deviceWidth + 2 * margin, metrics.height() + 2 * margin, QImage::Format_RGB32);
  scratch.fill(Qt::black);
  {
    QPainter painter(&scratch);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(drawn);
    painter.setPen(Qt::white);
    // At a scale the box's top is where the unscaled ascent puts it, so a line of text keeps
    // its place against the controls beside it.
    const int ascent = scale != 1.0 ? static_cast<int>(std::lround(font.ascent * scale)) : metrics.ascent();
    painter.drawText(QPoint(margin, margin + ascent), FromCp1252(text));
  }
  TextPixels found{RunsOf(scratch, margin)};
  return font.pixels.emplace(text, std::move(found)).first->second;
}

} // namespace

FontHandle CreateUiFont(const char* name, int height, int styleBits) {
  EnsureApplication();
  auto* f = new UiFont;
  // The program asks for Arial everywhere; fontconfig gives its metric twin, Liberation Sans.
  f->font = QFont(QStringLiteral("Liberation Sans"));
  f->font.setStyleHint(name && std::strstr(name, "Serif") ? QFont::Serif : QFont::SansSerif);
  f->font.setPixelSize(height > 0 ? height : 12);
  f->font.setWeight(styleBits & 1 ? QFont::Bold : QFont::Normal);
  f->font.setItalic(styleBits & 2);
  f->font.setUnderline(styleBits & 4);
  f->font.setHintingPreference(QFont::PreferFullHinting);
  f->font.setStyleStrategy(QFont::NoAntialias);
  return f;
}

void DeleteGraphicsObject(FontHandle font) {
  if (!font)
    return;
  DrawSurface* s = GetDrawSurface();
  if (s && s->font == font)
    s->font = nullptr;
  if (s && s->rememberedFont == font)
    s->rememberedFont = nullptr;
  delete font;
}

void SelectFont(FontHandle font, long backColour, int backMode) {
  DrawSurface* s = GetDrawSurface();
  if (!s)
    return;
  if (font) {
    s->rememberedFont = s->font;
    s->hasRemembered = true;
    s->font = font;
  } else if (s->hasRemembered) {
    s->font = s->rememberedFont;
    s->hasRemembered = false;
  }
  if (backColour != -1)
    s->backColour = static_cast<PackedColour>(backColour);
  if (backMode == 1 || backMode == 2)
    s->backMode = backMode;
}

int MeasureText(const char* text) {
  if (!text || !*text)
    return 0;
  return WidthOf(UiFontOf(GetDrawSurface()), text);
}

void DrawText(PackedColour colour, const char* text, int x, int y, int alignment) {
  DrawSurface* s = Current();
  if (!s || !text || !*text)
    return;
  UiFont& font = UiFontOf(s);
  if (font.height < 0) {
    const QFontMetrics metrics(font.font);
    font.ascent = metrics.ascent();
    font.height = metrics.height();
  }
  int width = WidthOf(font, text);
  int horizontal = alignment & 6;
  int left = horizontal == kTextCentre ? x - width / 2 : horizontal == kTextRight ? x - width : x;
  int vertical = alignment & 24;
  int top = vertical == kTextBaseline ? y - font.ascent : vertical == kTextBottom ? y - font.height : y;
  if (s->backMode == 2)
    FillPixels(s, QRect(left, top, width, font.height), ToQColor(s->backColour).rgb());
  SetDeviceRuns(s, PixelsOf(font, text, width, s->Scale()).runs, left, top, ToQColor(colour).rgb());
}
