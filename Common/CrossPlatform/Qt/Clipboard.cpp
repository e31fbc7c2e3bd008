// Clipboard text converted to and from Windows-1252 at the boundary.
#include "../Clipboard.h"
#include "Internal.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cstring>

long ReadClipboardText(char* buffer, long maximum) {
  EnsureApplication();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard || !buffer || maximum <= 0)
    return 0;
  QString text = clipboard->text();
  if (text.isEmpty())
    return 0;
  QByteArray bytes = ToCp1252(text);
  // The platform's text block holds the terminating NUL, and the count includes it.
  long size = static_cast<long>(bytes.size()) + 1;
  long count = size < maximum ? size : maximum;
  std::memcpy(buffer, bytes.constData(), static_cast<size_t>(count));
  return count;
}

bool WriteClipboardText(const char* text) {
  EnsureApplication();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard)
    return false;
  clipboard->setText(FromCp1252(text));
  return true;
}
