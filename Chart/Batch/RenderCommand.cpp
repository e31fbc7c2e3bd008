/*
 * Renders one or more shows to movies. RunRender collects pairs of show and movie paths and gives
 * them one by one to RenderOneShow, which turns the options into a RenderJob, loads the show and
 * calls RenderMovieFile. Options that do not depend on the show are checked before it is loaded;
 * the frame range, segments and existing pictures of a sequence have to wait until after. Ctrl+C
 * travels through gInterruptSignal: a handler sets it, BatchProgress reports it as a cancel
 * request, and RenderMovieFile turns it into the exit status that ends the run.
 */
#include "BatchRenderer.h"
#include "BatchSupport.h"
#include "RenderCommand.h"
#include "RenderProgress.h"

#include "../Movie/MakeMovie.h"

#include "../../Common/Movie/MoviePass.h"
#include "../../Common/Movie/MovieWriter.h"
#include "../../Common/Movie/PictureSequence.h"
#include "../../Common/CrossPlatform/Prefs.h"
#include "../../Common/Utilities/Globals.h"
#include "../../Common/Utilities/Timecode.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A signal handler may interrupt the program anywhere, so it does no more than store the number in
// a variable of the type the language allows for this. 0 means that no signal came.
volatile std::sig_atomic_t gInterruptSignal = 0;

extern "C" void NoteInterrupt(int signal) { gInterruptSignal = signal; }

// While the frames are made, Ctrl+C or a kill ends the frame loop as Esc does in the program,
// so the movie is closed with the frames made so far instead of being left unreadable. Each
// signal is caught once: a second one acts as usual. A signal ignored on entry stays ignored.
class InterruptWatch {
public:
  // Clears what an earlier show's render left. The flag is shared by the whole process, so two
  // watches must not be alive at once.
  InterruptWatch() {
    gInterruptSignal = 0;
    struct sigaction catcher {};
    catcher.sa_handler = NoteInterrupt;
    sigemptyset(&catcher.sa_mask);
    // SA_RESETHAND puts the default action back once the handler has been entered, which is why a
    // second Ctrl+C ends the process at once.
    catcher.sa_flags = SA_RESETHAND;
    for (int i = 0; i < kSignals; ++i) {
      // The first call only reads the current action, so an ignored signal, as under nohup, is
      // found before anything is replaced. installed_ records the signals whose handler was really
      // set.
      installed_[i] = sigaction(kCaught[i], nullptr, &previous_[i]) == 0 && previous_[i].sa_handler != SIG_IGN &&
                      sigaction(kCaught[i], &catcher, nullptr) == 0;
    }
  }
  // Puts back only what was replaced. The flag keeps its value until the next watch is made.
  ~InterruptWatch() {
    for (int i = 0; i < kSignals; ++i)
      if (installed_[i])
        sigaction(kCaught[i], &previous_[i], nullptr);
  }
  // A copy would restore the signal actions a second time, perhaps while the other watch still
  // relies on its handler.
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
  static int Signal() { return gInterruptSignal; }

private:
  static constexpr int kSignals = 3;
  static constexpr int kCaught[kSignals] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous_[kSignals] {};
  bool installed_[kSignals] = {};
};

// The progress line on a terminal, and Ctrl+C as the cancel request.
class BatchProgress : public CMovieProgress {
public:
  BatchProgress(std::ostream& err, bool progress, FieldOrder fields)
    : err_(err), progress_(progress), fields_(FieldOrderText(fields)) {}

  // The clock starts again here, so time spent on setting up before the frames does not count in
  // the progress line.
  void Begin(long total) override {
    total_ = total;
    started_ = std::chrono::steady_clock::now();
  }
  void Written(long written) override {
    if (!progress_)
      return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    // The carriage return writes each update over the last one, and the trailing spaces cover the
    // end of a slightly longer line.
    err_ << "\r" << FormatRenderProgress(written, total_, elapsed) << "  " << fields_ << "   " << std::flush;
  }
  // Returning true asks for the stop. The reversed pass has to be refused as well, or an
  // interrupted movie could still go on to its second half.
  bool CancelRequested(bool) override { return InterruptWatch::Signal() != 0; }
  bool RunReversedPass(bool) override { return InterruptWatch::Signal() == 0; }
  void End() override {
    // Moves off the progress line, so that later messages start on a line of their own.
    if (progress_)
      err_ << "\n";
  }

private:
  std::ostream& err_;
  bool progress_;
  const char* fields_;
  long total_ = 0;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

} // namespace

// Makes the movie and turns the MovieResult into messages and an exit status. pool and
// framesWritten may be null.
int RenderMovieFile(CShow& show, const RenderJob& job, std::ostream& err, long* framesWritten,
                    CMovieRendererPool* pool) {
  const std::string subject = job.path.empty() ? "render" : job.path;
  BatchProgress progress(err, job.progress, job.fields);
  // Lives until the function returns, so Ctrl+C is caught during the whole of MakeMovieFile and
  // Signal() can still be read for the messages below.
  const InterruptWatch interrupt;
  const MovieResult made = MakeMovieFile(show, job, progress, pool);
  // Filled in before the failures are looked at, so the caller gets the count for a failed or
  // interrupted movie too.
  if (framesWritten)
    *framesWritten = made.framesWritten;
  if (job.sayWhySerial && !made.serialReason.empty())
    err << "plotvane-cli: " << subject << ": " << made.serialReason << "\n";
  // A renderer that ended had its frames made by the others; after Ctrl+C it was only stopped.
  if (!InterruptWatch::Signal())
    for (const std::string& ended : made.renderersEnded)
      err << "plotvane-cli: " << subject << ": " << ended << "; its frame was made again\n";
  // Failures are handled before the interrupt: a movie that was interrupted and then could not be
  // finished is reported as a failure. BadOptions is the one case here that counts as a usage
  // error.
  switch (made.failure) {
  case MovieFailure::None: break;
  case MovieFailure::NoMemory:
    return InputError(err, subject, made.reason.empty() ? "Not Enough Memory to Make Movie" : made.reason);
  case MovieFailure::NoRenderer: return InputError(err, subject, "no renderer to draw the frames with");
  case MovieFailure::PathTooLong: return InputError(err, subject, "path longer than 255 bytes");
  case MovieFailure::BadOptions: return UsageError(err, subject, made.reason);
  case MovieFailure::CannotOpen: return InputError(err, subject, "cannot write: " + made.reason);
  case MovieFailure::CannotFinish: return InputError(err, subject, "cannot finish the movie: " + made.reason);
  case MovieFailure::FrameNotRendered:
  case MovieFailure::FrameNotWritten: {
    const std::string reason = made.failure == MovieFailure::FrameNotWritten ? "could not be written: " + made.reason
                               : made.reason.empty()                        ? "could not be rendered"
                                                                            : "could not be rendered: " + made.reason;
    // Gives both numbers because they can differ: the frame on the show's timeline and the place
    // in the movie's own order, which holds and a reversed pass shift.
    return InputError(err, subject,
                      "frame " + std::to_string(made.failedFrame) + " (" + TimecodeText(made.failedFrame) +
                        ", movie frame " + std::to_string(made.failedIndex) + ") " + reason);
  }
  }
  // No failure but a signal: the movie was closed early. The status follows the shell's custom, so
  // SIGINT (2) gives 130 and SIGTERM (15) gives 143.
  if (const int signal = InterruptWatch::Signal()) {
    const int at = made.lastFrame;
    err << "plotvane-cli: " << subject << ": interrupted at frame " << at << " (" << TimecodeText(at) << ")";
    if (!job.path.empty() && MovieKindForPath(job.path.c_str()) == kMovieSequence)
      err << "; the " << made.framesWritten << " pictures made before it are kept";
    else if (!job.path.empty())
      err << "; the movie holds the " << made.framesWritten << " frames made before it";
    err << "\n";
    return 128 + signal;
  }
  return kExitOk;
}

namespace {

// --frames A-B (places in the movie's own frame order, from 0, holds and the reversed pass
// included) or --segments N --segment K (the K-th, from 1, of N parts as equal as whole frames
// allow) into job.segment, once the range is known. False with the error printed.
bool ReadSegment(const ParsedArgs& parsed, RenderJob& job, std::ostream& err, int& status) {
  // Counted from the start, end, hold and reverse in job, so these must be final and checked
  // before this call.
  const long total = MovieWrites(job.start, job.end, job.hold, job.reverse);
  const auto frames = parsed.Value("--frames");
  const auto segments = parsed.Value("--segments");
  const auto segment = parsed.Value("--segment");
  // Without any of the three options job.segment is left as it was, which stands for the whole
  // movie.
  if (!frames && !segments && !segment)
    return true;
  if (frames && (segments || segment)) {
    status = UsageError(err, "--frames", "give either --frames or --segments with --segment");
    return false;
  }
  job.segment.total = total;
  if (frames) {
    // The search starts at the second character, so a leading minus belongs to the number: "-5-9"
    // gives A = -5, which is refused as negative. "0-99" splits at index 1.
    const size_t dash = frames->find('-', 1);
    const auto a = dash == std::string::npos ? std::nullopt : ParseInteger(frames->substr(0, dash));
    const auto b = dash == std::string::npos ? std::nullopt : ParseInteger(frames->substr(dash + 1));
    if (!a || !b || *a < 0 || *b < *a) {
      status = UsageError(err, "--frames", "'" + *frames + "' is not a range A-B of movie frames (0-99)");
      return false;
    }
    // Places count from 0, so a movie of 100 frames accepts 99 as B but not 100.
    if (*b >= total) {
      status = UsageError(err, "--frames", "'" + *frames + "' goes past the movie's last frame, " +
                                              std::to_string(total - 1));
      return false;
    }
    job.segment.first = *a;
    job.segment.last = *b;
    return true;
  }
  if (!segments || !segment) {
    status = UsageError(err, segments ? "--segments" : "--segment", "--segments N and --segment K go together");
    return false;
  }
  const auto n = ParseInteger(*segments);
  const auto k = ParseInteger(*segment);
  if (!n || *n < 1) {
    status = UsageError(err, "--segments", "'" + *segments + "' is not a whole number from 1");
    return false;
  }
  // n was checked just above, so it can be used here as the upper limit for k.
  if (!k || *k < 1 || *k > *n) {
    status = UsageError(err, "--segment", "'" + *segment + "' is not a whole number from 1 to " + *segments);
    return false;
  }
  // With no more parts than frames, each part gets at least one frame; otherwise the division
  // below could give a last place before the first.
  if (*n > total) {
    status = UsageError(err, "--segments", "the movie has " + std::to_string(total) + " frames, fewer than " +
                                             *segments + " segments");
    return false;
  }
  // Multiplying before dividing spreads the remainder over the parts. 100 frames in 3 parts give
  // 0-32, 33-65 and 66-99: each part begins right after the one before, so together they cover
  // every frame once.
  job.segment.first = total * (*k - 1) / *n;
  job.segment.last = total * *k / *n - 1;
  return true;
}

// False for a missing path and for devices or pipes, so output to something like /dev/null does
// not need --force. stat follows symbolic links, so a link to a file counts as a file.
bool IsRegularFile(const std::string& path) {
  struct stat existing {};
  return stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
}

// The pairs of a --list file: one show and its movie a line, separated by a tab (or, where the
// line has no tab, by spaces between two names without spaces); empty lines and lines that
// begin with # are skipped. False with the error printed.
bool ReadRenderList(const std::string& path, std::vector<std::pair<std::string, std::string>>& pairs,
                    std::ostream& err, int& status) {
  std::ifstream in(path);
  if (!in) {
    status = InputError(err, path, "cannot be read");
    return false;
  }
  std::string line;
  // number counts skipped lines too, so that the error names the line as an editor shows it.
  for (int number = 1; std::getline(in, line); ++number) {
    // Lists with Windows line ends would otherwise leave a carriage return at the end of the
    // movie's name.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty() || line[0] == '#')
      continue;
    std::string show;
    std::string movie;
    if (const size_t tab = line.find('\t'); tab != std::string::npos) {
      show = line.substr(0, tab);
      movie = line.substr(tab + 1);
    } else {
      std::istringstream words(line);
      std::string extra;
      words >> show >> movie >> extra;
      // A third word means that a name holds spaces and the split is a guess. Emptying movie sends
      // the line to the error below, which asks for a tab: "my show.pvn out.mov" is refused.
      if (!extra.empty())
        movie.clear();
    }
    // The split is at the first tab, so a second one ends up in movie and is refused here.
    if (show.empty() || movie.empty() || movie.find('\t') != std::string::npos) {
      status = UsageError(err, path + ":" + std::to_string(number), "wants a show and its movie, separated by a tab");
      return false;
    }
    pairs.emplace_back(show, movie);
  }
  return true;
}

// One show of the run into its movie, with the run's options; 0 or the exit status.
int RenderOneShow(const ParsedArgs& parsed, const std::string& showPath, const std::string& moviePath,
                  CMovieRendererPool& pool, std::ostream& out, std::ostream& err);

} // namespace

int RunRender(const BatchArgs& args, std::ostream& out, std::ostream& err) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!ParseArgs(args,
                 {"--size", "--start", "--end", "--hold", "--fps", "--quality", "--codec", "--rate", "--key",
                  "--field-order", "--aspect", "--jobs", "--list", "--frames", "--segments", "--segment"},
                 {"--reverse", "--force", "--alpha", "--fields", "--progressive", "--allow-missing", "--quiet", "--nut", "--rate-exact"}, parsed, err,
                 status, {"--assets"}))
    return status;
  std::vector<std::pair<std::string, std::string>> pairs;
  // Names come in twos, so an odd count means that a show or a movie was left out. No names at all
  // passes here, because --list may supply the pairs.
  if (parsed.positional.size() % 2 != 0)
    return UsageError(err, "render", "needs a show and a movie: plotvane-cli render SHOW.pvn OUT.avi [SHOW.pvn OUT.avi ...]");
  for (size_t i = 0; i + 1 < parsed.positional.size(); i += 2)
    pairs.emplace_back(parsed.positional[i], parsed.positional[i + 1]);
  // Pairs from the list are added after those on the command line and are rendered in that order.
  if (const auto list = parsed.Value("--list"); list && !ReadRenderList(*list, pairs, err, status))
    return status;
  if (pairs.empty())
    return UsageError(err, "render", "needs a show and a movie: plotvane-cli render SHOW.pvn OUT.avi");
  // The key path is one option for the whole run, so several shows would write their keys to the
  // same file.
  if (pairs.size() > 1 && parsed.Has("--key"))
    return UsageError(err, "--key", "names one key movie: render the shows that want keys one at a time");
  // One pool of renderers for every show of the run: each later show starts at once.
  CMovieRendererPool pool;
  int first = kExitOk;
  for (const auto& [showPath, moviePath] : pairs) {
    status = RenderOneShow(parsed, showPath, moviePath, pool, out, err);
    // Keeps the first failure while later shows are still rendered, so one bad show does not stop
    // the others but the run does not end with 0 either.
    if (first == kExitOk)
      first = status;
    // A usage error would be the same for every show, and Ctrl+C ends the run.
    if (status == kExitUsage || status > 128)
      return status;
  }
  return first;
}

namespace {

// Reads the shared options again for each show, since defaults such as the end frame depend on the
// show. The order matters: size before field order, and range before segment.
int RenderOneShow(const ParsedArgs& parsed, const std::string& showPath, const std::string& moviePath,
                  CMovieRendererPool& pool, std::ostream& out, std::ostream& err) {
  int status = kExitOk;
  RenderJob job;
  job.path = moviePath;
  if (!IsWritableMovieName(job.path.c_str()))
    return UsageError(err, job.path, std::string("the movie's name must end in ") + kMovieNameEndings +
                                       ", or be - for standard output");
  const bool toStdout = IsStreamedMoviePath(job.path);
  // Standard output carries Matroska unless NUT is asked for; a file's name says its kind.
  if (parsed.Has("--nut")) {
    if (!toStdout)
      return UsageError(err, "--nut", "NUT goes to standard output (-) only: a file's kind is in its name");
    job.kind = kMovieNut;
  }
  // job.kind is set only by --nut; otherwise the path decides. The checks for codec, sequence and
  // existing files below rely on this one value.
  const MovieKind kind = job.kind ? *job.kind : MovieKindForPath(job.path.c_str());
  const bool quiet = parsed.Has("--quiet");

  std::optional<int> rate;
  if (parsed.Has("--rate")) {
    // Value() can be dereferenced because Has() was just true. rate stays empty without the
    // option, and UseFrameRate is then given no rate.
    rate = ParseInteger(*parsed.Value("--rate"));
    if (!rate || (*rate != 2997 && *rate != 2500 && *rate != 2397))
      return UsageError(err, "--rate", "'" + *parsed.Value("--rate") + "' is not 2997, 2500 or 2397");
  }
  if (!ReadFrameSize(parsed, job.width, job.height, err, status))
    return status;
  if (const auto fps = parsed.Value("--fps")) {
    double value = 0;
    if (const std::string problem = CheckMovieFrameRate(fps->c_str(), value); !problem.empty())
      return UsageError(err, "--fps", "'" + *fps + "' " + problem);
    job.rate = MovieRate::FromFramesPerSecond(value);
  }
  if (const auto quality = parsed.Value("--quality")) {
    const auto value = ParseInteger(*quality);
    if (!value || *value < 0 || *value > 100)
      return UsageError(err, "--quality", "'" + *quality + "' is not a whole number from 0 to 100");
    job.quality = *value;
  }
  if (const auto codec = parsed.Value("--codec")) {
    if (!CodecPlaceFor(kind))
      return UsageError(err, "--codec", "only AVI, QuickTime, MP4 and Matroska movies take a compressor");
    std::string code = *codec;
    if (code.size() > 4)
      return UsageError(err, "--codec", "'" + *codec + "' is longer than four characters");
    // Codes are four characters padded with spaces, so "raw" is looked up as "raw ". An empty code
    // is not padded and stays empty.
    if (!code.empty())
      code.resize(4, ' ');
    std::snprintf(job.compressor.code, sizeof job.compressor.code, "%s", code.c_str());
    const CodecEntry* entry = FindCodec(CodecPlaceFor(kind), job.compressor.code);
    // Tried before the general message, so that a codec which QuickTime takes but MP4 does not
    // gets an answer naming the files that can hold it.
    if (!entry && kind == kMovieMp4 && MovieCodecFor(kMovieQuickTime, job.compressor.code))
      return UsageError(err, "--codec", "'" + *codec + "' cannot go into MP4, which takes H.264 (avc1) only: "
                                        "write ProRes and the others to .mov or .mkv");
    if (!entry)
      return UsageError(err, "--codec", "'" + *codec + "' is not a compressor of this kind of file (see plotvane-cli codecs)");
    // The name is valid but the system lacks the encoder, so this is reported as bad input and not
    // as a usage error.
    if (!CodecAvailable(*entry))
      return InputError(err, "--codec", "'" + *codec + "' needs " + entry->encoder + ", which this system's libavcodec lacks");
  }
  if (const auto jobs = parsed.Value("--jobs")) {
    const auto value = ParseInteger(*jobs);
    if (!value || *value < 1 || *value > kMostMovieJobs)
      return UsageError(err, "--jobs", "'" + *jobs + "' is not a whole number from 1 to " + std::to_string(kMostMovieJobs));
    job.jobs = *value;
    // Someone who asks for a number of jobs is told why the movie was made serially; without
    // --jobs nothing is said about it.
    job.sayWhySerial = true;
  }
  job.reverse = parsed.Has("--reverse");
  // A key needs the alpha it shows.
  job.alpha = parsed.Has("--alpha") || parsed.Has("--key");
  if (const auto key = parsed.Value("--key"))
    job.keyPath = *key;
  std::optional<FieldOrder> order;
  if (const auto text = parsed.Value("--field-order")) {
    if (*text == "upper")
      order = FieldOrder::kUpperFirst;
    else if (*text == "lower")
      order = FieldOrder::kLowerFirst;
    else
      return UsageError(err, "--field-order", "'" + *text + "' is not upper or lower");
  }
  // An order given by --field-order asks for fields by itself, so it contradicts --progressive
  // just as --fields does.
  if (parsed.Has("--progressive") && (parsed.Has("--fields") || order))
    return UsageError(err, "--progressive", "cannot go with --fields or --field-order");
  // The message is put under the key's path when a key is given and the text contains "key", so
  // the wording of MovieOptionsProblem decides which file is named.
  if (const std::string problem = MovieOptionsProblem(job); !problem.empty())
    return UsageError(err, job.keyPath.empty() || problem.find("key") == std::string::npos ? job.path : job.keyPath,
                      problem);
  const bool sequence = kind == kMovieSequence;
  const bool force = parsed.Has("--force");
  job.replace = force;
  // A sequence has no single file to look for. Its pictures are checked further down, once their
  // numbers are known.
  if (!force && !sequence && IsRegularFile(job.path))
    return InputError(err, job.path, "already exists (use --force to replace it)");
  if (!force && !job.keyPath.empty() && !sequence && IsRegularFile(job.keyPath))
    return InputError(err, job.keyPath, "already exists (use --force to replace it)");

  BatchShow show;
  // The rate goes in before Load, and gFrameRate is read only afterwards for the movie defaults.
  show.UseFrameRate(rate);
  if (!ReadAssetFolders(parsed, *show, err, status) ||
      !show.Load(showPath, err, status, true, !parsed.Has("--allow-missing")))
    return status;
  // Has to come before DisplayAspectFor, which takes the show's ratio as it is by then.
  if (!ReadAspect(parsed, *show, err, status))
    return status;
  DisplayAspectFor(show->aspectRatio, job.aspectX, job.aspectY);
  const RateDefaults defaults = MovieDefaultsForRate(gFrameRate);
  // ReadFrameSize ran before the rate was settled, so a missing --size is filled in only here. The
  // field order below needs the final height.
  if (!parsed.Has("--size")) {
    job.width = defaults.width;
    job.height = defaults.height;
  }
  // As the program's Make Movie: "Render Fields?" (MovieFields, off unless ticked) and "Flop
  // Field Order" (FieldSwap) from the settings, unless the options say.
  char stored[64] = {};
  // The length passed leaves room for the terminator. Any text at all in MovieFields counts as
  // ticked, whatever it says.
  ReadPrefString("MovieFields", "", stored, sizeof stored - 1);
  const bool fields = parsed.Has("--fields") || (!parsed.Has("--progressive") && stored[0] != 0);
  // An explicit order wins even without --fields; the settings are used only when none was given.
  job.fields = order ? *order : MovieFieldOrderFor(fields, job.height, ReadPrefInt("FieldSwap", 0) != 0);
  if (!parsed.Has("--fps"))
    job.rate = MovieRate::FromFramesPerSecond(std::atof(defaults.fps));
  // 29.97 as 30000/1001 and its kin; a rate without such a form is written as it is.
  job.rate.exact = parsed.Has("--rate-exact");
  // Start and hold count from 0, the end from the frame of the last keyframe.
  job.end = show->LastKeyFrameOnTimeline();
  const int last = show->maxFrame;
  if (!ReadTimecode(parsed, "--start", job.start, last, err, status) ||
      !ReadTimecode(parsed, "--end", job.end, last, err, status) ||
      !ReadTimecode(parsed, "--hold", job.hold, last, err, status))
    return status;
  // A start beyond the end is a problem that --reverse can solve, so the hint names that option;
  // otherwise it points to --end.
  if (const std::string range = MovieRangeProblem(job.start, job.end, job.hold, job.reverse); !range.empty())
    return UsageError(err, "--start", range + (job.start > job.end ? " (--reverse)" : " (--end)"));
  if (!ReadSegment(parsed, job, err, status))
    return status;
  if (sequence && !force) {
    // A segment's pictures keep their places in the whole movie: for 33-65 this looks for 33
    // pictures from number 33, so parts made earlier in the same folder do not get in the way.
    const long first = job.segment.Whole() ? 0 : job.segment.first;
    const long count = job.segment.Whole() ? MovieFrameCount(job.start, job.end, job.hold, job.reverse)
                                           : job.segment.last - job.segment.first + 1;
    // The key's pictures are checked over the same range; an empty path means that there is no
    // key.
    for (const std::string* path : {&job.path, &job.keyPath}) {
      const std::string found = path->empty() ? std::string() : FirstExistingPicture(*path, count, first);
      if (!found.empty())
        return InputError(err, found, "already exists (use --force to replace the sequence's pictures)");
    }
  }

  std::string error;
  if (!AttachBatchRenderer(*show, job.width, job.height, error))
    return InputError(err, showPath, error);
  // The line is drawn only when err is really the process's standard error and that is a terminal,
  // so logs and callers with their own stream do not get carriage returns.
  job.progress = !quiet && &err == &std::cerr && isatty(STDERR_FILENO);
  // Comes after --jobs was read, so --quiet wins over the message that option asks for.
  if (quiet)
    job.sayWhySerial = false;
  long written = 0;
  // written is the movie's count and serves for the key as well in the note below. A failed or
  // interrupted movie gets no closing note, as RenderMovieFile has already printed its line.
  status = RenderMovieFile(*show, job, err, &written, &pool);
  // Standard output holds the movie itself: the closing note goes to standard error.
  std::ostream& note = toStdout ? err : out;
  if (status == kExitOk && !quiet) {
    note << job.path << ": " << written << (sequence ? " pictures of " : " frames of ") << job.width << "x"
        << job.height << "\n";
    if (!job.keyPath.empty())
      note << job.keyPath << ": " << written << (sequence ? " key pictures" : " key frames") << "\n";
  }
  return status;
}

} // namespace
