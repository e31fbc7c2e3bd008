// A renderer of the play-out's own on a thread of its own: it draws one frame at a time from the
// frame's descriptions, so that while it draws, the play-out goes on describing the next frame
// for another one. Two of them keep a frame that takes longer than a period to draw from making
// the stream repeat: each has two periods for its frame.
#pragma once

#include "../../Common/CDib/CDib.h"
#include "../Doc/FrameDescription.h"
#include "../Movie/MovieRenderers.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CPlayoutRenderer {
public:
  CPlayoutRenderer() = default;
  // Waits for a frame being drawn, then ends the thread and its renderer.
  ~CPlayoutRenderer();
  CPlayoutRenderer(const CPlayoutRenderer&) = delete;
  CPlayoutRenderer& operator=(const CPlayoutRenderer&) = delete;

  // Starts the thread and makes its renderer for frames of width by height as step says, with
  // their key (the alpha as grey) when key is set; waits until it is made. False when no thread
  // or no renderer could be had. finished is called on the renderer's thread after each frame,
  // and before (when given) before each (a test's, to make drawing slow).
  bool Start(int width, int height, const MovieFrameStep& step, bool key, std::function<void()> finished,
             std::function<void()> before = {});

  // Whether a frame is being drawn or drawn and not yet taken.
  bool Busy() const;
  // Whether the frame handed over last is drawn and waits to be taken.
  bool Finished() const;
  // Hands over a frame while not Busy: its count descriptions, and the picture behind the chart
  // they point at (kept until the frame is drawn).
  void Draw(const FrameDescription* frames, int count, std::shared_ptr<const CDib> background);
  // Once Finished: trades the frame (and its key) into fill and key; false when it could not be
  // drawn. The renderer is free again.
  bool Take(CDib& fill, CDib& key);

private:
  void Run(int width, int height);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  MovieFrameStep step_;
  bool key_ = false;
  std::function<void()> finished_;
  std::function<void()> before_;
  bool started_ = false; // the thread has made its renderer, or failed to
  bool ready_ = false;   // and has one
  bool stop_ = false;
  bool busy_ = false;
  bool done_ = false;
  bool drawn_ = false;
  FrameDescription frames_[kMostFrameDescriptions];
  int count_ = 0;
  std::shared_ptr<const CDib> background_;
  CDib fill_{16, 16, 24};
  CDib fillKey_{16, 16, 24};
  CDib scratch_{16, 16, 24};
};
