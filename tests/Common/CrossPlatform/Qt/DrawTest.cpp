// The 2D primitives' pixels where the program relies on them.
#include "../../../../Common/CDib/CDib.h"
#include "../../../../Common/CrossPlatform/Draw.h"
#include "../../../../Common/CrossPlatform/Platform.h"
#include "../../../../Common/CrossPlatform/Qt/Internal.h"
#include "../../../../Common/CrossPlatform/WindowSurface.h"
#include "LayerFixture.h"

#include <QBackingStore>
#include <QFontMetrics>
#include <QWidget>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {
constexpr PackedColour kRed = 0x0000FF;

class DrawTest : public LayerTest {
protected:
  void SetUp() override {
    LayerTest::SetUp();
    surface = CreateImageSurface(40, 40);
    SetDrawSurface(surface);
  }
  void TearDown() override {
    DeleteImageSurface(surface);
    LayerTest::TearDown();
  }
  PackedColour At(int x, int y) {
    PackedColour c = 0xDEAD;
    ReadSurfacePixel(surface, x, y, c);
    return c;
  }
  // The pixels of a row as '#' (not white) and '.' (white), from x0 to x1 inclusive.
  std::string Row(int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x <= x1; ++x)
      s += At(x, y) == kWhite ? '.' : '#';
    return s;
  }
  // How many pixels of the surface differ from expected, which has the surface's size.
  int Differing(const QImage& expected) {
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y)
      for (int x = 0; x < expected.width(); ++x)
        differing += At(x, y) != FromQRgb(expected.pixel(x, y));
    return differing;
  }
  DrawSurface* surface = nullptr;
};
} // namespace

TEST_F(DrawTest, RectanglesLeaveRightAndBottomEdgesOutside) {
  FillRect(kRed, Rect{2, 3, 6, 5});
  EXPECT_EQ(Row(3, 1, 6), ".####.");
  EXPECT_EQ(Row(4, 1, 6), ".####.");
  EXPECT_EQ(Row(5, 1, 6), "......");
  FrameRect(0, Rect{10, 10, 14, 14});
  EXPECT_EQ(Row(10, 9, 14), ".####.");
  EXPECT_EQ(Row(11, 9, 14), ".#..#.");
  EXPECT_EQ(Row(13, 9, 14), ".####.");
  EXPECT_EQ(Row(14, 9, 14), "......");
}

TEST_F(DrawTest, LinesLeaveOutTheirEndPointAndDrawingTwiceInvertsBack) {
  StrokeLine(0, 1, 1, 5, 1);
  EXPECT_EQ(Row(1, 0, 6), ".####..");
  SetDrawOrigin(10, 0); // the drawing's point (10, 0) is the surface's left edge
  StrokeLine(0, 10, 3, 13, 3);
  EXPECT_EQ(Row(3, 0, 4), "###..");
  SetDrawOrigin(0, 0);
  FillRect(kRed, Rect{20, 20, 30, 30});
  std::vector<PackedColour> before;
  for (int y = 15; y < 35; ++y)
    for (int x = 15; x < 35; ++x)
      before.push_back(At(x, y));
  InvertEllipse(Rect{18, 18, 32, 32}, 2, kPenSolid);
  EXPECT_NE(At(18, 25), before[(25 - 15) * 20 + (18 - 15)]);
  InvertEllipse(Rect{18, 18, 32, 32}, 2, kPenSolid);
  size_t i = 0;
  for (int y = 15; y < 35; ++y)
    for (int x = 15; x < 35; ++x)
      ASSERT_EQ(At(x, y), before[i++]) << x << "," << y;
}

TEST_F(DrawTest, StraightLinesFarOutsideKeepTheirDashesWhereTheyCrossTheSurface) {
  // Dashes are 18 on and 6 off, counted from the line's first pixel however far off it starts.
  const auto Dash = [](int from, int at, int style) { return style == kPenSolid || std::abs(at - from) % 24 < 18 ? '#' : '.'; };
  const struct {
    int a1;
    int a2;
    int across; // the row of a horizontal line, the column of a vertical one
  } cases[] = {{-1000, 5000, 2}, {5000, -1000, 4}, {-30, 20, 6}, {30, 39, 8}, {-5000, -1, 10}, {45, 5000, 12}, {7, 7, 14}};
  for (const int style : {kPenDash, kPenSolid})
    for (const bool vertical : {false, true})
      for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a1) + " to " + std::to_string(c.a2) + (vertical ? " down" : " across") +
                     (style == kPenSolid ? " solid" : " dashed"));
        FillRect(kWhite, Rect{0, 0, 40, 40});
        if (vertical)
          StrokeLine(0, c.across, c.a1, c.across, c.a2, 1, style);
        else
          StrokeLine(0, c.a1, c.across, c.a2, c.across, 1, style);
        std::string expected;
        std::string drawn;
        for (int at = 0; at < 40; ++at) {
          const bool onLine = c.a1 < c.a2 ? at >= c.a1 && at < c.a2 : at <= c.a1 && at > c.a2;
          expected += onLine ? Dash(c.a1, at, style) : '.';
          drawn += (vertical ? At(c.across, at) : At(at, c.across)) == kWhite ? '.' : '#';
        }
        EXPECT_EQ(drawn, expected);
        // Nothing beside the line.
        int others = 0;
        for (int y = 0; y < 40; ++y)
          for (int x = 0; x < 40; ++x)
            others += (vertical ? x != c.across : y != c.across) && At(x, y) != kWhite;
        EXPECT_EQ(others, 0);
      }
  // The pattern goes on from one side of a rectangle to the next, across and down.
  FillRect(kWhite, Rect{0, 0, 40, 40});
  SetDrawOrigin(-2, -3);
  FrameRect(0, Rect{1, 1, 31, 31}, 1, kPenDot); // dots of 3 on, 3 off
  SetDrawOrigin(0, 0);
  EXPECT_EQ(Row(4, 3, 14), "###...###...");
  std::string column; // the right side goes on at step 29 of the pattern
  for (int y = 4; y <= 15; ++y)
    column += At(32, y) == kWhite ? '.' : '#';
  EXPECT_EQ(column, ".###...###..");
  EXPECT_EQ(At(32, 33), kWhite); // the bottom right corner is step 58: off
}

TEST_F(DrawTest, TrianglesHaveTheirCornersByDirection) {
  struct Case {
    int direction;
    std::vector<std::pair<int, int>> corners;
    std::pair<int, int> outside;
  } cases[] = {
      {kPointUp, {{7, 13}, {10, 7}, {13, 13}}, {10, 6}},
      {kPointRight, {{7, 7}, {13, 10}, {7, 13}}, {14, 10}},
      {kPointDown, {{13, 7}, {10, 13}, {7, 7}}, {10, 14}},
      {270, {{13, 13}, {7, 10}, {13, 7}}, {6, 10}},
      {45, {{13, 13}, {7, 10}, {13, 7}}, {6, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    FillRect(kWhite, Rect{0, 0, 40, 40});
    FillTriangle(kRed, 10, 10, 3, c.direction);
    for (auto [x, y] : c.corners)
      EXPECT_EQ(At(x, y), kRed) << x << "," << y;
    EXPECT_EQ(At(10, 10), kRed);
    EXPECT_EQ(At(c.outside.first, c.outside.second), kWhite);
  }
}

TEST_F(DrawTest, BevelRunsItsEdgesAsTheLayerDrawsThem) {
  DrawBevel(kRed, 0, Rect{5, 5, 10, 10}, 1);
  EXPECT_EQ(At(5, 9), kRed);   // the left edge runs up from (left, bottom)
  EXPECT_EQ(At(5, 5), kRed);
  EXPECT_EQ(At(5, 10), 0u);    // the bottom edge, drawn last, runs back to left - 1
  EXPECT_EQ(At(9, 5), kRed);
  EXPECT_EQ(At(10, 5), 0u);    // the dark edge starts at the top right corner
  EXPECT_EQ(At(10, 10), 0u);
  EXPECT_EQ(At(6, 10), 0u);
  EXPECT_EQ(At(4, 10), kWhite);
}

TEST_F(DrawTest, TextIsMeasuredAndDrawnInTheSelectedFont) {
  EXPECT_EQ(MeasureText(nullptr), 0);
  EXPECT_EQ(MeasureText(""), 0);
  SelectFont(FontSans20, -1, 1);
  int wide = MeasureText("Rendering");
  SelectFont(FontSans10, -1, -1);
  int narrow = MeasureText("Rendering");
  EXPECT_GT(wide, narrow);
  SelectFont(nullptr); // back to the 20-pixel font
  EXPECT_EQ(MeasureText("Rendering"), wide);
  DeleteImageSurface(surface);
  surface = CreateImageSurface(120, 40);
  SetDrawSurface(surface);
  SelectFont(FontSans20, -1, 1);
  DrawText(kRed, "HH", 60, 5, kTextCentre);
  bool left = false, right = false;
  for (int y = 5; y < 30; ++y)
    for (int x = 0; x < 120; ++x)
      if (At(x, y) != kWhite) {
        left |= x < 60;
        right |= x >= 60;
      }
  EXPECT_TRUE(left && right);
}

TEST_F(DrawTest, ImagesStretchWithoutBlending) {
  CDib image(2, 2, 24);
  uint8_t* bottom = image.Row(0);
  uint8_t* top = image.Row(1);
  bottom[0] = 0, bottom[1] = 0, bottom[2] = 255; // bottom left red
  bottom[3] = 255, bottom[4] = 0, bottom[5] = 0; // bottom right blue
  std::fill(top, top + 6, 0);                     // top row black
  StretchDibToSurface(Rect{0, 0, 4, 4}, Rect{0, 0, 2, 2}, surface, image);
  EXPECT_EQ(At(0, 0), 0u);
  EXPECT_EQ(At(3, 1), 0u);
  EXPECT_EQ(At(0, 2), kRed);
  EXPECT_EQ(At(1, 3), kRed);
  EXPECT_EQ(At(2, 2), 0xFF0000u);
  EXPECT_EQ(At(4, 4), kWhite);
}

TEST_F(DrawTest, RoundedShapesKeepToTheirRectangle) {
  struct Case {
    const char* name;
    void (*draw)(const Rect& rect);
    bool filled;
  } cases[] = {
      {"FrameRoundRect", [](const Rect& r) { FrameRoundRect(kRed, r, 10); }, false},
      {"FillRoundRect", [](const Rect& r) { FillRoundRect(kRed, r, 10); }, true},
      {"FrameEllipse", [](const Rect& r) { FrameEllipse(kRed, r); }, false},
      {"FillEllipse", [](const Rect& r) { FillEllipse(kRed, r); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillRect(kWhite, Rect{0, 0, 40, 40});
    c.draw(Rect{10, 10, 30, 30});
    EXPECT_EQ(At(10, 20), kRed) << "the left edge";
    EXPECT_EQ(At(20, 10), kRed) << "the top edge";
    EXPECT_EQ(At(20, 20), c.filled ? kRed : kWhite) << "the middle";
    EXPECT_EQ(At(10, 10), kWhite) << "the rounded corner";
    EXPECT_EQ(At(30, 20), kWhite) << "the right edge lies outside";
    EXPECT_EQ(At(20, 30), kWhite) << "the bottom edge lies outside";
    // Under two pixels either way nothing is drawn.
    FillRect(kWhite, Rect{0, 0, 40, 40});
    c.draw(Rect{2, 2, 3, 20});
    c.draw(Rect{2, 25, 20, 26});
    EXPECT_EQ(Row(10, 0, 5), "......");
    EXPECT_EQ(Row(25, 0, 21), std::string(22, '.'));
  }
  FillRect(kWhite, Rect{0, 0, 40, 40});
  FrameRoundRect(kRed, Rect{10, 10, 30, 30}, 10, 1, kPenNull);
  FrameEllipse(kRed, Rect{10, 10, 30, 30}, 1, kPenNull);
  EXPECT_EQ(Row(20, 5, 35), std::string(31, '.')) << "a null pen draws no outline";
}

// Shapes drawn one after another share a painter while they stay on one surface; every change of
// surface, origin or image must still land each shape where its own surface says.
TEST_F(DrawTest, EachShapeLandsOnItsOwnSurfaceWhenSurfacesTakeTurns) {
  DrawSurface* other = CreateImageSurface(40, 40);
  SetDrawSurface(other);
  FillRect(kRed, Rect{0, 0, 4, 4});
  SetDrawSurface(surface);
  FillRect(kRed, Rect{10, 10, 12, 12});
  SetDrawOrigin(5, 5); // drawing at (15, 15) now lands on pixel (10, 10) of the image
  FillRect(0, Rect{15, 15, 16, 16});
  SetDrawOrigin(0, 0);
  FillEllipse(kRed, Rect{20, 20, 30, 30});
  EXPECT_EQ(At(11, 11), kRed);
  EXPECT_EQ(At(10, 10), 0u) << "the origin moved after a shape was drawn";
  EXPECT_EQ(At(24, 24), kRed);
  EXPECT_EQ(At(1, 1), kWhite) << "drawn on the other surface";
  PackedColour c = 0;
  ASSERT_TRUE(ReadSurfacePixel(other, 1, 1, c));
  EXPECT_EQ(c, kRed);
  EXPECT_TRUE(ReadSurfacePixel(other, 11, 11, c));
  EXPECT_EQ(c, kWhite);

  // A surface made where a deleted one was gets its own image.
  SetDrawSurface(other);
  FillRect(0, Rect{0, 0, 2, 2});
  DeleteImageSurface(other);
  DrawSurface* next = CreateImageSurface(8, 8);
  SetDrawSurface(next);
  FillRect(kRed, Rect{0, 0, 8, 8});
  ASSERT_TRUE(ReadSurfacePixel(next, 7, 7, c));
  EXPECT_EQ(c, kRed);
  DeleteImageSurface(next);
}

TEST_F(LayerTest, WindowSurfacesDrawOnTheBackingImageAcrossNestingReleaseAndResize) {
  CWindow w;
  ASSERT_TRUE(w.Create(nullptr, kStyleOverlapped));
  ASSERT_TRUE(w.MoveTo(0, 0, 300, 200, false));
  w.Show(kShowNormal);
  Event event;
  while (PollEvent(event))
    DispatchEvent(event);
  PackedColour c = 0;
  {
    CWindowSurface outer(w);
    ASSERT_TRUE(outer);
    FillRect(kRed, Rect{0, 0, 10, 10});
    {
      CWindowSurface inner(w, Rect{20, 0, 40, 10});
      ASSERT_TRUE(inner);
      SetDrawOrigin(-20, 0);
      FillRect(0, Rect{0, 0, 10, 10}); // lands at (20, 0)
    }
    FillRect(0, Rect{5, 5, 10, 10}); // the outer surface again, at its own origin
  }
  EXPECT_TRUE(w.ReadPixel(2, 2, c) && c == kRed);
  EXPECT_TRUE(w.ReadPixel(7, 7, c) && c == 0u);
  EXPECT_TRUE(w.ReadPixel(22, 2, c) && c == 0u);

  // Taken again after the release, and held while the window grows: the drawing goes to the
  // grown image, which keeps what was drawn before.
  {
    CWindowSurface held(w);
    ASSERT_TRUE(held);
    FillRect(kRed, Rect{50, 0, 60, 10});
    ASSERT_TRUE(w.MoveTo(0, 0, 500, 400, false));
    while (PollEvent(event))
      DispatchEvent(event);
    CWindowSurface again(w);
    FillRect(kRed, Rect{400, 300, 410, 310});
  }
  EXPECT_TRUE(w.ReadPixel(55, 5, c) && c == kRed);
  EXPECT_TRUE(w.ReadPixel(405, 305, c) && c == kRed);
  w.Destroy();
}

// Texts are set from the pixels found the first time they are drawn; wherever they go, at any
// origin, partly off the surface, in any colour and font, they must match what the toolkit draws.
TEST_F(DrawTest, TextsSetTheSamePixelsAsTheToolkitDrawsThem) {
  FontHandle fonts[] = {FontSans10, FontSans20, CreateUiFont("Arial", 14, 1 | 2 | 4), CreateUiFont("Serif", 9, 0)};
  const char* texts[] = {"Rendering...", "Time to go: 00:12", "Wyjgq|_,", "100%", "\xE9t\xE9 \xC6"};
  struct Place {
    int x, y, originX, originY, alignment;
  } places[] = {{5, 5, 0, 0, kTextLeft}, {60, 30, 0, 0, kTextCentre}, {-7, -4, 0, 0, kTextLeft},
                {115, 35, 0, 0, kTextRight | kTextBaseline}, {30, 20, 13, -6, kTextBottom}};
  const PackedColour colours[] = {kRed, 0x123456};
  DeleteImageSurface(surface);
  surface = CreateImageSurface(120, 40);
  SetDrawSurface(surface);
  for (FontHandle font : fonts)
    for (int pass = 0; pass < 2; ++pass) // once to find the pixels, once from what was found
      for (const char* text : texts)
        for (const Place& at : places) {
          const PackedColour colour = colours[pass];
          SCOPED_TRACE(std::string(text) + " at " + std::to_string(at.x) + "," + std::to_string(at.y));
          QImage expected(120, 40, QImage::Format_RGB32);
          expected.fill(Qt::white);
          {
            const QFontMetrics metrics(font->font);
            const QString converted = FromCp1252(text);
            const int width = metrics.horizontalAdvance(converted);
            const int h = at.alignment & 6;
            const int v = at.alignment & 24;
            const int left = h == kTextCentre ? at.x - width / 2 : h == kTextRight ? at.x - width : at.x;
            const int top = v == kTextBaseline ? at.y - metrics.ascent() : v == kTextBottom ? at.y - metrics.height() : at.y;
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::TextAntialiasing, false);
            painter.translate(-at.originX, -at.originY);
            painter.setFont(font->font);
            painter.setPen(ToQColor(colour));
            painter.drawText(QPoint(left, top + metrics.ascent()), converted);
          }
          SetDrawOrigin(0, 0);
          FillRect(kWhite, Rect{0, 0, 120, 40});
          SetDrawOrigin(at.originX, at.originY);
          SelectFont(font, -1, 1);
          DrawText(colour, text, at.x, at.y, at.alignment);
          SelectFont(nullptr);
          EXPECT_EQ(Differing(expected), 0);
        }
  SetDrawOrigin(0, 0);
  DeleteGraphicsObject(fonts[2]);
  DeleteGraphicsObject(fonts[3]);
}

// Curves too are set from the pixels found the first time each size and pen is drawn.
TEST_F(DrawTest, CurvesSetTheSamePixelsAsTheToolkitDrawsThem) {
  struct Shape {
    const char* name;
    void (*draw)(PackedColour colour, const Rect& rect);
    void (*expect)(QPainter& painter, PackedColour colour, const QRect& r);
  } shapes[] = {
      {"FrameRoundRect", [](PackedColour c, const Rect& r) { FrameRoundRect(c, r, 10, 3, kPenSolid); },
       [](QPainter& p, PackedColour c, const QRect& r) {
         QPen pen(ToQColor(c), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
         p.setPen(pen);
         p.drawRoundedRect(QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1), 5, 5);
       }},
      {"dashed FrameEllipse", [](PackedColour c, const Rect& r) { FrameEllipse(c, r, 1, kPenDash); },
       [](QPainter& p, PackedColour c, const QRect& r) {
         p.setPen(QPen(ToQColor(c), 1, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
         p.drawEllipse(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1));
       }},
      {"FillRoundRect", [](PackedColour c, const Rect& r) { FillRoundRect(c, r, 7); },
       [](QPainter& p, PackedColour c, const QRect& r) {
         p.setPen(QPen(ToQColor(c)));
         p.setBrush(ToQColor(c));
         p.drawRoundedRect(QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1), 3.5, 3.5);
       }},
      {"FillEllipse", [](PackedColour c, const Rect& r) { FillEllipse(c, r); },
       [](QPainter& p, PackedColour c, const QRect& r) {
         p.setPen(QPen(ToQColor(c)));
         p.setBrush(ToQColor(c));
         p.drawEllipse(QRect(r.left(), r.top(), r.width() - 2, r.height() - 2));
       }},
  };
  struct Place {
    Rect rect;
    int originX, originY;
  } places[] = {{{3, 4, 30, 21}, 0, 0}, {{51, 7, 78, 24}, 0, 0}, {{-9, -5, 18, 12}, 0, 0}, {{20, 10, 47, 27}, -15, 6},
                {{100, 25, 130, 50}, 3, 2}};
  const PackedColour colours[] = {kRed, 0x123456};
  for (const Shape& shape : shapes)
    for (int pass = 0; pass < 2; ++pass)
      for (const Place& at : places) {
        SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(at.rect.left) + "," + std::to_string(at.rect.top));
        QImage expected(40, 40, QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
          QPainter painter(&expected);
          painter.translate(-at.originX, -at.originY);
          shape.expect(painter, colours[pass], QRect(at.rect.left, at.rect.top, at.rect.Width(), at.rect.Height()));
        }
        SetDrawOrigin(0, 0);
        FillRect(kWhite, Rect{0, 0, 40, 40});
        SetDrawOrigin(at.originX, at.originY);
        shape.draw(colours[pass], at.rect);
        EXPECT_EQ(Differing(expected), 0);
      }
  SetDrawOrigin(0, 0);
}

// Client areas are copied into the window's image without a painter; what reaches it must be
// what the toolkit's own painting of the same widgets gives (grab() paints through a painter),
// for a top-level client below a menu bar and a pane inside it, and only the parts updated.
TEST_F(LayerTest, ClientAreasReachTheWindowImageAsTheToolkitPaintsThem) {
  CWindow top;
  ASSERT_TRUE(top.Create(nullptr, kStyleOverlapped));
  CMenuBar bar;
  ASSERT_TRUE(bar.Attach(top));
  ASSERT_TRUE(bar.AddMenu("File"));
  ASSERT_TRUE(top.MoveTo(0, 0, 320, 240, false));
  top.Show(kShowNormal);
  CWindow pane;
  ASSERT_TRUE(pane.Create(top.Handle(), 0));
  Rect client;
  top.GetClientRect(client);
  pane.Show(kShowNormal);
  Event event;
  while (PollEvent(event))
    DispatchEvent(event);
  // The pane at (37, 23) of the top-level's client, in screen terms as MoveTo takes them.
  Rect topOnScreen;
  ASSERT_TRUE(top.GetWindowRect(topOnScreen));
  const QPoint clientOnScreen = top.Handle()->client->mapToGlobal(QPoint(0, 0));
  ASSERT_TRUE(pane.MoveTo(clientOnScreen.x() + 37, clientOnScreen.y() + 23, clientOnScreen.x() + 37 + 101,
                          clientOnScreen.y() + 23 + 67, false));
  const auto Stripes = [](CWindow& w, PackedColour a, PackedColour b) {
    CWindowSurface surface(w);
    Rect r;
    w.GetClientRect(r);
    for (int x = 0; x < r.right; x += 3)
      FillRect(x % 2 ? a : b, Rect{x, 0, x + 3, r.bottom});
    StrokeLine(0, 0, 0, r.right, r.bottom);
  };
  Stripes(top, 0x102030, 0xC0FFEE);
  Stripes(pane, 0x0000FF, 0x00FF00);
  while (PollEvent(event))
    DispatchEvent(event);

  QWidget* window = top.Handle()->frame->window();
  QBackingStore* store = window->backingStore();
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(store->paintDevice()->devType(), QInternal::Image);
  const QImage& shown = *static_cast<const QImage*>(store->paintDevice());
  const auto DifferingFromToolkit = [&] {
    const QImage painted = window->grab().toImage();
    int differing = 0;
    for (int y = 0; y < std::min(painted.height(), shown.height()); ++y)
      for (int x = 0; x < std::min(painted.width(), shown.width()); ++x)
        differing += (painted.pixel(x, y) & 0xFFFFFF) != (shown.pixel(x, y) & 0xFFFFFF);
    return differing;
  };
  EXPECT_EQ(DifferingFromToolkit(), 0);

  // Drawn over the whole pane but only a part of it updated: the rest stays as it was shown.
  const QPoint paneAt = pane.Handle()->client->mapTo(window, QPoint(0, 0));
  const QRgb before = shown.pixel(paneAt + QPoint(60, 40));
  const QRgb beside = shown.pixel(paneAt + QPoint(30, 10)); // just right of the part
  {
    CWindowSurface part(pane, Rect{10, 5, 30, 20});
    FillRect(0x808080, Rect{0, 0, 101, 67});
  }
  while (PollEvent(event))
    DispatchEvent(event);
  EXPECT_EQ(FromQRgb(shown.pixel(paneAt + QPoint(10, 5))), 0x808080u);
  EXPECT_EQ(FromQRgb(shown.pixel(paneAt + QPoint(29, 19))), 0x808080u);
  EXPECT_EQ(shown.pixel(paneAt + QPoint(60, 40)), before);
  EXPECT_EQ(shown.pixel(paneAt + QPoint(30, 10)), beside);
  pane.Destroy();
  top.Destroy();
}

// Solid wide lines and the resource bitmaps are set directly too (the lines from the pixels
// found the first time each shape is drawn); at any place and origin, far out on a long ruler
// too, in any colour, they must match what the toolkit draws.
TEST_F(DrawTest, WideLinesAndBitmapsSetTheSamePixelsAsTheToolkitDrawsThem) {
  struct Place {
    int x, y;
    int originX, originY;
  } places[] = {{5, 6, 0, 0}, {12, 3, 0, 0}, {-7, -4, 0, 0}, {20, 11, -9, 4}, {3015, 1207, 3000, 1200}, {30, 30, 0, 0}};
  struct Shape {
    const char* name;
    int width;
    std::vector<QPoint> corners; // from the place
  } shapes[] = {
      {"frame line", 2, {{0, 0}, {0, 25}}},         {"thick across", 3, {{0, 0}, {21, 0}}},
      {"diagonal", 2, {{0, 0}, {17, 9}}},           {"steep back", 4, {{0, 0}, {-5, 19}}},
      {"bevel", 2, {{0, 14}, {0, 0}, {14, 0}}},     {"outline", 3, {{0, 0}, {12, 0}, {12, 9}, {0, 9}, {0, 0}}},
      {"point", 5, {{0, 0}, {0, 0}}},
  };
  const PackedColour colours[] = {kRed, 0x123456};
  for (const Shape& shape : shapes)
    for (int pass = 0; pass < 2; ++pass)
      for (const Place& at : places) {
        SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(at.x) + "," + std::to_string(at.y));
        std::vector<QPoint> points;
        for (const QPoint& c : shape.corners)
          points.push_back(c + QPoint(at.x, at.y));
        QImage expected(40, 40, QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
          QPainter painter(&expected);
          painter.translate(-at.originX, -at.originY);
          painter.setPen(QPen(ToQColor(colours[pass]), shape.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
          painter.drawPolyline(points.data(), static_cast<int>(points.size()));
          if (points.size() == 3) { // a bevel's dark edges, right and bottom
            const QPoint dark[3] = {points[2], points[2] + QPoint(0, 14), points[0] + QPoint(-1, 0)};
            painter.setPen(QPen(ToQColor(0x00AA00), shape.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(dark, 3);
          }
        }
        SetDrawOrigin(0, 0);
        FillRect(kWhite, Rect{0, 0, 40, 40});
        SetDrawOrigin(at.originX, at.originY);
        if (points.size() == 2)
          StrokeLine(colours[pass], points[0].x(), points[0].y(), points[1].x(), points[1].y(), shape.width);
        else if (points.size() == 3)
          DrawBevel(colours[pass], 0x00AA00, Rect{points[1].x(), points[1].y(), points[2].x(), points[0].y()}, shape.width);
        else
          FrameRect(colours[pass], Rect{points[0].x(), points[0].y(), points[2].x() + 1, points[2].y() + 1}, shape.width);
        EXPECT_EQ(Differing(expected), 0);
      }

  // The timeline's keyframe markers, over a pattern so that their clear pixels show; and a
  // bitmap drawn with a raster operation.
  int w = 0;
  int h = 0;
  ASSERT_TRUE(ResourceBitmapSize(140, w, h));
  for (const int id : {140, 141})
    for (const int operation : {0x00CC0020, 0x00660046})
      for (const Place& at : places) {
        SCOPED_TRACE("bitmap " + std::to_string(id) + " op " + std::to_string(operation) + " at " +
                     std::to_string(at.x) + "," + std::to_string(at.y));
        QImage expected(40, 40, QImage::Format_RGB32);
        SetDrawOrigin(0, 0);
        for (int x = 0; x < 40; x += 2)
          FillRect(x % 4 ? 0x00FFFF : 0x404040, Rect{x, 0, x + 2, 40});
        for (int y = 0; y < 40; ++y)
          for (int x = 0; x < 40; ++x)
            expected.setPixel(x, y, ToQColor(At(x, y)).rgb());
        {
          char name[32];
          std::snprintf(name, sizeof name, "bitmaps/%d.png", id);
          QPainter painter(&expected);
          painter.translate(-at.originX, -at.originY);
          if (operation == 0x00660046)
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
          painter.drawImage(QPoint(at.x, at.y), ResourceImage(name));
        }
        SetDrawOrigin(at.originX, at.originY);
        DrawResourceBitmap(Rect{at.x, at.y, at.x + w, at.y + h}, id, operation);
        EXPECT_EQ(Differing(expected), 0);
      }
  SetDrawOrigin(0, 0);
}

namespace {
// The device pixels of a surface, x then y.
std::vector<PackedColour> DevicePixels(DrawSurface* s, int& width, int& height) {
  width = static_cast<int>(std::ceil(SurfaceWidth(s) * SurfaceScale(s) - 1e-9));
  height = static_cast<int>(std::ceil(SurfaceHeight(s) * SurfaceScale(s) - 1e-9));
  std::vector<PackedColour> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      EXPECT_TRUE(ReadSurfaceDevicePixel(s, x, y, pixels[static_cast<size_t>(y) * width + x]));
  return pixels;
}
} // namespace

// On a surface at a screen's device pixel ratio, what is set pixel by pixel (fills, lines of any
// dash, outlines, triangles, bevels, inverted ellipses) covers each drawing pixel's whole block
// of device pixels with the colour the unscaled surface has there: a 1-pixel line is 1 or 2
// device pixels at 1.5 and 2 at 2, never a blend. Curves, text, pictures and bitmaps are drawn
// at the device resolution and bring no colour that the unscaled drawing does not have.
TEST_F(DrawTest, AtAScaleEachPixelIsWholeDevicePixelsAndNothingBlends) {
  auto pixelShapes = [](QPoint origin) {
    SetDrawOrigin(0, 0);
    FillRect(0xC0C0C0, Rect{0, 0, 40, 40});
    SetDrawOrigin(origin.x(), origin.y());
    FillRect(kRed, Rect{3, 4, 9, 7});
    StrokeLine(0, 2, 12, 30, 12);
    StrokeLine(0, 2, 14, 31, 27);
    StrokeLine(0x00FF00, 5, 33, 38, 33, 1, kPenDot);
    FrameRect(0, Rect{20, 2, 36, 9});
    FillTriangle(0x606060, 10, 20, 3, kPointDown);
    DrawBevel(kWhite, 0x404040, Rect{22, 15, 35, 25}, 1);
    InvertEllipse(Rect{4, 24, 16, 32});
  };
  for (const double scale : {1.25, 1.5, 2.0, 3.0})
    for (const QPoint origin : {QPoint(0, 0), QPoint(-3, 5)}) {
      SCOPED_TRACE("scale " + std::to_string(scale) + " origin " + std::to_string(origin.y()));
      SetDrawSurface(surface);
      pixelShapes(origin);
      DrawSurface* scaled = CreateImageSurface(40, 40, scale);
      ASSERT_NE(scaled, nullptr);
      EXPECT_EQ(SurfaceWidth(scaled), 40);
      EXPECT_EQ(SurfaceScale(scaled), scale);
      SetDrawSurface(scaled);
      pixelShapes(origin);
      int width = 0;
      int height = 0;
      const std::vector<PackedColour> device = DevicePixels(scaled, width, height);
      int wrong = 0;
      // Drawing pixel v starts at device pixel floor(v × scale + 0.5).
      auto start = [scale](int v) { return static_cast<int>(std::floor(v * scale + 0.5)); };
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
          for (int dy = start(y); dy < std::min(start(y + 1), height); ++dy)
            for (int dx = start(x); dx < std::min(start(x + 1), width); ++dx)
              wrong += device[static_cast<size_t>(dy) * width + dx] != At(x, y);
      EXPECT_EQ(wrong, 0);
      DeleteImageSurface(scaled);
    }

  // The shapes found at the device resolution, each alone on white: the colours they leave.
  CDib picture(2, 2, 24);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      uint8_t* p = picture.Row(y) + 3 * x;
      p[0] = static_cast<uint8_t>(40 * x), p[1] = static_cast<uint8_t>(90 * y), p[2] = 200;
    }
  struct Sharp {
    const char* name;
    std::function<void(DrawSurface*)> draw;
  } sharp[] = {
      {"ellipse", [](DrawSurface*) { FrameEllipse(kRed, Rect{3, 3, 30, 20}); }},
      {"disc", [](DrawSurface*) { FillEllipse(kRed, Rect{3, 3, 14, 14}); }},
      {"rounded", [](DrawSurface*) { FrameRoundRect(kRed, Rect{2, 2, 36, 30}, 12); }},
      {"rounded fill", [](DrawSurface*) { FillRoundRect(kRed, Rect{2, 2, 36, 30}, 4); }},
      {"text",
       [](DrawSurface*) {
         SelectFont(FontSans13Bold, -1, 1);
         DrawText(kRed, "Visibility", 1, 5, kTextLeft);
         SelectFont(nullptr);
       }},
      {"picture", [&picture](DrawSurface* s) { StretchDibToSurface(Rect{1, 1, 30, 25}, Rect{0, 0, 2, 2}, s, picture); }},
      {"bitmap", [](DrawSurface*) { DrawResourceBitmap(Rect{5, 5, 17, 17}, 140); }},
  };
  for (const Sharp& shape : sharp) {
    SCOPED_TRACE(shape.name);
    std::set<PackedColour> unscaled;
    {
      DrawSurface* plain = CreateImageSurface(40, 40);
      SetDrawSurface(plain);
      shape.draw(plain);
      int width = 0;
      int height = 0;
      for (PackedColour c : DevicePixels(plain, width, height))
        unscaled.insert(c);
      DeleteImageSurface(plain);
    }
    ASSERT_GT(unscaled.size(), 1u);
    for (const double scale : {1.25, 1.5, 2.0}) {
      DrawSurface* scaled = CreateImageSurface(40, 40, scale);
      SetDrawSurface(scaled);
      shape.draw(scaled);
      int width = 0;
      int height = 0;
      int blended = 0;
      for (PackedColour c : DevicePixels(scaled, width, height))
        blended += !unscaled.count(c);
      EXPECT_EQ(blended, 0) << "at " << scale;
      DeleteImageSurface(scaled);
    }
  }
  SetDrawSurface(surface);
  SetDrawOrigin(0, 0);
}
