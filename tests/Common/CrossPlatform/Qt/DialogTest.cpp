#include "../../../../Common/CrossPlatform/Dialogs.h"
#include "../../../../Common/CrossPlatform/Messages.h"
#include "LayerFixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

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
