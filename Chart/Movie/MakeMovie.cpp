#include "MakeMovie.h"

#include "../../Common/CDib/CDib.h"
#include "../../Common/Movie/MoviePass.h"
#include "../../Common/OpenGL/GLRenderer.h"
#include "../../Common/Utilities/Timecode.h"
#include "../Doc/Show.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// One pass's frames off the show into the open movie, reporting to the front end.
class JobPassSteps : public CMoviePassSteps {
public:
  JobPassSteps(CMovieFrames& frames, CDib& image, bool writing, CMovieProgress& progress, CMovieWriter* key)
    : frames_(frames), image_(image), writing_(writing), progress_(progress), width_(image.Width()),
      height_(image.Height()), bits_(image.BitsPerPixel()), key_(key) {}

  bool RenderFrame(int frame) override {
    progress_.FrameStarting(frame);
    keyMade_ = false;
    if (!frames_.Render(frame, image_))
      return false;
    // The read-back re-makes the image at the viewport's size; anything else is a lost frame.
    return image_.Pixels() && image_.Width() == width_ && image_.Height() == height_ &&
           image_.BitsPerPixel() == bits_;
  }
  bool WriteFrame() override {
    if (writing_ && !AddFrame(image_))
      return false;
    if (writing_ && key_) {
      // A hold writes the same frame again: its key is made once.
      if (!keyMade_ && !MakeKeyImage(image_, keyImage_)) {
        keyFailed_ = true;
        return false;
      }
      keyMade_ = true;
      if (!key_->AddFrame(keyImage_)) {
        keyFailed_ = true;
        return false;
      }
    }
    progress_.Written(++written_);
    return true;
  }
  bool KeyFailed() const { return keyFailed_; }
  bool CancelRequested(bool inHold) override { return progress_.CancelRequested(inHold); }
  void ShowProgress(float fraction, bool inHold) override { progress_.Show(fraction, inHold); }

private:
  CMovieFrames& frames_;
  CDib& image_;
  bool writing_;
  CMovieProgress& progress_;
  int width_;
  int height_;
  int bits_;
  CMovieWriter* key_;
  CDib keyImage_{16, 16, 24};
  bool keyMade_ = false;
  bool keyFailed_ = false;
  long written_ = 0;
};

bool IsSequence(const std::string& path) { return MovieKindForPath(path.c_str()) == kMovieSequence; }

// A failed movie goes; pictures of a sequence stay, each one whole (and the name itself is no
// file of ours).
void RemoveUnfinished(const std::string& path) {
  if (!path.empty() && !IsSequence(path))
    RemovePartialMovie(path.c_str());
}

std::string FaultReason(const CMovieWriter& writer) {
  std::string text = MovieFaultText(writer.Fault());
  if (writer.Fault() == MovieFault::DpsLibrary)
    text += " (error " + std::to_string(writer.DpsError()) + ")";
  return text;
}

MovieResult Failed(MovieResult result, MovieFailure failure, std::string reason = {}) {
  result.failure = failure;
  result.reason = std::move(reason);
  return result;
}

} // namespace

std::string MovieFaultReason() { return FaultReason(ProgramMovieWriter()); }

void DisplayAspectFor(float aspectRatio, int& x, int& y) {
  // The picture is drawn for the show's ratio of height to width, whatever the frame's pixels.
  if (std::fabs(aspectRatio - 0.75f) < 0.001f) {
    x = 4;
    y = 3;
  } else if (std::fabs(aspectRatio - 0.5625f) < 0.001f) {
    x = 16;
    y = 9;
  } else {
    x = 10000;
    y = static_cast<int>(std::lround(aspectRatio * 10000));
  }
}

std::string KeyMoviePath(const std::string& fillPath) {
  const size_t slash = fillPath.find_last_of('/');
  const size_t dot = fillPath.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return fillPath + "_key";
  return fillPath.substr(0, dot) + "_key" + fillPath.substr(dot);
}

std::string MovieRangeProblem(int start, int end) {
  if (start <= end)
    return {};
  char from[16];
  char to[16];
  FrameToTimecode(from, start, true);
  FrameToTimecode(to, end, true);
  return std::string("the start ") + from + " lies after the end " + to +
         "; a movie that plays backwards is made with the reversed pass";
}

std::string MovieOptionsProblem(const MovieOptions& options) {
  if (std::string range = MovieRangeProblem(options.start, options.end); !range.empty())
    return range;
  const MovieKind kind = MovieKindForPath(options.path.c_str());
  const bool alpha = options.alpha || !options.keyPath.empty();
  if (alpha && !options.path.empty() && !MovieCarriesAlpha(kind, options.compressor.code)) {
    const CodecEntry* table = CodecTableFor(kind);
    const char* code = options.compressor.code[0] || kind != kMovieQuickTime ? options.compressor.code
                                                                             : kQuickTimeDefaultCodec;
    const CodecEntry* entry = table ? FindCodec(table, code) : nullptr;
    if (entry)
      return std::string("the compressor '") + entry->code + "' (" + entry->name + ") cannot carry alpha";
    if (kind == kMovieDps)
      return "DPS files cannot carry alpha";
    if (kind == kMovieVideoToaster)
      return "VideoToaster files cannot carry alpha";
    return "this kind of file cannot carry alpha";
  }
  if (!options.keyPath.empty()) {
    if (options.path.empty())
      return "a key movie needs a fill movie beside it";
    if (MovieKindForPath(options.keyPath.c_str()) != kind)
      return "the key movie must be the same kind of file as the fill";
    if (options.keyPath == options.path)
      return "the key movie cannot be the fill movie itself";
  }
  return {};
}

MovieResult MakeMovieFile(CShow& show, const MovieOptions& options, CMovieProgress& progress) {
  MovieResult result;
  CMovieWriter key;
  result.frameCount = MovieFrameCount(options.start, options.end, options.hold, options.reverse);
  const bool writing = !options.path.empty();
  const bool alpha = options.alpha || !options.keyPath.empty();
  if (std::string problem = MovieOptionsProblem(options); !problem.empty())
    return Failed(result, MovieFailure::BadOptions, std::move(problem));
  CDib image(16, 16, 24);
  if (options.width < 1 || options.height < 1 || !image.Create(options.width, options.height, alpha ? 32 : 24))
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
    MoviePicture picture;
    picture.fields = options.fields;
    picture.aspectX = options.aspectX;
    picture.aspectY = options.aspectY;
    if (!OpenMovie(spec, image, options.framesPerSecond, options.quality, result.frameCount, compressor, picture))
      return Failed(result, MovieFailure::CannotOpen, MovieFaultReason());
    if (!options.keyPath.empty()) {
      FileSpec keySpec;
      CDib keyImage(options.width, options.height, 24);
      if (!keySpec.SetPath(options.keyPath.c_str())) {
        CloseMovie();
        RemoveUnfinished(options.path);
        return Failed(result, MovieFailure::PathTooLong);
      }
      if (!key.Open(keySpec, keyImage, options.framesPerSecond, options.quality, result.frameCount, compressor,
                    picture)) {
        CloseMovie();
        RemoveUnfinished(options.path);
        return Failed(result, MovieFailure::CannotOpen, options.keyPath + ": " + FaultReason(key));
      }
    }
  }

  progress.Begin(result.frameCount);
  // A renderer more than the frames of a pass would only be started and stopped.
  const int jobs = std::min(options.jobs, std::max(1, std::abs(options.end - options.start)));
  MovieFrameStep step;
  step.bits = image.BitsPerPixel();
  step.fields = options.fields;
  CMovieFrames frames(show, jobs, options.width, options.height, step);
  result.serialReason = frames.SerialReason();
  result.renderers = frames.Kind();
  JobPassSteps steps(frames, image, writing, progress, options.keyPath.empty() ? nullptr : &key);
  auto runPass = [&](int from, int to) {
    progress.PassStarting(from, to);
    frames.BeginPass(from, to, options.hold);
    MoviePassResult made = RunMoviePass(from, to, options.hold, steps);
    frames.EndPass();
    return made;
  };
  MoviePassResult pass = runPass(options.start, options.end);
  long written = pass.framesWritten;
  result.cancelled = pass.cancelled;
  if (!pass.failed && options.reverse && progress.RunReversedPass(pass.cancelled)) {
    MoviePassResult back = runPass(options.end, options.start);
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
    std::string reason = pass.renderFailed ? std::string()
                         : steps.KeyFailed()  ? options.keyPath + ": " + FaultReason(key)
                                              : MovieFaultReason();
    if (writing) {
      CloseMovie();
      RemoveUnfinished(options.path);
      if (key.IsOpen()) {
        key.Close();
        RemoveUnfinished(options.keyPath);
      }
    }
    return Failed(result, pass.renderFailed ? MovieFailure::FrameNotRendered : MovieFailure::FrameNotWritten,
                  std::move(reason));
  }
  const bool keyClosed = !key.IsOpen() || key.Close();
  if (writing && !CloseMovie()) {
    std::string reason = MovieFaultReason();
    RemoveUnfinished(options.path);
    RemoveUnfinished(options.keyPath);
    result.framesWritten = 0;
    return Failed(result, MovieFailure::CannotFinish, std::move(reason));
  }
  if (!keyClosed) {
    RemoveUnfinished(options.keyPath);
    result.framesWritten = 0;
    return Failed(result, MovieFailure::CannotFinish, options.keyPath + ": " + FaultReason(key));
  }
  return result;
}
