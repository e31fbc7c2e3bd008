#include "../../../../Common/CrossPlatform/Window.h"
#include "LayerFixture.h"

#include <cstring>

TEST_F(LayerTest, MenuItemsShowShortcutLabelsAndStates) {
  CWindow w;
  ASSERT_TRUE(w.Create(nullptr, kStyleOverlapped));
  CMenuBar bar;
  ASSERT_TRUE(bar.Attach(w));
  ASSERT_TRUE(bar.AddMenu("Edit"));
  bar.AddMenuItem(9001, "Cut/X", 0);
  bar.AddMenuItem(-1, "ignored", 0);
  bar.AddMenuItem(9003, "Delete", 2);
  bar.AddMenuItem(1001, "Show TV Safe Area", 1);
  char text[64];
  int flags = -1;
  ASSERT_TRUE(bar.GetMenuItem(9001, text, sizeof text, flags));
  EXPECT_STREQ(text, "Cut\tCtrl+X");
  EXPECT_EQ(flags, 0);
  ASSERT_TRUE(bar.GetMenuItem(9003, text, sizeof text, flags));
  EXPECT_STREQ(text, "Delete");
  EXPECT_EQ(flags, 2);
  ASSERT_TRUE(bar.GetMenuItem(1001, text, sizeof text, flags));
  EXPECT_EQ(flags, 1);
  int ids[8];
  ASSERT_EQ(bar.GetMenuItemIds(0, ids, 8), 4);
  EXPECT_EQ(ids[1], -1);
  EXPECT_FALSE(bar.GetMenuItem(-1, text, sizeof text, flags));

  EXPECT_TRUE(bar.SetMenuItemCheck(9003, false)); // grayed becomes enabled, unchecked
  bar.GetMenuItem(9003, text, sizeof text, flags);
  EXPECT_EQ(flags, 0);
  EXPECT_TRUE(bar.SetMenuItemState(9001, 1 | 2));
  bar.GetMenuItem(9001, text, sizeof text, flags);
  EXPECT_EQ(flags, 3);
  EXPECT_STREQ(text, "Cut\tCtrl+X");
  EXPECT_TRUE(bar.SetMenuItemState(9001, 4));
  bar.GetMenuItem(9001, text, sizeof text, flags);
  EXPECT_EQ(flags, 2);
  EXPECT_FALSE(bar.SetMenuItemState(4242, 0));

  // States set again and again (as every frame of a movie does) or in any order read back as set.
  const int sequence[] = {0, 0, 1, 1, 2, 3, 3, 0, 4, 1, 5, 0, 2, 2, 1, 0};
  for (const int state : sequence) {
    ASSERT_TRUE(bar.SetMenuItemState(1001, state));
    bar.GetMenuItem(1001, text, sizeof text, flags);
    EXPECT_EQ(flags, (state & 1) | (state & (2 | 4) ? 2 : 0)) << "after " << state;
  }
}

TEST_F(LayerTest, ScrollRequestsMoveTheBarAndRedraw) {
  class Counting : public CWindow {
  public:
    void Draw() override { ++draws; }
    int draws = 0;
  } w;
  ASSERT_TRUE(w.Create(nullptr, kStyleOverlapped | kStyleHScroll));
  ASSERT_TRUE(w.MoveTo(0, 0, 300, 200, false));
  w.SetScrollRanges(1000, 0, 200, 0, true);
  Rect client;
  w.GetClientRect(client);
  int page = client.Width();
  ASSERT_EQ(page, 300);
  w.HandleScroll(WM_HSCROLL, SB_LINEDOWN, 60);
  EXPECT_EQ(w.GetHScrollPos(), 60);
  w.HandleScroll(WM_HSCROLL, SB_PAGEDOWN, 60);
  EXPECT_EQ(w.GetHScrollPos(), 60 + page);
  w.HandleScroll(WM_HSCROLL, SB_LINEUP, 60);
  EXPECT_EQ(w.GetHScrollPos(), page);
  EXPECT_EQ(w.draws, 3);
  w.HandleScroll(WM_HSCROLL, SB_THUMBPOSITION, 60);
  w.HandleScroll(WM_HSCROLL, SB_ENDSCROLL, 60);
  EXPECT_EQ(w.draws, 3);
  for (int i = 0; i < 40; ++i)
    w.HandleScroll(WM_HSCROLL, SB_PAGEDOWN, 60);
  EXPECT_EQ(w.GetHScrollPos(), 1000 - 200 + 1); // clamped to the last page
  w.HandleScroll(WM_HSCROLL, SB_PAGEUP, 60);
  w.SetScrollRanges(1000, 0, 200, 0, true);
  EXPECT_EQ(w.GetHScrollPos(), 0);
}

TEST_F(LayerTest, PanesArePlacedFromScreenCoordinates) {
  CWindow main, pane;
  ASSERT_TRUE(main.Create(nullptr, kStyleOverlapped));
  CMenuBar bar;
  bar.Attach(main);
  bar.AddMenu("File");
  ASSERT_TRUE(main.MoveTo(0, 0, 700, 500, false));
  main.Show(kShowNormal);
  ASSERT_TRUE(pane.Create(main.Handle(), kStylePopup));
  Rect outer;
  ASSERT_TRUE(main.GetWindowRect(outer));
  // The client area starts below the caption, the menu and the frame.
  int clientTop = outer.top + CaptionHeight() + MenuBarHeight() + DialogFrameWidth();
  int clientLeft = outer.left + DialogFrameWidth();
  ASSERT_TRUE(pane.MoveTo(clientLeft + 30, clientTop + 20, clientLeft + 230, clientTop + 120, false));
  pane.Show(kShowNormal);
  Rect r;
  ASSERT_TRUE(pane.GetWindowRect(r));
  EXPECT_EQ(r.left, clientLeft + 30);
  EXPECT_EQ(r.top, clientTop + 20);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 100);
  Point p = ScreenToOwner(pane, Point{clientLeft + 30, clientTop + 20});
  EXPECT_EQ(p.x, 30);
  EXPECT_EQ(p.y, 20);
}
