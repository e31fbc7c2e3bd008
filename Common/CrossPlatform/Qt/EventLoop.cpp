// The layer's event queue, the dispatch list, the loops that drain the queue, and the clocks.
#include "Internal.h"

#include <cstring>

#include <QCoreApplication>
#include <QCursor>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {
std::deque<Event> gQueue;
std::vector<WindowHandle> gDispatchList;
PlatformWindow* gDispatching = nullptr;

Event MakeEvent(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
  Event e;
  e.window = window;
  e.message = message;
  e.wParam = wParam;
  e.lParam = lParam;
  e.time = TickCount();
  QPoint p = QCursor::pos();
  e.point = Point{p.x(), p.y()};
  return e;
}

// Typed text waiting in the queue, by the wParam of its record.
constexpr uint32_t kTypingRecord = 0x7fff0001;
std::map<uint32_t, QByteArray> gTypings;
uint32_t gNextTyping = 1;

// Turns typing records at the head of the queue into the keystrokes they stand for; the key
// events these make go where the record was.
void ExpandTyping() {
  while (!gQueue.empty() && gQueue.front().message == kTypingRecord) {
    Event record = gQueue.front();
    gQueue.pop_front();
    auto text = gTypings.find(record.wParam);
    if (text == gTypings.end() || !IsInDispatchList(record.window))
      continue;
    const QByteArray keys = text->second;
    gTypings.erase(text);
    const size_t before = gQueue.size();
    DeliverTyping(record.window, keys);
    std::rotate(gQueue.begin(), gQueue.begin() + static_cast<std::ptrdiff_t>(before), gQueue.end());
  }
}

bool Pop(Event& event) {
  ExpandTyping();
  if (gQueue.empty())
    return false;
  event = gQueue.front();
  gQueue.pop_front();
  return true;
}

// What is drawn on a surface that is still held (a modal form's) reaches the screen too.
void ShowHeldSurfaces() {
  for (WindowHandle window : gDispatchList)
    if (window->heldSurfaces > 0 && window->client)
      window->client->update();
}

// Lets the toolkit run until the queue holds an event.
void WaitForQueue() {
  ShowHeldSurfaces();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  ExpandTyping();
  while (gQueue.empty()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    ExpandTyping();
  }
}
} // namespace

bool PostEvent(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
  gQueue.push_back(MakeEvent(window, message, wParam, lParam));
  return true;
}

namespace {
std::map<std::pair<WindowHandle, uint32_t>, std::unique_ptr<QTimer>> gTimers;
} // namespace

bool SetWindowTimer(WindowHandle window, uint32_t id, int milliseconds) {
  if (!window)
    return false;
  std::unique_ptr<QTimer>& timer = gTimers[{window, id}];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [window, id] {
      // A loop that is busy for a while finds one tick waiting, not a pile of them.
      for (const Event& e : gQueue)
        if (e.window == window && e.message == WM_TIMER && e.wParam == id)
          return;
      gQueue.push_back(MakeEvent(window, WM_TIMER, id, 0));
    });
  }
  timer->start(std::max(1, milliseconds));
  return true;
}

void KillWindowTimer(WindowHandle window, uint32_t id) { gTimers.erase({window, id}); }

void PostQuitEvent(int exitCode) { PostEvent(nullptr, WM_QUIT, static_cast<uint32_t>(exitCode), 0); }

namespace {
// The last drop's path and number: a program takes it while it handles the event.
QByteArray gDropPath;
uint32_t gDropNumber = 0;
} // namespace

bool PostDroppedFile(WindowHandle window, const char* path, int x, int y) {
  if (!window || !path)
    return false;
  gDropPath = QByteArray(path);
  ++gDropNumber;
  return PostEvent(window, WM_DROPFILES, gDropNumber, MakeLParam(x, y));
}

bool DroppedFile(uint32_t drop, char* path, int capacity) {
  if (drop != gDropNumber || drop == 0 || !path || capacity <= gDropPath.size())
    return false;
  std::memcpy(path, gDropPath.constData(), static_cast<size_t>(gDropPath.size()));
  path[gDropPath.size()] = 0;
  return true;
}

bool PostTyping(WindowHandle window, const char* text) {
  if (!window || !text)
    return false;
  const uint32_t id = gNextTyping++;
  gTypings[id] = QByteArray(text);
  return PostEvent(window, kTypingRecord, id, 0);
}

bool PeekEvent(Event& event) {
  ExpandTyping();
  if (gQueue.empty())
    return false;
  event = gQueue.front();
  return true;
}

int DropQueuedKeys() {
  const size_t before = gQueue.size();
  gQueue.erase(std::remove_if(gQueue.begin(), gQueue.end(),
                              [](const Event& e) {
                                return e.message == WM_KEYDOWN || e.message == WM_KEYUP || e.message == WM_CHAR;
                              }),
               gQueue.end());
  return static_cast<int>(before - gQueue.size());
}

void QueueInputEvent(PlatformWindow* window, uint32_t message, uint32_t wParam, int32_t lParam) {
  if (message == WM_PAINT) {
    for (const Event& e : gQueue)
      if (e.window == window && e.message == WM_PAINT)
        return;
  }
  if (message == WM_MOUSEMOVE && !gQueue.empty()) {
    Event& last = gQueue.back();
    if (last.window == window && last.message == WM_MOUSEMOVE && last.wParam == wParam) {
      last = MakeEvent(window, message, wParam, lParam);
      return;
    }
  }
  gQueue.push_back(MakeEvent(window, message, wParam, lParam));
}

void ClearEventsOf(PlatformWindow* window) {
  for (auto at = gTimers.begin(); at != gTimers.end();)
    at = at->first.first == window ? gTimers.erase(at) : std::next(at);
  gQueue.erase(std::remove_if(gQueue.begin(), gQueue.end(), [window](const Event& e) { return e.window == window; }),
               gQueue.end());
}

int QueuedEventCount() { return static_cast<int>(gQueue.size()); }
void ClearEventQueue() {
  gQueue.clear();
  gTypings.clear();
}

bool AddToDispatchList(WindowHandle window) {
  if (!window || gDispatchList.size() >= kMaxDispatchWindows)
    return false;
  gDispatchList.push_back(window);
  return true;
}

void RemoveFromDispatchList(WindowHandle window) {
  auto at = std::find(gDispatchList.begin(), gDispatchList.end(), window);
  if (at != gDispatchList.end())
    gDispatchList.erase(at);
}

bool IsInDispatchList(WindowHandle window) {
  return window && std::find(gDispatchList.begin(), gDispatchList.end(), window) != gDispatchList.end();
}

int DispatchListCount() { return static_cast<int>(gDispatchList.size()); }

WindowHandle DispatchListEntry(int index) {
  if (index < 0 || index >= DispatchListCount())
    return nullptr;
  return gDispatchList[index];
}

void ClearDispatchList() { gDispatchList.clear(); }

PlatformWindow* DispatchingWindow() { return gDispatching; }

void DispatchEvent(const Event& event) {
  if (!IsInDispatchList(event.window) || !event.window->window)
    return;
  PlatformWindow* previous = gDispatching;
  gDispatching = event.window;
  event.window->window->HandleEvent(event.message, event.wParam, event.lParam);
  gDispatching = previous;
}

int RunEventLoop() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    WaitForQueue();
    Event event;
    Pop(event);
    if (event.message == WM_QUIT)
      return static_cast<int>(event.wParam);
    DispatchEvent(event);
  }
}

bool PollEvent(Event& event) {
  ShowHeldSurfaces();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  ExpandTyping();
  if (!gQueue.empty() && gQueue.front().message == WM_QUIT) {
    event = gQueue.front(); // left queued so the program's own loop ends too
    return true;
  }
  return Pop(event);
}

bool WaitEvent(Event& event) {
  WaitForQueue();
  if (gQueue.front().message == WM_QUIT) {
    event = gQueue.front();
    return false;
  }
  return Pop(event);
}

uint32_t TickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int64_t PerfFrequency() { return 1000000000; }

int64_t PerfCounter() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}
