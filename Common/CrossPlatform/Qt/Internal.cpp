// The boundary conversions every Qt file of the layer uses.
#include "Internal.h"

#include "../../Utilities/Codepage.h"

#include <cstring>
#include <string>

QString FromCp1252(const char* text) {
  if (!text)
    return QString();
  return QString::fromStdString(Windows1252ToUtf8(text, std::strlen(text)));
}

QByteArray ToCp1252(const QString& text) {
  std::string bytes = text.toStdString();
  Utf8ToWindows1252(bytes);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QColor ToQColor(PackedColour c) { return QColor(ColourRed(c), ColourGreen(c), ColourBlue(c)); }

PackedColour FromQRgb(QRgb rgb) { return MakeColour(qRed(rgb), qGreen(rgb), qBlue(rgb)); }
