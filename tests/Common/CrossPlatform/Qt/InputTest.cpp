// Toolkit input as the program receives it: the codes and packing of its handlers.
#include "../../../../Common/CrossPlatform/Qt/Internal.h"
#include "../../../../Common/CrossPlatform/Window.h"
#include "LayerFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include <vector>

namespace {
std::vector<Event> Drain() {
  std::vector<Event> events;
  Event e;
  while (QueuedEventCount() > 0 && PollEvent(e))
    if (e.message != WM_PAINT && e.message != WM_SIZE && e.message != WM_MOVE)
      events.push_back(e);
  return events;
}

// A shown 400-by-300 window with an edit field at (10, 10).
bool OpenWindowWithField(CWindow& w, CEditField& field) {
  if (!w.Create(nullptr, kStyleOverlapped) || !w.MoveTo(0, 0, 400, 300, false))
    return false;
  w.Show(kShowNormal);
  return field.Create(w, 10, 10, 100, 20, 7, FontSans10);
}

void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
}
} // namespace

TEST_F(LayerTest, KeysGiveVirtualKeyCodesAndCharacters) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    uint32_t vk;
    int character; // -1: no WM_CHAR
  } cases[] = {
      {Qt::Key_Tab, Qt::NoModifier, "\t", VK_TAB, 9},
      {Qt::Key_Return, Qt::NoModifier, "\r", VK_RETURN, 13},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r", VK_RETURN, 13},
      {Qt::Key_Backspace, Qt::NoModifier, "\b", VK_BACK, 8},
      {Qt::Key_Escape, Qt::NoModifier, "\x1b", VK_ESCAPE, 27},
      {Qt::Key_Home, Qt::NoModifier, "", VK_HOME, -1},
      {Qt::Key_End, Qt::NoModifier, "", VK_END, -1},
      {Qt::Key_Insert, Qt::NoModifier, "", VK_INSERT, -1},
      {Qt::Key_Delete, Qt::NoModifier, "", VK_DELETE, -1},
      {Qt::Key_F1, Qt::NoModifier, "", VK_F1, -1},
      {Qt::Key_F3, Qt::NoModifier, "", VK_F3, -1},
      {Qt::Key_Shift, Qt::ShiftModifier, "", VK_SHIFT, -1},
      {Qt::Key_P, Qt::NoModifier, "p", 'P', 'p'},
      {Qt::Key_P, Qt::ShiftModifier, "P", 'P', 'P'},
      {Qt::Key_0, Qt::NoModifier, "0", '0', '0'},
      {Qt::Key_Space, Qt::NoModifier, " ", VK_SPACE, ' '},
      {Qt::Key_Plus, Qt::ShiftModifier, "+", 187, '+'},
      {Qt::Key_Minus, Qt::NoModifier, "-", 189, '-'},
      {Qt::Key_NumberSign, Qt::ShiftModifier, "#", '3', '#'},
      {Qt::Key_Dollar, Qt::ShiftModifier, "$", '4', '$'},
      {Qt::Key_0, Qt::KeypadModifier, "0", VK_NUMPAD0, '0'},
      {Qt::Key_4, Qt::KeypadModifier, "4", VK_NUMPAD0 + 4, '4'},
      {Qt::Key_Asterisk, Qt::KeypadModifier, "*", VK_MULTIPLY, '*'},
      {Qt::Key_Plus, Qt::KeypadModifier, "+", VK_ADD, '+'},
      {Qt::Key_S, Qt::ControlModifier, "\x13", 'S', 19},
      {Qt::Key_Z, Qt::ControlModifier, "", 'Z', 26},
      {Qt::Key_A, Qt::ControlModifier, "", 'A', 1},
      {Qt::Key_E, Qt::NoModifier, "\xC3\xA9", 'E', 0xE9},
  };
  CWindow w;
  ASSERT_TRUE(w.Create(nullptr, kStyleOverlapped));
  ClearEventQueue();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Press(w.Handle()->client, c.key, c.modifiers, QString::fromUtf8(c.text));
    std::vector<Event> events = Drain();
    ASSERT_GE(events.size(), 1u);
    EXPECT_EQ(events[0].message, WM_KEYDOWN);
    EXPECT_EQ(events[0].wParam, c.vk);
    if (c.character < 0) {
      EXPECT_EQ(events.size(), 1u);
    } else {
      ASSERT_EQ(events.size(), 2u);
      EXPECT_EQ(events[1].message, WM_CHAR);
      EXPECT_EQ(events[1].wParam, static_cast<uint32_t>(c.character));
    }
  }
}

TEST_F(LayerTest, MouseEventsCarryClientCoordinatesAndButtons) {
  CWindow w;
  ASSERT_TRUE(w.Create(nullptr, kStyleOverlapped));
  ASSERT_TRUE(w.MoveTo(0, 0, 400, 300, false));
  w.Show(kShowNormal);
  ClearEventQueue();
  QWidget* client = w.Handle()->client;
  QPointF at(25, 40);
  QMouseEvent down(QEvent::MouseButtonPress, at, client->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                   Qt::ShiftModifier);
  QApplication::sendEvent(client, &down);
  QPointF to(-5, 41);
  QMouseEvent move(QEvent::MouseMove, to, client->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(client, &move);
  QMouseEvent up(QEvent::MouseButtonRelease, to, client->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  QApplication::sendEvent(client, &up);
  std::vector<Event> events = Drain();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(events[0].wParam, MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(LowSigned(events[0].lParam), 25);
  EXPECT_EQ(HighSigned(events[0].lParam), 40);
  EXPECT_EQ(events[1].message, WM_MOUSEMOVE);
  EXPECT_EQ(events[1].wParam, MK_LBUTTON);
  EXPECT_EQ(LowSigned(events[1].lParam), -5);
  EXPECT_EQ(events[2].message, WM_LBUTTONUP);
  EXPECT_EQ(events[2].wParam, 0u);
}

TEST_F(LayerTest, EditFieldKeepsItsKeysAndConvertsText) {
  CWindow w;
  CEditField field;
  ASSERT_TRUE(OpenWindowWithField(w, field));
  EXPECT_TRUE(IsInDispatchList(field.Handle()));
  ClearEventQueue();
  QWidget* edit = field.Handle()->edit;
  Press(edit, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  Press(edit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  Press(edit, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
  Press(edit, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  EXPECT_TRUE(Drain().empty());
  char text[64];
  EXPECT_EQ(field.GetText(text, 63), 1);
  EXPECT_STREQ(text, "a");
  field.SetText("caf\xE9 \x80", true); // Windows-1252 e acute and euro sign
  EXPECT_EQ(field.GetText(text, 63), 6);
  EXPECT_STREQ(text, "caf\xE9 \x80");
  EXPECT_EQ(field.GetText(text, 3), 3);
  EXPECT_STREQ(text, "caf");
  WindowHandle h = field.Handle();
  field.Destroy();
  field.Destroy();
  EXPECT_FALSE(IsInDispatchList(h));
  EXPECT_EQ(field.GetText(text, 63), 0);
}

TEST_F(LayerTest, TypingGoesToTheFocusAtItsPlaceInTheQueue) {
  CWindow w;
  CEditField field;
  ASSERT_TRUE(OpenWindowWithField(w, field));
  Drain();
  // The field has the focus: it keeps every key, Enter and Esc included.
  PostEvent(w.Handle(), WM_LBUTTONDOWN, 0, MakeLParam(1, 2));
  PostTyping(w.Handle(), "-25\b0\r\x1b");
  PostEvent(w.Handle(), WM_LBUTTONUP, 0, MakeLParam(3, 4));
  Event peeked;
  ASSERT_TRUE(PeekEvent(peeked));
  EXPECT_EQ(peeked.message, WM_LBUTTONDOWN);
  EXPECT_EQ(QueuedEventCount(), 3);
  std::vector<Event> events = Drain();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(events[1].message, WM_LBUTTONUP);
  char text[64];
  field.GetText(text, 63);
  EXPECT_STREQ(text, "-20");

  // Without a field the window gets the keys, in the place of the typing.
  field.Destroy();
  PostEvent(w.Handle(), WM_LBUTTONDOWN, 0, 0);
  PostTyping(w.Handle(), "a\r");
  PostEvent(w.Handle(), WM_LBUTTONUP, 0, 0);
  events.clear();
  for (const Event& e : Drain())
    if (e.message != WM_KEYUP)
      events.push_back(e);
  ASSERT_EQ(events.size(), 6u);
  const uint32_t messages[] = {WM_LBUTTONDOWN, WM_KEYDOWN, WM_CHAR, WM_KEYDOWN, WM_CHAR, WM_LBUTTONUP};
  const uint32_t params[] = {0, 'A', 'a', VK_RETURN, 13, 0};
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].message, messages[i]) << i;
    EXPECT_EQ(events[i].wParam, params[i]) << i;
  }
}

TEST_F(LayerTest, DropQueuedKeysLeavesTheRest) {
  CWindow w;
  ASSERT_TRUE(w.Create(nullptr, kStyleOverlapped));
  Drain();
  PostEvent(w.Handle(), WM_KEYDOWN, VK_RETURN, 0);
  PostEvent(w.Handle(), WM_LBUTTONDOWN, 0, 0);
  PostEvent(w.Handle(), WM_CHAR, 13, 0);
  PostEvent(w.Handle(), WM_KEYUP, VK_RETURN, 0);
  PostEvent(w.Handle(), WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(DropQueuedKeys(), 3);
  std::vector<Event> events = Drain();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(events[1].message, WM_MOUSEMOVE);
}

TEST_F(LayerTest, DrawingOnAHeldSurfaceReachesTheScreen) {
  CWindow w;
  CEditField field;
  ASSERT_TRUE(OpenWindowWithField(w, field));
  field.Destroy();
  Drain();
  // A modal form keeps its surface while it waits for input: what it drew must show meanwhile.
  DrawSurface* surface = w.GetDC();
  ASSERT_NE(surface, nullptr);
  SetDrawSurface(surface);
  FillRect(MakeColour(255, 0, 0), Rect{0, 0, 50, 50});
  Event e;
  PollEvent(e);
  QWidget* client = w.Handle()->client;
  QWidget* top = client->window();
  const QPoint at = client->mapTo(top, QPoint(10, 10));
  const QImage shown = top->screen()->grabWindow(top->winId()).toImage();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.pixelColor(at), QColor(255, 0, 0));
  w.ReleaseDC(surface);
}
