#include "DataWatcher.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

namespace {

// A data file of the size the import takes at most.
constexpr size_t kMostDataBytes = 1 << 20;
// How often a change that cannot be used yet is read again, and how far apart.
constexpr int kTries = 10;
constexpr auto kSettle = std::chrono::milliseconds(30);

} // namespace

bool CDataWatcher::Start(const std::string& path, Taker take, Complaint complain, std::string& why) {
  Stop();
  path_ = path;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  name_ = slash == std::string::npos ? path : path.substr(slash + 1);
  inotify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  // The folder, not the file: editors and scripts often write a new file and rename it over.
  if (inotify_ < 0 || inotify_add_watch(inotify_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
    why = "cannot watch " + folder + ": " + std::strerror(errno);
    Stop();
    return false;
  }
  take_ = std::move(take);
  complain_ = std::move(complain);
  const auto watch = [this](std::vector<pollfd>& fds) { fds.push_back({inotify_, POLLIN, 0}); };
  if (!poll_.Start(watch, [this](const std::vector<pollfd>&) { Changed(); }, why)) {
    why = "cannot watch: " + why;
    Stop();
    return false;
  }
  return true;
}

void CDataWatcher::Stop() {
  poll_.Stop();
  if (inotify_ >= 0)
    close(inotify_);
  inotify_ = -1;
}

bool CDataWatcher::ReadWhole(std::string& text) const {
  // As every reader: only a regular file, never a FIFO or a device that would block or never end.
  const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return false;
  struct stat info {};
  if (fstat(fd, &info) < 0 || !S_ISREG(info.st_mode) || static_cast<size_t>(info.st_size) > kMostDataBytes) {
    close(fd);
    return false;
  }
  text.assign(static_cast<size_t>(info.st_size), '\0');
  size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = read(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    at += static_cast<size_t>(n);
  }
  close(fd);
  text.resize(at);
  return true;
}

void CDataWatcher::Changed() {
  alignas(inotify_event) char events[sizeof(inotify_event) + NAME_MAX + 1];
  bool ours = false;
  bool closed = false; // written in place: its writer may still be at it
  for (;;) {
    const ssize_t n = read(inotify_, events, sizeof events);
    if (n <= 0)
      break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len && name_ == event->name) {
        ours = true;
        closed = closed || (event->mask & IN_CLOSE_WRITE) != 0;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  if (!ours)
    return;
  std::string why = "cannot be read";
  bool taken = false;
  // A file renamed into place was written whole before it got its name: it goes on air at once.
  if (!closed) {
    std::string text;
    taken = ReadWhole(text) && take_(text, why);
  }
  for (int attempt = 0; attempt < kTries && !taken; ++attempt) {
    if (attempt > 0 || !closed)
      std::this_thread::sleep_for(kSettle);
    std::string first;
    std::string second;
    if (!ReadWhole(first))
      continue;
    std::this_thread::sleep_for(kSettle);
    // Two reads that differ: somebody is still writing.
    if (!ReadWhole(second) || first != second)
      continue;
    taken = take_(first, why);
  }
  if (!taken && complain_)
    complain_(path_ + ": " + why + "; the values on air stay as they were");
}
