#include "../../../../Common/CrossPlatform/Dialogs.h"
#include "../../../../Common/CrossPlatform/Messages.h"
#include "../../../../Common/Utilities/ChartRecords.h"
#include "LayerFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QFontDialog>
#include <QListView>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct RecordedMessages : MessageHandler {
  std::vector<std::string> shown;
  void Show(const char* text) override { shown.emplace_back(text); }
  int AskYesNoCancel(const char*, const char*) override { return -1; }
  bool AskYesNo(const char*, const char*) override { return false; }
};

// Types name into the file dialog once it is up and confirms it, as the user would.
void AnswerFileDialog(const QString& name) {
  QTimer::singleShot(0, [name] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
        dialog->selectFile(name);
        static_cast<QDialog*>(dialog)->accept(); // as the Save button does
        return;
      }
  });
}

} // namespace

using ToolkitDialogTest = LayerTest;

TEST_F(ToolkitDialogTest, APathTooLongToKeepIsRefusedWithAMessageNotTakenAsCancel) {
  RecordedMessages messages;
  MessageHandler* previous = SetMessageHandler(&messages);
  const std::string folder = folder_.string() + "/";
  FileSpec chosen;
  AnswerFileDialog(QString::fromStdString(folder + "short.pvn"));
  ASSERT_TRUE(SaveFileDialog(nullptr, chosen, "Plotvane Files (*.pvn)|*.pvn", ".pvn", nullptr));
  EXPECT_EQ(std::string(chosen.name), folder + "short.pvn");
  EXPECT_TRUE(messages.shown.empty());

  FileSpec tooLong;
  AnswerFileDialog(QString::fromStdString(folder + std::string(250, 'L') + ".pvn"));
  EXPECT_FALSE(SaveFileDialog(nullptr, tooLong, "Plotvane Files (*.pvn)|*.pvn", ".pvn", nullptr));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].find("too long"), std::string::npos) << messages.shown[0];
  SetMessageHandler(previous);
}

namespace {

// Once the compression dialog is up, presses the keys on the widget that has the focus, as the
// user would.
void PressInCompressionDialog(std::vector<int> keys) {
  QTimer::singleShot(0, [keys] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(widget);
          dialog && dialog->isVisible() && dialog->windowTitle() == QStringLiteral("Compression Settings")) {
        for (int key : keys) {
          QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
          QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
          QApplication::sendEvent(target, &press);
          QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
          QApplication::sendEvent(target, &release);
        }
        return;
      }
    ADD_FAILURE() << "no Compression Settings dialog";
  });
}

} // namespace

TEST_F(ToolkitDialogTest, CompressionSettingsAreChosenWithTheKeyboard) {
  const CompressorOffer offers[] = {
      {"Full Frames (Uncompressed)", false, true}, {"Gone", false, false}, {"Motion JPEG", false, true},
      {"H.264", true, true}};
  const struct {
    const char* what;
    std::vector<int> keys;
    bool accepted;
    int selected;
    int keyFrameInterval;
  } cases[] = {
      {"Enter takes the preselected one", {Qt::Key_Return}, true, 2, 30},
      {"Down skips what the system lacks", {Qt::Key_Up, Qt::Key_Return}, true, 0, 30},
      {"Tab reaches the key-frame interval", {Qt::Key_Down, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Up,
                                              Qt::Key_Return}, true, 3, 31},
      {"Esc cancels", {Qt::Key_Down, Qt::Key_Escape}, false, 2, 30},
  };
  for (const auto& c : cases) {
    CompressionChoice choice;
    choice.selected = 2;
    choice.quality = 75;
    choice.keyFrameInterval = 30;
    PressInCompressionDialog(c.keys);
    EXPECT_EQ(CompressionSettingsDialog(nullptr, offers, 4, choice), c.accepted) << c.what;
    EXPECT_EQ(choice.selected, c.selected) << c.what;
    EXPECT_EQ(choice.quality, 75) << c.what;
    EXPECT_EQ(choice.keyFrameInterval, c.keyFrameInterval) << c.what;
  }
}

TEST_F(ToolkitDialogTest, MillionsOfColorsPlusAndTheKeyMovieOnlyWhereTheCompressorKeepsAlpha) {
  CompressorOffer offers[2] = {{"Animation", false, true, true}, {"Motion JPEG", false, true, false}};
  const struct {
    const char* what;
    int selected;
    std::vector<int> keys;
    bool alpha;
    bool keyMovie;
  } cases[] = {
      {"the colours, then the key movie", 0,
       {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Down, Qt::Key_Tab, Qt::Key_Space, Qt::Key_Return}, true, true},
      {"Millions of Colors+ alone", 0, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Down, Qt::Key_Return}, true,
       false},
      {"a compressor without alpha offers neither", 1,
       {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Down, Qt::Key_Tab, Qt::Key_Space, Qt::Key_Return}, false,
       false},
  };
  for (const auto& c : cases) {
    CompressionChoice choice;
    choice.selected = c.selected;
    PressInCompressionDialog(c.keys);
    EXPECT_TRUE(CompressionSettingsDialog(nullptr, offers, 2, choice)) << c.what;
    EXPECT_EQ(choice.alpha, c.alpha) << c.what;
    EXPECT_EQ(choice.keyMovie, c.keyMovie) << c.what;
  }
  // Asked for alpha with a compressor that drops it, the dialog gives back plain colours.
  CompressionChoice asked;
  asked.selected = 1;
  asked.alpha = true;
  asked.keyMovie = true;
  PressInCompressionDialog({Qt::Key_Return});
  EXPECT_TRUE(CompressionSettingsDialog(nullptr, offers, 2, asked));
  EXPECT_FALSE(asked.alpha);
  EXPECT_FALSE(asked.keyMovie);
}

TEST_F(ToolkitDialogTest, FontChooserListsFontconfigFamiliesAndRewritesTheSpec) {
  // Finds the dialog once it is up, notes the families it offers and what it opened on, then
  // picks a face as the user would.
  QStringList offered;
  QFont opened;
  QTimer::singleShot(0, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QFontDialog*>(widget); dialog && dialog->isVisible()) {
        opened = dialog->currentFont();
        for (QListView* list : dialog->findChildren<QListView*>())
          for (int row = 0; list->model() && row < list->model()->rowCount(); ++row)
            offered << list->model()->index(row, 0).data().toString();
        QFont pick(QStringLiteral("Liberation Serif"));
        pick.setPointSize(24);
        pick.setBold(true);
        pick.setUnderline(true);
        dialog->setCurrentFont(pick);
        dialog->accept();
        return;
      }
  });
  FontSpec spec;
  std::snprintf(spec.face, sizeof spec.face, "Liberation Sans");
  spec.size = 48;
  spec.style = kFontItalic | kFontLit;
  spec.colour = 0x123456;
  EXPECT_EQ(ChooseFontDialog(nullptr, spec), 1);

  EXPECT_EQ(opened.family(), QStringLiteral("Liberation Sans"));
  EXPECT_NEAR(opened.pointSizeF(), 48, 0.5);
  EXPECT_TRUE(opened.italic());
  // Families the 3D text finds through fontconfig, one of them with a regular face only.
  for (const char* family : {"Liberation Sans", "Liberation Serif", "DejaVu Math TeX Gyre"})
    EXPECT_TRUE(offered.contains(QString::fromLatin1(family))) << family;

  EXPECT_STREQ(spec.face, "Liberation Serif");
  EXPECT_EQ(spec.size, 24);
  EXPECT_EQ(spec.style, kFontBold | kFontUnderline | kFontLit); // lit text is not the dialog's
  EXPECT_EQ(spec.colour, 0x123456u);
}

TEST_F(ToolkitDialogTest, FontChooserCancelledLeavesTheSpec) {
  QTimer::singleShot(0, [] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QFontDialog*>(widget); dialog && dialog->isVisible())
        dialog->reject();
  });
  FontSpec spec;
  std::snprintf(spec.face, sizeof spec.face, "Liberation Mono");
  spec.size = 18;
  spec.style = kFontBold;
  EXPECT_EQ(ChooseFontDialog(nullptr, spec), 1);
  EXPECT_STREQ(spec.face, "Liberation Mono");
  EXPECT_EQ(spec.size, 18);
  EXPECT_EQ(spec.style, kFontBold);
}

TEST_F(ToolkitDialogTest, FontChooserOpensAnAliasOnItsFamilyAndKeepsTheNameWhenKept) {
  // Arial is what fontconfig knows as Liberation Sans: the dialog opens there, and confirming
  // it unchanged leaves the show's face named as it was.
  QString opened;
  QTimer::singleShot(0, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QFontDialog*>(widget); dialog && dialog->isVisible()) {
        opened = dialog->currentFont().family();
        dialog->accept();
      }
  });
  FontSpec spec;
  std::snprintf(spec.face, sizeof spec.face, "Arial");
  spec.size = 18;
  EXPECT_EQ(ChooseFontDialog(nullptr, spec), 1);
  EXPECT_EQ(opened, QStringLiteral("Liberation Sans"));
  EXPECT_STREQ(spec.face, "Arial");
  EXPECT_EQ(spec.size, 18);
}

TEST_F(ToolkitDialogTest, HelpSaysWhereThePageIsWhenNoBrowserOpensIt) {
  // A stand-in for the desktop's opener on the search path: it fails as it does on a system
  // with no web browser, or succeeds.
  const std::filesystem::path bin = folder_ / "bin";
  std::filesystem::create_directories(bin);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  RecordedMessages messages;
  MessageHandler* previous = SetMessageHandler(&messages);
  for (const int status : {3, 0}) {
    SCOPED_TRACE(status);
    {
      std::ofstream opener(bin / "xdg-open");
      opener << "#!/bin/sh\nexit " << status << "\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    messages.shown.clear();
    ShowHelp(nullptr, "Chart.hlp");
    if (status == 0) {
      EXPECT_TRUE(messages.shown.empty());
      continue;
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find("no web browser"), std::string::npos) << messages.shown[0];
    EXPECT_NE(messages.shown[0].find("help/index.html"), std::string::npos) << messages.shown[0];
  }
  SetMessageHandler(previous);
  ::setenv("PATH", path.c_str(), 1);
}

TEST_F(ToolkitDialogTest, APathOnALineOfItsOwnIsShownWholeInAMessageBox) {
  // Long enough that the box wraps its lines, and the toolkit would break it after a slash.
  const std::string path = "/usr/local/share/plotvane/resources/help/a-folder-with-a-long-name/index.html";
  int labelWidth = 0;
  int pathWidth = 0;
  QString shown;
  QTimer::singleShot(0, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
          labelWidth = label->contentsRect().width();
          pathWidth = label->fontMetrics().horizontalAdvance(QString::fromStdString(path));
          shown = label->text();
        }
        box->close();
        return;
      }
  });
  ShowMessage(("The help page could not be opened: no web browser was found. Open this page in a browser to "
               "read it:\n" +
               path + "\nA <b> & stays text.")
                  .c_str());
  ASSERT_GT(pathWidth, 0) << "the box was shown";
  EXPECT_GE(labelWidth, pathWidth) << "the path fits on one line";
  EXPECT_TRUE(shown.contains(QStringLiteral("&lt;b&gt; &amp;"))) << shown.toStdString();
}

TEST_F(ToolkitDialogTest, EscAndTheCloseButtonAnswerAYesNoCancelQuestionWithCancel) {
  // The quit prompt and the save questions: only Yes saves, only No goes on without saving.
  const std::vector<std::pair<const char*, std::function<void(QMessageBox&)>>> answers = {
      {"Esc",
       [](QMessageBox& box) {
         QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&box, &press);
       }},
      {"close button", [](QMessageBox& box) { box.close(); }},
      {"Yes", [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }},
  };
  for (const auto& [name, answer] : answers) {
    SCOPED_TRACE(name);
    bool asked = false;
    QTimer::singleShot(0, [&asked, answer = answer] {
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
          asked = true;
          answer(*box);
          return;
        }
    });
    const int got = AskYesNoCancel("Do you want to save this show?", "Exit Application");
    EXPECT_TRUE(asked);
    EXPECT_EQ(got, std::string(name) == "Yes" ? 1 : -1);
  }
}
