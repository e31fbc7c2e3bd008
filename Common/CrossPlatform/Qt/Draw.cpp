// Surfaces and the 2D shapes. One-pixel lines and outlines are set pixel by pixel so they keep
// the platform's rules exactly (end point left out, right and bottom edges outside); wider
// pens and curves go through QPainter with anti-aliasing off.
// On a screen scaled by a device pixel ratio the surface's image has that many device pixels a
// drawing pixel: every drawing pixel is set as its whole block of device pixels (so a 1-pixel
// line is 2 device pixels wide at 2 and 1 or 2 at 1.5, never blended), while curves and text
// are found at the device resolution, so they are as sharp as the screen.
#include "Internal.h"

#include "../../CDib/CDib.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>
#include <cstdio>
#include <cstdlib>

namespace {
DrawSurface* gSurface = nullptr;

// The dash pattern of a pen style as on/off pixel counts; empty for a solid pen.
struct Pattern {
  int on = 0;
  int off = 0;
};
Pattern PatternOf(int style) {
  switch (style) {
  case kPenDash: return {18, 6};
  case kPenDot: return {3, 3};
  case kPenDashDot: return {9, 6};
  case kPenDashDotDot: return {9, 3};
  default: return {};
  }
}

void PutPixel(DrawSurface* s, int x, int y, QRgb rgb) {
  if (s->Scale() != 1.0) {
    FillPixels(s, QRect(x, y, 1, 1), rgb);
    return;
  }
  x -= s->origin.x();
  y -= s->origin.y();
  if (x < 0 || y < 0 || x >= s->image->width() || y >= s->image->height())
    return;
  reinterpret_cast<QRgb*>(s->image->scanLine(y))[x] = rgb;
}

// A one-pixel line from (x1, y1) towards (x2, y2); the end point is drawn only when asked.
// step carries the dash pattern from one segment to the next.
void Line1(DrawSurface* s, int x1, int y1, int x2, int y2, QRgb rgb, int style, int& step, bool withEnd) {
  Pattern p = PatternOf(style);
  // A straight line is walked only where it crosses the image: a ruler many screens wide
  // would otherwise clip thousands of pixels one by one. The dash pattern still counts every
  // pixel of the line, so the next segment goes on with the same phase. (On a scaled surface
  // each pixel is a block: it takes the walk below.)
  if ((y1 == y2 || x1 == x2) && s->Scale() == 1.0) {
    const bool across = y1 == y2; // along a row; otherwise down a column
    const int a1 = across ? x1 : y1;
    const int a2 = across ? x2 : y2;
    const int total = std::abs(a2 - a1) + (withEnd ? 1 : 0);
    const int sa = a1 < a2 ? 1 : -1;
    const int first = across ? s->origin.x() : s->origin.y();
    const int last = first + (across ? s->image->width() : s->image->height()) - 1;
    const int other = across ? y1 - s->origin.y() : x1 - s->origin.x();
    // The steps i whose pixel a1 + sa * i lies on the image.
    const int from = std::max(0, sa > 0 ? first - a1 : a1 - last);
    const int to = std::min(total - 1, sa > 0 ? last - a1 : a1 - first);
    if (other >= 0 && other < (across ? s->image->height() : s->image->width()) && from <= to) {
      const int start = a1 - first; // the line's first pixel, counted on the image
      if (across && p.on == 0) {
        QRgb* row = reinterpret_cast<QRgb*>(s->image->scanLine(other));
        const int a = start + sa * from;
        const int b = start + sa * to;
        std::fill(row + std::min(a, b), row + std::max(a, b) + 1, rgb);
      } else {
        uchar* bits = s->image->bits();
        const qsizetype rowBytes = s->image->bytesPerLine();
        for (int i = from; i <= to; ++i) {
          if (p.on != 0 && (step + i) % (p.on + p.off) >= p.on)
            continue;
          const int at = start + sa * i;
          if (across)
            reinterpret_cast<QRgb*>(bits + other * rowBytes)[at] = rgb;
          else
            reinterpret_cast<QRgb*>(bits + at * rowBytes)[other] = rgb;
        }
      }
    }
    step += total;
    return;
  }
  int dx = std::abs(x2 - x1);
  int dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1;
  int sy = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  int x = x1;
  int y = y1;
  for (;;) {
    bool last = x == x2 && y == y2;
    if (last && !withEnd)
      return;
    if (p.on == 0 || step % (p.on + p.off) < p.on)
      PutPixel(s, x, y, rgb);
    ++step;
    if (last)
      return;
    int e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y += sy;
    }
  }
}

// The painter on the surface drawn on last. Starting a painter costs more than most of the
// shapes drawn with it, and panes draw dozens of them a frame, so one painter serves every shape
// on a surface until another surface is drawn on or the surface or its image goes.
struct LivePainter {
  QPainter painter;
  const DrawSurface* surface = nullptr;
  const QImage* image = nullptr;
  QPoint origin;
};
LivePainter& Live() {
  // Never destroyed: it is ended long before exit, and no image outlives the program's end.
  static auto* live = new LivePainter;
  return *live;
}

void EndLivePainter() {
  LivePainter& live = Live();
  if (live.painter.isActive())
    live.painter.end();
  live.surface = nullptr;
  live.image = nullptr;
}

QPen PenOf(PackedColour colour, int width, int style) {
  QPen pen(ToQColor(colour));
  pen.setWidth(std::max(1, width));
  switch (style) {
  case kPenDash: pen.setStyle(Qt::DashLine); break;
  case kPenDot: pen.setStyle(Qt::DotLine); break;
  case kPenDashDot: pen.setStyle(Qt::DashDotLine); break;
  case kPenDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
  default: break;
  }
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

bool Ready() { return gSurface && gSurface->image && !gSurface->image->isNull(); }

// The scale of a curve's or line's pixels as a whole number of hundredths, for the keys of the
// shapes remembered.
int ScaleKey(const DrawSurface* s) { return static_cast<int>(std::lround(s->Scale() * 100)); }

// A solid wide pen sets the same pixels wherever its corners are moved by whole pixels (the
// timeline's frame line is drawn every frame a movie is made, a pixel further each time), so
// the pixels of each shape of corners and width are found once on a scratch image and set
// directly afterwards. False for shapes it does not remember (many corners, very large).
struct WideLineKey {
  int width = 0;
  int count = 0;
  int corners[2 * 5] = {}; // relative to the first corner
  bool operator==(const WideLineKey&) const = default;
};
struct WideLineKeyHash {
  size_t operator()(const WideLineKey& k) const {
    size_t h = static_cast<size_t>(k.width) * 31u + static_cast<size_t>(k.count);
    for (int i = 0; i < 2 * k.count; ++i)
      h = h * 1000003u ^ static_cast<size_t>(k.corners[i]);
    return h;
  }
};
struct WideLineRuns {
  QPoint topLeft; // of the runs' box, relative to the first corner
  std::vector<PixelRun> runs;
};

bool SolidWidePolyline(PackedColour colour, const QPoint* points, int count, int width) {
  constexpr int kMaxSide = 2048;
  WideLineKey key;
  if (count > 5)
    return false;
  key.width = width;
  key.count = count;
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < count; ++i) {
    const QPoint d = points[i] - points[0];
    key.corners[2 * i] = d.x();
    key.corners[2 * i + 1] = d.y();
    minX = std::min(minX, d.x());
    minY = std::min(minY, d.y());
    maxX = std::max(maxX, d.x());
    maxY = std::max(maxY, d.y());
  }
  if (maxX - minX > kMaxSide || maxY - minY > kMaxSide)
    return false;
  static auto* known = new std::unordered_map<WideLineKey, WideLineRuns, WideLineKeyHash>;
  auto found = known->find(key);
  if (found == known->end()) {
    if (known->size() >= 256)
      known->clear();
    const int margin = width + 2;
    QImage scratch(maxX - minX + 1 + 2 * margin, maxY - minY + 1 + 2 * margin, QImage::Format_RGB32);
    scratch.fill(Qt::black);
    std::vector<QPoint> placed(points, points + count);
    for (QPoint& q : placed)
      q += QPoint(margin - minX, margin - minY) - points[0];
    {
      QPainter painter(&scratch);
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.setPen(PenOf(0xFFFFFF, width, kPenSolid));
      painter.drawPolyline(placed.data(), count);
    }
    found = known->emplace(key, WideLineRuns{QPoint(minX, minY), RunsOf(scratch, margin)}).first;
  }
  const QPoint at = points[0] + found->second.topLeft;
  SetRuns(gSurface, found->second.runs, at.x(), at.y(), ToQColor(colour).rgb());
  return true;
}

// The outline path through the corners, each segment leaving out its end point.
void Polyline(PackedColour colour, const QPoint* points, int count, int width, int style) {
  if (!Ready() || style == kPenNull || count < 2)
    return;
  if (width <= 1) {
    int step = 0;
    QRgb rgb = ToQColor(colour).rgb();
    for (int i = 0; i + 1 < count; ++i)
      Line1(gSurface, points[i].x(), points[i].y(), points[i + 1].x(), points[i + 1].y(), rgb, style, step, false);
    return;
  }
  if (style == kPenSolid && SolidWidePolyline(colour, points, count, width))
    return;
  QPainter& painter = SurfacePainter(gSurface);
  painter.setPen(PenOf(colour, width, style));
  painter.drawPolyline(points, count);
}

QRect ToQRect(const Rect& r) {
  return QRect(QPoint(std::min(r.left, r.right), std::min(r.top, r.bottom)),
               QSize(std::abs(r.right - r.left), std::abs(r.bottom - r.top)));
}
} // namespace

QPainter& SurfacePainter(DrawSurface* s) {
  LivePainter& live = Live();
  if (live.surface != s || live.image != s->image || !live.painter.isActive()) {
    EndLivePainter();
    live.painter.begin(s->image);
    live.painter.setRenderHint(QPainter::Antialiasing, false);
    live.painter.setRenderHint(QPainter::TextAntialiasing, false);
    live.surface = s;
    live.image = s->image;
    live.origin = s->origin;
    live.painter.translate(-s->origin);
  } else if (live.origin != s->origin) {
    live.origin = s->origin;
    live.painter.setWorldTransform(QTransform::fromTranslate(-s->origin.x(), -s->origin.y()));
  }
  if (live.painter.compositionMode() != QPainter::CompositionMode_SourceOver)
    live.painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  return live.painter;
}

void EndPainterOn(const QImage* image) {
  if (image && Live().image == image)
    EndLivePainter();
}

void SetDrawSurface(DrawSurface* surface) { gSurface = surface; }
DrawSurface* GetDrawSurface() { return gSurface; }

void SetDrawOrigin(int x, int y) {
  if (gSurface)
    gSurface->origin = QPoint(x, y);
}

DrawSurface* CreateImageSurface(int width, int height, double scale) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || !(scale >= 1.0 && scale <= 4.0))
    return nullptr;
  auto* s = new DrawSurface;
  s->image = new QImage(DeviceSize(width, height, scale), QImage::Format_RGB32);
  s->image->setDevicePixelRatio(scale);
  s->image->fill(Qt::white);
  s->ownsImage = true;
  return s;
}

void DeleteImageSurface(DrawSurface* surface) {
  if (!surface)
    return;
  if (gSurface == surface)
    gSurface = nullptr;
  if (Live().surface == surface)
    EndLivePainter();
  if (surface->ownsImage)
    delete surface->image;
  delete surface;
}

bool ReadSurfacePixel(DrawSurface* s, int x, int y, PackedColour& colour) {
  if (!s || !s->image || x < 0 || y < 0 || x >= SurfaceWidth(s) || y >= SurfaceHeight(s))
    return false;
  colour = FromQRgb(s->image->pixel(s->Device(x), s->Device(y)));
  return true;
}

int SurfaceWidth(DrawSurface* s) {
  return s && s->image ? static_cast<int>(s->image->width() / s->Scale() + 1e-9) : 0;
}
int SurfaceHeight(DrawSurface* s) {
  return s && s->image ? static_cast<int>(s->image->height() / s->Scale() + 1e-9) : 0;
}

double SurfaceScale(DrawSurface* s) { return s ? s->Scale() : 1.0; }

bool ReadSurfaceDevicePixel(DrawSurface* s, int x, int y, PackedColour& colour) {
  if (!s || !s->image || x < 0 || y < 0 || x >= s->image->width() || y >= s->image->height())
    return false;
  colour = FromQRgb(s->image->pixel(x, y));
  return true;
}

DrawSurface* CWindow::GetDC() {
  if (!handle_ || !handle_->client)
    return nullptr;
  auto* s = new DrawSurface;
  s->image = &handle_->client->backing;
  s->window = handle_;
  ++handle_->heldSurfaces;
  return s;
}

DrawSurface* CWindow::GetDC(const Rect& area) {
  DrawSurface* s = GetDC();
  if (s)
    s->area = ToQRect(area);
  return s;
}

void CWindow::ReleaseDC(DrawSurface* surface) {
  if (!surface)
    return;
  // The current surface would dangle; drawing after the release then does nothing.
  if (gSurface == surface)
    gSurface = nullptr;
  if (Live().surface == surface)
    EndLivePainter();
  if (surface->window) {
    --surface->window->heldSurfaces;
    if (surface->window->client) {
      if (surface->area.isNull())
        surface->window->client->update();
      else
        surface->window->client->update(surface->area);
    }
  }
  delete surface;
}

void FrameRect(PackedColour colour, const Rect& rect, int penWidth, int penStyle) {
  QRect r = ToQRect(rect);
  if (r.isEmpty())
    return;
  int l = r.left();
  int t = r.top();
  int rr = r.left() + r.width() - 1;
  int b = r.top() + r.height() - 1;
  QPoint corners[5] = {{l, t}, {rr, t}, {rr, b}, {l, b}, {l, t}};
  if (r.width() == 1 || r.height() == 1) {
    FillRect(colour, Rect{l, t, rr + 1, b + 1});
    return;
  }
  Polyline(colour, corners, 5, penWidth, penStyle);
}

void FillRect(PackedColour colour, const Rect& rect) {
  if (!Ready())
    return;
  QRect r = ToQRect(rect);
  if (r.isEmpty())
    return;
  FillPixels(gSurface, r, ToQColor(colour).rgb());
}

void StrokeLine(PackedColour colour, const Rect& rect, int penWidth, int penStyle) {
  StrokeLine(colour, rect.left, rect.top, rect.right, rect.bottom, penWidth, penStyle);
}

void StrokeLine(PackedColour colour, int x1, int y1, int x2, int y2, int penWidth, int penStyle) {
  QPoint points[2] = {{x1, y1}, {x2, y2}};
  Polyline(colour, points, 2, penWidth, penStyle);
}

namespace {
// Which curve, its size and pen: a curve's pixels depend on nothing else, so each is drawn
// once on a scratch image and its pixels set directly afterwards.
struct CurveKey {
  int kind;
  int width;
  int height;
  int corner;
  int penWidth;
  int penStyle;
  int scale; // hundredths of a device pixel a drawing pixel
  bool operator==(const CurveKey&) const = default;
};
struct CurveKeyHash {
  size_t operator()(const CurveKey& k) const {
    size_t h = 0;
    for (int v : {k.kind, k.width, k.height, k.corner, k.penWidth, k.penStyle, k.scale})
      h = h * 1000003u ^ static_cast<size_t>(v);
    return h;
  }
};
enum CurveKind { kFrameRounded, kFillRounded, kFrameOval, kFillOval };

// A curved shape in rect; nothing without a surface or when rect is under 2 pixels either way.
// draw draws it through the painter it gets, with pen and brush set, in the rectangle.
template <typename DrawShape> void PaintCurve(CurveKey key, PackedColour colour, const Rect& rect, DrawShape draw) {
  if (!Ready())
    return;
  const QRect r = ToQRect(rect);
  if (r.width() < 2 || r.height() < 2)
    return;
  const bool filled = key.kind == kFillRounded || key.kind == kFillOval;
  if (key.penStyle != kPenSolid) {
    // A dashed outline's dashes fall differently where it is moved, so it is drawn each time.
    QPainter& painter = SurfacePainter(gSurface);
    painter.setPen(PenOf(colour, key.penWidth, key.penStyle));
    painter.setBrush(Qt::NoBrush);
    draw(painter, r);
    return;
  }
  key.width = r.width();
  key.height = r.height();
  const qreal scale = gSurface->Scale();
  key.scale = ScaleKey(gSurface);
  static auto* known = new std::unordered_map<CurveKey, std::vector<PixelRun>, CurveKeyHash>;
  auto found = known->find(key);
  if (found == known->end()) {
    if (known->size() >= 256)
      known->clear();
    // At a scale the curve is drawn as at 1, through a painter that scales it, on a scratch
    // image of device pixels: the pen is then whole device pixels wide, at the place of the
    // unscaled pen's pixels (which lie right of and below the mathematical line: hence the half
    // pixel's shift).
    const int margin = static_cast<int>(std::ceil((std::max(1, key.penWidth) + 2) * scale));
    const QSize inside = DeviceSize(r.width(), r.height(), scale);
    QImage scratch(inside.width() + 2 * margin, inside.height() + 2 * margin, QImage::Format_RGB32);
    scratch.fill(Qt::black);
    {
      QPainter painter(&scratch);
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.translate(margin, margin);
      if (scale != 1.0) {
        painter.scale(scale, scale);
        painter.translate(0.5 - 0.5 / scale, 0.5 - 0.5 / scale);
      }
      painter.setPen(filled ? QPen(Qt::white) : PenOf(0xFFFFFF, key.penWidth, key.penStyle));
      painter.setBrush(filled ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
      draw(painter, QRect(0, 0, r.width(), r.height()));
    }
    found = known->emplace(key, RunsOf(scratch, margin)).first;
  }
  SetDeviceRuns(gSurface, found->second, r.left(), r.top(), ToQColor(colour).rgb());
}

void DrawRounded(QPainter& painter, const QRect& r, int cornerSize) {
  const qreal radius = cornerSize / 2.0;
  painter.drawRoundedRect(QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1), radius, radius);
}
} // namespace

std::vector<PixelRun> RunsOf(const QImage& scratch, int margin) {
  std::vector<PixelRun> runs;
  for (int y = 0; y < scratch.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
    for (int x = 0; x < scratch.width();) {
      if ((row[x] & 0xFFFFFF) == 0) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < scratch.width() && (row[x] & 0xFFFFFF) != 0)
        ++x;
      runs.push_back(PixelRun{start - margin, y - margin, x - start});
    }
  }
  return runs;
}

int DrawSurface::DeviceOf(int v, qreal scale) {
  return scale == 1.0 ? v : static_cast<int>(std::floor(v * scale + 0.5));
}

QRect DrawSurface::DeviceRect(const QRect& r) const {
  const QRect on = r.translated(-origin);
  if (Scale() == 1.0)
    return on;
  const int left = Device(on.left());
  const int top = Device(on.top());
  return QRect(left, top, Device(on.left() + on.width()) - left, Device(on.top() + on.height()) - top);
}

QSize DeviceSize(int width, int height, qreal scale) {
  if (scale == 1.0)
    return QSize(width, height);
  return QSize(static_cast<int>(std::ceil(width * scale - 1e-9)), static_cast<int>(std::ceil(height * scale - 1e-9)));
}

void FillPixels(DrawSurface* s, const QRect& r, QRgb rgb) {
  QImage& image = *s->image;
  const QRect on = s->DeviceRect(r).intersected(image.rect());
  if (on.isEmpty())
    return;
  for (int y = on.top(); y <= on.bottom(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(row + on.left(), row + on.left() + on.width(), rgb);
  }
}

void SetDeviceRuns(DrawSurface* s, const std::vector<PixelRun>& runs, int left, int top, QRgb rgb) {
  QImage& image = *s->image;
  const int dx = s->Device(left - s->origin.x());
  const int dy = s->Device(top - s->origin.y());
  for (const PixelRun& run : runs) {
    const int y = run.y + dy;
    if (y < 0 || y >= image.height())
      continue;
    const int x0 = std::max(0, run.x + dx);
    const int x1 = std::min(image.width(), run.x + dx + run.length);
    if (x0 >= x1)
      continue;
    QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(out + x0, out + x1, rgb);
  }
}

void SetRuns(DrawSurface* s, const std::vector<PixelRun>& runs, int left, int top, QRgb rgb) {
  if (s->Scale() == 1.0) {
    SetDeviceRuns(s, runs, left, top, rgb);
    return;
  }
  for (const PixelRun& run : runs)
    FillPixels(s, QRect(left + run.x, top + run.y, run.length, 1), rgb);
}

void FrameRoundRect(PackedColour colour, const Rect& rect, int cornerSize, int penWidth, int penStyle) {
  if (penStyle == kPenNull)
    return;
  PaintCurve({kFrameRounded, 0, 0, cornerSize, penWidth, penStyle}, colour, rect,
             [cornerSize](QPainter& p, const QRect& r) { DrawRounded(p, r, cornerSize); });
}

void FillRoundRect(PackedColour colour, const Rect& rect, int cornerSize) {
  PaintCurve({kFillRounded, 0, 0, cornerSize, 1, kPenSolid}, colour, rect,
             [cornerSize](QPainter& p, const QRect& r) { DrawRounded(p, r, cornerSize); });
}

void FrameEllipse(PackedColour colour, const Rect& rect, int penWidth, int penStyle) {
  if (penStyle == kPenNull)
    return;
  PaintCurve({kFrameOval, 0, 0, 0, penWidth, penStyle}, colour, rect, [](QPainter& p, const QRect& r) {
    p.drawEllipse(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1));
  });
}

void FillEllipse(PackedColour colour, const Rect& rect) {
  PaintCurve({kFillOval, 0, 0, 0, 1, kPenSolid}, colour, rect, [](QPainter& p, const QRect& r) {
    p.drawEllipse(QRect(r.left(), r.top(), r.width() - 2, r.height() - 2));
  });
}

void FillTriangle(PackedColour colour, int x, int y, int s, int direction) {
  if (!Ready())
    return;
  QPoint c[3];
  switch (direction) {
  case kPointUp: c[0] = {x - s, y + s}, c[1] = {x, y - s}, c[2] = {x + s, y + s}; break;
  case kPointRight: c[0] = {x - s, y - s}, c[1] = {x + s, y}, c[2] = {x - s, y + s}; break;
  case kPointDown: c[0] = {x + s, y - s}, c[1] = {x, y + s}, c[2] = {x - s, y - s}; break;
  default: c[0] = {x + s, y + s}, c[1] = {x - s, y}, c[2] = {x + s, y - s}; break;
  }
  QRgb rgb = ToQColor(colour).rgb();
  // Interior: every pixel centre on or inside the three edges.
  int minX = std::min({c[0].x(), c[1].x(), c[2].x()});
  int maxX = std::max({c[0].x(), c[1].x(), c[2].x()});
  int minY = std::min({c[0].y(), c[1].y(), c[2].y()});
  int maxY = std::max({c[0].y(), c[1].y(), c[2].y()});
  auto edge = [](QPoint a, QPoint b, int px, int py) {
    return static_cast<long long>(b.x() - a.x()) * (py - a.y()) - static_cast<long long>(b.y() - a.y()) * (px - a.x());
  };
  long long area = edge(c[0], c[1], c[2].x(), c[2].y());
  for (int py = minY; py <= maxY; ++py)
    for (int px = minX; px <= maxX; ++px) {
      long long e0 = edge(c[0], c[1], px, py);
      long long e1 = edge(c[1], c[2], px, py);
      long long e2 = edge(c[2], c[0], px, py);
      bool inside = area >= 0 ? (e0 >= 0 && e1 >= 0 && e2 >= 0) : (e0 <= 0 && e1 <= 0 && e2 <= 0);
      if (inside)
        PutPixel(gSurface, px, py, rgb);
    }
  // The outline through all three corners.
  int step = 0;
  for (int i = 0; i < 3; ++i)
    Line1(gSurface, c[i].x(), c[i].y(), c[(i + 1) % 3].x(), c[(i + 1) % 3].y(), rgb, kPenSolid, step, true);
}

void InvertEllipse(const Rect& rect, int penWidth, int penStyle) {
  if (!Ready() || penStyle == kPenNull)
    return;
  QRect r = ToQRect(rect);
  if (r.width() < 2 || r.height() < 2)
    return;
  // The pen's pixels are found on a mask first, so each is inverted exactly once.
  int margin = std::max(1, penWidth);
  QImage mask(r.width() + 2 * margin, r.height() + 2 * margin, QImage::Format_RGB32);
  mask.fill(Qt::black);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(PenOf(0xFFFFFF, penWidth, penStyle));
    p.drawEllipse(QRect(margin, margin, r.width() - 1, r.height() - 1));
  }
  int ox = r.left() - margin - gSurface->origin.x();
  int oy = r.top() - margin - gSurface->origin.y();
  QImage& image = *gSurface->image;
  if (gSurface->Scale() != 1.0) {
    // Each pixel of the pen inverts its block of device pixels.
    for (int y = 0; y < mask.height(); ++y) {
      const QRgb* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
      for (int x = 0; x < mask.width(); ++x) {
        if (!(m[x] & 0xFFFFFF))
          continue;
        const QRect block =
            gSurface->DeviceRect(QRect(r.left() - margin + x, r.top() - margin + y, 1, 1)).intersected(image.rect());
        for (int ty = block.top(); ty <= block.bottom(); ++ty) {
          QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(ty));
          for (int tx = block.left(); tx <= block.right(); ++tx)
            out[tx] = (out[tx] ^ 0x00FFFFFF) | 0xFF000000;
        }
      }
    }
    return;
  }
  for (int y = 0; y < mask.height(); ++y) {
    int ty = oy + y;
    if (ty < 0 || ty >= image.height())
      continue;
    const QRgb* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(ty));
    for (int x = 0; x < mask.width(); ++x) {
      int tx = ox + x;
      if (tx >= 0 && tx < image.width() && (m[x] & 0xFFFFFF))
        out[tx] = (out[tx] ^ 0x00FFFFFF) | 0xFF000000;
    }
  }
}

void DrawBevel(PackedColour light, PackedColour dark, const Rect& r, int penWidth) {
  QPoint lightEdges[3] = {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}};
  QPoint darkEdges[3] = {{r.right, r.top}, {r.right, r.bottom}, {r.left - 1, r.bottom}};
  Polyline(light, lightEdges, 3, penWidth, kPenSolid);
  Polyline(dark, darkEdges, 3, penWidth, kPenSolid);
}

namespace {
// A resource bitmap, and whether all of its pixels are opaque: then drawing it over what is
// there copies it, which is done directly.
struct Bitmap {
  QImage image;
  bool opaque = false;
};

const Bitmap& BitmapOf(int bitmapId) {
  static auto* known = new std::unordered_map<int, Bitmap>;
  auto found = known->find(bitmapId);
  if (found != known->end())
    return found->second;
  char name[64];
  std::snprintf(name, sizeof name, "bitmaps/%d.png", bitmapId);
  Bitmap bitmap{ResourceImage(name), true};
  for (int y = 0; y < bitmap.image.height() && bitmap.opaque; ++y)
    for (int x = 0; x < bitmap.image.width() && bitmap.opaque; ++x)
      bitmap.opaque = qAlpha(bitmap.image.pixel(x, y)) == 255;
  return known->emplace(bitmapId, std::move(bitmap)).first->second;
}
} // namespace

bool ResourceBitmapSize(int bitmapId, int& width, int& height) {
  const QImage& image = BitmapOf(bitmapId).image;
  if (image.isNull())
    return false;
  width = image.width();
  height = image.height();
  return true;
}

void DrawResourceBitmap(const Rect& rect, int bitmapId, int rasterOperation) {
  if (!Ready())
    return;
  const Bitmap& bitmap = BitmapOf(bitmapId);
  const QImage& image = bitmap.image;
  if (image.isNull())
    return;
  const bool over = rasterOperation != 0x008800C6 && rasterOperation != 0x00EE0086 && rasterOperation != 0x00660046;
  QImage& target = *gSurface->image;
  // On a scaled surface the painter draws the bitmap scaled, each of its pixels a block of device
  // pixels (whole blocks at a whole scale), never blended.
  if (over && bitmap.opaque && image.format() == QImage::Format_ARGB32 && target.format() == QImage::Format_RGB32 &&
      gSurface->Scale() == 1.0) {
    const QPoint at = QPoint(rect.left, rect.top) - gSurface->origin;
    const QRect on = QRect(at, image.size()).intersected(target.rect());
    for (int y = on.top(); y <= on.bottom(); ++y) {
      const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y - at.y())) + (on.left() - at.x());
      std::copy(in, in + on.width(), reinterpret_cast<QRgb*>(target.scanLine(y)) + on.left());
    }
    return;
  }
  QPainter& painter = SurfacePainter(gSurface);
  switch (rasterOperation) {
  case 0x008800C6: painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
  case 0x00EE0086: painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
  case 0x00660046: painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
  default: break;
  }
  painter.drawImage(QPoint(rect.left, rect.top), image);
}

void StretchDibToSurface(const Rect& destination, const Rect& source, DrawSurface* surface, const CDib& image) {
  if (!surface || !surface->image || !image.HasHeader() || !image.Pixels())
    return;
  int dw = destination.right - destination.left;
  int dh = std::abs(destination.bottom - destination.top);
  int sw = source.right - source.left;
  int sh = std::abs(source.bottom - source.top);
  int bits = image.BitsPerPixel();
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
    return;
  if (bits != 24 && bits != 32 && bits != 8 && bits != 4 && bits != 1)
    return;
  // The destination's device pixels, each taking the source pixel under it: on a scaled
  // surface the picture is shown at the device resolution.
  const QRect onDevice = surface->DeviceRect(QRect(destination.left, std::min(destination.top, destination.bottom), dw, dh));
  const int deviceWidth = onDevice.width();
  const int deviceHeight = onDevice.height();
  if (deviceWidth <= 0 || deviceHeight <= 0)
    return;
  int srcTop = std::min(source.top, source.bottom);
  const PaletteEntry* palette = image.Palette();
  int paletteSize = image.PaletteSize();
  for (int y = 0; y < deviceHeight; ++y) {
    int ty = onDevice.top() + y;
    if (ty < 0 || ty >= surface->image->height())
      continue;
    // Source rows counted from the top of the picture; the image stores the bottom row first.
    int sy = srcTop + static_cast<int>(static_cast<int64_t>(y) * sh / deviceHeight);
    const uint8_t* row = image.Row(image.Height() - 1 - sy);
    if (!row)
      continue;
    QRgb* out = reinterpret_cast<QRgb*>(surface->image->scanLine(ty));
    for (int x = 0; x < deviceWidth; ++x) {
      int tx = onDevice.left() + x;
      if (tx < 0 || tx >= surface->image->width())
        continue;
      int sx = source.left + static_cast<int>(static_cast<int64_t>(x) * sw / deviceWidth);
      if (sx < 0 || sx >= image.Width())
        continue;
      QRgb rgb = 0;
      if (bits == 24 || bits == 32) {
        const uint8_t* p = row + sx * (bits / 8);
        rgb = qRgb(p[2], p[1], p[0]);
      } else {
        int index = bits == 8 ? row[sx] : bits == 4 ? (row[sx / 2] >> (sx % 2 ? 0 : 4)) & 15 : (row[sx / 8] >> (7 - sx % 8)) & 1;
        if (!palette || index >= paletteSize)
          continue;
        rgb = qRgb(palette[index].red, palette[index].green, palette[index].blue);
      }
      out[tx] = rgb;
    }
  }
  if (surface->window && surface->window->client) {
    if (surface->area.isNull())
      surface->window->client->update();
    else
      surface->window->client->update(surface->area);
  }
}
