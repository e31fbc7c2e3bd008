// CWindow over Qt widgets: a frame (top-level, or a child of the owner's client area for a
// pane) holding the menu bar, the client widget with the backing image, and the scroll bars.
#include "Internal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeData>
#include <QPixmap>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
int ScrollExtent() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

QPoint ClientOrigin(const PlatformWindow* handle) {
  if (!handle || !handle->client)
    return QPoint();
  return handle->client->mapToGlobal(QPoint(0, 0));
}

void QueueScroll(PlatformWindow* handle, uint32_t message, QScrollBar* bar, int action) {
  uint32_t request = 0xffff;
  switch (action) {
  case QAbstractSlider::SliderSingleStepSub: request = SB_LINEUP; break;
  case QAbstractSlider::SliderSingleStepAdd: request = SB_LINEDOWN; break;
  case QAbstractSlider::SliderPageStepSub: request = SB_PAGEUP; break;
  case QAbstractSlider::SliderPageStepAdd: request = SB_PAGEDOWN; break;
  case QAbstractSlider::SliderMove: request = SB_THUMBTRACK; break;
  default: return;
  }
  int& track = bar == handle->hBar ? handle->hTrack : handle->vTrack;
  track = bar->sliderPosition();
  // The program moves the bar itself (HandleScroll); only a dragged thumb follows the pointer.
  if (request != SB_THUMBTRACK)
    bar->setSliderPosition(bar->value());
  QueueInputEvent(handle, message, request | (static_cast<uint32_t>(track & 0xffff) << 16), 0);
}

QScrollBar* MakeBar(PlatformWindow* handle, Qt::Orientation orientation) {
  auto* bar = new QScrollBar(orientation, handle->frame);
  bar->setRange(0, 0);
  bar->setEnabled(false);
  bar->hide();
  uint32_t message = orientation == Qt::Horizontal ? WM_HSCROLL : WM_VSCROLL;
  QObject::connect(bar, &QAbstractSlider::actionTriggered, bar,
                   [handle, message, bar](int action) { QueueScroll(handle, message, bar, action); });
  QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [handle, message, bar] {
    int& track = bar == handle->hBar ? handle->hTrack : handle->vTrack;
    track = bar->sliderPosition();
    QueueInputEvent(handle, message, SB_THUMBPOSITION | (static_cast<uint32_t>(track & 0xffff) << 16), 0);
    QueueInputEvent(handle, message, SB_ENDSCROLL, 0);
  });
  return bar;
}

int CaptionAndFrame(int& frame) {
  frame = 0;
  int caption = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* f = qobject_cast<PvFrame*>(w);
    if (!f || !f->isVisible())
      continue;
    QRect outer = f->frameGeometry();
    QRect inner = f->geometry();
    frame = inner.left() - outer.left();
    caption = inner.top() - outer.top() - frame;
    break;
  }
  if (caption <= 0)
    caption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
  if (frame < 0)
    frame = 0;
  return caption;
}
} // namespace

void PlatformWindow::LayOut() {
  if (!frame)
    return;
  int w = frame->width();
  int h = frame->height();
  int top = 0;
  if (menuBar) {
    int mh = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, w, mh);
    top = mh;
  }
  int extent = ScrollExtent();
  int right = w - (vBarShown ? extent : 0);
  int bottom = h - (hBarShown ? extent : 0);
  if (right < 0)
    right = 0;
  if (bottom < top)
    bottom = top;
  if (hBar) {
    hBar->setVisible(hBarShown);
    hBar->setGeometry(0, bottom, right, extent);
  }
  if (vBar) {
    vBar->setVisible(vBarShown);
    vBar->setGeometry(right, top, extent, bottom - top);
  }
  if (client) {
    client->setGeometry(0, top, right, bottom - top);
    client->SyncBacking(); // a hidden window gets its resize event only when shown
  }
}

PvFrame::PvFrame(PlatformWindow* h, QWidget* parent) : QWidget(parent), handle(h) {
  // Drops on the panes reach the top-level frame too: they do not take drops themselves.
  setAcceptDrops(h && h->TopLevel());
}

namespace {
// The first local file a drag carries, or empty.
QString DraggedFile(const QMimeData* data) {
  if (!data || !data->hasUrls())
    return QString();
  for (const QUrl& url : data->urls())
    if (url.isLocalFile())
      return url.toLocalFile();
  return QString();
}
} // namespace

void PvFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (!DraggedFile(event->mimeData()).isEmpty())
    event->acceptProposedAction();
}

void PvFrame::dropEvent(QDropEvent* event) {
  const QString file = DraggedFile(event->mimeData());
  if (file.isEmpty())
    return;
  event->acceptProposedAction();
  const QPoint at = handle->client ? handle->client->mapFrom(this, event->position().toPoint()) : QPoint();
  PostDroppedFile(handle, ToCp1252(file).constData(), at.x(), at.y());
}

void PvFrame::resizeEvent(QResizeEvent*) { handle->LayOut(); }

void PvFrame::moveEvent(QMoveEvent*) {
  if (!handle->TopLevel())
    return;
  QPoint p = ClientOrigin(handle);
  QueueInputEvent(handle, WM_MOVE, 0, MakeLParam(p.x(), p.y()));
}

void PvFrame::closeEvent(QCloseEvent* event) {
  // The program decides: its WM_CLOSE handler asks and posts the quit event.
  event->ignore();
  QueueInputEvent(handle, WM_CLOSE, 0, 0);
}

PvClient::PvClient(PlatformWindow* h, QWidget* parent) : QWidget(parent), handle(h) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

PvClient::~PvClient() { EndPainterOn(&backing); }

void PvClient::paintEvent(QPaintEvent* event) {
  // Only the parts asked for: a progress box redrawn every frame copies just its own pixels.
  if (CopyToWindowImage(event->region()))
    return;
  QPainter painter(this);
  const qreal scale = backing.devicePixelRatio();
  for (const QRect& part : event->region()) {
    if (scale == 1.0) {
      painter.drawImage(part.topLeft(), backing, part);
      continue;
    }
    // The backing image is at the screen's device pixels: its pixels go to the window's one
    // for one, from the device pixels the part covers.
    const int left = DrawSurface::DeviceOf(part.left(), scale);
    const int top = DrawSurface::DeviceOf(part.top(), scale);
    const QRect from(left, top, DrawSurface::DeviceOf(part.left() + part.width(), scale) - left,
                     DrawSurface::DeviceOf(part.top() + part.height(), scale) - top);
    painter.drawImage(QRectF(part), backing, QRectF(from));
  }
}

bool PvClient::CopyToWindowImage(const QRegion& region) {
  // While a movie is made the client areas are painted every frame, and starting a painter on
  // the window costs more than copying the rows. Where the window's image is a plain image of
  // 32-bit pixels at one pixel a point, the rows are copied into it directly: what drawing the
  // backing image (opaque, of the same pixel format) through a painter writes there.
  QPoint offset;
  QPaintDevice* device = redirected(&offset);
  if (!device || device->devType() != QInternal::Image || sharedPainter() || backing.isNull())
    return false;
  auto* target = static_cast<QImage*>(device);
  const QImage::Format format = target->format();
  if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) ||
      target->devicePixelRatio() != 1.0 || backing.format() != QImage::Format_RGB32 || devicePixelRatio() != 1.0)
    return false;
  const QRect own = rect().intersected(backing.rect());
  for (const QRect& asked : region) {
    const QRect part = asked.intersected(own);
    // The part's place on the window's image; what lies outside it is not shown anyway.
    const QRect onTarget = part.translated(-offset).intersected(target->rect());
    if (onTarget.isEmpty())
      continue;
    const QPoint from = onTarget.topLeft() + offset;
    const size_t bytes = static_cast<size_t>(onTarget.width()) * sizeof(QRgb);
    for (int row = 0; row < onTarget.height(); ++row)
      std::memcpy(reinterpret_cast<QRgb*>(target->scanLine(onTarget.top() + row)) + onTarget.left(),
                  reinterpret_cast<const QRgb*>(backing.constScanLine(from.y() + row)) + from.x(), bytes);
  }
  return true;
}

void PvClient::SyncBacking() {
  // At the screen's device pixel ratio: the drawing keeps its sizes and places in the client's
  // pixels, and each of them is that many device pixels of the image.
  const QSize logical = this->size().expandedTo(QSize(1, 1));
  const qreal scale = devicePixelRatio() > 0 ? devicePixelRatio() : 1.0;
  const QSize size = DeviceSize(logical.width(), logical.height(), scale);
  if (backing.size() != size || backing.devicePixelRatio() != scale) {
    QImage grown(size, QImage::Format_RGB32);
    grown.setDevicePixelRatio(scale);
    grown.fill(Qt::white);
    if (!backing.isNull()) {
      QPainter p(&grown);
      p.drawImage(0, 0, backing);
    }
    EndPainterOn(&backing);
    backing = grown;
  }
}

bool PvClient::event(QEvent* event) {
  if (event->type() == QEvent::ScreenChangeInternal && !backing.isNull() &&
      backing.devicePixelRatio() != devicePixelRatio()) {
    SyncBacking();
    if (handle->window)
      handle->window->Invalidate();
  }
  return QWidget::event(event);
}

void PvClient::resizeEvent(QResizeEvent*) {
  SyncBacking();
  QSize size = this->size();
  uint32_t kind = 0;
  if (handle->TopLevel() && handle->frame && handle->frame->isMaximized())
    kind = 2;
  QueueInputEvent(handle, WM_SIZE, kind, MakeLParam(size.width(), size.height()));
  if (handle->window)
    handle->window->Invalidate();
}

void PvClient::showEvent(QShowEvent*) {
  if (handle->window)
    handle->window->Invalidate();
}

bool PvClient::focusNextPrevChild(bool) { return false; }

CWindow::CWindow() = default;

CWindow::~CWindow() { Destroy(); }

long CWindow::HandleEvent(uint32_t, uint32_t, int32_t) { return 1; }

void CWindow::Draw() {}

bool CWindow::Create(WindowHandle ownerHandle, int styleFlags) {
  if (handle_)
    return false;
  EnsureApplication();
  std::snprintf(className_, sizeof className_, "Win%ld", static_cast<long>(std::rand()));
  auto* h = new PlatformWindow;
  h->window = this;
  h->ownerHandle = ownerHandle;
  QWidget* parent = ownerHandle && ownerHandle->client ? static_cast<QWidget*>(ownerHandle->client) : nullptr;
  auto* frame = new PvFrame(h, parent);
  h->frame = frame;
  frame->setObjectName(QString::fromLatin1(className_));
  if (!parent) {
    frame->setWindowTitle(QString());
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    char icon[32];
    std::snprintf(icon, sizeof icon, "icons/%d.png", ApplicationIconId());
    const QImage& image = ResourceImage(icon);
    if (!image.isNull())
      frame->setWindowIcon(QIcon(QPixmap::fromImage(image)));
    if (!(styleFlags & (kStyleOverlapped | kStyleNoMinimize | kStyleCaption)))
      frame->setWindowFlag(Qt::FramelessWindowHint);
  }
  h->client = new PvClient(h, frame);
  if (styleFlags & kStyleHScroll) {
    h->hBar = MakeBar(h, Qt::Horizontal);
    h->hBarShown = true;
  }
  if (styleFlags & kStyleVScroll) {
    h->vBar = MakeBar(h, Qt::Vertical);
    h->vBarShown = true;
  }
  frame->setGeometry(0, 0, 0, 0);
  frame->hide();
  h->LayOut();
  handle_ = h;
  AddToDispatchList(h);
  return true;
}

void CWindow::Destroy() {
  if (!handle_)
    return;
  RemoveFromDispatchList(handle_);
  PlatformWindow* h = handle_;
  handle_ = nullptr;
  h->window = nullptr;
  delete h->frame.data();
  // Events still queued for the window are dropped by the dispatch list test; the record
  // itself stays valid for that test, so it is kept until the queue no longer names it.
  ClearEventsOf(h);
  delete h;
}

bool CWindow::MoveTo(const Rect& r, bool repaint) { return MoveTo(r.left, r.top, r.right, r.bottom, repaint); }

bool CWindow::MoveTo(int left, int top, int right, int bottom, bool repaint) {
  if (!handle_ || !handle_->frame)
    return false;
  int width = right - left;
  int height = bottom - top;
  if (width < 0)
    width = 0;
  if (height < 0)
    height = 0;
  if (handle_->TopLevel()) {
    int frame = DialogFrameWidth();
    int caption = CaptionHeight();
    handle_->frame->setGeometry(left + frame, top + frame + caption, qMax(0, width - 2 * frame),
                                qMax(0, height - 2 * frame - caption));
  } else {
    Point at = ScreenToOwner(*this, Point{left, top});
    handle_->frame->setGeometry(at.x, at.y, width, height);
  }
  handle_->LayOut();
  if (repaint)
    Invalidate();
  return true;
}

Point ScreenToOwner(const CWindow& window, Point screen) {
  WindowHandle h = window.Handle();
  if (!h || h->TopLevel())
    return screen;
  QPoint origin = ClientOrigin(h->ownerHandle);
  return Point{screen.x - origin.x(), screen.y - origin.y()};
}

bool CWindow::Show(int mode) {
  if (!handle_ || !handle_->frame)
    return false;
  QWidget* f = handle_->frame;
  switch (mode) {
  case kShowHide:
    f->hide();
    return true;
  case kShowNormal:
    f->show();
    return true;
  case kShowMaximized:
    if (handle_->TopLevel()) {
      // Without a window manager nobody honours the request; fill the desktop ourselves.
      if (QScreen* screen = QGuiApplication::primaryScreen())
        f->setGeometry(screen->availableGeometry());
      f->showMaximized();
    } else {
      f->show();
    }
    return true;
  default:
    return false;
  }
}

bool CWindow::IsVisible() const { return handle_ && handle_->frame && handle_->frame->isVisible(); }

bool CWindow::SetTitle(const char* text) {
  if (!handle_ || !handle_->frame)
    return false;
  handle_->frame->setWindowTitle(FromCp1252(text));
  return true;
}

bool CWindow::GetClientRect(Rect& rect) const {
  if (!handle_ || !handle_->client)
    return false;
  rect = Rect{0, 0, handle_->client->width(), handle_->client->height()};
  return true;
}

bool CWindow::GetWindowRect(Rect& rect) const {
  if (!handle_ || !handle_->frame)
    return false;
  if (handle_->TopLevel()) {
    // Built from the client area and the metrics, so layouts that add the metrics back to this
    // rectangle land exactly on the client area, with or without a window manager.
    int frame = DialogFrameWidth();
    int caption = CaptionHeight();
    int menu = handle_->menuBar ? handle_->menuBar->height() : 0;
    QPoint origin = ClientOrigin(handle_);
    QWidget* f = handle_->frame;
    QPoint frameOrigin = f->mapToGlobal(QPoint(0, 0));
    rect.left = frameOrigin.x() - frame;
    rect.top = origin.y() - menu - caption - frame;
    rect.right = frameOrigin.x() + f->width() + frame;
    rect.bottom = frameOrigin.y() + f->height() + frame;
    return true;
  }
  QPoint origin = handle_->frame->mapToGlobal(QPoint(0, 0));
  rect = Rect{origin.x(), origin.y(), origin.x() + handle_->frame->width(), origin.y() + handle_->frame->height()};
  return true;
}

void CWindow::ShowScrollBars(bool horizontal, bool vertical) {
  if (!handle_)
    return;
  // Panes ask on every paint; the layout changes only when a bar comes or goes.
  const bool made = (!horizontal || handle_->hBar) && (!vertical || handle_->vBar);
  if (made && handle_->hBarShown == horizontal && handle_->vBarShown == vertical)
    return;
  if (horizontal && !handle_->hBar)
    handle_->hBar = MakeBar(handle_, Qt::Horizontal);
  if (vertical && !handle_->vBar)
    handle_->vBar = MakeBar(handle_, Qt::Vertical);
  handle_->hBarShown = horizontal;
  handle_->vBarShown = vertical;
  handle_->LayOut();
}

namespace {
void SetRange(QScrollBar* bar, int maximum, int page) {
  if (!bar)
    return;
  if (page < 0)
    page = 0;
  // The platform's range 0..maximum with a page lets the position reach maximum - page + 1.
  int top = maximum - (page > 0 ? page - 1 : 0);
  if (top < 0)
    top = 0;
  bar->blockSignals(true);
  bar->setRange(0, top);
  bar->setPageStep(qMax(1, page));
  bar->setSingleStep(1);
  bar->setValue(0);
  bar->blockSignals(false);
  bar->setEnabled(top > 0);
}
} // namespace

void CWindow::SetScrollRanges(int horizontalMax, int verticalMax, int horizontalPage, int verticalPage, bool) {
  if (!handle_)
    return;
  SetRange(handle_->hBar, horizontalMax, horizontalPage);
  SetRange(handle_->vBar, verticalMax, verticalPage);
  handle_->hTrack = 0;
  handle_->vTrack = 0;
}

void CWindow::SetHScrollPos(int position, bool) {
  if (handle_ && handle_->hBar) {
    handle_->hBar->blockSignals(true);
    handle_->hBar->setValue(position);
    handle_->hBar->blockSignals(false);
  }
}

int CWindow::GetHScrollPos() const { return handle_ && handle_->hBar ? handle_->hBar->value() : 0; }

void CWindow::SetVScrollPos(int position, bool) {
  if (handle_ && handle_->vBar) {
    handle_->vBar->blockSignals(true);
    handle_->vBar->setValue(position);
    handle_->vBar->blockSignals(false);
  }
}

int CWindow::GetVScrollPos() const { return handle_ && handle_->vBar ? handle_->vBar->value() : 0; }

void CWindow::HandleScroll(uint32_t message, uint32_t wParam, int lineStep) {
  if (!handle_ || (message != WM_HSCROLL && message != WM_VSCROLL))
    return;
  bool horizontal = message == WM_HSCROLL;
  Rect client;
  GetClientRect(client);
  int page = horizontal ? client.Width() : client.Height();
  int position = horizontal ? GetHScrollPos() : GetVScrollPos();
  switch (LowWord(wParam)) {
  case SB_LINEUP: position -= lineStep; break;
  case SB_LINEDOWN: position += lineStep; break;
  case SB_PAGEUP: position -= page; break;
  case SB_PAGEDOWN: position += page; break;
  case SB_THUMBTRACK: position = horizontal ? handle_->hTrack : handle_->vTrack; break;
  default: return;
  }
  if (horizontal)
    SetHScrollPos(position, true);
  else
    SetVScrollPos(position, true);
  Draw();
}

void CWindow::Invalidate() {
  if (handle_)
    QueueInputEvent(handle_, WM_PAINT, 0, 0);
}

bool CWindow::ReadPixel(int x, int y, PackedColour& colour) const {
  if (!handle_ || !handle_->client)
    return false;
  const QImage& image = handle_->client->backing;
  const qreal scale = image.devicePixelRatio();
  x = DrawSurface::DeviceOf(x, scale);
  y = DrawSurface::DeviceOf(y, scale);
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
    return false;
  colour = FromQRgb(image.pixel(x, y));
  return true;
}

void CWindow::PresentFrame(const uint8_t* pixels, int width, int height, int rowBytes) {
  if (!handle_ || !handle_->client || !pixels || width <= 0 || height <= 0)
    return;
  QImage& image = handle_->client->backing;
  int w = image.width();
  int h = image.height();
  for (int y = 0; y < h; ++y) {
    int sy = (w == width && h == height) ? y : static_cast<int>(static_cast<int64_t>(y) * height / h);
    const uint8_t* row = pixels + static_cast<int64_t>(height - 1 - sy) * rowBytes;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      int sx = w == width ? x : static_cast<int>(static_cast<int64_t>(x) * width / w);
      const uint8_t* p = row + sx * 3;
      out[x] = qRgb(p[2], p[1], p[0]);
    }
  }
  handle_->client->update();
}

int MenuBarHeight() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<PvFrame*>(w))
      if (f->handle && f->handle->menuBar)
        return f->handle->menuBar->height();
  static int measured = 0;
  if (!measured) {
    QMenuBar bar;
    bar.addMenu(QStringLiteral("File"));
    measured = bar.sizeHint().height();
  }
  return measured;
}

int CaptionHeight() {
  int frame = 0;
  return CaptionAndFrame(frame);
}

int DialogFrameWidth() {
  int frame = 0;
  CaptionAndFrame(frame);
  return frame;
}

int HScrollArrowWidth() { return ScrollExtent(); }

Rect ScreenRect() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen)
    return Rect{0, 0, 800, 600};
  QRect r = screen->availableGeometry();
  return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
