// A receiver of live streams on the loopback for the play-out tests: free ports, ffmpeg
// listening for a stream, the frames it received as small grey pictures, and a client of the
// control connection.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>

// A line-at-a-time client of the control connection.
class ControlClient {
public:
  explicit ControlClient(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 100; ++i) {
      if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "no control connection on port " << port;
  }
  ~ControlClient() { close(fd_); }
  void SendRaw(const std::string& bytes) { (void)!write(fd_, bytes.data(), bytes.size()); }
  std::string Ask(const std::string& line) {
    SendRaw(line + "\n");
    std::string reply;
    char c;
    while (read(fd_, &c, 1) == 1 && c != '\n')
      reply += c;
    return reply;
  }

private:
  int fd_ = -1;
};

// A port nobody listens on now (TCP or UDP), for the test to use at once.
inline int FreePort(int type) {
  const int fd = socket(AF_INET, type, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Waits (a few seconds at most) until something has bound the UDP port (with tcp, listens on
// the TCP port): the receiver is ready. It reads the system's table of sockets rather than
// trying the port, which could take it from the receiver at the very moment it binds.
inline void WaitUntilBound(int port, bool tcp = false) {
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, ":%04X ", port);
  for (int i = 0; i < 250; ++i) {
    std::ifstream table(tcp ? "/proc/net/tcp" : "/proc/net/udp");
    std::string line;
    while (std::getline(table, line))
      if (line.find(wanted) != std::string::npos && line.find(wanted) < 40) // the local address column
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// What a command prints on standard output.
inline std::string Capture(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
      text.append(chunk, n);
    pclose(pipe);
  }
  return text;
}

// ffmpeg listening at url until the stream has been quiet for twelve seconds (a loaded machine, or a
// sanitizer build, may take a while to start the play-out): each frame scaled to
// 32 by 24 grey pixels, one after the other.
inline std::future<std::string> Receive(const std::string& url) {
  return std::async(std::launch::async, [url] {
    return Capture("ffmpeg -hide_banner -loglevel error -i '" + url +
                   "' -vf scale=32:24 -pix_fmt gray -f rawvideo - 2>/dev/null");
  });
}

constexpr size_t kFrameBytes = 32 * 24;

// How far apart two received frames are: the mean difference of their grey levels.
inline double FrameDifference(const std::string& frames, size_t a, size_t b) {
  double sum = 0;
  for (size_t i = 0; i < kFrameBytes; ++i)
    sum += std::abs(static_cast<int>(static_cast<unsigned char>(frames[a * kFrameBytes + i])) -
                    static_cast<unsigned char>(frames[b * kFrameBytes + i]));
  return sum / kFrameBytes;
}

// Whether frames (as Receive gives them, at least least of them) stand still from frame a to
// frame b and then change by the end: what went on air after b was seen by the receiver.
inline ::testing::AssertionResult StillThenChanged(const std::string& frames, size_t least, size_t a, size_t b) {
  const size_t count = frames.size() / kFrameBytes;
  if (count < least || count < b + 2)
    return ::testing::AssertionFailure() << count << " frames received, fewer than " << least;
  if (FrameDifference(frames, a, b) >= 0.5)
    return ::testing::AssertionFailure() << "frames " << a << " and " << b << " differ by "
                                         << FrameDifference(frames, a, b);
  if (FrameDifference(frames, b, count - 2) <= 2)
    return ::testing::AssertionFailure() << "the last frames differ from frame " << b << " by only "
                                         << FrameDifference(frames, b, count - 2);
  return ::testing::AssertionSuccess();
}
