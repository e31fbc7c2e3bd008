// What the Qt files of the window layer share. Nothing outside this folder includes it.
#pragma once

#include "../Draw.h"
#include "../Events.h"
#include "../Window.h"

#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QMenuBar;
class QScrollBar;
class PvClient;

// A window or edit field of the layer. frame is what MoveTo places; client holds the backing
// image and turns input into events. An edit field has only edit.
struct PlatformWindow {
  CWindow* window = nullptr;
  PlatformWindow* ownerHandle = nullptr;
  QPointer<QWidget> frame;
  QPointer<PvClient> client;
  QPointer<QMenuBar> menuBar;
  QPointer<QScrollBar> hBar;
  QPointer<QScrollBar> vBar;
  QPointer<QLineEdit> edit;
  bool hBarShown = false;
  bool vBarShown = false;
  int heldSurfaces = 0; // GetDC surfaces not yet released (a modal form keeps one while it runs)
  int hTrack = 0; // thumb position while dragged
  int vTrack = 0;
  bool TopLevel() const { return ownerHandle == nullptr; }
  void LayOut(); // places menu bar, client and bars inside the frame
};

// The top-level or pane frame: holds the menu bar, the client and the scroll bars.
class PvFrame : public QWidget {
  Q_OBJECT
public:
  PvFrame(PlatformWindow* handle, QWidget* parent);
  PlatformWindow* handle = nullptr;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Files from the desktop: a top-level window takes one local file at a time.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// The client area: paints the backing image and queues the input it gets.
class PvClient : public QWidget {
  Q_OBJECT
public:
  PvClient(PlatformWindow* handle, QWidget* parent);
  ~PvClient() override;
  PlatformWindow* handle = nullptr;
  QImage backing;
  // Makes the backing image the client's size, keeping what it shows.
  void SyncBacking();

protected:
  void paintEvent(QPaintEvent* event) override;
  // Copies region of the backing image straight into the window's image during a paint event;
  // false (nothing copied) where that image is not one it can write as a painter would.
  bool CopyToWindowImage(const QRegion& region);
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // A move to a screen of another device pixel ratio remakes the backing image and repaints.
  bool event(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
};

// An edit field's control: every key and click it gets stays with it.
class PvLineEdit : public QLineEdit {
  Q_OBJECT
public:
  using QLineEdit::QLineEdit;
  // CEditField::ReportKeys: which keys go to owner (as kEditFieldKeyEvent) instead.
  unsigned reportKeys = 0;
  PlatformWindow* owner = nullptr;
  // A key was reported and the program has not acted on the field since: what is typed meanwhile
  // belongs to wherever the program moves the typing, so it is queued behind the report.
  bool reported = false;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool focusNextPrevChild(bool next) override;
};

// A run of pixels along one row, from x for length pixels.
struct PixelRun {
  int x;
  int y;
  int length;
};

// The pixels a text sets when drawn in a font, relative to the top left of its box. Without
// anti-aliasing and at whole pixels a text sets the same pixels wherever it is drawn, in
// whatever colour, so they are found once and set directly afterwards.
struct TextPixels {
  std::vector<PixelRun> runs;
};

// The runs of pixels that are not black on scratch, relative to (margin, margin).
std::vector<PixelRun> RunsOf(const QImage& scratch, int margin);
// Sets the pixels of r (in s's drawing coordinates) to rgb, within the image: what a painter's
// fillRect with an opaque colour sets, without starting a painter.
void FillPixels(DrawSurface* s, const QRect& r, QRgb rgb);
// Sets the pixels of runs placed with their (0, 0) at (left, top) of s to rgb, within the image.
// The runs are in drawing pixels: on a scaled surface each covers its whole device pixels.
void SetRuns(DrawSurface* s, const std::vector<PixelRun>& runs, int left, int top, QRgb rgb);
// The same for runs found at the surface's scale (device pixels), with their (0, 0) at the
// device pixel where the drawing point (left, top) starts.
void SetDeviceRuns(DrawSurface* s, const std::vector<PixelRun>& runs, int left, int top, QRgb rgb);

// Hashes a text kept as a string and looked up as the program's char pointer alike, so that a
// look-up makes no string.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <typename Value> using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

struct UiFont {
  QFont font;
  // Widths of texts measured in this font, in pixels: panes draw the same labels every frame,
  // and measuring shapes the text anew each time.
  TextMap<int> widths;
  // What drawing a text sets, for the texts drawn most recently (shaping a text costs far more
  // than setting its pixels).
  TextMap<TextPixels> pixels;
  int ascent = 0; // in pixels; height is -1 until measured
  int height = -1;
  // The scale pixels was found at (device pixels a drawing pixel), and the font at that scale.
  qreal pixelsScale = 1.0;
  QFont scaledFont;
};

// A surface: an image to draw on, the drawing origin and the text state of one GetDC.
class DrawSurface {
public:
  QImage* image = nullptr;
  PlatformWindow* window = nullptr; // null for an image surface
  bool ownsImage = false;
  QPoint origin;
  QRect area; // the part of the client the drawing is confined to; null for all of it
  FontHandle font = nullptr;
  FontHandle rememberedFont = nullptr;
  bool hasRemembered = false;
  PackedColour backColour = 0xFFFFFF;
  int backMode = 2; // opaque

  // Device pixels a drawing pixel: the window's device pixel ratio (1 on an ordinary screen and
  // for the pixel tests). The image is that many times the drawing's size; the drawing's
  // coordinates, the origin and every rectangle stay in drawing pixels.
  qreal Scale() const { return image ? image->devicePixelRatio() : 1.0; }
  // The device column or row where drawing pixel v (origin already taken off) starts; drawing
  // pixel v covers Device(v) up to Device(v + 1), so neighbours neither overlap nor leave a gap.
  int Device(int v) const { return DeviceOf(v, Scale()); }
  static int DeviceOf(int v, qreal scale);
  // The device pixels covering r, given in drawing coordinates (the origin is taken off here).
  QRect DeviceRect(const QRect& r) const;
};

// The size of an image for a drawing of size (width, height) at scale: whole device pixels,
// rounded up.
QSize DeviceSize(int width, int height, qreal scale);

// The painter for drawing on surface s, its origin applied, composition reset; anti-aliasing
// is off. It stays open for the next shape on the same surface; pen, brush and font are
// whatever the last shape left, so each caller sets those it uses.
class QPainter;
QPainter& SurfacePainter(DrawSurface* s);
// Ends the open painter if it draws on image: before the image is replaced or freed.
void EndPainterOn(const QImage* image);

// Windows-1252 at the boundary.
QString FromCp1252(const char* text);
QByteArray ToCp1252(const QString& text);

QColor ToQColor(PackedColour colour);
PackedColour FromQRgb(QRgb rgb);

// Input from the toolkit: like PostEvent, but paints and pointer moves are merged as the
// platform would (one WM_PAINT waiting per window; consecutive moves of one window replaced).
void QueueInputEvent(PlatformWindow* window, uint32_t message, uint32_t wParam, int32_t lParam);
// Drops the queued events of a window that is being destroyed.
void ClearEventsOf(PlatformWindow* window);
void ClearDispatchList();
// Presses and releases each character of text on the widget with the window's keyboard focus
// (its focused edit field, or else its client area).
void DeliverTyping(PlatformWindow* window, const QByteArray& text);
// Key translation: the virtual-key code of a toolkit key (0 when it has none), and the WM_CHAR
// code the key makes (-1 for none).
uint32_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);
int CharCodeOf(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);

// The window whose event is being dispatched (cursors apply to it), or null.
PlatformWindow* DispatchingWindow();
void ApplyCursor(QWidget* widget);
// Makes sure a QApplication exists.
void EnsureApplication();
// The layer's own message and dialog handlers (installed by PlatformInit).
void InstallToolkitHandlers();
// Loads a resource image (cached); null image when missing.
const QImage& ResourceImage(const char* relativePath);
