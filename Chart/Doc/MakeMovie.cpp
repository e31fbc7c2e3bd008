#include "MakeMovie.h"

#include "../../Common/CDib/CDib.h"
#include "../../Common/MakeMovieAVI/MoviePass.h"
#include "../../Common/OpenGL/GLRenderer.h"
#include "Show.h"

#include <string>

namespace {

// One pass's frames off the show into the open movie, reporting to the front end.
class JobPassSteps : public CMoviePassSteps {
public:
  JobPassSteps(CShow& show, CDib& image, bool writing, CMovieProgress& progress)
    : show_(show), image_(image), writing_(writing), progress_(progress), width_(image.Width()),
      height_(image.Height()) {}

  bool RenderFrame(int frame) override {
    progress_.FrameStarting(frame);
    if (!show_.RenderFrame(frame, &image_))
      return false;
    // The read-back re-makes the image at the viewport's size; anything else is a lost frame.
    return image_.Pixels() && image_.Width() == width_ && image_.Height() == height_;
  }
  bool WriteFrame() override {
    if (writing_ && !AddFrame(image_))
      return false;
    progress_.Written(++written_);
    return true;
  }
  bool CancelRequested(bool inHold) override { return progress_.CancelRequested(inHold); }
  void ShowProgress(float fraction, bool inHold) override { progress_.Show(fraction, inHold); }

private:
  CShow& show_;
  CDib& image_;
  bool writing_;
  CMovieProgress& progress_;
  int width_;
  int height_;
  long written_ = 0;
};

MovieResult Failed(MovieResult result, MovieFailure failure, std::string reason = {}) {
  result.failure = failure;
  result.reason = std::move(reason);
  return result;
}

} // namespace

std::string MovieFaultReason() {
  std::string text = MovieFaultText(LastMovieFault());
  if (LastMovieFault() == MovieFault::DpsLibrary)
    text += " (error " + std::to_string(LastDpsError()) + ")";
  return text;
}

MovieResult MakeMovieFile(CShow& show, const MovieOptions& options, CMovieProgress& progress) {
  MovieResult result;
  result.frameCount = MovieFrameCount(options.start, options.end, options.hold, options.reverse);
  const bool writing = !options.path.empty();
  CDib image(16, 16, 24);
  if (options.width < 1 || options.height < 1 || !image.Create(options.width, options.height, 24))
    return Failed(result, MovieFailure::NoMemory);
  if (!show.renderer)
    return Failed(result, MovieFailure::NoRenderer);
  show.renderer->SetViewAndProjection(options.width, options.height, 0, 0);

  if (writing) {
    FileSpec spec;
    if (!spec.SetPath(options.path.c_str()))
      return Failed(result, MovieFailure::PathTooLong);
    MovieCompressor compressor = options.compressor;
    if (compressor.quality < 0)
      compressor.quality = options.quality;
    if (!OpenMovie(spec, image, options.framesPerSecond, options.quality, result.frameCount, compressor))
      return Failed(result, MovieFailure::CannotOpen, MovieFaultReason());
  }

  progress.Begin(result.frameCount);
  JobPassSteps steps(show, image, writing, progress);
  progress.PassStarting(options.start, options.end);
  MoviePassResult pass = RunMoviePass(options.start, options.end, options.hold, steps);
  long written = pass.framesWritten;
  result.cancelled = pass.cancelled;
  if (!pass.failed && options.reverse && progress.RunReversedPass(pass.cancelled)) {
    progress.PassStarting(options.end, options.start);
    MoviePassResult back = RunMoviePass(options.end, options.start, options.hold, steps);
    written += back.framesWritten;
    pass.lastFrame = back.lastFrame;
    result.cancelled = result.cancelled || back.cancelled;
    if (back.failed) {
      back.failedIndex += pass.framesWritten;
      pass = back;
    }
  }
  progress.End();
  result.lastFrame = pass.lastFrame;
  result.framesWritten = written;

  if (pass.failed) {
    result.failedFrame = pass.failedFrame;
    result.failedIndex = pass.failedIndex;
    result.framesWritten = 0;
    std::string reason = pass.renderFailed ? std::string() : MovieFaultReason();
    if (writing) {
      CloseMovie();
      RemovePartialMovie(options.path.c_str());
    }
    return Failed(result, pass.renderFailed ? MovieFailure::FrameNotRendered : MovieFailure::FrameNotWritten,
                  std::move(reason));
  }
  if (writing && !CloseMovie()) {
    std::string reason = MovieFaultReason();
    RemovePartialMovie(options.path.c_str());
    result.framesWritten = 0;
    return Failed(result, MovieFailure::CannotFinish, std::move(reason));
  }
  return result;
}
