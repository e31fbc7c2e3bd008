// Fonts and text on the current surface.
#include "Internal.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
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
// scratch image with room on every side for glyphs that reach outside the box.
const TextPixels& PixelsOf(UiFont& font, const char* text, int width) {
  const auto known = font.pixels.find(std::string_view(text));
  if (known != font.pixels.end())
    return known->second;
  if (font.pixels.size() >= kMaxRememberedWidths)
    font.pixels.clear();
  const QFontMetrics metrics(font.font);
  const int margin = metrics.height();
  QImage scratch(width + 2 * margin, metrics.height() + 2 * margin, QImage::Format_RGB32);
  scratch.fill(Qt::black);
  {
    QPainter painter(&scratch);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font.font);
    painter.setPen(Qt::white);
    painter.drawText(QPoint(margin, margin + metrics.ascent()), FromCp1252(text));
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
  SetRuns(s, PixelsOf(font, text, width).runs, left, top, ToQColor(colour).rgb());
}
