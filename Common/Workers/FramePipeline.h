// Movie frames rendered ahead on worker threads and handed to the one writer in frame order.
//
// Each worker thread owns one CFrameWorker (its own renderer and its own copy of what it draws)
// and renders the next frame nobody has claimed yet into a free buffer. The writer takes the
// frames strictly in order with Next. Frames in flight are bounded: the pool holds workers + 1
// buffers and the writer holds one more (the image it passes to Next), so at most workers + 2
// frames exist at once; a worker waits for a buffer before it claims a frame, which also keeps
// the frame the writer waits for always claimed.
#pragma once

#include "../CDib/CDib.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CFrameWorker {
public:
  virtual ~CFrameWorker() = default;
  // Renders frame into image (re-making it as needed); false when the frame could not be made.
  // direction is the sequence's step, 1 or -1: a reversed pass's frames are played backwards.
  virtual bool Render(int frame, int direction, CDib& image) = 0;
  // After a failed Render: why, for the user ("" when there is nothing to say).
  virtual std::string FailureReason() const { return {}; }
  // After a failed Render: true when this worker can make no frame any more (its renderer
  // process ended, say); FailureReason then says how it ended ("ended (killed by signal 9)").
  virtual bool Ended() const { return false; }
  // Called from another thread while Render runs: makes that Render return soon, failed, with
  // the worker Ended. A worker that cannot be stopped from outside (a renderer on a thread, whose
  // drawing is bounded) does nothing and is waited for.
  virtual void Interrupt() {}
};

// When a frame in progress counts as lost with its worker: it has taken timesUsual times the
// median of that worker's frames so far (of every worker's, before its first is done), and at
// least least; before any frame is done at all, four times least.
struct StallLimit {
  int timesUsual = 20;
  std::chrono::milliseconds least{30000};
};

// Called on the worker thread that will use the worker, which is also deleted there; null when
// that thread cannot render (no GL context, say).
using FrameWorkerFactory = std::function<std::unique_ptr<CFrameWorker>(int worker)>;

class CFramePipeline {
public:
  enum class Take {
    kFrame,  // image holds the frame
    kFailed, // the worker could not render the frame
    kEnded,  // the sequence has no more frames, or no worker is left to make them (frame untouched)
    kCancelled, // cancel said so while the frame was waited for (frame untouched)
  };

  // Starts workers threads and waits until each has made its worker. Threads the system cannot
  // give (memory used up) are left out: fewer workers, or none (ShortOfThreads says so).
  CFramePipeline(int workers, const FrameWorkerFactory& make);
  // Abandons what is left and ends the threads.
  ~CFramePipeline();
  CFramePipeline(const CFramePipeline&) = delete;
  CFramePipeline& operator=(const CFramePipeline&) = delete;

  // The workers that can render; 0 means the caller renders on its own.
  int Workers() const;
  // Whether fewer threads started than were asked for, as the system had none to give.
  bool ShortOfThreads() const { return shortOfThreads_; }
  // What ended each worker that left the pipeline since it started, in order ("renderer 2
  // ended (killed by signal 9)").
  std::vector<std::string> Endings() const;
  void SetStallLimit(const StallLimit& limit);

  // Starts rendering count frames: first, first + step, ... Whatever an earlier sequence had not
  // handed over is thrown away first.
  void Begin(int first, int count, int step);
  // Waits for the next frame of the sequence and trades it into image (the image's old buffer
  // goes back to the pool); frame gets its number, and why (when given) the worker's reason
  // after kFailed. After kFailed the caller abandons. Once it has waited a second, cancel (when
  // given) is asked every tenth of a second; true ends the wait with kCancelled. Workers over the stall
  // limit are ended meanwhile.
  Take Next(CDib& image, int& frame, std::string* why = nullptr, const std::function<bool()>& cancel = {});
  // Throws away the rest of the sequence: renders in progress are waited for and dropped; those
  // still running after two seconds are interrupted (their workers end, see Interrupt).
  void Abandon();

  // The most frames that were claimed and not yet handed over at once, plus the writer's image.
  int PeakFramesInFlight() const;

  // Between sequences: runs task on every worker that can render, each on its own thread and
  // all at once, and waits for them. A worker whose task fails is ended there. Returns the
  // workers left (a pipeline kept for the next movie is handed that movie's work so).
  using WorkerTask = std::function<bool(int worker, CFrameWorker& renderer)>;
  int Retask(const WorkerTask& task);

private:
  struct Done {
    std::unique_ptr<CDib> image;
    bool rendered = false;
    std::string why; // the worker's reason when not rendered
  };

  // What the pipeline knows of one worker, under mutex_.
  struct Slot {
    CFrameWorker* worker = nullptr; // while it can render
    bool busy = false;
    int place = 0;                  // the place it renders while busy
    unsigned generation = 0;        // and that place's sequence
    std::chrono::steady_clock::time_point started;
    std::vector<double> seconds;    // its frames' times, the last few
    std::string ended;              // why the pipeline ended it ("" when it did not)
  };

  void Run(int index, const FrameWorkerFactory& make);
  void AbandonLocked(std::unique_lock<std::mutex>& lock);
  // Ends the workers that have taken too long over a frame of the sequence.
  void EndStalledLocked(std::chrono::steady_clock::time_point now);
  double LimitSecondsLocked(const Slot& slot) const;
  // A worker that ended on place: the frame goes to another, or fails after two.
  void LostLocked(int place, std::unique_ptr<CDib> image, std::string why);

  mutable std::mutex mutex_;
  std::condition_variable workReady_;   // a worker may claim a frame, or stop
  std::condition_variable frameReady_;  // a frame is done, or a worker gave up
  std::vector<std::thread> threads_;
  std::vector<std::unique_ptr<CDib>> free_;
  std::map<int, Done> done_; // by place in the sequence
  std::vector<int> retry_;   // places whose worker ended, to be rendered again first
  std::map<int, std::vector<std::string>> lostOn_; // by place: how the workers that ended on it ended
  std::vector<Slot> slots_;
  std::vector<std::string> endings_;
  StallLimit stallLimit_;
  bool shortOfThreads_ = false;
  int started_ = 0;          // workers that finished starting, able or not
  int live_ = 0;             // workers that can render
  int busy_ = 0;             // renders in progress
  bool stopping_ = false;
  unsigned generation_ = 0;  // moves on with every Begin and Abandon; older renders are dropped
  int first_ = 0;
  int step_ = 1;
  int count_ = 0;
  int claimed_ = 0; // places in the sequence given to workers
  int taken_ = 0;   // places handed to the writer
  int peakInFlight_ = 1;
  const WorkerTask* task_ = nullptr; // the Retask running; each worker runs it once
  unsigned taskGeneration_ = 0;      // moves on with every Retask
  int tasksDone_ = 0;
};
