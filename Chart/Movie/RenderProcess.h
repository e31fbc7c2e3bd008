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
#include "MovieRenderers.h"

#include <memory>
#include <vector>

// When argv asks for a renderer process, serves as one until the parent closes the channel and
// returns true with the exit code in code; otherwise records that this program can serve as its
// own renderer process and returns false.
bool RunRenderWorkerIfAsked(int argc, char** argv, int& code);

// What every renderer process of one movie is given: the show (CShow::WriteRenderState), the
// frame size and step, and the process-wide values a frame may depend on.
struct RenderProcessSetup {
  std::vector<unsigned char> show;
  int width = 0;
  int height = 0;
  MovieFrameStep step;
  int rasterThreads = 0; // LP_NUM_THREADS for each process (kept when the user set it); 0 none
};

// Starts one renderer process and waits until its renderer is ready; null when it cannot start,
// cannot make its GL context or breaks off. Each frame comes back through a block of memory
// shared with the process; a process that dies during a frame fails that frame.
// The worker takes later movies' setups (CMovieFrameWorker::TakeMovie) while it lasts.
std::unique_ptr<CMovieFrameWorker> StartRenderProcess(const RenderProcessSetup& setup);

// Renderer processes that became ready, and those that ended other than cleanly (a crash, a
// sanitizer's report), since the program started.
int RenderProcessesStarted();
int RenderProcessesFailed();
