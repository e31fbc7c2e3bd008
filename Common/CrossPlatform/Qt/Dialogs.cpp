// Message boxes, file dialogs, the font chooser and help shown by the toolkit.
#include "../Dialogs.h"
#include "../Messages.h"
#include "Internal.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QStandardItemModel>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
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

// The compressors in a list (the keyboard moves through it, Enter accepts), the quality as a
// slider with its number beside it, and the key-frame interval for compressors that have key
// frames.
bool RunCompressionDialog(const CompressorOffer* offers, int count, CompressionChoice& choice) {
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Compression Settings"));
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QStringLiteral("Compressor:"), &dialog));
  auto* list = new QListWidget(&dialog);
  list->setObjectName(QStringLiteral("compressors"));
  for (int i = 0; i < count; ++i) {
    QString name = FromCp1252(offers[i].name);
    if (!offers[i].available)
      name += QStringLiteral(" (not on this system)");
    auto* item = new QListWidgetItem(name, list);
    if (!offers[i].available)
      item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
  }
  list->setCurrentRow(choice.selected);
  layout->addWidget(list);

  auto* form = new QFormLayout;
  auto* qualityRow = new QHBoxLayout;
  auto* slider = new QSlider(Qt::Horizontal, &dialog);
  slider->setRange(0, 100);
  auto* quality = new QSpinBox(&dialog);
  quality->setObjectName(QStringLiteral("quality"));
  quality->setRange(0, 100);
  QObject::connect(slider, &QSlider::valueChanged, quality, &QSpinBox::setValue);
  QObject::connect(quality, qOverload<int>(&QSpinBox::valueChanged), slider, &QSlider::setValue);
  quality->setValue(choice.quality);
  qualityRow->addWidget(slider, 1);
  qualityRow->addWidget(quality);
  auto* qualityLabel = new QLabel(QStringLiteral("&Quality:"), &dialog);
  qualityLabel->setBuddy(quality);
  form->addRow(qualityLabel, qualityRow);
  auto* keyFrames = new QSpinBox(&dialog);
  keyFrames->setObjectName(QStringLiteral("keyFrames"));
  keyFrames->setRange(1, kMaxKeyFrameInterval);
  keyFrames->setValue(choice.keyFrameInterval);
  keyFrames->setSuffix(QStringLiteral(" frames"));
  form->addRow(QStringLiteral("&Key frame every:"), keyFrames);
  auto* depth = new QComboBox(&dialog);
  depth->setObjectName(QStringLiteral("depth"));
  depth->addItem(QStringLiteral("Millions of Colors"));
  depth->addItem(QStringLiteral("Millions of Colors+"));
  depth->setCurrentIndex(choice.alpha ? 1 : 0);
  form->addRow(QStringLiteral("&Colors:"), depth);
  auto* keyMovie = new QCheckBox(QStringLiteral("Also make a key &movie (the alpha as grey)"), &dialog);
  keyMovie->setObjectName(QStringLiteral("keyMovie"));
  keyMovie->setChecked(choice.keyMovie);
  form->addRow(QString(), keyMovie);
  auto* exactRate = new QCheckBox(FromCp1252(choice.exactRateText.c_str()), &dialog);
  exactRate->setObjectName(QStringLiteral("exactRate"));
  exactRate->setChecked(choice.exactRate);
  exactRate->setEnabled(choice.exactRateOffered);
  exactRate->setVisible(!choice.exactRateText.empty());
  form->addRow(QString(), exactRate);
  layout->addLayout(form);
  const auto followCompressor = [&](int row) {
    const bool known = row >= 0 && row < count;
    keyFrames->setEnabled(known && offers[row].keyFrames);
    // "Millions of Colors+" only where the compressor keeps alpha.
    auto* model = qobject_cast<QStandardItemModel*>(depth->model());
    if (QStandardItem* plus = model ? model->item(1) : nullptr)
      plus->setEnabled(known && offers[row].alpha);
    if (!(known && offers[row].alpha))
      depth->setCurrentIndex(0);
    keyMovie->setEnabled(depth->currentIndex() == 1);
  };
  QObject::connect(depth, qOverload<int>(&QComboBox::currentIndexChanged), &dialog,
                   [&](int index) { keyMovie->setEnabled(index == 1); });
  QObject::connect(list, &QListWidget::currentRowChanged, &dialog, followCompressor);
  followCompressor(choice.selected);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  list->setFocus();

  if (dialog.exec() != QDialog::Accepted)
    return false;
  choice.selected = list->currentRow();
  choice.quality = quality->value();
  choice.keyFrameInterval = keyFrames->value();
  choice.alpha = depth->currentIndex() == 1;
  choice.keyMovie = choice.alpha && keyMovie->isChecked();
  choice.exactRate = choice.exactRateOffered && exactRate->isChecked();
  return true;
}

// A box's text as rich text: the toolkit wraps long lines and would break a path after any of
// its slashes, so a line that is a path (it starts with "/") is kept whole.
void SetBoxText(QMessageBox& box, const char* text) {
  QString html;
  for (const QString& line : FromCp1252(text).split(QLatin1Char('\n'))) {
    // Runs of spaces (the "  [ 5 ]" of a number) keep their width.
    const QString escaped = line.toHtmlEscaped().replace(QStringLiteral("  "), QStringLiteral(" &nbsp;"));
    // Lines are paragraphs: only a whole paragraph can be kept from wrapping.
    html += (line.startsWith(QLatin1Char('/')) ? QStringLiteral("<p style=\"margin:0; white-space:nowrap\">")
                                                : QStringLiteral("<p style=\"margin:0\">")) +
            escaped + QStringLiteral("</p>");
  }
  box.setTextFormat(Qt::RichText);
  box.setText(html);
}

class ToolkitMessages : public MessageHandler {
public:
  void Show(const char* text) override {
    QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok);
    SetBoxText(box, text);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
  }
  int AskYesNoCancel(const char* text, const char* title) override {
    QMessageBox box(QMessageBox::Question, FromCp1252(title), QString(),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    SetBoxText(box, text);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setEscapeButton(QMessageBox::Cancel);
    int answer = box.exec();
    return answer == QMessageBox::Yes ? 1 : answer == QMessageBox::No ? 0 : -1;
  }
  bool AskYesNo(const char* text, const char* title) override {
    QMessageBox box(QMessageBox::Question, FromCp1252(title), QString(), QMessageBox::Yes | QMessageBox::No);
    SetBoxText(box, text);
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
    // The toolkit's own dialog lists the families fontconfig knows, the same matching the 3D
    // text loads its outlines through; only scalable ones, since the text needs outlines.
    // A face fontconfig knows by another name (Arial, matched by its metric twin) opens on the
    // family it resolves to, and stays as it was named when the user keeps that family.
    const QString named = FromCp1252(face);
    const QString resolved = QFontInfo(QFont(named)).family();
    QFont initial(resolved);
    // A cell height in pixels shows as points at 96 dots an inch.
    initial.setPointSizeF(height > 0 ? height * 0.75 : 12);
    initial.setBold(bold);
    initial.setItalic(italic);
    initial.setUnderline(underline);
    QFontDialog dialog(initial);
    dialog.setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::ScalableFonts);
    dialog.setWindowTitle(QStringLiteral("Font"));
    if (dialog.exec() != QDialog::Accepted)
      return false;
    const QFont chosen = dialog.selectedFont();
    const QString kept = chosen.family() == resolved ? named : chosen.family();
    QByteArray family = ToCp1252(kept).left(31);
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
  bool ChooseCompression(const CompressorOffer* offers, int count, CompressionChoice& choice) override {
    return RunCompressionDialog(offers, count, choice);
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
    ShowMessage((std::string("The help page could not be opened: no web browser was found. Open this page in a "
                             "browser to read it:\n") +
                 path)
                    .c_str());
}
