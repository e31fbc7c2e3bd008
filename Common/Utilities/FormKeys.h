// The keys that end the modal forms, as key-down or character events.
#pragma once

#include "../CrossPlatform/Events.h"

inline bool IsEnterKey(const Event& e) {
  return (e.message == WM_KEYDOWN && e.wParam == VK_RETURN) || (e.message == WM_CHAR && e.wParam == '\r');
}
inline bool IsEscapeKey(const Event& e) {
  return (e.message == WM_KEYDOWN && e.wParam == VK_ESCAPE) || (e.message == WM_CHAR && e.wParam == 0x1b);
}
// A form that closes on a key-down takes the character the key makes, queued right behind it, so
// that the window under the form does not act on the same key.
inline void TakeCharacterOf(const Event& keyDown) {
  Event next;
  if (keyDown.message == WM_KEYDOWN && PeekEvent(next) && next.message == WM_CHAR && next.window == keyDown.window)
    WaitEvent(next);
}
