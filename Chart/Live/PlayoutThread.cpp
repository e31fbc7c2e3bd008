/*
 * Runs a play-out on a thread of its own, which owns the show handed to it. Start blocks until
 * Play reports through opened_ and ended_ whether the streams and control connection opened. While
 * it runs, other threads reach the play-out only through playout_, under mutex_. Stop or
 * EndedByItself then joins the thread.
 */
#include "PlayoutThread.h"

#include "../../Common/OpenGL/GLRenderer.h"
#include "../../Common/Workers/ThreadStart.h"
#include "../Doc/Show.h"
#include "../Movie/MovieRenderers.h"

bool CPlayoutThread::Start(std::unique_ptr<CShow> show, const PlayoutOptions& options, const std::string& control,
                           CPlayout::ApplyChanges apply, std::string& why) {
  // Joins any earlier thread, so the flags below are reset with nobody else writing them.
  Stop();
  if (!show) {
    why = "not enough memory for a copy of the show";
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    opened_ = false;
    ended_ = false;
    told_ = false;
    stopping_ = false;
    why_.clear();
    last_ = PlayoutStatus();
  }
  auto play = [this, copy = std::move(show), options, control, apply = std::move(apply)]() mutable {
    Play(std::move(copy), options, control, std::move(apply));
  };
  if (!StartThread(thread_, std::move(play))) {
    why = "no thread could be started for the play-out";
    return false;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return opened_; });
  if (!ended_)
    return true;
  why = why_;
  // Play locks mutex_ again on its way out, so joining with it held would deadlock.
  lock.unlock();
  thread_.join();
  return false;
}

void CPlayoutThread::Play(std::unique_ptr<CShow> show, PlayoutOptions options, std::string control,
                          CPlayout::ApplyChanges apply) {
  std::string why;
  bool played = false;
  {
    // Everything GL is made, used and deleted here, before the thread lets its context go.
    CGLRenderer& renderer = show->MakeRenderer(nullptr);
    renderer.SetReadBackOnly(true);
    CPlayout playout(*show, options, std::move(apply));
    CControlServer server;
    // The first step that fails leaves its reason in why and skips the rest.
    const bool open = [&] {
      if (!renderer.IsReady() || !FitMovieRenderer(renderer, options.fill.width, options.fill.height)) {
        why = OpenGLProblemText(renderer.Problem(), options.fill.width, options.fill.height);
        return false;
      }
      if (!playout.Open(why))
        return false;
      const auto answer = [&playout](const std::string& line) { return playout.Command(line); };
      if (!control.empty() && !server.Start(control, {}, answer, why)) {
        why = "the control connection: " + why;
        return false;
      }
      return true;
    }();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set on failure too, since Start waits for it; ended_ tells the two apart.
      opened_ = true;
      ended_ = !open;
      why_ = why;
      if (open)
        playout_ = &playout;
    }
    changed_.notify_all();
    if (open) {
      played = playout.Run(why);
      // The server's answers refer to playout, so it stops while playout still exists.
      server.Stop();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (open)
      last_ = playout.Status();
    // Cleared under the lock that Status, TakeShow and Stop hold while using the pointer, so none
    // of them reaches a destroyed play-out.
    playout_ = nullptr;
    show->renderer.reset();
  }
  show.reset();
  CGLRenderer::ReleaseThread();
  std::lock_guard<std::mutex> lock(mutex_);
  if (ended_)
    return; // it never opened: Start says why
  // Set only after the show is gone and the context released, so OnAir stays true until then.
  ended_ = true;
  why_ = played ? std::string() : why;
}

bool CPlayoutThread::OnAir() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return thread_.joinable() && opened_ && !ended_;
}

// True once per run, with why empty after a normal end; told_ and stopping_ hold back repeats and
// ends asked for by Stop.
bool CPlayoutThread::EndedByItself(std::string& why) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable() || !ended_ || told_ || stopping_)
      return false;
    told_ = true;
    why = why_;
  }
  thread_.join();
  return true;
}

PlayoutStatus CPlayoutThread::Status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return playout_ ? playout_->Status() : last_;
}

void CPlayoutThread::TakeShow(std::unique_ptr<CShow> copy, ShowTake take) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (playout_)
    playout_->TakeShow(std::move(copy), take);
}

void CPlayoutThread::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Quit only asks; the join waits outside the lock, which Play needs to finish.
    if (playout_)
      playout_->Quit();
  }
  if (thread_.joinable())
    thread_.join();
}
