// Message boxes, file dialogs, the font chooser and help shown by the toolkit.
#include "../Dialogs.h"
#include "../Messages.h"
#include "Internal.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// File paths are the file system's own bytes; only what the user reads is Windows-1252.
QString FromPath(const char* path) { return QFile::decodeName(path ? path : ""); }

// A chosen path that does not fit is refused aloud: the caller would take a silent false for a
// cancelled dialog, and the user would believe the show saved.
bool ToPath(const QString& path, char* out) {
  QByteArray bytes = QFile::encodeName(path);
  if (bytes.size() > 255) {
    ShowMessage("That path is too long: Plotvane takes paths of at most 255 bytes. Choose a shorter name "
                "or folder.");
    return false;
  }
  std::memcpy(out, bytes.constData(), bytes.size() + 1);
  return true;
}

QStringList QtFilters(const char* const* pairs, int count) {
  QStringList filters;
  static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
  for (int i = 0; i < count; ++i) {
    QString description = FromCp1252(pairs[2 * i]).remove(trailingPatterns);
    QString patterns = FromCp1252(pairs[2 * i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
    if (patterns == QStringLiteral("*.*"))
      patterns = QStringLiteral("*");
    filters << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return filters;
}

QString StartPath(const char* proposed, const char* folder) {
  QString name = FromPath(proposed);
  QString dir = FromPath(folder);
  if (name.isEmpty())
    return dir;
  if (QFileInfo(name).isAbsolute() || dir.isEmpty())
    return name;
  return dir + QLatin1Char('/') + name;
}

class ToolkitMessages : public MessageHandler {
public:
  void Show(const char* text) override {
    QMessageBox box(QMessageBox::NoIcon, QString(), FromCp1252(text), QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
  }
  int AskYesNoCancel(const char* text, const char* title) override {
    QMessageBox box(QMessageBox::Question, FromCp1252(title), FromCp1252(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setEscapeButton(QMessageBox::Cancel);
    int answer = box.exec();
    return answer == QMessageBox::Yes ? 1 : answer == QMessageBox::No ? 0 : -1;
  }
  bool AskYesNo(const char* text, const char* title) override {
    QMessageBox box(QMessageBox::Question, FromCp1252(title), FromCp1252(text), QMessageBox::Yes | QMessageBox::No);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  }
};

class ToolkitDialogs : public DialogHandler {
public:
  bool OpenFile(char* path, const char* const* pairs, int count, const char* folder) override {
    QFileDialog dialog(nullptr, QString(), StartPath(path, folder));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(QtFilters(pairs, count));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
      return false;
    return ToPath(dialog.selectedFiles().first(), path);
  }
  bool SaveFile(char* path, const char* const* pairs, int count, const char* extension, const char* folder) override {
    QFileDialog dialog(nullptr, QString(), StartPath(path, folder));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(QtFilters(pairs, count));
    if (extension && *extension)
      dialog.setDefaultSuffix(QString::fromLatin1(extension[0] == '.' ? extension + 1 : extension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
      return false;
    return ToPath(dialog.selectedFiles().first(), path);
  }
  bool ChooseFont(char* face, int& height, bool& bold, bool& italic, bool& underline) override {
    QFont initial(FromCp1252(face));
    initial.setPixelSize(height > 0 ? height : 16);
    initial.setBold(bold);
    initial.setItalic(italic);
    initial.setUnderline(underline);
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, initial);
    if (!ok)
      return false;
    QByteArray family = ToCp1252(chosen.family()).left(31);
    std::memcpy(face, family.constData(), family.size() + 1);
    int pixels = chosen.pixelSize();
    if (pixels <= 0)
      pixels = static_cast<int>(chosen.pointSizeF() * 1.333 + 0.5);
    height = pixels;
    bold = chosen.bold();
    italic = chosen.italic();
    underline = chosen.underline();
    return true;
  }
  // The desktop's opener runs so that its exit status is seen: without a browser it fails with
  // a line on stderr, which a user never reads. One still running after a few seconds has the
  // browser open in its foreground and is left to run.
  bool OpenDocument(const char* path) override {
    constexpr int kStartMs = 2000;
    constexpr int kFinishMs = 5000;
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->start("xdg-open", {FromPath(path)});
    if (!opener->waitForStarted(kStartMs)) {
      delete opener;
      return QDesktopServices::openUrl(QUrl::fromLocalFile(FromPath(path)));
    }
    if (opener->waitForFinished(kFinishMs)) {
      const bool opened = opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
      delete opener;
      return opened;
    }
    QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    return true;
  }
};

ToolkitMessages gToolkitMessages;
ToolkitDialogs gToolkitDialogs;
} // namespace

void InstallToolkitHandlers() {
  // A handler a test installed first stays.
  if (MessageHandler* previous = SetMessageHandler(&gToolkitMessages))
    SetMessageHandler(previous);
  if (DialogHandler* previous = SetDialogHandler(&gToolkitDialogs))
    SetDialogHandler(previous);
}

void ShowHelp(CWindow*, const char*) {
  char path[1024];
  DialogHandler* handler = SetDialogHandler(nullptr);
  SetDialogHandler(handler);
  if (!FindResource("help/index.html", path, sizeof path)) {
    ShowMessage("The help page could not be found. It is installed as share/plotvane/resources/help/index.html.");
    return;
  }
  if (!handler || !handler->OpenDocument(path))
    ShowMessage((std::string("The help page could not be opened: no web browser was found. Open ") + path +
                 " in a browser to read it.")
                    .c_str());
}
