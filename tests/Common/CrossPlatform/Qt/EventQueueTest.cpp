#include "../../../../Common/CrossPlatform/Window.h"
#include "LayerFixture.h"

#include <clocale>
#include <cstdio>
#include <vector>

namespace {
// Records what reaches it.
class RecordingWindow : public CWindow {
public:
  long HandleEvent(uint32_t message, uint32_t wParam, int32_t lParam) override {
    if (message != WM_PAINT && message != WM_SIZE && message != WM_MOVE)
      seen.push_back({nullptr, message, wParam, lParam, 0, {}});
    if (message == WM_CLOSE)
      PostQuitEvent(7);
    return 1;
  }
  std::vector<Event> seen;
};
} // namespace

TEST_F(LayerTest, LoopDispatchesOwnWindowsInOrderAndEndsAtQuit) {
  RecordingWindow a, b;
  ASSERT_TRUE(a.Create(nullptr, kStyleOverlapped));
  ASSERT_TRUE(b.Create(nullptr, kStylePopup));
  ClearEventQueue();
  PostEvent(a.Handle(), WM_COMMAND, 1001, 0);
  PostEvent(nullptr, WM_COMMAND, 1002, 0); // a thread event: dropped
  PostEvent(b.Handle(), WM_CHAR, 'x', 1);
  b.Destroy();
  PostEvent(b.Handle(), WM_CHAR, 'y', 1); // the window is gone
  PostEvent(a.Handle(), WM_CLOSE, 0, 0);  // its handler posts the quit event
  PostEvent(a.Handle(), WM_COMMAND, 1003, 0);
  EXPECT_EQ(RunEventLoop(), 7);
  ASSERT_EQ(a.seen.size(), 3u);
  EXPECT_EQ(a.seen[0].wParam, 1001u);
  EXPECT_EQ(a.seen[1].message, WM_CLOSE);
  EXPECT_EQ(a.seen[2].wParam, 1003u); // queued before the quit event
  EXPECT_TRUE(b.seen.empty());
}

TEST_F(LayerTest, PollAndWaitTakeEventsWithoutDispatching) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(nullptr, kStyleOverlapped));
  ClearEventQueue();
  Event e;
  EXPECT_FALSE(PollEvent(e));
  PostEvent(w.Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
  PostEvent(w.Handle(), WM_CHAR, 27, 1);
  ASSERT_TRUE(PollEvent(e));
  EXPECT_EQ(e.window, w.Handle());
  EXPECT_EQ(e.message, WM_KEYDOWN);
  EXPECT_EQ(e.wParam, VK_ESCAPE);
  ASSERT_TRUE(WaitEvent(e));
  EXPECT_EQ(e.message, WM_CHAR);
  EXPECT_TRUE(w.seen.empty());
  DispatchEvent(e);
  ASSERT_EQ(w.seen.size(), 1u);
  // The quit event ends a modal wait but stays for the program's own loop.
  PostQuitEvent(3);
  EXPECT_FALSE(WaitEvent(e));
  EXPECT_EQ(RunEventLoop(), 3);
}

TEST_F(LayerTest, DispatchListHoldsAtMost256AndKeepsOrderOnRemoval) {
  std::vector<CWindow> windows(258);
  for (CWindow& w : windows)
    ASSERT_TRUE(w.Create(nullptr, kStylePopup));
  EXPECT_EQ(DispatchListCount(), kMaxDispatchWindows);
  EXPECT_FALSE(IsInDispatchList(windows[256].Handle()));
  WindowHandle third = windows[3].Handle();
  windows[2].Destroy();
  EXPECT_EQ(DispatchListEntry(2), third);
  EXPECT_EQ(DispatchListCount(), kMaxDispatchWindows - 1);
  RemoveFromDispatchList(nullptr); // unknown: ignored
  EXPECT_EQ(DispatchListCount(), kMaxDispatchWindows - 1);
}

TEST_F(LayerTest, PaintRequestsMergeUntilHandled) {
  CWindow w;
  ASSERT_TRUE(w.Create(nullptr, kStyleOverlapped));
  ClearEventQueue();
  w.Invalidate();
  w.Invalidate();
  EXPECT_EQ(QueuedEventCount(), 1);
  Event e;
  ASSERT_TRUE(PollEvent(e));
  EXPECT_EQ(e.message, WM_PAINT);
  w.Invalidate();
  EXPECT_EQ(QueuedEventCount(), 1);
}

TEST_F(LayerTest, PackingOfCoordinates) {
  int32_t l = MakeLParam(-3, 700);
  EXPECT_EQ(LowSigned(l), -3);
  EXPECT_EQ(HighSigned(l), 700);
  EXPECT_EQ(LowWord(0x00050001u), 1u);
  EXPECT_EQ(HighWord(0x00050001u), 5u);
}

TEST_F(LayerTest, ClocksAdvance) {
  int64_t a = PerfCounter();
  uint32_t t = TickCount();
  int64_t b = PerfCounter();
  EXPECT_GE(b, a);
  EXPECT_GT(PerfFrequency(), 1000);
  EXPECT_GE(TickCount(), t);
}

namespace {
// The layer started under a user locale other than plain C.
class LayerInUserLocaleTest : public LayerTest {
protected:
  void SetUp() override {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    LayerTest::SetUp();
  }
  void TearDown() override {
    LayerTest::TearDown();
    ::unsetenv("LC_ALL");
  }
};
} // namespace

TEST_F(LayerInUserLocaleTest, NumbersAreWrittenAndReadAsInTheCLocale) {
  // The toolkit takes the user's locale at start; numbers in texts and files must not follow it
  // (a decimal comma would be cut off where a value is read back).
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", 29.97);
  EXPECT_STREQ(text, "29.97");
}
