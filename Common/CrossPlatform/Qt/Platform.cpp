// Start and end of the layer: the toolkit, the shared fonts, the settings file, resources.
#include "Internal.h"

#include "../../CDib/CDib.h"
#include "../Prefs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

FontHandle FontSans8 = nullptr;
FontHandle FontSans10 = nullptr;
FontHandle FontSans12 = nullptr;
FontHandle FontSans13Bold = nullptr;
FontHandle FontSans20 = nullptr;

namespace {
char gApplicationName[64] = "";
int gIconId = 0;
int gArgc = 1;
char gArgv0[] = "plotvane";
char* gArgv[] = {gArgv0, nullptr};

void DeleteFont(FontHandle& font) {
  DeleteGraphicsObject(font);
  font = nullptr;
}

void StretchHook(const CDib& image, const Rect& destination, const Rect& source, DrawSurface* surface) {
  StretchDibToSurface(destination, source, surface, image);
}

// While the toolkit starts. With no display it warns, then gives up with a fatal message and an
// abort ("Reinstalling the application may fix this problem"), which says nothing true. Instead:
// one line that says what is missing and how to get a display, and exit status 1. Its warnings
// are held back meanwhile and shown only if it starts after all.
QString gStartWarnings;

void StartMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) {
    gStartWarnings += message + QLatin1Char('\n');
    return;
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string why;
  if ((!display || !*display) && (!wayland || !*wayland))
    why = "there is no display to open its window on (DISPLAY is not set)";
  else if (display && *display)
    why = std::string("the display ") + display + " cannot be opened";
  else
    why = std::string("the display ") + wayland + " cannot be opened";
  std::fprintf(stderr, "%s: %s; start it from a desktop session, or in a virtual display: xvfb-run -a %s\n", gArgv0,
               why.c_str(), gArgv0);
  std::fflush(stderr);
  std::_Exit(1);
}
} // namespace

void EnsureApplication() {
  if (!QCoreApplication::instance()) {
    // Lives for the rest of the process: tests start and end the layer many times.
    gStartWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(StartMessageHandler);
    new QApplication(gArgc, gArgv);
    qInstallMessageHandler(previous);
    if (!gStartWarnings.isEmpty())
      std::fputs(gStartWarnings.toLocal8Bit().constData(), stderr);
    QApplication::setQuitOnLastWindowClosed(false);
    // Desktops find the program's icon and name through its desktop entry, plotvane.desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("plotvane"));
    // The toolkit has set the C library to the user's locale; numbers in labels, settings and
    // files are written and read with a decimal point whatever that locale is.
    std::setlocale(LC_NUMERIC, "C");
  }
}

int PlatformInit(const char* applicationName, int iconId) {
  EnsureApplication();
  gIconId = iconId;
  FontSans8 = CreateUiFont("Sans", 8, 0);
  FontSans10 = CreateUiFont("Sans", 10, 0);
  FontSans12 = CreateUiFont("Sans", 12, 0);
  FontSans13Bold = CreateUiFont("Sans", 13, kUiBold);
  FontSans20 = CreateUiFont("Sans", 20, 0);
  std::snprintf(gApplicationName, sizeof gApplicationName, "%s", applicationName ? applicationName : "");
  QCoreApplication::setApplicationName(QString::fromLatin1(gApplicationName));
  ClearDispatchList();
  ClearEventQueue();
  InstallToolkitHandlers();
  SetStretchDibHook(StretchHook);
  SetPrefsApplicationName(gApplicationName);
  LoadPrefs();
  return 1;
}

void PlatformShutdown() {
  DeleteFont(FontSans8);
  DeleteFont(FontSans10);
  DeleteFont(FontSans12);
  DeleteFont(FontSans13Bold);
  DeleteFont(FontSans20);
  SavePrefs();
}

const char* ApplicationName() { return gApplicationName; }
int ApplicationIconId() { return gIconId; }

bool FindResource(const char* relativePath, char* out, int capacity) {
  if (!relativePath || !out || capacity <= 0)
    return false;
  QStringList roots;
  if (QCoreApplication::instance()) {
    QString exe = QCoreApplication::applicationDirPath();
    roots << exe + QStringLiteral("/../share/plotvane/resources") << exe + QStringLiteral("/resources");
  }
#if defined(PV_RESOURCE_DIR) && defined(PV_BUILD_DIR)
  // Only a program still in its build tree falls back to the source tree: an installed one
  // uses its own copy or nothing.
  if (QCoreApplication::instance() &&
      QDir::cleanPath(QCoreApplication::applicationDirPath()).startsWith(QStringLiteral(PV_BUILD_DIR "/")))
    roots << QStringLiteral(PV_RESOURCE_DIR);
#endif
  for (const QString& root : roots) {
    QFileInfo info(root + QLatin1Char('/') + QString::fromUtf8(relativePath));
    if (info.isFile()) {
      QByteArray path = QDir::cleanPath(info.absoluteFilePath()).toUtf8();
      if (path.size() >= capacity)
        return false;
      std::memcpy(out, path.constData(), path.size() + 1);
      return true;
    }
  }
  return false;
}

const QImage& ResourceImage(const char* relativePath) {
  static QHash<QString, QImage> cache;
  QString key = QString::fromUtf8(relativePath);
  auto at = cache.find(key);
  if (at != cache.end())
    return *at;
  char path[1024];
  QImage image;
  if (FindResource(relativePath, path, sizeof path))
    image.load(QString::fromUtf8(path));
  if (!image.isNull())
    image = image.convertToFormat(QImage::Format_ARGB32);
  return *cache.insert(key, image);
}
