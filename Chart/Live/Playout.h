// Playing a show out live: its frames rendered in real time at its frame rate and sent as a
// stream (and its key as a second one), while commands and new data change what is on air.
//
// The caller's thread (Run) owns the show: it evaluates the show at each tick and has the
// tick's picture made, either by the show's own renderer on that thread or, where it can, by two
// renderers of the play-out's own on threads of theirs (CPlayoutRenderer), which draw the frames'
// descriptions while the caller goes on: a frame that takes longer than a period to draw then
// has two periods. The clock's two threads send one picture every frame period, timed from a
// monotonic clock from the first frame on: one takes each tick's picture a period or two ahead
// and compresses it, the other only sleeps until the tick's time and sends it. Tick k is due at
// start + k periods and a frame sent on it carries time stamp k, so the stream never drifts.
// When the picture for a tick is not ready in time the last one goes again on that tick
// (counted as repeated). When not even that can leave
// in time (the compressor, or the thread, was held up past the tick's time) the ticks that have
// gone by are skipped and counted, and the frame leaves on the next tick to come, with its time
// stamp. A frame that leaves more than kPlayoutLateBy after its tick's time is counted late.
#pragma once

#include "../../Common/CDib/CDib.h"
#include "../../Common/Movie/LiveStream.h"
#include "../Doc/Show.h"
#include "PlayoutRenderer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>


// The frames a programme plays, in order: as a movie's passes do (a head hold of the start
// frame, start to end, a tail hold of the last frame, and the same reversed), at least one.
std::vector<int> PlayoutOrder(int start, int end, int hold, bool reverse);

// How long after its tick's time a frame may leave without counting as late.
inline constexpr std::chrono::milliseconds kPlayoutLateBy{2};

// When a frame left and what it showed.
struct PlayoutSent {
  double at = 0;       // steady_clock time, in seconds since its epoch
  int64_t tick = 0;    // the tick it went on: its time stamp in frames
  int frame = 0;       // the show frame it showed
  int64_t changes = 0; // the changes put on air (APPLY, data, a show handed over) it shows
  double render = 0;   // seconds its picture took to draw (0: a repeat, or the same as before)
  double encode = 0;   // seconds it took to compress
  double lead = 0;     // seconds from taking its picture to compress to its tick's time
};

struct PlayoutOptions {
  LiveStreamOptions fill; // where and how the fill goes (its size, rate, fields and aspect)
  std::string keyAddress; // the key (the fill's alpha as grey) goes here too, when given
  int start = 0;          // the programme: frames start to end with holds, as a movie's
  int end = 0;
  int hold = 0;
  bool reverse = false;
  bool loop = false;      // from the end back to the start, until stopped
  bool holdLast = false;  // at the end, stay on the last frame until told otherwise
  int morphFrames = 15;   // new data moves from the values on air over this many frames
  int64_t stopAfter = -1; // ticks after which the play-out ends by itself (-1: never)
  // LOAD takes another show file into the show on air, unless this is given: then LOAD SHOW
  // [CUT] is handed to it (on the control connection's thread) and its reply line is the answer.
  // The program loads the show itself, as Load Show would, and hands it over with TakeShow.
  std::function<std::string(const std::string& path, bool cut)> load;
  // When given, one record a frame sent, for the benchmarks. Reserve room first: it grows on
  // the clock thread.
  std::vector<PlayoutSent>* sent = nullptr;
  // Renderers of the play-out's own, on threads of theirs, drawing the frames (0: the show's own
  // renderer draws them on Run's thread). A picture with a background movie is drawn by the
  // show's own renderer, one at a time.
  int renderers = 2;
  // For tests: run before each picture is compressed (rendered), to make that slow as on a
  // machine too slow for the rate. On the clock (the renderer's) thread.
  std::function<void()> beforeEncode;
  std::function<void()> beforeRender;
};


struct PlayoutStatus {
  int64_t sent = 0;     // frames that left, repeats included
  int64_t repeated = 0; // of them, the picture before again because the next was not ready
  int64_t late = 0;     // of them, left more than kPlayoutLateBy after their tick's time
  int64_t skipped = 0;  // ticks on which no frame could leave in time: none was sent for them
  int frameOnAir = 0;   // the show frame of the last picture sent
  bool playing = false;
  std::string show; // the show's file name
};

// LOAD's answer when the show at path did not load ("ERR PATH: why"); empty when it loaded.
std::string LoadRefusal(const std::string& path, CShow::LoadResult loaded);

// One status line: "on air 00:00:01:02, sent 31, repeated 0, late 0, skipped 0, playing, show s.pvn".
std::string PlayoutStatusLine(const PlayoutStatus& status);

// How a show handed over with TakeShow goes on air.
enum class ShowTake {
  kEdit,        // the show on air edited: the programme stays where it is, the values move
  kNextShow,    // another show: its programme from the start, the values moved from those on air
  kNextShowCut, // the same, its values at once
};

class CPlayout {
public:
  // Checks a changes file's text (the JSON plotvane-cli apply takes) against the show and stores
  // it there; false with the reason and the show unchanged.
  using ApplyChanges = std::function<bool(CShow& show, const std::string& json, std::string& reason)>;

  // show must have its renderer, made on the thread that will call Run.
  CPlayout(CShow& show, const PlayoutOptions& options, ApplyChanges apply);
  ~CPlayout();
  CPlayout(const CPlayout&) = delete;
  CPlayout& operator=(const CPlayout&) = delete;

  // Opens the streams; false with the reason (the stream's address and why).
  bool Open(std::string& why);
  // Plays until Quit, the programme's end (without loop or hold-last), stopAfter, or a stream
  // that fails (false, with why). On the show's renderer's thread.
  bool Run(std::string& why);

  // A control command line ("PLAY [TC]", "STOP", "GOTO TC", "APPLY {json}", "LOAD SHOW [CUT]",
  // "STATUS", "QUIT"); the reply line without its line end: "OK ..." or "ERR reason". A command
  // that is refused changes nothing. From any thread; waits for the render thread to carry it out.
  std::string Command(const std::string& line);
  // New data on air: the text of a data file (tab text, CSV or a changes file by its name's
  // ending), moved to over morphFrames. False with the reason, nothing changed.
  bool ChangeData(const std::string& name, const std::string& text, std::string& why);
  // The same before Run, on its thread: the data is on air from the first frame.
  bool LoadData(const std::string& name, const std::string& text, std::string& why);
  // The show as it now is goes on air, as an APPLY of all of it would: settings, keyframes,
  // background and aspect at once, the values moved to. The programme follows its last keyframe.
  // From any thread, without waiting; a copy not yet taken is replaced by a newer one (which
  // still starts from the start when the one it replaces was another show).
  void TakeShow(std::unique_ptr<CShow> copy, ShowTake take = ShowTake::kEdit);
  // Ends the play-out after the frame being sent; from any thread or a signal handler's waker.
  void Quit();
  PlayoutStatus Status() const;

private:
  struct Pending;
  // The clock's two threads: one takes each tick's picture ahead of its time and compresses it,
  // the other only sleeps until each tick's time and sends what was compressed for it.
  void CompressLoop();
  void PaceLoop();
  // The first tick a frame leaving at when is not late for: tick itself, or a later one when its
  // time has gone by.
  int64_t Makeable(int64_t tick, std::chrono::steady_clock::time_point when) const;
  std::chrono::steady_clock::time_point DueAt(int64_t tick) const { return start_ + period_ * tick; }
  // Under mutex_: the stream failed (why), which ends the play-out; the play-out ends at
  // stopAfter, the ticks up to it that were not sent counted as skipped.
  void SendFailed(const std::string& why);
  void EndAtStopAfter();
  // Runs fn on the render thread and waits for it; its result.
  std::string OnRenderThread(std::function<std::string()> fn);
  int FrameForTick(int64_t tick);
  // The values on air move to to from tick on (at once with cut or a morph of no frames).
  void StartMorph(const float (&to)[5][33], int64_t tick, bool cut = false);
  // The settings and keyframes of staging go on air, its values moved to from those on air.
  void PutOnAir(const CShow& staging, int64_t tick, bool cut = false);
  // The programme becomes frames 0 to end of the show on air, played from its start at tick.
  void StartProgramme(int end, int64_t tick);
  // A show handed over with TakeShow goes on air.
  void TakeEditedShow(CShow& copy, int64_t tick, ShowTake take);
  void ApplyMorph(int64_t tick);
  std::string DoCommand(const std::string& line, int64_t tick);
  // Lays a data file's text over the show (moved to over morphFrames, or at once); the reply line.
  std::string DataChange(const std::string& name, const std::string& text, bool morph);
  // A picture made for a tick, waiting for the clock thread.
  struct Picture {
    int64_t tick = 0;
    int frame = 0;
    int64_t changes = 0;
    bool same = false; // nothing was drawn: the picture before it goes again
    bool last = false; // the programme's last: the play-out ends with it
    double seconds = 0; // the time it took to draw
    CDib fill{16, 16, 24};
    CDib key{16, 16, 24};
  };
  // A picture from the spare ones, or a new one.
  std::unique_ptr<Picture> SparePicture();
  // The next tick whose picture should be made now (none: -1): the first from the clock's next
  // on, within the ticks the renderers work ahead on, with no picture made or being made that
  // shows every change so far.
  int64_t TickToMake() const;
  // Evaluates the show at tick and has its picture made: drawn here, or handed to renderer
  // (not null when one of the play-out's own is free); false when it could not be drawn here.
  bool MakePicture(int64_t tick, CPlayoutRenderer* renderer, size_t slot);
  // Hands the pictures the play-out's renderers have finished to the clock thread; false (with
  // why) when one could not be drawn.
  bool CollectDrawn(std::string& why);
  // Whether one of the play-out's renderers has a picture to be collected.
  bool AnyDrawn() const;
  // A finished picture goes to the clock thread, unless one for its tick shows newer changes or
  // a picture for its tick or a later one has gone on air already (it would go back in time).
  void Ready(std::unique_ptr<Picture> picture);
  // Takes the pictures due by tick for the clock thread: the newest drawn one is traded into
  // fill and key; false when none was ready (the one on air goes again). last: the picture taken
  // is the programme's last.
  bool TakeReady(int64_t tick, CDib& fill, CDib& key, int& frame, int64_t& changes, double& seconds, bool& last);
  bool Render(int frame, CDib& fill, CDib& key);
  // The direction the programme plays in at the frame evaluated last: 1, or -1 in a reversed pass.
  int Direction() const;
  MovieFrameStep Step() const;

  CShow& show_;
  PlayoutOptions options_;
  std::chrono::steady_clock::duration period_{}; // a frame period
  std::chrono::steady_clock::time_point start_;  // tick 0's time, once clockStarted_ (under mutex_)
  bool clockStarted_ = false;
  // How long before its tick's time the compressor takes a tick's picture, lately (under mutex_).
  std::chrono::steady_clock::duration takeLead_{};
  ApplyChanges apply_;
  CLiveStream fill_;
  CLiveStream key_;
  std::vector<int> order_;

  // The programme's position: while playing, tick t shows order_[index0_ + t - tick0_].
  bool playing_ = true;
  int64_t index0_ = 0;
  int64_t tick0_ = 0;
  int64_t lastIndex_ = 0;
  bool ended_ = false; // the last frame of a programme that does not loop has been made

  // Data moving from the values on air to new ones.
  bool morphing_ = false;
  int64_t morphTick0_ = 0;
  float morphFrom_[5][33] = {};
  float morphTo_[5][33] = {};
  bool dirty_ = true; // the picture must be made again though the frame is the same
  int64_t changes_ = 0; // changes put on air so far (the render thread's)

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Pending>> pending_;
  std::unique_ptr<CShow> edited_; // handed over with TakeShow, not yet on air
  ShowTake editedTake_ = ShowTake::kEdit;
  CDib scratch_{16, 16, 24};
  // The play-out's own renderers (none: the show's draws) and, for each, the picture it draws.
  std::vector<std::unique_ptr<CPlayoutRenderer>> renderers_;
  std::vector<std::unique_ptr<Picture>> drawing_;
  // The background picture as the renderers draw it, made again when the show's changes.
  std::shared_ptr<const CDib> background_;
  bool backgroundStale_ = true;
  int lastFrame_ = -1;       // the frame of the last picture made (the render thread's)
  double drawSeconds_ = 0;   // how long pictures take to draw, on average lately
  // Made and not yet taken, by tick, and spare ones to make the next in.
  std::map<int64_t, std::unique_ptr<Picture>> ready_;
  std::vector<std::unique_ptr<Picture>> spare_;
  int64_t takenTick_ = -1; // the tick of the last picture the clock thread took
  int64_t nextTick_ = 0; // the tick the clock thread sends next
  bool quit_ = false;
  bool sendFailed_ = false;
  std::string sendWhy_;
  PlayoutStatus status_;
  // Compressed, waiting for their ticks' times, in tick order, and spare ones.
  struct Compressed {
    int64_t tick = 0;
    int frame = 0;
    int64_t changes = 0;
    bool last = false;
    double render = 0;
    double encode = 0;
    std::chrono::steady_clock::time_point taken; // when its picture was taken to compress
    LivePackets fill;
    LivePackets key;
  };
  std::deque<std::unique_ptr<Compressed>> compressed_;
  std::vector<std::unique_ptr<Compressed>> spareCompressed_;
  bool compressEnded_ = false; // no more will come (stopAfter reached)
  int64_t sentTick_ = -1;      // the tick the last frame went on
  std::thread compressor_;
  std::thread pacer_;
};
