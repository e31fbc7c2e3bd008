// Toolkit input turned into queued events: mouse events with client coordinates and button
// bits, key presses as WM_KEYDOWN with the virtual-key code followed by WM_CHAR where the key
// makes a character (Ctrl with a letter gives 1 to 26).
#include "Internal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
uint32_t ButtonBits(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  uint32_t bits = 0;
  if (buttons & Qt::LeftButton)
    bits |= MK_LBUTTON;
  if (buttons & Qt::RightButton)
    bits |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton)
    bits |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier)
    bits |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier)
    bits |= MK_CONTROL;
  return bits;
}

void QueueMouse(PlatformWindow* handle, uint32_t message, QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  QueueInputEvent(handle, message, ButtonBits(event->buttons(), event->modifiers()), MakeLParam(p.x(), p.y()));
}

// Repeat count 1 in the low bits; bit 30 set when the key was already down; bit 31 on release;
// kKeyShiftHeld with Shift (Shift+Tab comes as Backtab).
int32_t KeyFlags(const QKeyEvent* event, bool release) {
  uint32_t flags = 1;
  if ((event->modifiers() & Qt::ShiftModifier) || event->key() == Qt::Key_Backtab)
    flags |= static_cast<uint32_t>(kKeyShiftHeld);
  if (event->isAutoRepeat())
    flags |= 1u << 30;
  if (release)
    flags |= 3u << 30;
  return static_cast<int32_t>(flags);
}
} // namespace

uint32_t VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers) {
  bool keypad = modifiers & Qt::KeypadModifier;
  if (keypad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
      return VK_NUMPAD0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Comma: return VK_SEPARATOR;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Period: return VK_DECIMAL;
    case Qt::Key_Slash: return VK_DIVIDE;
    case Qt::Key_Enter: return VK_RETURN;
    // With Num Lock off the pad's keys move the cursor.
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Clear: return 12;
    default: break;
    }
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z)
    return static_cast<uint32_t>(key);
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return static_cast<uint32_t>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    return VK_F1 + (key - Qt::Key_F1);
  switch (key) {
  case Qt::Key_Backspace: return VK_BACK;
  case Qt::Key_Tab:
  case Qt::Key_Backtab: return VK_TAB;
  case Qt::Key_Return:
  case Qt::Key_Enter: return VK_RETURN;
  case Qt::Key_Shift: return VK_SHIFT;
  case Qt::Key_Control: return VK_CONTROL;
  case Qt::Key_Alt: return VK_MENU;
  case Qt::Key_Pause: return 19;
  case Qt::Key_CapsLock: return 20;
  case Qt::Key_Escape: return VK_ESCAPE;
  case Qt::Key_Space: return VK_SPACE;
  case Qt::Key_PageUp: return VK_PRIOR;
  case Qt::Key_PageDown: return VK_NEXT;
  case Qt::Key_End: return VK_END;
  case Qt::Key_Home: return VK_HOME;
  case Qt::Key_Left: return VK_LEFT;
  case Qt::Key_Up: return VK_UP;
  case Qt::Key_Right: return VK_RIGHT;
  case Qt::Key_Down: return VK_DOWN;
  case Qt::Key_Insert: return VK_INSERT;
  case Qt::Key_Delete: return VK_DELETE;
  case Qt::Key_Menu: return VK_APPS;
  // Shifted digits keep the digit key's code.
  case Qt::Key_Exclam: return '1';
  case Qt::Key_At: return '2';
  case Qt::Key_NumberSign: return '3';
  case Qt::Key_Dollar: return '4';
  case Qt::Key_Percent: return '5';
  case Qt::Key_AsciiCircum: return '6';
  case Qt::Key_Ampersand: return '7';
  case Qt::Key_Asterisk: return '8';
  case Qt::Key_ParenLeft: return '9';
  case Qt::Key_ParenRight: return '0';
  // The punctuation keys of a US keyboard.
  case Qt::Key_Semicolon:
  case Qt::Key_Colon: return 186;
  case Qt::Key_Equal:
  case Qt::Key_Plus: return 187;
  case Qt::Key_Comma:
  case Qt::Key_Less: return 188;
  case Qt::Key_Minus:
  case Qt::Key_Underscore: return 189;
  case Qt::Key_Period:
  case Qt::Key_Greater: return 190;
  case Qt::Key_Slash:
  case Qt::Key_Question: return 191;
  case Qt::Key_QuoteLeft:
  case Qt::Key_AsciiTilde: return 192;
  case Qt::Key_BracketLeft:
  case Qt::Key_BraceLeft: return 219;
  case Qt::Key_Backslash:
  case Qt::Key_Bar: return 220;
  case Qt::Key_BracketRight:
  case Qt::Key_BraceRight: return 221;
  case Qt::Key_Apostrophe:
  case Qt::Key_QuoteDbl: return 222;
  default: return 0;
  }
}

int CharCodeOf(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  bool ctrl = modifiers & Qt::ControlModifier;
  bool alt = modifiers & Qt::AltModifier;
  if (ctrl && !alt && key >= Qt::Key_A && key <= Qt::Key_Z)
    return key - Qt::Key_A + 1;
  switch (key) {
  case Qt::Key_Backspace: return 8;
  case Qt::Key_Tab:
  case Qt::Key_Backtab: return 9;
  case Qt::Key_Return:
  case Qt::Key_Enter: return 13;
  case Qt::Key_Escape: return 27;
  default: break;
  }
  if (alt || text.isEmpty())
    return -1;
  QChar c = text.at(0);
  if (c.unicode() < 32 || c.unicode() == 127)
    return ctrl ? c.unicode() : -1;
  QByteArray bytes = ToCp1252(QString(c));
  if (bytes.isEmpty() || bytes.at(0) == '?')
    return c == QLatin1Char('?') ? '?' : -1;
  return static_cast<unsigned char>(bytes.at(0));
}

void PvClient::mouseMoveEvent(QMouseEvent* event) { QueueMouse(handle, WM_MOUSEMOVE, event); }

void PvClient::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    QueueMouse(handle, WM_LBUTTONDOWN, event);
  else if (event->button() == Qt::RightButton)
    QueueMouse(handle, WM_RBUTTONDOWN, event);
}

void PvClient::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    QueueMouse(handle, WM_LBUTTONUP, event);
  else if (event->button() == Qt::RightButton)
    QueueMouse(handle, WM_RBUTTONUP, event);
}

void PvClient::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    QueueMouse(handle, WM_LBUTTONDBLCLK, event);
}

void PvClient::keyPressEvent(QKeyEvent* event) {
  uint32_t vk = VirtualKeyOf(event->key(), event->modifiers());
  if (vk)
    QueueInputEvent(handle, WM_KEYDOWN, vk, KeyFlags(event, false));
  int c = CharCodeOf(event->key(), event->modifiers(), event->text());
  if (c >= 0)
    QueueInputEvent(handle, WM_CHAR, static_cast<uint32_t>(c), KeyFlags(event, false));
  event->accept();
}

void PvClient::keyReleaseEvent(QKeyEvent* event) {
  uint32_t vk = VirtualKeyOf(event->key(), event->modifiers());
  if (vk && !event->isAutoRepeat())
    QueueInputEvent(handle, WM_KEYUP, vk, KeyFlags(event, true));
  event->accept();
}

void DeliverTyping(PlatformWindow* window, const QByteArray& text) {
  if (!window || !window->client)
    return;
  QWidget* client = window->client;
  // The window's own focus chain: its edit field keeps the focus the layer gave it even while
  // the toolkit has no active window (offscreen).
  QWidget* target = QApplication::focusWidget();
  if (!target || !client->isAncestorOf(target))
    target = client->window()->focusWidget();
  if (!target || !client->isAncestorOf(target) || !qobject_cast<QLineEdit*>(target))
    target = client;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString typed = FromCp1252(QByteArray(1, c).constData());
    switch (u) {
    case static_cast<unsigned char>(kTypedShiftTab):
      key = Qt::Key_Backtab;
      modifiers = Qt::ShiftModifier;
      typed = QStringLiteral("\t");
      break;
    case static_cast<unsigned char>(kTypedLeft):
    case static_cast<unsigned char>(kTypedRight):
    case static_cast<unsigned char>(kTypedPageUp):
    case static_cast<unsigned char>(kTypedPageDown): {
      static const int kKeys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown};
      key = kKeys[u - static_cast<unsigned char>(kTypedLeft)];
      typed.clear();
      break;
    }
    case '\r':
      key = Qt::Key_Return;
      break;
    case 0x1b:
      key = Qt::Key_Escape;
      break;
    case '\b':
      key = Qt::Key_Backspace;
      break;
    case '\t':
      key = Qt::Key_Tab;
      break;
    default:
      key = u < 0x80 ? static_cast<int>(QChar(u).toUpper().unicode()) : static_cast<int>(Qt::Key_unknown);
      break;
    }
    QKeyEvent press(QEvent::KeyPress, key, modifiers, typed);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, typed);
    QApplication::sendEvent(target, &release);
  }
}
