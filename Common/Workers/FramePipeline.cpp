#include "FramePipeline.h"

#include "ThreadStart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// How often a writer waiting for a frame looks at the clock and, once it has waited a while,
// asks whether to stop. A frame that comes within the while is not asked about: the front end
// asks once a frame anyway (the program takes one event a frame).
constexpr auto kWaitSlice = std::chrono::milliseconds(100);
constexpr auto kAskAfter = std::chrono::seconds(1);
// How long an abandoned render in progress is waited for before its worker is interrupted.
constexpr auto kAbandonWait = std::chrono::seconds(2);
// A worker's frame times kept for its median.
constexpr size_t kTimesKept = 31;

double Median(std::vector<double> times) {
  const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
  std::nth_element(times.begin(), middle, times.end());
  return *middle;
}

std::string RendererName(int index) { return "renderer " + std::to_string(index + 1); }

} // namespace

CFramePipeline::CFramePipeline(int workers, const FrameWorkerFactory& make) {
  workers = std::max(workers, 0);
  slots_.resize(static_cast<size_t>(workers));
  threads_.reserve(static_cast<size_t>(workers));
  for (int i = 0; i < workers; ++i) {
    if (!StartThread(threads_, [this, i, &make] { Run(i, make); })) {
      shortOfThreads_ = true;
      break;
    }
  }
  const int started = static_cast<int>(threads_.size());
  // make is the caller's: every worker has used it once this wait is over.
  std::unique_lock<std::mutex> lock(mutex_);
  for (int i = 0; i <= started && started > 0; ++i)
    free_.push_back(std::make_unique<CDib>());
  frameReady_.wait(lock, [&] { return started_ == started; });
}

CFramePipeline::~CFramePipeline() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    AbandonLocked(lock);
    stopping_ = true;
  }
  workReady_.notify_all();
  for (std::thread& thread : threads_)
    thread.join();
}

void CFramePipeline::Run(int index, const FrameWorkerFactory& make) {
  std::unique_ptr<CFrameWorker> worker = make(index);
  std::unique_lock<std::mutex> lock(mutex_);
  Slot& slot = slots_[static_cast<size_t>(index)];
  ++started_;
  if (worker) {
    ++live_;
    slot.worker = worker.get();
  }
  frameReady_.notify_all();
  if (!worker)
    return;
  unsigned taskSeen = taskGeneration_;
  for (;;) {
    workReady_.wait(lock, [&] {
      return stopping_ || taskSeen != taskGeneration_ || ((!retry_.empty() || claimed_ < count_) && !free_.empty());
    });
    if (stopping_)
      break;
    if (taskSeen != taskGeneration_) {
      taskSeen = taskGeneration_;
      const WorkerTask& task = *task_;
      lock.unlock();
      const bool ready = task(index, *worker);
      lock.lock();
      ++tasksDone_;
      if (!ready) {
        --live_;
        slot.worker = nullptr;
      }
      frameReady_.notify_all();
      if (!ready)
        break;
      continue;
    }
    std::unique_ptr<CDib> image = std::move(free_.back());
    free_.pop_back();
    // A frame whose worker ended comes first: the writer may be waiting for it.
    int place = 0;
    if (!retry_.empty()) {
      const auto first = std::min_element(retry_.begin(), retry_.end());
      place = *first;
      retry_.erase(first);
    } else {
      place = claimed_++;
    }
    const unsigned generation = generation_;
    const int frame = first_ + place * step_;
    const int direction = step_ < 0 ? -1 : 1;
    peakInFlight_ = std::max(peakInFlight_, claimed_ - taken_ + 1);
    ++busy_;
    slot.busy = true;
    slot.place = place;
    slot.generation = generation;
    slot.started = Clock::now();
    lock.unlock();
    const bool rendered = worker->Render(frame, direction, *image);
    std::string why = rendered ? std::string() : worker->FailureReason();
    const bool ended = !rendered && worker->Ended();
    lock.lock();
    --busy_;
    slot.busy = false;
    if (rendered) {
      if (slot.seconds.size() >= kTimesKept)
        slot.seconds.erase(slot.seconds.begin());
      slot.seconds.push_back(std::chrono::duration<double>(Clock::now() - slot.started).count());
    }
    if (ended) {
      // This worker makes no more frames; nobody waits for it.
      --live_;
      slot.worker = nullptr;
      std::string how = !slot.ended.empty() ? slot.ended : RendererName(index) + " " + why;
      endings_.push_back(how);
      if (generation == generation_)
        LostLocked(place, std::move(image), std::move(how));
      else
        free_.push_back(std::move(image));
      workReady_.notify_all();
      frameReady_.notify_all();
      break;
    }
    // A worker that could not be interrupted, or finished first, goes on as before.
    slot.ended.clear();
    if (generation != generation_) {
      free_.push_back(std::move(image));
      workReady_.notify_one();
    } else {
      done_[place] = Done{std::move(image), rendered, std::move(why)};
    }
    frameReady_.notify_all();
  }
  // The worker's renderer goes on this thread, where its context is current.
  lock.unlock();
  worker.reset();
}

void CFramePipeline::LostLocked(int place, std::unique_ptr<CDib> image, std::string why) {
  std::vector<std::string>& lost = lostOn_[place];
  lost.push_back(std::move(why));
  // A frame that ended two workers would most likely end every other one too.
  if (lost.size() < 2) {
    free_.push_back(std::move(image));
    retry_.push_back(place);
    return;
  }
  std::string all = lost[0];
  for (size_t i = 1; i < lost.size(); ++i)
    all += "; then " + lost[i];
  done_[place] = Done{std::move(image), false, std::move(all)};
}

double CFramePipeline::LimitSecondsLocked(const Slot& slot) const {
  const double least = std::chrono::duration<double>(stallLimit_.least).count();
  std::vector<double> times = slot.seconds;
  if (times.empty())
    for (const Slot& other : slots_)
      times.insert(times.end(), other.seconds.begin(), other.seconds.end());
  if (times.empty())
    return 4 * least;
  return std::max(least, stallLimit_.timesUsual * Median(std::move(times)));
}

void CFramePipeline::EndStalledLocked(Clock::time_point now) {
  for (size_t i = 0; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    if (!slot.busy || !slot.worker || !slot.ended.empty() || slot.generation != generation_)
      continue;
    const double seconds = std::chrono::duration<double>(now - slot.started).count();
    const double limit = LimitSecondsLocked(slot);
    if (seconds <= limit)
      continue;
    char text[160];
    std::snprintf(text, sizeof text, "%s was ended after %.0f s on frame %d (the limit is %.0f s)",
                  RendererName(static_cast<int>(i)).c_str(), std::floor(seconds), first_ + slot.place * step_,
                  std::ceil(limit));
    slot.ended = text;
    slot.worker->Interrupt();
  }
}

void CFramePipeline::Begin(int first, int count, int step) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    AbandonLocked(lock);
    first_ = first;
    step_ = step;
    count_ = std::max(count, 0);
    claimed_ = 0;
    taken_ = 0;
  }
  workReady_.notify_all();
}

CFramePipeline::Take CFramePipeline::Next(CDib& image, int& frame, std::string* why,
                                          const std::function<bool()>& cancel) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (taken_ >= count_)
    return Take::kEnded;
  const int place = taken_;
  const Clock::time_point waiting = Clock::now();
  while (done_.count(place) == 0) {
    if (live_ == 0)
      return Take::kEnded; // nobody is left to make it
    if (frameReady_.wait_for(lock, kWaitSlice) != std::cv_status::timeout)
      continue;
    const Clock::time_point now = Clock::now();
    EndStalledLocked(now);
    if (cancel && now - waiting >= kAskAfter) {
      lock.unlock();
      const bool stop = cancel();
      lock.lock();
      if (stop)
        return Take::kCancelled;
    }
  }
  Done done = std::move(done_[place]);
  done_.erase(place);
  ++taken_;
  frame = first_ + place * step_;
  if (done.rendered)
    image.Swap(*done.image);
  else if (why)
    *why = std::move(done.why);
  free_.push_back(std::move(done.image));
  lock.unlock();
  workReady_.notify_one();
  return done.rendered ? Take::kFrame : Take::kFailed;
}

void CFramePipeline::Abandon() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    AbandonLocked(lock);
  }
  workReady_.notify_all();
}

void CFramePipeline::AbandonLocked(std::unique_lock<std::mutex>& lock) {
  ++generation_;
  count_ = 0;
  claimed_ = 0;
  taken_ = 0;
  retry_.clear();
  lostOn_.clear();
  for (auto& [place, done] : done_)
    free_.push_back(std::move(done.image));
  done_.clear();
  // A render in progress returns its buffer when it ends; then the pool is whole again. One
  // that does not end soon (a renderer stopped, or stuck) is not waited for by the user.
  if (!frameReady_.wait_for(lock, kAbandonWait, [&] { return busy_ == 0; })) {
    for (size_t i = 0; i < slots_.size(); ++i) {
      Slot& slot = slots_[i];
      if (slot.busy && slot.worker && slot.ended.empty()) {
        slot.ended = RendererName(static_cast<int>(i)) + " was ended: it was still drawing a frame no longer wanted";
        slot.worker->Interrupt();
      }
    }
  }
  frameReady_.wait(lock, [&] { return busy_ == 0; });
}

int CFramePipeline::Retask(const WorkerTask& task) {
  std::unique_lock<std::mutex> lock(mutex_);
  AbandonLocked(lock);
  const int workers = live_;
  task_ = &task;
  tasksDone_ = 0;
  ++taskGeneration_;
  workReady_.notify_all();
  frameReady_.wait(lock, [&] { return tasksDone_ == workers; });
  task_ = nullptr;
  return live_;
}

int CFramePipeline::Workers() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return live_;
}

std::vector<std::string> CFramePipeline::Endings() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return endings_;
}

void CFramePipeline::SetStallLimit(const StallLimit& limit) {
  const std::lock_guard<std::mutex> lock(mutex_);
  stallLimit_ = limit;
}

int CFramePipeline::PeakFramesInFlight() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return peakInFlight_;
}
