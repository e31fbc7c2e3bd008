/*
 * Draws frames on a worker thread, one handed-over frame at a time. Draw sets busy_, Run draws the
 * frame and sets done_, and Take clears both. Between Draw and done_ the frame and its pictures
 * belong to the worker, which is why it can draw without holding mutex_.
 */
#include "PlayoutRenderer.h"

#include "../../Common/CDib/FrameOps.h"
#include "../../Common/OpenGL/GLRenderer.h"
#include "../../Common/Workers/ThreadStart.h"

#include <algorithm>

CPlayoutRenderer::~CPlayoutRenderer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable())
    thread_.join();
}

bool CPlayoutRenderer::Start(int width, int height, const MovieFrameStep& step, bool key,
                             std::function<void()> finished, std::function<void()> before) {
  // Set before the thread exists, so Run reads them without the lock.
  step_ = step;
  key_ = key;
  finished_ = std::move(finished);
  before_ = std::move(before);
  if (!StartThread(thread_, [this, width, height] { Run(width, height); }))
    return false;
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return started_; });
  return ready_;
}

void CPlayoutRenderer::Run(int width, int height) {
  std::unique_ptr<CGLRenderer> renderer = MakeMovieRenderer(width, height);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = true;
    ready_ = renderer != nullptr;
  }
  wake_.notify_all();
  // Without a renderer the loop is skipped and the thread ends, while Start returns false from
  // ready_.
  while (renderer) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // A frame drawn but not yet taken has done_ set, so it is not drawn twice.
      wake_.wait(lock, [this] { return stop_ || (busy_ && !done_); });
      if (stop_)
        break;
    }
    // Only this thread touches the frame and its pictures until done_ is set.
    if (before_)
      before_();
    bool drawn = DrawMovieFrame(*renderer, frames_, count_, step_, fill_, scratch_);
    if (drawn && key_)
      drawn = MakeKeyImage(fill_, fillKey_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
      drawn_ = drawn;
      background_.reset();
    }
    // Called with mutex_ released, so the callback can call Finished or Take, which lock it.
    if (finished_)
      finished_();
  }
  renderer.reset(); // deleted while its context is this thread's
  CGLRenderer::ReleaseThread();
}

bool CPlayoutRenderer::Busy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return busy_;
}

bool CPlayoutRenderer::Finished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return busy_ && done_;
}

void CPlayoutRenderer::Draw(const FrameDescription* frames, int count, std::shared_ptr<const CDib> background) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // While busy the new frame is dropped without a word, so callers check Busy first.
    if (busy_)
      return;
    count_ = std::min(count, kMostFrameDescriptions);
    for (int i = 0; i < count_; ++i)
      frames_[i] = frames[i];
    background_ = std::move(background);
    busy_ = true;
    done_ = false;
  }
  wake_.notify_all();
}

bool CPlayoutRenderer::Take(CDib& fill, CDib& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!busy_ || !done_)
    return false;
  fill.Swap(fill_);
  if (key_)
    key.Swap(fillKey_);
  busy_ = false;
  done_ = false;
  // A failed draw also trades the pictures and frees the renderer; only this result tells.
  return drawn_;
}
