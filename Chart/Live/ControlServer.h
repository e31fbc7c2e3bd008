// The play-out's control connection: TCP, one command a line, one reply line to each. Several
// clients may be connected; a line a client leaves unfinished when it goes is dropped.
#pragma once

#include "PollThread.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class CControlServer {
public:
  // Answers a command line (without its line end) with a reply line (without its line end).
  using Handler = std::function<std::string(const std::string& line)>;

  CControlServer() = default;
  ~CControlServer() { Stop(); }
  CControlServer(const CControlServer&) = delete;
  CControlServer& operator=(const CControlServer&) = delete;

  // Listens on "PORT" or "HOST:PORT" (IPv4; the host 127.0.0.1 when none is given). A host that is
  // not a loopback address is refused unless allowed names it (or 0.0.0.0 for any); clients from
  // other than the loopback are refused unless allowed names them or holds 0.0.0.0. False with why.
  bool Start(const std::string& where, const std::vector<std::string>& allowed, Handler handler, std::string& why);
  // The port it listens on (useful with port 0, which takes a free one).
  int Port() const { return port_; }
  void Stop();

private:
  void Accept();
  // Reads what a client sent and answers each line it finished; false when it has gone.
  bool Read(int fd);

  Handler handler_;
  std::vector<std::string> allowed_;
  int listener_ = -1;
  int port_ = 0;
  // Each client's unfinished line, and whether it ran past the limit (then it is skipped to its
  // end); the poll thread's alone.
  std::map<int, std::string> clients_;
  std::map<int, bool> overlong_;
  CPollThread poll_;
};

// Splits "HOST:PORT" or "PORT"; false when the port is no number from 0 to 65535.
bool ParseControlAddress(const std::string& where, std::string& host, int& port);
