// Runs the program's start-up on Qt's offscreen platform with a scratch settings folder, and
// answers its message boxes and file dialogs from a script.
#pragma once

#include "Chart/Doc/Show.h"
#include "Chart/Main/MainWindow.h"
#include "Chart/Doc/Panes.h"
#include "Chart/Producer/Startup.h"
#include "Common/CrossPlatform/Dialogs.h"
#include "Common/CrossPlatform/Events.h"
#include "Common/CrossPlatform/Messages.h"
#include "Common/CrossPlatform/Prefs.h"
#include "Common/Utilities/Globals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

struct ScriptedAnswers : MessageHandler, DialogHandler {
  std::vector<std::string> shown;   // texts of ShowMessage
  std::vector<std::string> asked;   // titles of the questions
  std::deque<int> answers;          // AskYesNoCancel / AskYesNo answers (1 yes, 0 no, -1 cancel)
  std::deque<std::string> files;    // paths the file dialogs choose; "" cancels
  std::vector<std::string> dialogs; // "open" or "save", with the proposed name
  // Compression Settings: the compressor to pick by name ("" keeps the preselected one, as
  // Enter does; "cancel" cancels), and what the dialog offered the last time.
  std::deque<std::string> compressors;
  // The colours to pick, as the dialog's depth list and key box would: 0 Millions of Colors,
  // 1 Millions of Colors+, 2 Millions of Colors+ with a key movie; none keeps what is offered.
  std::deque<int> depths;
  bool offeredAlpha = false; // what the last dialog offered: Millions of Colors+
  std::vector<std::string> offered;
  std::string preselected;
  // The descriptions of the last open dialog's filter; of a save dialog, "description|pattern".
  std::vector<std::string> filters;
  bool browser = true;              // whether OpenDocument finds a viewer
  // Runs after each message is recorded: what the user does next (type into a form that comes
  // back, say).
  std::function<void(const std::string&)> afterMessage;
  void Show(const char* text) override {
    shown.emplace_back(text);
    if (afterMessage)
      afterMessage(shown.back());
  }
  int AskYesNoCancel(const char*, const char* title) override { return Next(title); }
  bool AskYesNo(const char*, const char* title) override { return Next(title) == 1; }
  int Next(const char* title) {
    asked.emplace_back(title);
    int a = answers.empty() ? -1 : answers.front();
    if (!answers.empty())
      answers.pop_front();
    return a;
  }
  bool Choose(char* path, const char* kind) {
    dialogs.push_back(std::string(kind) + ":" + path);
    std::string f = files.empty() ? "" : files.front();
    if (!files.empty())
      files.pop_front();
    std::snprintf(path, 256, "%s", f.c_str());
    return !f.empty();
  }
  bool OpenFile(char* path, const char* const* pairs, int count, const char*) override {
    filters.clear();
    for (int k = 0; k < count; ++k)
      filters.emplace_back(pairs[2 * k]);
    return Choose(path, "open");
  }
  bool SaveFile(char* path, const char* const* pairs, int count, const char* extension, const char*) override {
    saveExtension = extension ? extension : "";
    saveFirstFilter = count > 0 ? pairs[0] : "";
    filters.clear();
    for (int k = 0; k < count; ++k)
      filters.emplace_back(std::string(pairs[2 * k]) + "|" + pairs[2 * k + 1]);
    return Choose(path, "save");
  }
  std::string saveExtension;   // of the last save dialog
  std::string saveFirstFilter; // the description of its first filter
  bool ChooseFont(char*, int&, bool&, bool&, bool&) override { return false; }
  bool ChooseCompression(const CompressorOffer* offers, int count, CompressionChoice& choice) override {
    dialogs.emplace_back("compression");
    offered.clear();
    for (int i = 0; i < count; ++i)
      offered.emplace_back(offers[i].name);
    preselected = offered[choice.selected];
    offeredAlpha = choice.alpha;
    if (!depths.empty()) {
      choice.alpha = depths.front() >= 1;
      choice.keyMovie = depths.front() == 2;
      depths.pop_front();
    }
    const std::string pick = compressors.empty() ? "" : compressors.front();
    if (!compressors.empty())
      compressors.pop_front();
    for (int i = 0; i < count; ++i)
      if (pick == offers[i].name)
        choice.selected = i;
    return pick != "cancel";
  }
  bool OpenDocument(const char* path) override {
    dialogs.push_back(std::string("help:") + path);
    return browser;
  }
};

class ProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("pv-app-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    // The desktop's recently used files of the run go there too, never to the account's own.
    ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    ClearPrefs();
    SetMessageHandler(&script);
    SetDialogHandler(&script);
  }
  void TearDown() override {
    if (gMainWindow || gShow)
      EndProgram();
    ClearEventQueue();
    SetMessageHandler(nullptr);
    SetDialogHandler(nullptr);
    std::filesystem::remove_all(folder_);
  }
  void StoreSettings(const std::string& lines) {
    std::ofstream(folder_ / "Plotvane.ini", std::ios::binary) << "[Plotvane]\r\n" << lines;
  }
  std::string SettingsFile() const {
    std::ifstream in(folder_ / "Plotvane.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Path(const char* name) const { return (folder_ / name).string(); }
  // Runs the queued events through the main window, as the loop would, without its sleep.
  void Drain() {
    Event e;
    while (QueuedEventCount() > 0 && PollEvent(e)) {
      if (e.message == WM_QUIT) {
        quitPosted = true; // polling leaves it queued for the loop; the loop is not run here
        ClearEventQueue();
        return;
      }
      DispatchEvent(e);
    }
  }
  void Key(uint32_t message, uint32_t code) { gMainWindow->HandleEvent(message, code, 1); }
  int Flags(int id) {
    char text[64];
    int flags = -1;
    gMenuBar->GetMenuItem(id, text, sizeof text, flags);
    return flags;
  }
  ScriptedAnswers script;
  bool quitPosted = false;
  std::filesystem::path folder_;
};
