// A play-out on a thread of its own, as the program runs one beside its windows: the thread
// makes a GL context of its own for the copy of the show it is handed, plays it out and takes
// the program's later copies as they come, while the program's thread goes on with its events.
// Only the handing over and the status cross between the threads.
#pragma once

#include "ControlServer.h"
#include "Playout.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CPlayoutThread {
public:
  CPlayoutThread() = default;
  ~CPlayoutThread() { Stop(); }
  CPlayoutThread(const CPlayoutThread&) = delete;
  CPlayoutThread& operator=(const CPlayoutThread&) = delete;

  // Plays show (a render copy, now the thread's) out as options say, with a control connection
  // on control ("PORT" or "HOST:PORT", "" for none) whose APPLY goes through apply (null: refused).
  // Waits until the streams are open and the first frame is on its way; false with why (no
  // thread runs then).
  bool Start(std::unique_ptr<CShow> show, const PlayoutOptions& options, const std::string& control,
             CPlayout::ApplyChanges apply, std::string& why);
  // Started and not yet ended, by Stop or by itself.
  bool OnAir() const;
  // Once after the play-out ended by itself (a stream that failed, QUIT on the control
  // connection): true, with why ("" when it was told to quit). The thread is then joined.
  bool EndedByItself(std::string& why);
  // The last status, also after the end.
  PlayoutStatus Status() const;
  // The show as it is now goes on air (CPlayout::TakeShow); nothing when not on air.
  void TakeShow(std::unique_ptr<CShow> copy, ShowTake take = ShowTake::kEdit);
  // Ends the play-out after the frame being sent and waits for the thread. Nothing when none runs.
  void Stop();

private:
  void Play(std::unique_ptr<CShow> show, PlayoutOptions options, std::string control,
            CPlayout::ApplyChanges apply);

  mutable std::mutex mutex_;
  CPlayout* playout_ = nullptr; // while the thread plays
  bool opened_ = false;         // Start has its answer
  bool ended_ = false;          // the thread has finished playing
  bool told_ = false;           // EndedByItself has said so
  bool stopping_ = false;
  std::string why_;
  PlayoutStatus last_;
  std::condition_variable changed_;
  std::thread thread_;
};
