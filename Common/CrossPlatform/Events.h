// The layer's event queue and loop. Events keep the Win32 numbering and packing: handlers
// switch on these message numbers, virtual-key codes and the 16-bit packing of coordinates.
#pragma once

#include "Types.h"

#include <cstdint>

// A window or edit field made by the layer. Opaque above the layer; null means "no window".
struct PlatformWindow;
using WindowHandle = PlatformWindow*;

// Message numbers.
constexpr uint32_t WM_MOVE = 3;
constexpr uint32_t WM_SIZE = 5;
constexpr uint32_t WM_PAINT = 15;
constexpr uint32_t WM_CLOSE = 16;
constexpr uint32_t WM_QUIT = 18;
constexpr uint32_t WM_KEYDOWN = 256;
constexpr uint32_t WM_KEYUP = 257;
constexpr uint32_t WM_CHAR = 258;
constexpr uint32_t WM_COMMAND = 273;
constexpr uint32_t WM_TIMER = 275;
constexpr uint32_t WM_HSCROLL = 276;
constexpr uint32_t WM_VSCROLL = 277;
constexpr uint32_t WM_MOUSEMOVE = 512;
constexpr uint32_t WM_LBUTTONDOWN = 513;
constexpr uint32_t WM_LBUTTONUP = 514;
constexpr uint32_t WM_LBUTTONDBLCLK = 515;
constexpr uint32_t WM_RBUTTONDOWN = 516;
constexpr uint32_t WM_RBUTTONUP = 517;
// A file dropped on a top-level window: wParam is the drop's number (DroppedFile), lParam the
// point in the window's client area.
constexpr uint32_t WM_DROPFILES = 563;
// The panes' private cancel-drag event; handed directly to HandleEvent, never queued.
constexpr uint32_t kCancelDragEvent = 1234532;
// A key an edit field reports to the window it lies in instead of acting on it (see
// CEditField::ReportKeys): wParam is VK_TAB, VK_RETURN or VK_ESCAPE, lParam has kKeyShiftHeld
// when Shift was held. Queued to the owner window, so the forms and panes take it in turn.
constexpr uint32_t kEditFieldKeyEvent = 0x0400 + 31;

// Mouse-button and modifier bits in wParam of mouse events.
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;

// Scroll requests (low 16 bits of wParam of WM_HSCROLL and WM_VSCROLL).
constexpr uint32_t SB_LINEUP = 0;
constexpr uint32_t SB_LINEDOWN = 1;
constexpr uint32_t SB_PAGEUP = 2;
constexpr uint32_t SB_PAGEDOWN = 3;
constexpr uint32_t SB_THUMBPOSITION = 4;
constexpr uint32_t SB_THUMBTRACK = 5;
constexpr uint32_t SB_ENDSCROLL = 8;

// Virtual-key codes the program uses. Letters and digits are their upper-case ASCII codes.
constexpr uint32_t VK_BACK = 8;
constexpr uint32_t VK_TAB = 9;
constexpr uint32_t VK_RETURN = 13;
constexpr uint32_t VK_SHIFT = 16;
constexpr uint32_t VK_CONTROL = 17;
constexpr uint32_t VK_MENU = 18;
constexpr uint32_t VK_ESCAPE = 27;
constexpr uint32_t VK_SPACE = 32;
constexpr uint32_t VK_PRIOR = 33;
constexpr uint32_t VK_NEXT = 34;
constexpr uint32_t VK_END = 35;
constexpr uint32_t VK_HOME = 36;
constexpr uint32_t VK_LEFT = 37;
constexpr uint32_t VK_UP = 38;
constexpr uint32_t VK_RIGHT = 39;
constexpr uint32_t VK_DOWN = 40;
constexpr uint32_t VK_INSERT = 45;
constexpr uint32_t VK_DELETE = 46;
constexpr uint32_t VK_NUMPAD0 = 96; // to VK_NUMPAD9 = 105
constexpr uint32_t VK_MULTIPLY = 106;
constexpr uint32_t VK_ADD = 107;
constexpr uint32_t VK_SEPARATOR = 108;
constexpr uint32_t VK_SUBTRACT = 109;
constexpr uint32_t VK_DECIMAL = 110;
constexpr uint32_t VK_DIVIDE = 111;
constexpr uint32_t VK_F1 = 112; // to VK_F12 = 123
constexpr uint32_t VK_F3 = 114;
constexpr uint32_t VK_F10 = 121;
constexpr uint32_t VK_APPS = 93; // the Menu key

// In lParam of WM_KEYDOWN and WM_CHAR (and kEditFieldKeyEvent): Shift was held with the key, as
// Win32 programs learn from GetKeyState(VK_SHIFT). Bit 25 is unused by the platform's flags.
constexpr int32_t kKeyShiftHeld = 1 << 25;
inline bool ShiftHeld(int32_t keyFlags) { return (keyFlags & kKeyShiftHeld) != 0; }

// Packing of lParam: x (or width) in the low 16 bits, y (or height) in the high 16 bits.
constexpr int32_t MakeLParam(int low, int high) {
  return static_cast<int32_t>((static_cast<uint32_t>(low) & 0xffffu) | ((static_cast<uint32_t>(high) & 0xffffu) << 16));
}
// Signed halves, as mouse coordinates need them (a drag left of the window gives x < 0).
constexpr int LowSigned(int32_t value) { return static_cast<int16_t>(static_cast<uint32_t>(value) & 0xffffu); }
constexpr int HighSigned(int32_t value) { return static_cast<int16_t>((static_cast<uint32_t>(value) >> 16) & 0xffffu); }
constexpr unsigned LowWord(uint32_t value) { return value & 0xffffu; }
constexpr unsigned HighWord(uint32_t value) { return (value >> 16) & 0xffffu; }

// One queued event. time is TickCount when it was queued; point is the pointer in screen pixels.
struct Event {
  WindowHandle window = nullptr;
  uint32_t message = 0;
  uint32_t wParam = 0;
  int32_t lParam = 0;
  uint32_t time = 0;
  Point point;
};

// Sleeps 10 ms, waits for the next event and hands it to its window's HandleEvent if the window
// is in the dispatch list (others are dropped), until WM_QUIT; returns the quit event's wParam.
int RunEventLoop();
// Lets the toolkit deliver what it has (painting what was drawn) without waiting, then takes the
// oldest queued event if there is one. The event is consumed, not dispatched.
bool PollEvent(Event& event);
// The same, waiting for an event. Returns false at WM_QUIT, which stays queued so the program's
// own loop still ends.
bool WaitEvent(Event& event);
// Dispatches an event that PollEvent or WaitEvent returned, as RunEventLoop would.
void DispatchEvent(const Event& event);
// Appends an event for a window (null for a thread event, which only WM_QUIT makes useful).
bool PostEvent(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam);
// Queues WM_TIMER with wParam id for the window every milliseconds from now on (at most one of
// them waiting in the queue at a time), until KillWindowTimer or the window's end. Setting it again
// restarts it with the new period. False for no window.
bool SetWindowTimer(WindowHandle window, uint32_t id, int milliseconds);
void KillWindowTimer(WindowHandle window, uint32_t id);
// Appends WM_QUIT with the exit code.
void PostQuitEvent(int exitCode);
// Keystrokes a user types at this point of the input (Windows-1252; "\r" is Enter, "\x1b" Esc,
// "\b" Backspace, "\t" Tab, and the kTyped... keys below). When the queue reaches them each character is pressed and released
// on what has the keyboard focus in the window: its focused edit field, which keeps them, or else
// the window itself, whose WM_KEYDOWN and WM_CHAR events then take their place in the queue.
bool PostTyping(WindowHandle window, const char* text);
// The path of the file a WM_DROPFILES event brought (Windows-1252, at most capacity - 1 bytes);
// false when the number names no drop or the path does not fit. Each drop is kept until the next.
bool DroppedFile(uint32_t drop, char* path, int capacity);
// Appends a WM_DROPFILES event for a file dropped at a point of the window's client area, as the
// desktop's drag and drop does (tests use it).
bool PostDroppedFile(WindowHandle window, const char* path, int x, int y);
// Keys without a character in a PostTyping text (control characters no key types by itself):
// Shift+Tab, the Left and Right arrows, Page Up and Page Down.
constexpr char kTypedShiftTab = '\x0b';
constexpr char kTypedLeft = '\x1c';
constexpr char kTypedRight = '\x1d';
constexpr char kTypedPageUp = '\x1e';
constexpr char kTypedPageDown = '\x1f';

// The oldest queued event, left in the queue; false when there is none.
bool PeekEvent(Event& event);
// Drops the key-down, key-up and character events waiting in the queue (what was typed before a
// modal form opened); returns how many.
int DropQueuedKeys();
// Number of events waiting in the queue; drops them all with Clear (tests and teardown).
int QueuedEventCount();
void ClearEventQueue();

// The dispatch list: the program's own windows and edit fields, at most 256, in creation order.
constexpr int kMaxDispatchWindows = 256;
bool AddToDispatchList(WindowHandle window);      // false when full (the window is not listed)
void RemoveFromDispatchList(WindowHandle window); // keeps the order of the rest; unknown is ignored
bool IsInDispatchList(WindowHandle window);
int DispatchListCount();
WindowHandle DispatchListEntry(int index);

// Clocks. TickCount: milliseconds since the system started. PerfCounter counts PerfFrequency per second.
uint32_t TickCount();
int64_t PerfFrequency();
int64_t PerfCounter();
