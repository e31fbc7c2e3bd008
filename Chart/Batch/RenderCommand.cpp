#include "BatchRenderer.h"
#include "BatchSupport.h"
#include "RenderCommand.h"
#include "RenderProgress.h"

#include "../../Common/CrossPlatform/Prefs.h"
#include "../../Common/OpenGL/GLRenderer.h"
#include "../../Common/MakeMovieAVI/AviWriter.h"
#include "../../Common/MakeMovieAVI/MoviePass.h"
#include "../../Common/MakeMovieAVI/MovieWriter.h"
#include "../../Common/MakeMovieQT/QuickTimeWriter.h"
#include "../../Common/Utilities/Globals.h"
#include "../../Common/Utilities/Timecode.h"

#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t gInterruptSignal = 0;

extern "C" void NoteInterrupt(int signal) { gInterruptSignal = signal; }

// While the frames are made, Ctrl+C or a kill ends the frame loop as Esc does in the program,
// so the movie is closed with the frames made so far instead of being left unreadable. Each
// signal is caught once: a second one acts as usual. A signal ignored on entry stays ignored.
class InterruptWatch {
public:
  InterruptWatch() {
    gInterruptSignal = 0;
    struct sigaction catcher {};
    catcher.sa_handler = NoteInterrupt;
    sigemptyset(&catcher.sa_mask);
    catcher.sa_flags = SA_RESETHAND;
    for (int i = 0; i < kSignals; ++i) {
      installed_[i] = sigaction(kCaught[i], nullptr, &previous_[i]) == 0 && previous_[i].sa_handler != SIG_IGN &&
                      sigaction(kCaught[i], &catcher, nullptr) == 0;
    }
  }
  ~InterruptWatch() {
    for (int i = 0; i < kSignals; ++i)
      if (installed_[i])
        sigaction(kCaught[i], &previous_[i], nullptr);
  }
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
  static int Signal() { return gInterruptSignal; }

private:
  static constexpr int kSignals = 2;
  static constexpr int kCaught[kSignals] = {SIGINT, SIGTERM};
  struct sigaction previous_[kSignals] {};
  bool installed_[kSignals] = {};
};

// One pass's frames off the show into the open movie, with the progress line on a terminal.
class BatchPassSteps : public CMoviePassSteps {
public:
  BatchPassSteps(CShow& show, CDib& image, bool writing, long total, std::ostream& err, bool progress)
    : show_(show), image_(image), writing_(writing), total_(total), err_(err), progress_(progress) {}

  bool RenderFrame(int frame) override {
    if (!show_.RenderFrame(frame, &image_))
      return false;
    // The read-back re-makes the image at the viewport's size; anything else is a lost frame.
    return image_.Pixels() && image_.Width() == width_ && image_.Height() == height_;
  }
  bool WriteFrame() override {
    if (writing_ && !AddFrame(image_))
      return false;
    ++written_;
    if (progress_)
      Draw();
    return true;
  }
  bool CancelRequested(bool) override { return InterruptWatch::Signal() != 0; }
  void Finish() {
    if (progress_)
      err_ << "\n";
  }
  void SetSize(int width, int height) {
    width_ = width;
    height_ = height;
  }

private:
  void Draw() {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    err_ << "\r" << FormatRenderProgress(written_, total_, elapsed) << "   " << std::flush;
  }

  CShow& show_;
  CDib& image_;
  bool writing_;
  long total_;
  long written_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::ostream& err_;
  bool progress_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

std::string Timecode(int frame) {
  char text[16];
  FrameToTimecode(text, frame, false);
  return text;
}

void RemoveFile(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    std::remove(path.c_str());
}

std::string FaultText() {
  std::string text = MovieFaultText(LastMovieFault());
  if (LastMovieFault() == MovieFault::DpsLibrary)
    text += " (error " + std::to_string(LastDpsError()) + ")";
  return text;
}

} // namespace

int RenderMovieFile(CShow& show, const RenderJob& job, std::ostream& err, long* framesWritten) {
  const bool writing = !job.outPath.empty();
  const std::string subject = writing ? job.outPath : "render";
  CDib image(16, 16, 24);
  if (!image.Create(job.width, job.height, 24))
    return InputError(err, subject, "Not Enough Memory to Make Movie");
  if (!show.renderer)
    return InputError(err, subject, "no renderer to draw the frames with");
  show.renderer->SetViewAndProjection(job.width, job.height, 0, 0);

  const long count = MovieFrameCount(job.start, job.end, job.hold, job.reverse);
  if (writing) {
    FileSpec spec;
    if (!spec.SetPath(job.outPath.c_str()))
      return InputError(err, subject, "path longer than 255 bytes");
    WritePrefString("CodecType", job.codec.c_str());
    const bool quickTime = MovieKindForPath(spec.name) == kMovieQuickTime;
    if (!ChooseCompression(nullptr, job.framesPerSecond, job.quality, quickTime))
      return InputError(err, subject, "the compression settings were cancelled");
    if (!OpenMovie(spec, image, job.framesPerSecond, job.quality, count))
      return InputError(err, subject, "cannot write: " + FaultText());
  }

  BatchPassSteps steps(show, image, writing, count, err, job.progress);
  steps.SetSize(job.width, job.height);
  const InterruptWatch interrupt;
  MoviePassResult pass = RunMoviePass(job.start, job.end, job.hold, steps);
  long written = pass.framesWritten;
  if (!pass.failed && job.reverse && !InterruptWatch::Signal()) {
    MoviePassResult back = RunMoviePass(job.end, job.start, job.hold, steps);
    written += back.framesWritten;
    pass.lastFrame = back.lastFrame;
    if (back.failed) {
      back.failedIndex += pass.framesWritten;
      pass = back;
    }
  }
  steps.Finish();
  if (framesWritten)
    *framesWritten = written;

  if (pass.failed) {
    const std::string reason = pass.renderFailed ? "could not be rendered" : "could not be written: " + FaultText();
    if (writing) {
      CloseMovie();
      RemoveFile(job.outPath);
    }
    return InputError(err, subject,
                      "frame " + std::to_string(pass.failedFrame) + " (" + Timecode(pass.failedFrame) +
                        ", movie frame " + std::to_string(pass.failedIndex) + ") " + reason);
  }
  if (writing && !CloseMovie()) {
    const std::string reason = FaultText();
    RemoveFile(job.outPath);
    return InputError(err, subject, "cannot finish the movie: " + reason);
  }
  if (const int signal = InterruptWatch::Signal()) {
    const int at = pass.lastFrame;
    err << "plotvane-cli: " << subject << ": interrupted at frame " << at << " (" << Timecode(at) << ")";
    if (writing)
      err << "; the movie holds the " << written << " frames made before it";
    err << "\n";
    return 128 + signal;
  }
  return kExitOk;
}

namespace {

// Timecode text as the options form takes it: digits in groups with ":", "." or ";" between,
// optionally "+" or "-" first for a move from the default.
bool IsTimecodeText(const std::string& text) {
  size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  bool digit = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c != ':' && c != '.' && c != ';')
      return false;
  }
  return digit;
}

// Reads a timecode option into frame (which holds its default); false with the error printed.
// Nothing lies past the timeline's last frame, so a longer time is a slip of the keyboard that
// would fill the disk with copies of that frame.
bool ReadTimecode(const ParsedArgs& parsed, const char* name, int& frame, int lastFrame, std::ostream& err,
                  int& status) {
  const auto text = parsed.Value(name);
  if (!text)
    return true;
  if (!IsTimecodeText(*text)) {
    status = UsageError(err, name, "'" + *text + "' is not a timecode such as 00:10:00 or +15");
    return false;
  }
  TimecodeToFrame(frame, text->c_str());
  if (frame < 0) {
    status = UsageError(err, name, "'" + *text + "' comes before frame 0");
    return false;
  }
  if (frame > lastFrame) {
    status = UsageError(err, name, "'" + *text + "' is past the end of the timeline (" + Timecode(lastFrame) + ")");
    return false;
  }
  return true;
}

const CodecEntry* CodecTableFor(MovieKind kind) {
  if (kind == kMovieAvi)
    return kAviCodecs;
  if (kind == kMovieQuickTime)
    return kQuickTimeCodecs;
  return nullptr;
}

} // namespace

int RunRender(const BatchArgs& args, std::ostream& out, std::ostream& err) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!ParseArgs(args, {"--size", "--start", "--end", "--hold", "--fps", "--quality", "--codec", "--rate"},
                 {"--reverse", "--force"}, parsed, err, status))
    return status;
  if (parsed.positional.size() != 2)
    return UsageError(err, "render", "needs a show and a movie: plotvane-cli render SHOW.pvn OUT.avi");
  const std::string& showPath = parsed.positional[0];
  RenderJob job;
  job.outPath = parsed.positional[1];
  const MovieKind kind = MovieKindForPath(job.outPath.c_str());

  std::optional<int> rate;
  if (parsed.Has("--rate")) {
    rate = ParseInteger(*parsed.Value("--rate"));
    if (!rate || (*rate != 2997 && *rate != 2500 && *rate != 2397))
      return UsageError(err, "--rate", "'" + *parsed.Value("--rate") + "' is not 2997, 2500 or 2397");
  }
  if (const auto size = parsed.Value("--size")) {
    const size_t x = size->find_first_of("xX");
    const auto w = x == std::string::npos ? std::nullopt : ParseInteger(size->substr(0, x));
    const auto h = x == std::string::npos ? std::nullopt : ParseInteger(size->substr(x + 1));
    if (!w || !h || *w < 1 || *h < 1 || *w > kMaxFrameSide || *h > kMaxFrameSide)
      return UsageError(err, "--size", "'" + *size + "' is not a size from 1x1 to 4096x4096");
    job.width = *w;
    job.height = *h;
  }
  if (const auto fps = parsed.Value("--fps")) {
    char* end = nullptr;
    const double value = std::strtod(fps->c_str(), &end);
    if (fps->empty() || *end || !std::isfinite(value) || value <= 0 || value > 60)
      return UsageError(err, "--fps", "'" + *fps + "' is not a frame rate above 0 and up to 60");
    job.framesPerSecond = static_cast<float>(value);
  }
  if (const auto quality = parsed.Value("--quality")) {
    const auto value = ParseInteger(*quality);
    if (!value || *value < 0 || *value > 100)
      return UsageError(err, "--quality", "'" + *quality + "' is not a whole number from 0 to 100");
    job.quality = *value;
  }
  if (const auto codec = parsed.Value("--codec")) {
    const CodecEntry* table = CodecTableFor(kind);
    if (!table)
      return UsageError(err, "--codec", "only AVI and QuickTime movies take a compressor");
    job.codec = *codec;
    if (job.codec.size() > 4)
      return UsageError(err, "--codec", "'" + *codec + "' is longer than four characters");
    if (!job.codec.empty())
      job.codec.resize(4, ' ');
    const CodecEntry* entry = FindCodec(table, job.codec.c_str());
    if (!entry)
      return UsageError(err, "--codec", "'" + *codec + "' is not a compressor of this kind of file (see plotvane-cli codecs)");
    if (!CodecAvailable(*entry))
      return InputError(err, "--codec", "'" + *codec + "' needs " + entry->encoder + ", which this system's libavcodec lacks");
  }
  job.reverse = parsed.Has("--reverse");
  struct stat existing {};
  if (!parsed.Has("--force") && stat(job.outPath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    return InputError(err, job.outPath, "already exists (use --force to replace it)");

  BatchShow show;
  show.UseFrameRate(rate);
  if (!show.Load(showPath, err, status))
    return status;
  if (!parsed.Has("--size") && gFrameRate == 2500)
    job.height = 576;
  if (!parsed.Has("--fps"))
    job.framesPerSecond = gFrameRate == 2500 ? 25.0f : 29.97f;
  // Start and hold count from 0, the end from the frame of the last keyframe.
  job.end = show->keyFrames[show->keyFrameCount - 1].frame;
  const int last = show->maxFrame;
  if (!ReadTimecode(parsed, "--start", job.start, last, err, status) ||
      !ReadTimecode(parsed, "--end", job.end, last, err, status) ||
      !ReadTimecode(parsed, "--hold", job.hold, last, err, status))
    return status;

  std::string error;
  if (!AttachBatchRenderer(*show, job.width, job.height, error))
    return InputError(err, showPath, error);
  job.progress = &err == &std::cerr && isatty(STDERR_FILENO);
  long written = 0;
  status = RenderMovieFile(*show, job, err, &written);
  if (status == kExitOk)
    out << job.outPath << ": " << written << " frames of " << job.width << "x" << job.height << "\n";
  return status;
}
