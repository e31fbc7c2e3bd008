// Paths that name something other than a regular file, for the tests of every reader that must
// refuse them: a FIFO, a socket, a directory and /dev/zero.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace specialfiles {

// A FIFO at path, watched while the object lives: if anything opens it for reading, the watch
// notices (a writer can then open it without waiting) and closes its end at once, so the reader
// sees the end of the file instead of waiting forever. ReaderOpened tells whether that happened.
class WatchedFifo {
public:
  explicit WatchedFifo(std::string path) : path_(std::move(path)) {
    ::unlink(path_.c_str());
    made_ = ::mkfifo(path_.c_str(), 0600) == 0;
    EXPECT_TRUE(made_) << path_;
    watch_ = std::thread([this] {
      while (!stop_) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          readerOpened_ = true;
          ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~WatchedFifo() {
    stop_ = true;
    watch_.join();
    ::unlink(path_.c_str());
  }
  WatchedFifo(const WatchedFifo&) = delete;
  WatchedFifo& operator=(const WatchedFifo&) = delete;

  const std::string& Path() const { return path_; }
  bool ReaderOpened() const { return readerOpened_; }

private:
  std::string path_;
  bool made_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> readerOpened_{false};
  std::thread watch_;
};

// A Unix socket bound in a folder of its own under /tmp (socket paths must stay under 108
// bytes, which a build folder may not), closed and removed with the object.
class BoundSocket {
public:
  BoundSocket() {
    char folder[] = "/tmp/pv-socket-XXXXXX";
    EXPECT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
    path_ = folder_ + "/socket";
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << path_;
  }
  ~BoundSocket() {
    ::close(fd_);
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
  }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;
  const std::string& Path() const { return path_; }

private:
  std::string folder_;
  std::string path_;
  int fd_ = -1;
};

} // namespace specialfiles
