#include "FramePipeline.h"

#include <algorithm>

CFramePipeline::CFramePipeline(int workers, const FrameWorkerFactory& make) {
  workers = std::max(workers, 0);
  for (int i = 0; i <= workers && workers > 0; ++i)
    free_.push_back(std::make_unique<CDib>());
  threads_.reserve(static_cast<size_t>(workers));
  for (int i = 0; i < workers; ++i)
    threads_.emplace_back([this, i, &make] { Run(i, make); });
  // make is the caller's: every worker has used it once this wait is over.
  std::unique_lock<std::mutex> lock(mutex_);
  frameReady_.wait(lock, [&] { return started_ == workers; });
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
  ++started_;
  if (worker)
    ++live_;
  frameReady_.notify_all();
  if (!worker)
    return;
  unsigned taskSeen = taskGeneration_;
  for (;;) {
    workReady_.wait(lock, [&] {
      return stopping_ || taskSeen != taskGeneration_ || (claimed_ < count_ && !free_.empty());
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
      if (!ready)
        --live_;
      frameReady_.notify_all();
      if (!ready)
        break;
      continue;
    }
    std::unique_ptr<CDib> image = std::move(free_.back());
    free_.pop_back();
    const int place = claimed_++;
    const unsigned generation = generation_;
    const int frame = first_ + place * step_;
    const int direction = step_ < 0 ? -1 : 1;
    peakInFlight_ = std::max(peakInFlight_, claimed_ - taken_ + 1);
    ++busy_;
    lock.unlock();
    const bool rendered = worker->Render(frame, direction, *image);
    std::string why = rendered ? std::string() : worker->FailureReason();
    lock.lock();
    --busy_;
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

CFramePipeline::Take CFramePipeline::Next(CDib& image, int& frame, std::string* why) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (taken_ >= count_ || live_ == 0)
    return Take::kEnded;
  const int place = taken_;
  frameReady_.wait(lock, [&] { return done_.count(place) > 0; });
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
  for (auto& [place, done] : done_)
    free_.push_back(std::move(done.image));
  done_.clear();
  // A render in progress returns its buffer when it ends; then the pool is whole again.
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

int CFramePipeline::PeakFramesInFlight() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return peakInFlight_;
}
