#include "PollThread.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool CPollThread::Start(Watch watch, Ready ready, std::string& why) {
  Stop();
  int wake[2];
  if (pipe2(wake, O_CLOEXEC) < 0) {
    why = std::strerror(errno);
    return false;
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  watch_ = std::move(watch);
  ready_ = std::move(ready);
  thread_ = std::thread([this] { Loop(); });
  return true;
}

void CPollThread::Stop() {
  if (thread_.joinable()) {
    const char stop = 'q';
    (void)!write(wakeWrite_, &stop, 1);
    thread_.join();
  }
  for (int* fd : {&wakeRead_, &wakeWrite_}) {
    if (*fd >= 0)
      close(*fd);
    *fd = -1;
  }
}

void CPollThread::Loop() {
  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    watch_(fds);
    // The wake pipe last, so the owner's descriptors keep the places it gave them.
    fds.push_back({wakeRead_, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    if (fds.back().revents)
      return;
    fds.pop_back();
    ready_(fds);
  }
}
