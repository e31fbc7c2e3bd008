// A shown window for the modal forms to run on, with the layer started offscreen, and file
// dialogs answered from a list.
#pragma once

#include "Common/CrossPlatform/Dialogs.h"
#include "Common/CrossPlatform/Events.h"
#include "Common/CrossPlatform/Window.h"
#include "tests/Common/CrossPlatform/Qt/LayerFixture.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

struct ScriptedFiles : DialogHandler {
  std::deque<std::string> answers; // "" cancels
  std::vector<std::string> filters; // the filter pairs joined by "|", per dialog
  std::vector<std::string> folders; // the starting folder, per dialog
  std::vector<std::string> proposed;
  std::function<void()> onOpen; // runs while the dialog would be showing
  bool OpenFile(char* path, const char* const* pairs, int count, const char* initialFolder) override {
    if (onOpen)
      onOpen();
    std::string joined;
    for (int i = 0; i < 2 * count; ++i)
      joined += std::string(pairs[i]) + "|";
    filters.push_back(joined);
    folders.emplace_back(initialFolder ? initialFolder : "");
    proposed.emplace_back(path);
    std::string answer = answers.empty() ? "" : answers.front();
    if (!answers.empty())
      answers.pop_front();
    std::snprintf(path, 256, "%s", answer.c_str());
    return !answer.empty();
  }
  bool SaveFile(char*, const char* const*, int, const char*, const char*) override { return false; }
  bool ChooseFont(char*, int&, bool&, bool&, bool&) override { return false; }
  bool OpenDocument(const char*) override { return false; }
};

// Counts the events a window is handed.
class CountingWindow : public CWindow {
public:
  long HandleEvent(uint32_t message, uint32_t, int32_t) override {
    if (message != WM_PAINT && message != WM_SIZE && message != WM_MOVE)
      ++handled;
    return 0;
  }
  int handled = 0;
};

class FormTest : public LayerTest {
public:
  void SetUp() override {
    LayerTest::SetUp();
    SetDialogHandler(&files);
    ASSERT_TRUE(host.Create(nullptr, kStyleOverlapped));
    host.MoveTo(0, 0, 800, 600, false);
    host.Show(kShowNormal);
    ASSERT_TRUE(other.Create(nullptr, kStyleOverlapped));
    other.MoveTo(820, 0, 1000, 200, false);
    other.Show(kShowNormal);
    Settle();
  }
  void TearDown() override {
    SetDialogHandler(nullptr);
    other.Destroy();
    host.Destroy();
    LayerTest::TearDown();
  }
  // Lets the toolkit place and show the windows and drops what that queued.
  static void Settle() {
    Event e;
    for (int i = 0; i < 100 && PollEvent(e); ++i) {
    }
    ClearEventQueue();
  }
  void Press(int x, int y) { PostEvent(host.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(x, y)); }
  void Release(int x, int y) { PostEvent(host.Handle(), WM_LBUTTONUP, 0, MakeLParam(x, y)); }
  void Move(int x, int y) { PostEvent(host.Handle(), WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(x, y)); }
  void Click(int x, int y) {
    Press(x, y);
    Release(x, y);
  }
  void Type(const char* text) { PostTyping(host.Handle(), text); }
  PackedColour Pixel(int x, int y) {
    PackedColour c = 0x123456;
    EXPECT_TRUE(host.ReadPixel(x, y, c)) << x << "," << y;
    return c;
  }

  ScriptedFiles files;
  CWindow host;
  CountingWindow other;
};
