// The movie job: everything between "these options" and "this file", shared by the program's
// Make Movie command and plotvane-cli render, so both make the same movie from the same show.
// The front ends differ only in how they show progress and take a cancel request (the progress
// box and Esc in the program, a line on stderr and Ctrl+C in the tool), which they supply as a
// CMovieProgress.
#pragma once

#include "../../Common/Movie/MovieWriter.h"
#include "MovieRenderers.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CShow;

// One movie as the user asked for it. Sizes in pixels, times in frames of the show.
struct MovieOptions {
  std::string path; // the movie; empty renders the frames and writes them nowhere
  int width = 720;
  int height = 486;
  int start = 0; // the first frame of the range
  int end = 0;   // the range's end, itself not written by the forward pass
  int hold = 0;  // copies of the first and the last frame of each pass
  MovieRate rate;
  int quality = 100;            // 0 to 100
  bool reverse = false;         // a second, reversed pass after the first
  MovieCompressor compressor;   // AVI and QuickTime only; its quality below 0 takes quality above
  // The kind of file chosen outright (NUT to standard output); without it the path decides.
  std::optional<MovieKind> kind;
  // Fill and key: 32-bit frames with the chart's coverage as straight alpha, which the file's
  // compressor must carry; keyPath, when not empty, gets a second movie of the same kind with
  // the alpha as opaque grey, frame for frame.
  bool alpha = false;
  std::string keyPath;
  // Interlaced frames: two fields, the first from the frame, the second half a frame on.
  FieldOrder fields = FieldOrder::kProgressive;
  // The display shape written into the file (4:3 or 16:9 over the whole frame); 0 none.
  int aspectX = 0;
  int aspectY = 0;
  // Renderers making frames at once, each in a process or on a thread of its own, while the
  // movie is written; 1 makes one frame after the other on the show's own renderer.
  int jobs = DefaultMovieJobs();
  // A segment: only the movie's frames at places first to last of its own frame order (from 0,
  // holds and the reversed pass included, MovieWrites of them in all) are rendered and written.
  // last below first: the whole movie.
  MovieSegment segment;
  // A movie is written under a temporary name beside path and takes path only once it is whole.
  // Without replace it takes it only while the name is free (another render may have taken it
  // meanwhile); with replace it takes the place of what is there, and only then.
  bool replace = true;
  // A renderer that takes far longer over a frame than over its others is taken for stuck: it
  // is ended and its frame made by another.
  StallLimit stallLimit;
};

// The display aspect a show's ratio of picture height to width stands for: 4:3 for 0.75, 16:9
// for 0.5625, else that ratio in ten-thousandths.
void DisplayAspectFor(float aspectRatio, int& x, int& y);

// Where the key movie of a fill goes: "_key" before the name's ending (clip.mov gives
// clip_key.mov, clip_%04d.png gives clip_%04d_key.png).
std::string KeyMoviePath(const std::string& fillPath);

// The movie a frame rate (hundredths of a frame per second) makes unless told otherwise: 720 by
// 576 at 25 frames a second for PAL (2500); 720 by 486 otherwise, at 29.97 for NTSC and 23.976
// for Film (2397). fps is the text the Make Movie form shows; a program-lifetime string.
struct RateDefaults {
  int width = 720;
  int height = 486;
  const char* fps = "29.97";
};
RateDefaults MovieDefaultsForRate(int rate);
// The rate whose default frames a second a movie's frames-per-second text stands for: 2500 for
// 25, 2397 for 23.976 (or 23.98, 24), else 2997.
int RateOfMovieFps(const char* fps);

// What the user typed for a movie, checked the same way by the options form and plotvane-cli
// render: "" with the value set when the text is good, else what the field takes ("is not a
// timecode such as 00:10:00 or +15"), to follow the field's name and the text as typed.
// A timecode: digits in groups with ":", "." or ";" between, "+" or "-" first for a move from
// frame as it is on entry; the frame must lie on the timeline, 0 to lastFrame.
std::string CheckMovieTimecode(const char* text, int& frame, int lastFrame);
// Frames per second: a number above 0 and up to 60.
std::string CheckMovieFrameRate(const char* text, double& framesPerSecond);
// A frame side in pixels: a whole number from 1 to 4096.
std::string CheckMovieSide(const char* text, int& side);
// Why a range cannot make a movie: a start after the end would play the show backwards, which
// is what the reversed pass is for, and a range without frames (the end at the start, no hold)
// would be a file with no video in it. "" when it can. Timecodes at the show's rate.
std::string MovieRangeProblem(int start, int end, int hold, bool reverse);

// Why options cannot make a movie before anything is rendered: a start after the end, alpha or
// a key asked of a file or compressor that cannot carry it, a key of another kind than the fill.
// "" when they can.
std::string MovieOptionsProblem(const MovieOptions& options);

// Renderers a movie of width by height frames uses at most, jobs asked for: each holds a few
// pictures of the frame's size (its framebuffer and depth, its read-back, its anti-aliasing sum,
// its frame in flight, about 21 bytes a pixel), and together they keep within 360 MB of them:
// eight at 1920 x 1080, two at 3840 x 2160, one (the show's own renderer) at 4096 x 4096.
int MovieJobsForFrameSize(int jobs, int width, int height);

// What a front end shows while the frames are made and how the user stops them. Every call
// has a do-nothing default.
class CMovieProgress {
public:
  virtual ~CMovieProgress() = default;
  // Once, before the first frame: the frames the movie will hold without cancelling.
  virtual void Begin(long /*total*/) {}
  // A pass from frame from towards frame to begins.
  virtual void PassStarting(int /*from*/, int /*to*/) {}
  // A pass's frame loop is about to render frame (the program moves its frame display there).
  virtual void FrameStarting(int /*frame*/) {}
  // fraction 0..1 of the frame loop (inHold false) or of the current hold (inHold true).
  virtual void Show(float /*fraction*/, bool /*inHold*/) {}
  // A frame went into the movie; written counts all of the movie's frames so far.
  virtual void Written(long /*written*/) {}
  // Polled once a frame: during a frame loop true ends that loop, during a hold that hold.
  virtual bool CancelRequested(bool /*inHold*/) { return false; }
  // Polled every tenth of a second while a frame has been waited for over a second (a slow
  // machine, or a renderer that stopped): true ends the frame loop. By default as CancelRequested.
  virtual bool CancelWhileWaiting() { return CancelRequested(false); }
  // With reverse, after the first pass: whether the reversed pass runs. By default only when
  // the first pass's frame loop was not cancelled.
  virtual bool RunReversedPass(bool firstCancelled) { return !firstCancelled; }
  // After the last pass, before the movie is closed.
  virtual void End() {}
};

enum class MovieFailure {
  None,
  NoMemory,       // the frame image could not be made at that size
  NoRenderer,     // the show has no renderer to draw with
  PathTooLong,    // more than 255 bytes
  BadOptions,     // MovieOptionsProblem found one (reason says which)
  CannotOpen,     // the writer refused the file (reason says why)
  FrameNotRendered, // reason says why when a renderer said
  FrameNotWritten, // reason says why
  CannotFinish,    // the frames are in but the file could not be completed (reason)
};

struct MovieResult {
  MovieFailure failure = MovieFailure::None;
  bool cancelled = false;  // a frame loop was ended by a cancel request; the movie was closed
  long framesWritten = 0;  // frames in the movie (0 after a failure: the file was removed; a
                           // picture sequence keeps the pictures written, each one whole)
  long frameCount = 0;     // the frames announced to the writer
  int lastFrame = 0;       // where the show's current frame stopped
  int failedFrame = -1;    // the show frame that failed
  long failedIndex = -1;   // its place among the movie's frames, from 0
  std::string reason;      // the writer's reason for a failed open, frame or finish
  // Why the frames were made one at a time although several renderers were asked for ("" else).
  std::string serialReason;
  MovieRendererKind renderers = MovieRendererKind::kSerial; // who made the frames
  // How each renderer that ended during the movie ended; the others made its frames.
  std::vector<std::string> renderersEnded;
  bool Made() const { return failure == MovieFailure::None; }
};

// Makes the writer of each file a movie writes (MakeMovieWriter; tests put writers of their own
// in between).
using MovieWriterMaker = std::function<std::unique_ptr<CMovieWriter>(const char* path, const MovieWriterOptions&)>;

// Renders the options' passes off show (which needs its renderer) at the movie size and writes
// them: the fill and, when asked, the key, each through a writer of its own that the job owns.
// The renderer's viewport is left at the movie size; the caller restores its own. When any file
// fails (to open, take a frame or finish) every file the job made goes (a regular file only; a
// picture sequence keeps its pictures, each one whole). With pool, the renderers come from it
// and are left in it for the next movie.
MovieResult MakeMovieFile(CShow& show, const MovieOptions& options, CMovieProgress& progress,
                          CMovieRendererPool* pool = nullptr, const MovieWriterMaker& makeWriter = MakeMovieWriter);
