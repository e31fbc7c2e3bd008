// Starting a thread where the system may have none to give (memory or the thread limit used
// up): std::thread reports that by throwing std::system_error, which must never reach the
// caller as an abort. Everything that starts worker threads for a movie starts them here.
#pragma once

#include <atomic>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// A test's limit on how many more starts of something succeed; below 0, no limit.
class CStartLimit {
public:
  // Whether one more may start now, counting it.
  bool Take() {
    for (int left = left_.load(); left >= 0;) {
      if (left == 0)
        return false;
      if (left_.compare_exchange_weak(left, left - 1))
        return true;
    }
    return true;
  }
  void Set(int allowed) { left_ = allowed; }

private:
  std::atomic<int> left_{-1};
};

// Whether one more thread may be started now: false once a test's limit is used up.
bool ThreadStartAllowed();
// Tests only: the next allowed thread starts succeed, every later one fails as if the system
// had no thread to give; below 0, no limit.
void SetThreadStartsLeftForTests(int allowed);

// Starts a thread running run and adds it to threads; false (threads as it was) when the system
// cannot start one.
template <typename Run> bool StartThread(std::vector<std::thread>& threads, Run&& run) {
  if (!ThreadStartAllowed())
    return false;
  try {
    threads.emplace_back(std::forward<Run>(run));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// The same for one thread: thread (not running) runs run; false (thread as it was) when the
// system cannot start one.
template <typename Run> bool StartThread(std::thread& thread, Run&& run) {
  std::vector<std::thread> started;
  if (!StartThread(started, std::forward<Run>(run)))
    return false;
  thread = std::move(started.front());
  return true;
}
