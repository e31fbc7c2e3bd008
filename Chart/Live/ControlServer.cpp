#include "ControlServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace {

// A command holds at most this much (an APPLY of a whole show is about 10 KB).
constexpr size_t kMostLineBytes = 1 << 20;

bool IsLoopback(const in_addr& address) {
  return (ntohl(address.s_addr) >> 24) == 127;
}

bool Allowed(const std::vector<std::string>& allowed, const in_addr& address) {
  if (IsLoopback(address))
    return true;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return std::find(allowed.begin(), allowed.end(), text) != allowed.end() ||
         std::find(allowed.begin(), allowed.end(), "0.0.0.0") != allowed.end();
}

void SendAll(int fd, const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return; // the client is gone; its socket closes when poll says so
    at += static_cast<size_t>(n);
  }
}

} // namespace

bool ParseControlAddress(const std::string& where, std::string& host, int& port) {
  const size_t colon = where.rfind(':');
  host = colon == std::string::npos ? "127.0.0.1" : where.substr(0, colon);
  const std::string digits = colon == std::string::npos ? where : where.substr(colon + 1);
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  port = std::stoi(digits);
  return port <= 65535;
}

bool CControlServer::Start(const std::string& where, const std::vector<std::string>& allowed, Handler handler,
                           std::string& why) {
  Stop();
  std::string host;
  int port = 0;
  if (!ParseControlAddress(where, host, port)) {
    why = "'" + where + "' is not PORT or HOST:PORT";
    return false;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    why = "'" + host + "' is not an IPv4 address";
    return false;
  }
  if (!IsLoopback(address.sin_addr) && std::find(allowed.begin(), allowed.end(), host) == allowed.end()) {
    why = host +
          " is not a loopback address: anyone who reaches it could change what is on air (name it with "
          "--control-allow " +
          host + " to listen there)";
    return false;
  }
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  if (listener_ < 0 || setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0 ||
      bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 || listen(listener_, 8) < 0) {
    why = "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
    Stop();
    return false;
  }
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  int wake[2];
  if (pipe2(wake, O_CLOEXEC) < 0) {
    why = std::string("cannot listen: ") + std::strerror(errno);
    Stop();
    return false;
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  handler_ = std::move(handler);
  allowed_ = allowed;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void CControlServer::Stop() {
  if (thread_.joinable()) {
    const char stop = 'q';
    (void)!write(wakeWrite_, &stop, 1);
    thread_.join();
  }
  for (int* fd : {&listener_, &wakeRead_, &wakeWrite_}) {
    if (*fd >= 0)
      close(*fd);
    *fd = -1;
  }
}

void CControlServer::Serve() {
  std::map<int, std::string> clients; // each client's unfinished line
  std::map<int, bool> overlong;       // a line past the limit is skipped to its end
  for (;;) {
    std::vector<pollfd> fds = {{wakeRead_, POLLIN, 0}, {listener_, POLLIN, 0}};
    for (const auto& [fd, line] : clients)
      fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    if (fds[0].revents)
      break;
    if (fds[1].revents & POLLIN) {
      sockaddr_in peer{};
      socklen_t length = sizeof peer;
      const int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
      if (fd >= 0) {
        if (!Allowed(allowed_, peer.sin_addr)) {
          SendAll(fd, "ERR this address may not control the play-out\n");
          close(fd);
        } else {
          clients[fd];
        }
      }
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents)
        continue;
      const int fd = fds[i].fd;
      char chunk[4096];
      const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) {
        // Gone: what it had not finished is dropped, and nothing changes.
        close(fd);
        clients.erase(fd);
        overlong.erase(fd);
        continue;
      }
      std::string& line = clients[fd];
      for (ssize_t k = 0; k < n; ++k) {
        const char c = chunk[k];
        if (c != '\n') {
          if (line.size() < kMostLineBytes)
            line += c;
          else
            overlong[fd] = true;
          continue;
        }
        if (overlong[fd]) {
          SendAll(fd, "ERR the line is longer than 1 MB\n");
          overlong[fd] = false;
        } else if (!line.empty() && line != "\r") {
          SendAll(fd, handler_(line) + "\n");
        }
        line.clear();
      }
    }
  }
  for (const auto& [fd, line] : clients)
    close(fd);
}
