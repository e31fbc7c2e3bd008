// Mouse cursors and the beep. Kinds 1 to 11 are the toolkit's shapes; 12 and 13 are our own.
#include "Internal.h"

#include <QApplication>
#include <QCursor>
#include <QPixmap>

namespace {
int gCursorKind = 1;

QCursor CursorOf(int kind) {
  switch (kind) {
  case 1: return Qt::ArrowCursor;
  case 2: return Qt::CrossCursor;
  case 3: return Qt::IBeamCursor;
  case 4: return Qt::ForbiddenCursor;
  case 5: return Qt::SizeAllCursor;
  case 6: return Qt::SizeBDiagCursor;
  case 7: return Qt::SizeVerCursor;
  case 8: return Qt::SizeFDiagCursor;
  case 9: return Qt::SizeHorCursor;
  case 10: return Qt::UpArrowCursor;
  case 11: return Qt::WaitCursor;
  case 12:
  case 13: {
    const QImage& image = ResourceImage(kind == 12 ? "cursors/12.png" : "cursors/13.png");
    if (image.isNull())
      return Qt::BlankCursor;
    return kind == 12 ? QCursor(QPixmap::fromImage(image), 9, 16) : QCursor(QPixmap::fromImage(image), 17, 16);
  }
  default: return Qt::BlankCursor;
  }
}
} // namespace

void ApplyCursor(QWidget* widget) {
  if (widget)
    widget->setCursor(CursorOf(gCursorKind));
}

void SetCursorKind(int kind) {
  gCursorKind = kind;
  PlatformWindow* target = DispatchingWindow();
  if (target && target->client) {
    ApplyCursor(target->client);
    return;
  }
  for (int i = 0; i < DispatchListCount(); ++i)
    if (PlatformWindow* h = DispatchListEntry(i); h && h->client)
      ApplyCursor(h->client);
}

int CurrentCursorKind() { return gCursorKind; }

void Beep(int) { QApplication::beep(); }
