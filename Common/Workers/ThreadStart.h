// Starting a thread where the system may have none to give (memory or the thread limit used
// up): std::thread reports that by throwing std::system_error, which must never reach the
// caller as an abort. Everything that starts worker threads for a movie starts them here.
#pragma once

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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
