// Watches one data file and hands its text over each time a writer finishes it (closed after
// writing, or renamed into place). A file renamed into place is handed over at once. One closed
// after writing may be caught half-written, so it is read again a moment later: its text is
// handed over only when two reads agree and the taker accepts it.
#pragma once

#include "PollThread.h"

#include <functional>
#include <string>

class CDataWatcher {
public:
  // Takes the file's whole text; false (with why) when it is not yet a file it can use.
  using Taker = std::function<bool(const std::string& text, std::string& why)>;
  // Told when a change could not be used after the retries, with the reason.
  using Complaint = std::function<void(const std::string& why)>;

  CDataWatcher() = default;
  ~CDataWatcher() { Stop(); }
  CDataWatcher(const CDataWatcher&) = delete;
  CDataWatcher& operator=(const CDataWatcher&) = delete;

  // False with why when the file's folder cannot be watched.
  bool Start(const std::string& path, Taker take, Complaint complain, std::string& why);
  void Stop();

private:
  // Reads the events waiting; when one is about the file, takes its text.
  void Changed();
  bool ReadWhole(std::string& text) const;

  std::string path_;
  std::string name_;
  Taker take_;
  Complaint complain_;
  int inotify_ = -1;
  CPollThread poll_;
};
