// Movie frames made in renderer processes: the running program started again, each with its own
// GL context and so its own software rasteriser, which Mesa's llvmpipe shares between all the
// contexts of one process display by display.
//
// A program that makes movies calls, first thing in main, before the toolkit or anything else:
//   if (int code; RunRenderWorkerIfAsked(argc, argv, code)) return code;
// Then the movie job may start it again as a renderer process; a program that never made that
// call renders its movies on threads.
#pragma once

#include "../../Common/Workers/FramePipeline.h"
#include "../Doc/FrameWire.h"
#include "MovieRenderers.h"

#include <memory>
#include <string>
#include <vector>

// When argv asks for a renderer process, serves as one until the parent closes the channel and
// returns true with the exit code in code; otherwise records that this program can serve as its
// own renderer process and returns false.
bool RunRenderWorkerIfAsked(int argc, char** argv, int& code);

// What every renderer process of one movie is given: the frame size and step (the source's),
// and where the descriptions of its frames come from. The process holds no show: each frame is
// sent to it as its descriptions in their checked wire form (FrameWire.h).
struct RenderProcessSetup {
  std::shared_ptr<const CMovieFrameSource> source;
  int width = 0;
  int height = 0;
  int rasterThreads = 0; // LP_NUM_THREADS for each process (kept when the user set it); 0 none
};

// One renderer process, talked to from the one pipeline thread that uses it. Each frame's pixels
// come back through a block of memory shared with the process; a process that dies during a
// frame fails that frame and has Ended (the pipeline gives the frame to another renderer), and
// one that cannot draw a frame (a request that does not add up) fails that frame with its reason
// and goes on with the next. Kept in a pool, it takes later movies (TakeMovie) while it lasts.
class CRenderProcess : public CMovieFrameWorker {
public:
  CRenderProcess();
  ~CRenderProcess() override;
  // Starts the process and waits until its renderer is ready for the setup's movie; false when
  // it cannot start, cannot make its GL context or breaks off.
  bool Start(const RenderProcessSetup& setup);
  bool TakeMovie(int worker, MovieWork& work) override;
  // Sends frame's descriptions and takes the frame into image (the movie's size and bits).
  bool Render(int frame, int direction, CDib& image) override;
  std::string FailureReason() const override { return failure_; }
  bool Ended() const override { return broken_; }
  // Kills the process: a Render waiting for it fails at once.
  void Interrupt() override;
  // Sends request as the frame's request, as it stands: what Render sends for a frame, or
  // anything else (tests send what no movie would).
  bool RenderRequest(int frame, const std::vector<unsigned char>& request, CDib& image);

private:
  struct Channel;
  // Hands the process a movie's frame size and step and waits until its renderer is ready.
  bool TakeSetup(const std::shared_ptr<const CMovieFrameSource>& source, int width, int height);
  bool Broken();
  // The process broke off: it is reaped, and the failure says how it ended.
  void Lost();

  int width_ = 0;
  int height_ = 0;
  int bits_ = 24;
  size_t frameBytes_ = 0;
  std::unique_ptr<Channel> channel_;
  std::shared_ptr<const CMovieFrameSource> source_;
  CFrameWireWriter wire_;
  std::vector<unsigned char> request_;
  std::string failure_;
  bool started_ = false;
  bool broken_ = false;
  bool reaped_ = false;
};

// A started renderer process, or null (see CRenderProcess::Start).
std::unique_ptr<CRenderProcess> StartRenderProcess(const RenderProcessSetup& setup);

// Renderer processes that became ready, and those that ended other than cleanly (a crash, a
// sanitizer's report), since the program started.
int RenderProcessesStarted();
int RenderProcessesFailed();
