#include "Playout.h"

#include "../../Common/CDib/FrameOps.h"
#include "../../Common/Utilities/Interpolate.h"
#include "../../Common/Utilities/Timecode.h"
#include "../../Common/Workers/ThreadStart.h"
#include "../Doc/ImportCsv.h"
#include "../Doc/Show.h"
#include "../Movie/MakeMovie.h"
#include "../Movie/MovieRenderers.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>

using Clock = std::chrono::steady_clock;

namespace {

void AppendPass(std::vector<int>& order, int from, int to, int hold) {
  const int step = to >= from ? 1 : -1;
  for (int i = 0; i < hold; ++i)
    order.push_back(from);
  int last = from;
  for (int f = from; f != to; f += step) {
    order.push_back(f);
    last = f;
  }
  for (int i = 0; i < hold; ++i)
    order.push_back(last);
}

std::string Trimmed(const std::string& text) {
  size_t a = 0;
  size_t b = text.size();
  while (a < b && (text[a] == ' ' || text[a] == '\t'))
    ++a;
  while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t' || text[b - 1] == '\r'))
    --b;
  return text.substr(a, b - a);
}

bool EndsWith(const std::string& text, const char* ending) {
  const size_t n = std::strlen(ending);
  if (text.size() < n)
    return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != ending[i])
      return false;
  return true;
}

// LOAD's argument: "SHOW", "SHOW CUT" or "SHOW MORPH"; false when no path is left.
bool ReadLoad(const std::string& rest, std::string& path, bool& cut) {
  path = rest;
  cut = false;
  if (EndsWith(path, " cut")) {
    cut = true;
    path = Trimmed(path.substr(0, path.size() - 4));
  } else if (EndsWith(path, " morph")) {
    path = Trimmed(path.substr(0, path.size() - 6));
  }
  return !path.empty();
}

// A command line's verb in capitals and the rest after it, trimmed.
void SplitCommand(const std::string& text, std::string& verb, std::string& rest) {
  const std::string line = Trimmed(text);
  const size_t space = line.find(' ');
  verb = line.substr(0, space);
  std::transform(verb.begin(), verb.end(), verb.begin(), [](unsigned char c) { return std::toupper(c); });
  rest = space == std::string::npos ? std::string() : Trimmed(line.substr(space + 1));
}

// The part of a path after its last slash.
std::string FileName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

} // namespace

std::vector<int> PlayoutOrder(int start, int end, int hold, bool reverse) {
  std::vector<int> order;
  AppendPass(order, start, end, hold);
  if (reverse)
    AppendPass(order, end, start, hold);
  if (order.empty())
    order.push_back(start);
  return order;
}

std::string LoadRefusal(const std::string& path, CShow::LoadResult loaded) {
  switch (loaded) {
  case CShow::LoadResult::kLoaded: return {};
  case CShow::LoadResult::kCannotOpen: return "ERR " + path + ": cannot be read";
  case CShow::LoadResult::kNotAShow: return "ERR " + path + ": is not a Plotvane show";
  case CShow::LoadResult::kDamaged:
    return "ERR " + path + ": is a damaged or incomplete Plotvane show, so nothing was loaded";
  }
  return "ERR " + path + ": cannot be read";
}

std::string PlayoutStatusLine(const PlayoutStatus& s) {
  return "on air " + TimecodeText(s.frameOnAir) + ", sent " + std::to_string(s.sent) + ", repeated " +
         std::to_string(s.repeated) + ", late " + std::to_string(s.late) + ", skipped " + std::to_string(s.skipped) + (s.playing ? ", playing" : ", stopped") +
         ", show " + (s.show.empty() ? std::string("(new)") : s.show);
}

// A job for the render thread and the reply it leaves.
struct CPlayout::Pending {
  std::function<std::string()> run;
  std::promise<std::string> reply;
};

CPlayout::CPlayout(CShow& show, const PlayoutOptions& options, ApplyChanges apply)
    : show_(show), options_(options), apply_(std::move(apply)) {
  order_ = PlayoutOrder(options.start, options.end, options.hold, options.reverse);
  status_.show = FileName(show.showFile.name);
  period_ = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / std::max(0.01, options.fill.rate.FramesPerSecond())));
}

CPlayout::~CPlayout() {
  Quit();
  if (compressor_.joinable())
    compressor_.join();
  if (pacer_.joinable())
    pacer_.join();
}

bool CPlayout::Open(std::string& why) {
  // A copy of the program's show reads its background movie itself, beside the scene view's.
  if (show_.IsRenderCopy() && IsMovieName(show_.settings.background.name))
    show_.OpenOwnBackgroundMovie();
  if (!fill_.Open(options_.fill, why)) {
    why = options_.fill.address + ": " + why;
    return false;
  }
  if (!options_.keyAddress.empty()) {
    LiveStreamOptions key = options_.fill;
    key.address = options_.keyAddress;
    key.bitsPerPixel = 24; // the alpha as opaque grey
    LiveContainer container = key.container;
    if (!LiveContainerFor(key.address, key.container == LiveContainer::kNut, container)) {
      why = key.address + ": is no address a stream can go to";
      return false;
    }
    key.container = container;
    if (!key_.Open(key, why)) {
      why = key.address + ": " + why;
      return false;
    }
  }
  return true;
}

void CPlayout::Quit() {
  std::lock_guard<std::mutex> lock(mutex_);
  quit_ = true;
  wake_.notify_all();
}

PlayoutStatus CPlayout::Status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

std::string CPlayout::OnRenderThread(std::function<std::string()> fn) {
  auto job = std::make_shared<Pending>();
  job->run = std::move(fn);
  std::future<std::string> reply = job->reply.get_future();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (quit_)
      return "ERR the play-out is ending";
    pending_.push_back(job);
  }
  wake_.notify_all();
  // The render thread takes jobs between pictures; a few periods at most, unless it has ended.
  if (reply.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    return "ERR the play-out did not answer";
  return reply.get();
}

int CPlayout::FrameForTick(int64_t tick) {
  const auto n = static_cast<int64_t>(order_.size());
  int64_t index = playing_ ? index0_ + (tick - tick0_) : index0_;
  if (index >= n) {
    if (options_.loop)
      index %= n;
    else
      index = n - 1;
  }
  // A programme that neither loops nor holds its last frame ends with that frame.
  if (playing_ && !options_.loop && !options_.holdLast && index == n - 1)
    ended_ = true;
  lastIndex_ = index;
  return order_[static_cast<size_t>(index)];
}

void CPlayout::StartMorph(const float (&to)[5][33], int64_t tick, bool cut) {
  // From what is on air now, which may itself be half-way through a move.
  std::memcpy(morphFrom_, show_.values, sizeof morphFrom_);
  std::memcpy(morphTo_, to, sizeof morphTo_);
  morphTick0_ = tick;
  morphing_ = !cut && options_.morphFrames > 0;
  if (!morphing_)
    std::memcpy(show_.values, to, sizeof morphTo_);
  dirty_ = true;
  ++changes_;
}

void CPlayout::PutOnAir(const CShow& staging, int64_t tick, bool cut) {
  float to[5][33];
  std::memcpy(to, staging.values, sizeof to);
  show_.settings = staging.settings;
  std::memcpy(show_.keyFrames, staging.keyFrames, sizeof show_.keyFrames);
  show_.keyFrameCount = staging.keyFrameCount;
  StartMorph(to, tick, cut);
}

void CPlayout::StartProgramme(int end, int64_t tick) {
  options_.start = 0;
  options_.end = end;
  order_ = PlayoutOrder(0, end, options_.hold, options_.reverse);
  index0_ = 0;
  lastIndex_ = 0;
  tick0_ = tick;
  ended_ = false;
  dirty_ = true;
}

void CPlayout::TakeEditedShow(CShow& copy, int64_t tick, ShowTake take) {
  const FileSpec background = show_.settings.background;
  PutOnAir(copy, tick, take == ShowTake::kNextShowCut);
  show_.showFile = copy.showFile;
  show_.maxFrame = copy.maxFrame;
  show_.fieldSwap = copy.fieldSwap;
  if (show_.aspectRatio != copy.aspectRatio)
    show_.SetAspectRatio(copy.aspectRatio);
  // A still background comes with the copy; a movie is read here, by a reader of the show on
  // air's own, opened again only when the movie is another one.
  if (IsMovieName(show_.settings.background.name)) {
    if (std::strcmp(background.name, show_.settings.background.name) != 0 || !show_.HasOwnBackgroundMovie())
      show_.OpenOwnBackgroundMovie();
  } else {
    show_.CloseOwnBackgroundMovie();
    show_.backgroundImage.Swap(copy.backgroundImage);
  }
  backgroundStale_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    status_.show = FileName(show_.showFile.name);
  }
  const int end = show_.LastKeyFrameOnTimeline();
  if (take != ShowTake::kEdit) {
    StartProgramme(end, tick);
    return;
  }
  // The programme runs to the show's last keyframe, wherever it now lies; the frame on air stays
  // where it is in it.
  if (end != options_.end) {
    options_.end = end;
    order_ = PlayoutOrder(options_.start, options_.end, options_.hold, options_.reverse);
    const auto last = static_cast<int64_t>(order_.size()) - 1;
    index0_ = std::min(index0_, last);
    lastIndex_ = std::min(lastIndex_, last);
    ended_ = false;
  }
}

void CPlayout::TakeShow(std::unique_ptr<CShow> copy, ShowTake take) {
  if (!copy)
    return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An edit that overtakes another show not yet on air still starts that show from its start.
    editedTake_ = edited_ ? std::max(editedTake_, take) : take;
    edited_ = std::move(copy);
  }
  wake_.notify_all();
}

void CPlayout::ApplyMorph(int64_t tick) {
  if (!morphing_)
    return;
  const int64_t step = tick - morphTick0_;
  if (step >= options_.morphFrames) {
    std::memcpy(show_.values, morphTo_, sizeof morphTo_);
    morphing_ = false;
    dirty_ = true;
    return;
  }
  // Eased in and out, as data grows from one keyframe's set to the next.
  KeyFrame pair[2] = {};
  pair[0].ease = kEaseInOut;
  pair[1].ease = kEaseInOut;
  pair[1].frame = options_.morphFrames;
  pair[1].x = 1;
  const float share =
      InterpolateKeys(2, pair, kFieldX, static_cast<int>(std::max<int64_t>(step, 0)), InterpolationMode::kSmooth);
  for (int s = 0; s < 5; ++s)
    for (int l = 0; l < 33; ++l)
      show_.values[s][l] = morphFrom_[s][l] + (morphTo_[s][l] - morphFrom_[s][l]) * share;
  dirty_ = true;
}

// The second half of a programme that plays back reversed runs backwards in time.
int CPlayout::Direction() const {
  const size_t forward = PlayoutOrder(options_.start, options_.end, options_.hold, false).size();
  return options_.reverse && static_cast<size_t>(lastIndex_) >= forward ? -1 : 1;
}

MovieFrameStep CPlayout::Step() const {
  MovieFrameStep step;
  step.bits = options_.fill.bitsPerPixel;
  step.fields = options_.fill.picture.fields;
  return step;
}

bool CPlayout::Render(int frame, CDib& fill, CDib& key) {
  if (options_.beforeRender)
    options_.beforeRender();
  if (!RenderMovieFrame(show_, frame, Direction(), fill, scratch_, Step()))
    return false;
  if (!options_.keyAddress.empty() && !MakeKeyImage(fill, key))
    return false;
  return true;
}

std::string CPlayout::DoCommand(const std::string& text, int64_t tick) {
  std::string verb;
  std::string rest;
  SplitCommand(text, verb, rest);
  const auto seek = [&](const std::string& tc, std::string& why) {
    int frame = order_[static_cast<size_t>(lastIndex_)];
    if (const std::string problem = CheckMovieTimecode(tc.c_str(), frame, show_.maxFrame); !problem.empty()) {
      why = "'" + tc + "' " + problem;
      return false;
    }
    const auto at = std::find(order_.begin(), order_.end(), frame);
    if (at == order_.end()) {
      why = TimecodeText(frame) + " is not in the programme (" +
            TimecodeText(*std::min_element(order_.begin(), order_.end())) + " to " +
            TimecodeText(*std::max_element(order_.begin(), order_.end())) + ")";
      return false;
    }
    index0_ = at - order_.begin();
    tick0_ = tick;
    ended_ = false;
    dirty_ = true;
    return true;
  };
  std::string why;
  if (verb == "STATUS" && rest.empty())
    return "OK " + PlayoutStatusLine(Status());
  if (verb == "PLAY") {
    if (!rest.empty() && !seek(rest, why))
      return "ERR " + why;
    if (rest.empty() && !playing_) {
      // From where it stopped; from the start again when it stopped on the last frame.
      tick0_ = tick;
      if (!options_.loop && index0_ >= static_cast<int64_t>(order_.size()) - 1)
        index0_ = 0;
    }
    playing_ = true;
    ended_ = false;
    return "OK playing from " + TimecodeText(order_[static_cast<size_t>(index0_)]);
  }
  if (verb == "STOP" && rest.empty()) {
    FrameForTick(tick);
    index0_ = lastIndex_;
    playing_ = false;
    return "OK stopped at " + TimecodeText(order_[static_cast<size_t>(index0_)]);
  }
  if (verb == "GOTO") {
    if (!seek(rest, why))
      return "ERR " + why;
    return "OK at " + TimecodeText(order_[static_cast<size_t>(index0_)]);
  }
  if (verb == "APPLY") {
    if (!apply_)
      return "ERR changes cannot be applied here";
    std::unique_ptr<CShow> staging = show_.RenderCopy();
    if (!staging)
      return "ERR not enough memory";
    // The changes land on the values as they will be, not half-way through a move.
    if (morphing_)
      std::memcpy(staging->values, morphTo_, sizeof morphTo_);
    if (!apply_(*staging, rest, why))
      return "ERR " + why;
    PutOnAir(*staging, tick);
    return "OK applied";
  }
  if (verb == "LOAD") {
    std::string path;
    bool cut = false;
    FileSpec spec;
    if (!ReadLoad(rest, path, cut) || !spec.SetPath(path.c_str()))
      return "ERR LOAD takes the path of a show";
    float before[5][33];
    std::memcpy(before, show_.values, sizeof before);
    backgroundStale_ = true;
    // A file that is no whole show leaves the show on air as it was.
    if (std::string refused = LoadRefusal(path, show_.LoadShow(spec, false)); !refused.empty())
      return refused;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      status_.show = FileName(show_.showFile.name);
    }
    StartProgramme(show_.keyFrames[show_.keyFrameCount - 1].frame, tick);
    float to[5][33];
    std::memcpy(to, show_.values, sizeof to);
    std::memcpy(show_.values, before, sizeof before);
    StartMorph(to, tick, cut);
    return "OK loaded " + FileName(show_.showFile.name);
  }
  if (verb == "QUIT" && rest.empty()) {
    quit_ = true;
    return "OK quitting";
  }
  return "ERR unknown command: the commands are PLAY [TIMECODE], STOP, GOTO TIMECODE, APPLY {json}, LOAD SHOW [CUT], "
         "STATUS, QUIT";
}

std::string CPlayout::Command(const std::string& line) {
  std::string verb;
  std::string rest;
  SplitCommand(line, verb, rest);
  if (verb == "STATUS" && rest.empty())
    return "OK " + PlayoutStatusLine(Status());
  // Handed on without holding up the pictures while the show is loaded.
  if (verb == "LOAD" && options_.load) {
    std::string path;
    bool cut = false;
    if (!ReadLoad(rest, path, cut))
      return "ERR LOAD takes the path of a show";
    return options_.load(path, cut);
  }
  return OnRenderThread([this, line] {
    int64_t tick;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tick = nextTick_;
    }
    return DoCommand(line, tick);
  });
}

std::string CPlayout::DataChange(const std::string& name, const std::string& text, bool morph) {
  int64_t tick;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tick = nextTick_;
  }
  if (EndsWith(name, ".json"))
    return DoCommand("APPLY " + text, tick);
  std::unique_ptr<CShow> staging = show_.RenderCopy();
  if (!staging)
    return std::string("ERR not enough memory");
  if (morphing_)
    std::memcpy(staging->values, morphTo_, sizeof morphTo_);
  if (text.find('\0') != std::string::npos)
    return std::string("ERR holds a NUL byte: it is no text");
  if (EndsWith(name, ".csv")) {
    DataCells rows;
    CsvFault fault;
    if (!ParseCsv(text.data(), text.size(), ',', rows, fault))
      return "ERR line " + std::to_string(fault.line) + ": " + fault.reason;
    staging->ImportCells(rows, 0, 0);
  } else {
    staging->ImportText(text.c_str(), static_cast<long>(text.size()), 0, 0);
  }
  // Names and labels change at once; the values move.
  std::memcpy(show_.settings.setNames, staging->settings.setNames, sizeof show_.settings.setNames);
  std::memcpy(show_.settings.labels, staging->settings.labels, sizeof show_.settings.labels);
  float to[5][33];
  std::memcpy(to, staging->values, sizeof to);
  if (morph) {
    StartMorph(to, tick);
  } else {
    std::memcpy(show_.values, to, sizeof to);
    morphing_ = false;
    dirty_ = true;
    ++changes_;
  }
  return std::string("OK");
}

bool CPlayout::ChangeData(const std::string& name, const std::string& text, std::string& why) {
  const std::string reply = OnRenderThread([this, name, text] { return DataChange(name, text, true); });
  if (reply.rfind("OK", 0) == 0)
    return true;
  why = reply.size() > 4 ? reply.substr(4) : reply;
  return false;
}

bool CPlayout::LoadData(const std::string& name, const std::string& text, std::string& why) {
  const std::string reply = DataChange(name, text, false);
  if (reply.rfind("OK", 0) == 0)
    return true;
  why = reply.size() > 4 ? reply.substr(4) : reply;
  return false;
}

std::unique_ptr<CPlayout::Picture> CPlayout::SparePicture() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.empty())
    return std::make_unique<Picture>();
  std::unique_ptr<Picture> picture = std::move(spare_.back());
  spare_.pop_back();
  return picture;
}

int64_t CPlayout::TickToMake() const {
  if (ended_)
    return -1; // the last frame is on its way
  // A picture that takes longer than most of a period to draw is started that many periods
  // ahead, on a renderer of its own; others one tick ahead, so a change is on air soonest.
  int64_t ahead = 1;
  if (renderers_.size() > 1 && !show_.ShowsBackgroundMovie() &&
      drawSeconds_ > 0.6 * std::chrono::duration<double>(period_).count())
    ahead = static_cast<int64_t>(renderers_.size());
  // A tick whose picture the compressor takes before one started now could be drawn keeps the
  // picture it has, or the one on air: drawing it again would only hold a renderer up while a
  // change waits for one.
  int64_t soonest = nextTick_;
  if (clockStarted_ && drawSeconds_ > 0) {
    const auto drawn = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(drawSeconds_));
    const auto wanted = drawn + takeLead_ - start_; // tick soonest must be due this long after tick 0
    if (wanted > Clock::duration::zero())
      soonest = std::max(soonest, (wanted.count() + period_.count() - 1) / period_.count());
  }
  for (int64_t tick = soonest; tick < soonest + ahead; ++tick) {
    const auto made = ready_.find(tick);
    if (made != ready_.end() && made->second->changes == changes_)
      continue;
    const bool making = std::any_of(drawing_.begin(), drawing_.end(), [&](const std::unique_ptr<Picture>& p) {
      return p && p->tick == tick && p->changes == changes_;
    });
    if (!making)
      return tick;
  }
  return -1;
}

bool CPlayout::MakePicture(int64_t tick, CPlayoutRenderer* renderer, size_t slot) {
  // A background movie is read in frame order by the show's own renderer alone.
  if (show_.ShowsBackgroundMovie())
    renderer = nullptr;
  const int frame = FrameForTick(tick);
  ApplyMorph(tick);
  std::unique_ptr<Picture> picture = SparePicture();
  picture->tick = tick;
  picture->frame = frame;
  picture->changes = changes_;
  picture->last = ended_;
  picture->seconds = 0;
  // The same frame with nothing changed is not drawn again, once the pictures before it are
  // all made: the one before it goes again.
  const bool drawing =
      std::any_of(drawing_.begin(), drawing_.end(), [](const std::unique_ptr<Picture>& p) { return p != nullptr; });
  picture->same = frame == lastFrame_ && !dirty_ && !drawing;
  dirty_ = false;
  lastFrame_ = frame;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    status_.playing = playing_ && !ended_;
  }
  if (picture->same) {
    Ready(std::move(picture));
    return true;
  }
  const auto started = Clock::now();
  if (!renderer) {
    if (!Render(frame, picture->fill, picture->key))
      return false;
    picture->seconds = std::chrono::duration<double>(Clock::now() - started).count();
    drawSeconds_ = picture->seconds;
    Ready(std::move(picture));
    return true;
  }
  const MovieFrameStep step = Step();
  FrameDescription frames[kMostFrameDescriptions];
  show_.DescribeAt(frame, frames[0]);
  const int count = MovieFrameDescriptions(step);
  if (count == 2)
    show_.DescribeAt(frame + (Direction() < 0 ? -0.5 : 0.5), frames[1]);
  // The renderer draws the background from a copy of its own, which the show's next change of
  // background leaves alone while it draws.
  if (frames[0].background) {
    if (backgroundStale_ || !background_) {
      auto copy = std::make_shared<CDib>(16, 16, 24);
      if (!copy->CopyFrom(show_.backgroundImage))
        return false;
      background_ = std::move(copy);
      backgroundStale_ = false;
    }
    for (int i = 0; i < count; ++i)
      frames[i].background = background_.get();
  }
  // The time it takes is counted from here, on the clock the renderer's finishing is seen by.
  picture->seconds = std::chrono::duration<double>(started.time_since_epoch()).count();
  renderer->Draw(frames, count, frames[0].background ? background_ : nullptr);
  drawing_[slot] = std::move(picture);
  return true;
}

void CPlayout::Ready(std::unique_ptr<Picture> picture) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (picture->tick <= takenTick_) {
      spare_.push_back(std::move(picture));
      dirty_ = true; // what it showed is not on air: the next picture is drawn, never the same
      return;
    }
    std::unique_ptr<Picture>& place = ready_[picture->tick];
    if (place && place->changes > picture->changes) {
      spare_.push_back(std::move(picture)); // made before a change the one there shows
    } else {
      if (place)
        spare_.push_back(std::move(place));
      place = std::move(picture);
    }
  }
  wake_.notify_all();
}

bool CPlayout::AnyDrawn() const {
  for (size_t i = 0; i < renderers_.size(); ++i)
    if (drawing_[i] && renderers_[i]->Finished())
      return true;
  return false;
}

bool CPlayout::CollectDrawn(std::string& why) {
  for (size_t i = 0; i < renderers_.size(); ++i) {
    if (!drawing_[i] || !renderers_[i]->Finished())
      continue;
    std::unique_ptr<Picture> picture = std::move(drawing_[i]);
    if (!renderers_[i]->Take(picture->fill, picture->key)) {
      why = "frame " + TimecodeText(picture->frame) + " could not be rendered";
      return false;
    }
    picture->seconds = std::chrono::duration<double>(Clock::now().time_since_epoch()).count() - picture->seconds;
    drawSeconds_ = drawSeconds_ > 0 ? 0.75 * drawSeconds_ + 0.25 * picture->seconds : picture->seconds;
    Ready(std::move(picture));
  }
  return true;
}

bool CPlayout::TakeReady(int64_t tick, CDib& fill, CDib& key, int& frame, int64_t& changes, double& seconds,
                         bool& last) {
  bool taken = false;
  seconds = 0;
  for (auto at = ready_.begin(); at != ready_.end() && at->first <= tick;) {
    Picture& picture = *at->second;
    if (!picture.same) {
      fill.Swap(picture.fill);
      key.Swap(picture.key);
      seconds = picture.seconds;
    }
    frame = picture.frame;
    changes = picture.changes;
    last = picture.last;
    takenTick_ = picture.tick;
    taken = true;
    spare_.push_back(std::move(at->second));
    at = ready_.erase(at);
  }
  return taken;
}

bool CPlayout::Run(std::string& why) {
  // The play-out's own renderers (a picture with a background movie is drawn by the show's).
  {
    for (int i = 0; i < options_.renderers; ++i) {
      auto renderer = std::make_unique<CPlayoutRenderer>();
      const auto finished = [this] {
        std::lock_guard<std::mutex> lock(mutex_);
        wake_.notify_all();
      };
      if (!renderer->Start(options_.fill.width, options_.fill.height, Step(), !options_.keyAddress.empty(), finished,
                           options_.beforeRender))
        break;
      renderers_.push_back(std::move(renderer));
    }
    drawing_.resize(renderers_.size());
  }
  // The first picture before the clock starts, so tick 0 has one.
  if (!MakePicture(0, renderers_.empty() ? nullptr : renderers_[0].get(), 0)) {
    why = "the first frame could not be rendered";
    return false;
  }
  if (!drawing_.empty() && drawing_[0]) { // handed to a renderer of the play-out's own
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return renderers_[0]->Finished(); });
    }
    if (!CollectDrawn(why)) {
      why = "the first frame could not be rendered";
      return false;
    }
  }
  // The clock starts when the compressor has its first frame (start_ is set then).
  if (!StartThread(pacer_, [this] { PaceLoop(); }) || !StartThread(compressor_, [this] { CompressLoop(); })) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    if (pacer_.joinable())
      pacer_.join();
    why = "no thread could be started for the frame clock";
    fill_.Close();
    key_.Close();
    return false;
  }
  bool ok = true;
  const auto freeSlot = [&]() -> int {
    for (size_t i = 0; i < drawing_.size(); ++i)
      if (!drawing_[i])
        return static_cast<int>(i);
    return -1;
  };
  while (ok) {
    std::deque<std::shared_ptr<Pending>> jobs;
    std::unique_ptr<CShow> edited;
    ShowTake take = ShowTake::kEdit;
    int64_t target = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] {
        return quit_ || sendFailed_ || !pending_.empty() || edited_ || AnyDrawn() ||
               ((renderers_.empty() || freeSlot() >= 0) && TickToMake() >= 0);
      });
      if (quit_ || sendFailed_)
        break;
      jobs.swap(pending_);
      edited.swap(edited_);
      take = editedTake_;
      target = nextTick_;
    }
    for (const auto& job : jobs)
      job->reply.set_value(job->run());
    if (edited) {
      TakeEditedShow(*edited, target, take);
      edited.reset();
    }
    if (!CollectDrawn(why)) {
      ok = false;
      break;
    }
    // A change made after the picture for a tick was made is not left waiting: that picture is
    // made again with it, unless it has left meanwhile.
    for (;;) {
      const int slot = renderers_.empty() ? 0 : freeSlot();
      if (slot < 0)
        break;
      int64_t tick = -1;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!quit_)
          tick = TickToMake();
      }
      if (tick < 0)
        break;
      if (!MakePicture(tick, renderers_.empty() ? nullptr : renderers_[static_cast<size_t>(slot)].get(),
                       static_cast<size_t>(slot))) {
        why = "frame " + TimecodeText(order_[static_cast<size_t>(lastIndex_)]) + " could not be rendered";
        ok = false;
        break;
      }
      if (renderers_.empty())
        break; // one picture at a time here, with the commands in between
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    for (const auto& job : pending_)
      job->reply.set_value("ERR the play-out is ending");
    pending_.clear();
  }
  wake_.notify_all();
  compressor_.join();
  pacer_.join();
  compressed_.clear();
  renderers_.clear(); // each waits for the frame it draws
  drawing_.clear();
  fill_.Close();
  key_.Close();
  std::lock_guard<std::mutex> lock(mutex_);
  if (sendFailed_) {
    why = sendWhy_;
    return false;
  }
  return ok;
}
