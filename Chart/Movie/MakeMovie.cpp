#include "MakeMovie.h"

#include "../../Common/CDib/CDib.h"
#include "../../Common/CrossPlatform/FileSpec.h"
#include "../../Common/Movie/MovieOutput.h"
#include "../../Common/Movie/MoviePass.h"
#include "../../Common/OpenGL/GLRenderer.h"
#include "../../Common/Utilities/Timecode.h"
#include "../Doc/Show.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The files one movie writes, each through a writer of its own: the fill first, then the key.
class MovieFiles {
public:
  MovieFiles() = default;
  MovieFiles(const MovieFiles&) = delete;
  MovieFiles& operator=(const MovieFiles&) = delete;

  // Opens path for frames like image; false (nothing of this file left) when it cannot be.
  bool Open(const MovieWriterMaker& make, const std::string& path, const CDib& image,
            const MovieWriterOptions& options) {
    files_.push_back(std::make_unique<CMovieOutput>());
    const bool opened = files_.back()->Open(make(path.c_str(), options), path, image, options);
    if (!opened)
      failed_ = files_.size() - 1;
    return opened;
  }
  // Adds image to file index (0 the fill, 1 the key).
  bool Add(size_t index, const CDib& image) {
    if (files_[index]->AddFrame(image))
      return true;
    failed_ = index;
    return false;
  }
  // Finishes every file; false when one could not be finished.
  bool Close() {
    bool closed = true;
    for (size_t i = 0; i < files_.size(); ++i)
      if (!files_[i]->Close() && closed) {
        failed_ = i;
        closed = false;
      }
    if (!closed)
      return false;
    // Whole now: each movie takes its name, the key first, so a fill never stands without it.
    for (size_t i = files_.size(); i-- > 0;)
      if (!files_[i]->Place(replace_)) {
        failed_ = i;
        return false;
      }
    files_.clear(); // finished: nothing left to discard
    return true;
  }
  // Whether a finished movie replaces what another render put at its name meanwhile.
  void SetReplace(bool replace) { replace_ = replace; }
  // The one clean-up of a movie that failed: every file it made goes, finished or not.
  void Discard() { files_.clear(); }
  // Why the file that failed did: its writer's reason, the key's after its path.
  std::string Reason() const {
    if (failed_ >= files_.size())
      return {};
    const std::string reason = files_[failed_]->Reason();
    return failed_ == 0 ? reason : files_[failed_]->Path() + ": " + reason;
  }

private:
  std::vector<std::unique_ptr<CMovieOutput>> files_;
  size_t failed_ = SIZE_MAX;
  bool replace_ = true;
};

// One pass's frames off the show into the movie's files, reporting to the front end.
class JobPassSteps : public CMoviePassSteps {
public:
  JobPassSteps(CMovieFrames& frames, CDib& image, MovieFiles* files, bool key, CMovieProgress& progress)
    : frames_(frames), image_(image), files_(files), key_(key), progress_(progress), width_(image.Width()),
      height_(image.Height()), bits_(image.BitsPerPixel()) {}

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
    if (files_ && !files_->Add(0, image_))
      return false;
    if (files_ && key_) {
      // A hold writes the same frame again: its key is made once.
      if (!keyMade_ && !MakeKeyImage(image_, keyImage_)) {
        problem_ = "not enough memory for the key frame";
        return false;
      }
      keyMade_ = true;
      if (!files_->Add(1, keyImage_))
        return false;
    }
    progress_.Written(++written_);
    return true;
  }
  // A cancel taken while a frame was waited for holds for the rest of the pass.
  bool CancelRequested(bool inHold) override { return frames_.Cancelled() || progress_.CancelRequested(inHold); }
  void ShowProgress(float fraction, bool inHold) override { progress_.Show(fraction, inHold); }
  // Why a frame failed outside the writers ("" when it did not).
  const std::string& Problem() const { return problem_; }

private:
  CMovieFrames& frames_;
  CDib& image_;
  MovieFiles* files_;
  bool key_;
  CMovieProgress& progress_;
  int width_;
  int height_;
  int bits_;
  CDib keyImage_{16, 16, 24};
  bool keyMade_ = false;
  long written_ = 0;
  std::string problem_;
};

MovieResult Failed(MovieResult result, MovieFailure failure, std::string reason = {}) {
  result.failure = failure;
  result.reason = std::move(reason);
  return result;
}

} // namespace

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

int MovieJobsForFrameSize(int jobs, int width, int height) {
  constexpr double kRendererBytesPerPixel = 21;
  constexpr double kRenderersFrameMemory = 360.0 * 1024 * 1024;
  const double pixels = static_cast<double>(std::max(width, 1)) * static_cast<double>(std::max(height, 1));
  const int fit = static_cast<int>(kRenderersFrameMemory / (kRendererBytesPerPixel * pixels));
  return std::clamp(fit, 1, std::max(jobs, 1));
}

std::string KeyMoviePath(const std::string& fillPath) {
  const size_t slash = fillPath.find_last_of('/');
  const size_t dot = fillPath.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return fillPath + "_key";
  return fillPath.substr(0, dot) + "_key" + fillPath.substr(dot);
}

RateDefaults MovieDefaultsForRate(int rate) {
  RateDefaults defaults;
  defaults.height = VideoHeightFor(MovieRate{rate});
  if (MovieRate{rate}.IsPal()) {
    defaults.fps = "25";
  } else if (rate == 2397) {
    defaults.fps = "23.976";
  }
  return defaults;
}

int RateOfMovieFps(const char* fps) {
  const double value = fps ? std::atof(fps) : 0;
  if (std::fabs(value - 25) < 0.01)
    return 2500;
  if (value > 23.9 && value < 24.01)
    return 2397;
  return 2997;
}

std::string CheckMovieTimecode(const char* text, int& frame, int lastFrame) {
  const std::string typed = text ? text : "";
  size_t at = !typed.empty() && (typed[0] == '+' || typed[0] == '-') ? 1 : 0;
  bool digit = false;
  for (; at < typed.size(); ++at) {
    const char c = typed[at];
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c != ':' && c != '.' && c != ';')
      return "is not a timecode such as 00:10:00 or +15";
  }
  if (!digit)
    return "is not a timecode such as 00:10:00 or +15";
  int parsed = frame;
  TimecodeToFrame(parsed, typed.c_str());
  if (parsed < 0)
    return "comes before frame 0";
  // Nothing lies past the timeline's last frame, so a longer time is a slip of the keyboard that
  // would fill the disk with copies of that frame.
  if (parsed > lastFrame) {
    char end[16];
    FrameToTimecode(end, lastFrame, false);
    return std::string("is past the end of the timeline (") + end + ")";
  }
  frame = parsed;
  return {};
}

std::string CheckMovieFrameRate(const char* text, double& framesPerSecond) {
  char* end = nullptr;
  const double value = text ? std::strtod(text, &end) : 0;
  if (!text || !*text || *end || !std::isfinite(value) || value <= 0 || value > 60)
    return "is not a frame rate above 0 and up to 60";
  framesPerSecond = value;
  return {};
}

std::string CheckMovieSide(const char* text, int& side) {
  char* end = nullptr;
  errno = 0;
  const long value = text ? std::strtol(text, &end, 10) : 0;
  if (!text || !*text || *end || errno == ERANGE || value < 1 || value > CGLRenderer::kMaxFrameSide)
    return "is not a whole number of pixels from 1 to " + std::to_string(CGLRenderer::kMaxFrameSide);
  side = static_cast<int>(value);
  return {};
}

std::string MovieRangeProblem(int start, int end, int hold, bool reverse) {
  if (start <= end && MovieFrameCount(start, end, hold, reverse) > 0)
    return {};
  char from[16];
  char to[16];
  FrameToTimecode(from, start, true);
  FrameToTimecode(to, end, true);
  if (start > end)
    return std::string("the start ") + from + " lies after the end " + to +
           "; a movie that plays backwards is made with the reversed pass";
  return std::string("the range from ") + from + " to " + to + " holds no frames: the end must differ from the start";
}

std::string MovieOptionsProblem(const MovieOptions& options) {
  // The range's frames are checked once the timecodes are known (MakeMovieFile); its order
  // already here.
  if (options.start > options.end)
    return MovieRangeProblem(options.start, options.end, options.hold, options.reverse);
  const MovieKind kind = options.kind ? *options.kind : MovieKindForPath(options.path.c_str());
  const bool alpha = options.alpha || !options.keyPath.empty();
  if (alpha && !options.path.empty() && !MovieCarriesAlpha(kind, options.compressor.code)) {
    const CodecEntry* entry = MovieCodecFor(kind, options.compressor.code);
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

MovieResult MakeMovieFile(CShow& show, const MovieOptions& options, CMovieProgress& progress,
                          CMovieRendererPool* pool, const MovieWriterMaker& makeWriter) {
  MovieResult result;
  result.frameCount = MovieFrameCount(options.start, options.end, options.hold, options.reverse);
  const MovieSegment& segment = options.segment;
  if (segment.Whole())
    ;
  else if (segment.first < 0 || segment.last >= segment.total ||
           segment.total != MovieWrites(options.start, options.end, options.hold, options.reverse))
    return Failed(result, MovieFailure::BadOptions,
                  "frames " + std::to_string(segment.first) + " to " + std::to_string(segment.last) +
                    " are not within the movie's " +
                    std::to_string(MovieWrites(options.start, options.end, options.hold, options.reverse)));
  else
    result.frameCount = segment.last - segment.first + 1;
  const bool writing = !options.path.empty();
  const bool alpha = options.alpha || !options.keyPath.empty();
  if (std::string problem = MovieOptionsProblem(options); !problem.empty())
    return Failed(result, MovieFailure::BadOptions, std::move(problem));
  // A movie without frames would be a file with no video in it, made "successfully".
  if (std::string problem = MovieRangeProblem(options.start, options.end, options.hold, options.reverse);
      !problem.empty())
    return Failed(result, MovieFailure::BadOptions, std::move(problem));
  CDib image(16, 16, 24);
  if (options.width < 1 || options.height < 1 || !image.Create(options.width, options.height, alpha ? 32 : 24))
    return Failed(result, MovieFailure::NoMemory);
  if (!show.renderer)
    return Failed(result, MovieFailure::NoRenderer);
  show.renderer->SetViewAndProjection(options.width, options.height, 0, 0);
  // A framebuffer that cannot grow to the movie's size would give frames of the old size.
  int viewWidth = 0;
  int viewHeight = 0;
  show.renderer->ViewportSize(viewWidth, viewHeight);
  if (show.renderer->IsReady() && (viewWidth != options.width || viewHeight != options.height)) {
    const OpenGLProblem& problem = show.renderer->Problem();
    return Failed(result,
                  problem.failure == OpenGLFailure::kNoMemory ? MovieFailure::NoMemory : MovieFailure::BadOptions,
                  OpenGLProblemText(problem, options.width, options.height));
  }

  MovieFiles files;
  files.SetReplace(options.replace);
  if (writing) {
    FileSpec spec;
    if (!spec.SetPath(options.path.c_str()) || (!options.keyPath.empty() && !spec.SetPath(options.keyPath.c_str())))
      return Failed(result, MovieFailure::PathTooLong);
    MovieWriterOptions writerOptions;
    writerOptions.rate = options.rate;
    writerOptions.quality = options.quality;
    writerOptions.frameCount = result.frameCount;
    writerOptions.compressor = options.compressor;
    if (writerOptions.compressor.quality < 0)
      writerOptions.compressor.quality = options.quality;
    writerOptions.picture.fields = options.fields;
    writerOptions.picture.aspectX = options.aspectX;
    writerOptions.picture.aspectY = options.aspectY;
    writerOptions.segment = segment;
    writerOptions.replace = options.replace;
    writerOptions.kind = options.kind;
    const CDib keyImage(options.width, options.height, 24);
    if (!files.Open(makeWriter, options.path, image, writerOptions) ||
        (!options.keyPath.empty() && !files.Open(makeWriter, options.keyPath, keyImage, writerOptions))) {
      std::string reason = files.Reason();
      files.Discard();
      return Failed(result, MovieFailure::CannotOpen, std::move(reason));
    }
  }

  progress.Begin(result.frameCount);
  // A renderer more than the frames of a pass would only be started and stopped.
  const int jobs = std::min(MovieJobsForFrameSize(options.jobs, options.width, options.height),
                            std::max(1, std::abs(options.end - options.start)));
  MovieFrameStep step;
  step.bits = image.BitsPerPixel();
  step.fields = options.fields;
  CMovieFrames frames(show, jobs, options.width, options.height, step, pool);
  frames.SetStallLimit(options.stallLimit);
  frames.SetCancel([&progress] { return progress.CancelWhileWaiting(); });
  result.serialReason = frames.SerialReason();
  result.renderers = frames.Kind();
  JobPassSteps steps(frames, image, writing ? &files : nullptr, !options.keyPath.empty(), progress);
  // A segment is a window on each pass; the second pass's places follow the first's.
  const long firstPassWrites = MoviePassWrites(options.start, options.end, options.hold);
  auto runPass = [&](int from, int to, long offset) {
    MoviePassWindow window;
    if (!segment.Whole()) {
      window.first = segment.first - offset;
      window.last = segment.last - offset;
      if (window.last < 0 || window.first >= MoviePassWrites(from, to, options.hold))
        return MoviePassResult{};
    }
    progress.PassStarting(from, to);
    frames.BeginPass(from, to, options.hold, window);
    MoviePassResult made = RunMoviePass(from, to, options.hold, steps, window);
    frames.EndPass();
    return made;
  };
  MoviePassResult pass = runPass(options.start, options.end, 0);
  long written = pass.framesWritten;
  result.cancelled = pass.cancelled;
  if (!pass.failed && options.reverse && progress.RunReversedPass(pass.cancelled)) {
    MoviePassResult back = runPass(options.end, options.start, firstPassWrites);
    written += back.framesWritten;
    pass.lastFrame = back.lastFrame;
    result.cancelled = result.cancelled || back.cancelled;
    if (back.failed) {
      back.failedIndex += pass.framesWritten;
      pass = back;
    }
  }
  progress.End();
  result.renderersEnded = frames.Endings();
  result.lastFrame = pass.lastFrame;
  result.framesWritten = written;

  if (pass.failed) {
    result.failedFrame = pass.failedFrame;
    result.failedIndex = pass.failedIndex;
    result.framesWritten = 0;
    std::string reason = pass.renderFailed      ? frames.FailureReason()
                         : !steps.Problem().empty() ? steps.Problem()
                                                    : files.Reason();
    files.Discard();
    return Failed(result, pass.renderFailed ? MovieFailure::FrameNotRendered : MovieFailure::FrameNotWritten,
                  std::move(reason));
  }
  if (!files.Close()) {
    std::string reason = files.Reason();
    files.Discard();
    result.framesWritten = 0;
    return Failed(result, MovieFailure::CannotFinish, std::move(reason));
  }
  return result;
}
