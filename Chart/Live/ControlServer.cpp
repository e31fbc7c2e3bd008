#include "ControlServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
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
  handler_ = std::move(handler);
  allowed_ = allowed;
  const auto watch = [this](std::vector<pollfd>& fds) {
    fds.push_back({listener_, POLLIN, 0});
    for (const auto& [fd, line] : clients_)
      fds.push_back({fd, POLLIN, 0});
  };
  const auto ready = [this](const std::vector<pollfd>& fds) {
    if (fds[0].revents & POLLIN)
      Accept();
    for (size_t i = 1; i < fds.size(); ++i)
      if (fds[i].revents && !Read(fds[i].fd)) {
        // Gone: what it had not finished is dropped, and nothing changes.
        close(fds[i].fd);
        clients_.erase(fds[i].fd);
        overlong_.erase(fds[i].fd);
      }
  };
  if (!poll_.Start(watch, ready, why)) {
    why = "cannot listen: " + why;
    Stop();
    return false;
  }
  return true;
}

void CControlServer::Stop() {
  poll_.Stop();
  for (const auto& [fd, line] : clients_)
    close(fd);
  clients_.clear();
  overlong_.clear();
  if (listener_ >= 0)
    close(listener_);
  listener_ = -1;
}

void CControlServer::Accept() {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  const int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
  if (fd < 0)
    return;
  if (!Allowed(allowed_, peer.sin_addr)) {
    SendAll(fd, "ERR this address may not control the play-out\n");
    close(fd);
    return;
  }
  clients_[fd];
}

bool CControlServer::Read(int fd) {
  char chunk[4096];
  const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
  if (n <= 0)
    return false;
  std::string& line = clients_[fd];
  for (ssize_t k = 0; k < n; ++k) {
    const char c = chunk[k];
    if (c != '\n') {
      if (line.size() < kMostLineBytes)
        line += c;
      else
        overlong_[fd] = true;
      continue;
    }
    if (overlong_[fd]) {
      SendAll(fd, "ERR the line is longer than 1 MB\n");
      overlong_[fd] = false;
    } else if (!line.empty() && line != "\r") {
      SendAll(fd, handler_(line) + "\n");
    }
    line.clear();
  }
  return true;
}
