// Windows, menus, edit fields, scroll bars and cursors of the window layer.
// Every window has a backing image the size of its client area: GetDC gives a surface over it,
// drawing changes the image, and the image reaches the screen whenever the layer lets the
// toolkit run (every PollEvent and WaitEvent, and the event loop).
#pragma once

#include "Events.h"
#include "Platform.h"
#include "Types.h"

#include <cstdint>

// Style flags of CWindow::Create (they combine).
constexpr int kStyleOverlapped = 0x80; // caption, system menu, sizing border, min and max boxes
constexpr int kStyleNoMinimize = 0x100;
constexpr int kStylePopup = 0x02;
constexpr int kStyleCaption = 0x08;
constexpr int kStyleSizing = 0x04;
constexpr int kStyleBorder = 0x01;
constexpr int kStyleSystemMenu = 0x10;
constexpr int kStyleHScroll = 0x20;
constexpr int kStyleVScroll = 0x40;

// Menu item flags of CMenuBar::AddMenuItem and SetMenuItemState.
constexpr int kMenuPlain = 0;
constexpr int kMenuChecked = 1;
constexpr int kMenuGrayed = 2;
constexpr int kMenuDisabled = 4;
constexpr int kMenuHidden = 8; // not shown, and left out of GetMenuItemIds

// Show modes.
constexpr int kShowHide = 0;
constexpr int kShowNormal = 1;
constexpr int kShowMaximized = 2;

// The base of every program window. A window made with an owner is placed inside the owner's
// client area (a pane); one made without is a top-level window.
class CWindow {
public:
  CWindow();
  virtual ~CWindow();
  CWindow(const CWindow&) = delete;
  CWindow& operator=(const CWindow&) = delete;

  // Receives every event of the window; the result is not used. The base does nothing.
  virtual long HandleEvent(uint32_t message, uint32_t wParam, int32_t lParam);
  // Repaints the whole client area. The base does nothing.
  virtual void Draw();

  // Makes the platform window, hidden and of size 0 by 0, and appends it to the dispatch list.
  // With an owner handle the window lies in the owner's client area. Returns false on failure.
  bool Create(WindowHandle ownerHandle, int styleFlags);
  // Removes the window from the dispatch list and destroys the platform window.
  void Destroy();
  WindowHandle Handle() const { return handle_; }
  const char* ClassName() const { return className_; }

  // Places the window at (left, top)-(right, bottom). A top-level window takes screen
  // coordinates; a pane takes the screen coordinates its owner's layout computes, converted to
  // the owner's client area by ScreenToOwner.
  bool MoveTo(const Rect& rect, bool repaint);
  bool MoveTo(int left, int top, int right, int bottom, bool repaint);
  // 0 hides, 1 shows in its current size, 2 shows maximised; other values do nothing.
  bool Show(int mode);
  bool SetTitle(const char* text);       // Windows-1252
  bool GetClientRect(Rect& rect) const;  // origin 0, 0
  bool GetWindowRect(Rect& rect) const;  // screen coordinates, frame included
  bool IsVisible() const;

  void ShowScrollBars(bool horizontal, bool vertical);
  void SetScrollRanges(int horizontalMax, int verticalMax, int horizontalPage, int verticalPage, bool redraw);
  void SetHScrollPos(int position, bool redraw);
  int GetHScrollPos() const;
  void SetVScrollPos(int position, bool redraw);
  int GetVScrollPos() const;
  // The standard reaction to WM_HSCROLL and WM_VSCROLL: line, page and thumb-track requests
  // move the bar (clamped) and call Draw; other requests do nothing.
  void HandleScroll(uint32_t message, uint32_t wParam, int lineStep);

  // A surface over the backing image for drawing (with default state); ReleaseDC deletes it and
  // schedules the repaint. Null without a platform window.
  DrawSurface* GetDC();
  // The same for drawing only inside area (client pixels): the release repaints just that part,
  // so a small box drawn every frame does not repaint the window and the panes over it.
  DrawSurface* GetDC(const Rect& area);
  void ReleaseDC(DrawSurface* surface);
  // Asks for a WM_PAINT (queued once however often asked before it is handled).
  void Invalidate();
  // Reads one pixel of the backing image (client coordinates); false outside or without a window.
  bool ReadPixel(int x, int y, PackedColour& colour) const;

  // A finished frame: 24-bit blue, green, red rows, bottom row first, each rowBytes long, copied
  // into the backing image at the top left (stretched to the client size when the sizes differ).
  // The window that shows the renderer's frames hands them on through it.
  void PresentFrame(const uint8_t* pixels, int width, int height, int rowBytes);

  CWindow* owner = nullptr; // the derived constructors set it to the main window

private:
  WindowHandle handle_ = nullptr;
  char className_[65] = {};
};

// The one conversion of a screen point to a pane's owner's client coordinates; a window
// without an owner keeps screen coordinates.
Point ScreenToOwner(const CWindow& window, Point screen);

// Platform metrics in pixels.
int MenuBarHeight();
int CaptionHeight();
int HScrollArrowWidth();
int DialogFrameWidth();
// The screen size in pixels (the available desktop area).
Rect ScreenRect();

// The menu bar of the one main window.
class CMenuBar {
public:
  CMenuBar() = default;
  ~CMenuBar();
  CMenuBar(const CMenuBar&) = delete;
  CMenuBar& operator=(const CMenuBar&) = delete;

  // Creates an empty menu bar on the window. Choosing an item queues WM_COMMAND with its id.
  bool Attach(CWindow& window);
  // A new drop-down menu; later items go to it. mnemonic (0 for none) is the letter of the title
  // underlined for Alt+letter, its first occurrence in either case.
  bool AddMenu(const char* title, char mnemonic = 0);
  // Id -1 makes a separator. Flags: 1 check mark, 2 grayed. "Load Show/O" shows as "Load Show"
  // with the shortcut label Ctrl+O (a label only: the keys arrive as WM_CHAR control codes).
  // mnemonic as for AddMenu: the letter that picks the item while its menu is open.
  bool AddMenuItem(int id, const char* text, int flags, char mnemonic = 0);
  // A separator with an id of its own, so SetMenuItemState can hide it with the items it sets off.
  bool AddMenuSeparator(int id);
  // The item's text and mnemonic, as AddMenuItem takes them; its flags stay.
  bool SetMenuItemText(int id, const char* text, char mnemonic = 0);
  // Opens the first menu for the keyboard (F10 and the Menu key): arrows move, Enter chooses,
  // Esc closes. False without a menu.
  bool OpenForKeyboard();
  // The menu whose drop-down is open, -1 when none is; CloseMenus closes it.
  int OpenMenu() const;
  void CloseMenus();
  // The mnemonic of a menu, or of an item (0 for none): the letter shown underlined.
  char MenuMnemonic(int menu) const;
  char ItemMnemonic(int id) const;
  // Flags: 1 check mark, 2 grayed, 4 disabled, 8 hidden, 0 plain enabled. The text is kept.
  bool SetMenuItemState(int id, int flags);
  // A check mark or none; any grayed state is cleared.
  bool SetMenuItemCheck(int id, bool on);

  // Queries for tests and the help page: the item's text as built (with "\tCtrl+X"), its flags
  // (1 checked, 2 grayed, 8 hidden), and the menus' titles and the ids of their shown items in
  // order. False for unknown ids.
  bool GetMenuItem(int id, char* text, int capacity, int& flags) const;
  int MenuCount() const;
  bool GetMenuTitle(int menu, char* text, int capacity) const;
  // Ids of the items of one menu in order, -1 for separators; returns the count (up to maximum).
  int GetMenuItemIds(int menu, int* ids, int maximum) const;

private:
  struct Impl;
  Impl* impl_ = nullptr; // owned
  CWindow* owner_ = nullptr;
};
// The main window's menu bar, owned by the program; null while there is none.
extern CMenuBar* gMenuBar;

// A single-line edit field inside a window. Its keys and clicks stay with the field (also Enter
// and Esc); the program reads it with GetText and ends it with Destroy.
class CEditField {
public:
  CEditField() = default;
  ~CEditField() { Destroy(); }
  CEditField(const CEditField&) = delete;
  CEditField& operator=(const CEditField&) = delete;

  // Bordered, at (x, y) in the owner's client area; shown, focused, with the font if given.
  bool Create(CWindow& owner, int x, int y, int width, int height, int controlId, FontHandle font);
  // The keys the field hands to its owner window as kEditFieldKeyEvent instead of keeping them:
  // any of kReportTab (Tab and Shift+Tab), kReportEnter, kReportEscape. None at Create.
  static constexpr unsigned kReportTab = 1;
  static constexpr unsigned kReportEnter = 2;
  static constexpr unsigned kReportEscape = 4;
  void ReportKeys(unsigned keys);
  void SetFont(FontHandle font);
  void SetText(const char* text, bool selectAll); // Windows-1252
  void Select(int first, int last);               // -1 means the end
  void Focus();
  void Show();
  // Copies at most capacity characters (Windows-1252) and a terminator; returns the length.
  int GetText(char* buffer, int capacity) const;
  void Destroy(); // a second call does nothing
  bool Exists() const { return handle_ != nullptr; }
  WindowHandle Handle() const { return handle_; }
  int ControlId() const { return controlId_; }

private:
  WindowHandle handle_ = nullptr;
  int controlId_ = 0;
};

// Cursor kinds of SetCursorKind; other kinds hide the cursor.
enum CursorKind : int {
  kCursorArrow = 1,
  kCursorCrossHair = 2,
  kCursorTextBeam = 3,
  kCursorNoEntry = 4,
  kCursorMove = 5,
  kCursorSizeNESW = 6,
  kCursorSizeNS = 7,
  kCursorSizeNWSE = 8,
  kCursorSizeWE = 9,
  kCursorUpArrow = 10,
  kCursorBusy = 11,
  kCursorSpin = 12,     // curved double arrow
  kCursorOpenHand = 13, // the scene view's move mode
};
void SetCursorKind(int kind);
int CurrentCursorKind();
void Beep(int kind);
