// A thread that waits in poll() on the descriptors its owner names and hands the ready ones
// back, round after round, until Stop wakes it through a pipe of its own. The control
// connection and the data watcher both run on one.
#pragma once

#include <poll.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

class CPollThread {
public:
  // Fills the descriptors to wait on this round (the list arrives empty).
  using Watch = std::function<void(std::vector<pollfd>& fds)>;
  // Runs on the thread once at least one of them is ready, with their revents set.
  using Ready = std::function<void(const std::vector<pollfd>& fds)>;

  CPollThread() = default;
  ~CPollThread() { Stop(); }
  CPollThread(const CPollThread&) = delete;
  CPollThread& operator=(const CPollThread&) = delete;

  // False with why when the wake pipe cannot be made; nothing runs then.
  bool Start(Watch watch, Ready ready, std::string& why);
  // Wakes the thread, waits for the round it is in to finish and closes the pipe. The owner's
  // descriptors stay open. Nothing when it is not running.
  void Stop();
  bool Running() const { return thread_.joinable(); }

private:
  void Loop();

  Watch watch_;
  Ready ready_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::thread thread_;
};
