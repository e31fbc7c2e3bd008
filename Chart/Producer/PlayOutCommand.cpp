#include "PlayOutCommand.h"

#include "../../Common/CrossPlatform/Events.h"
#include "../../Common/CrossPlatform/Messages.h"
#include "../../Common/CrossPlatform/Prefs.h"
#include "../../Common/CrossPlatform/Window.h"
#include "../../Common/Utilities/Globals.h"
#include "../../Common/Utilities/TextUtils.h"
#include "../Batch/ShowKeys.h"
#include "../Doc/Panes.h"
#include "../Doc/Show.h"
#include "../Live/PlayoutThread.h"
#include "../Main/ControlStrip.h"
#include "../Main/MainWindow.h"
#include "../Movie/MakeMovie.h"
#include "../Scene/SceneView.h"
#include "CompressionChoice.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

const ItemText kPlayOutFormLabels[kPlayOutFormItems] = {"Address", "Key Address", "Size", "Control Port"};

namespace {

// The fields are as wide as an address a caller names a receiver by.
constexpr const char* kWidestAddress = "srt://192.168.100.200:9000?mode=caller";

enum FormItem { kAddress, kKey, kSize, kControl };

constexpr const char* kFormKeys[kPlayOutFormItems] = {"PlayOutAddress", "PlayOutKey", "PlayOutSize",
                                                      "PlayOutControl"};
// The status line's period.
constexpr int kTickMilliseconds = 500;

// What the show shows, as it was last handed over: an edit is a change in any of it (a new
// background is a new name in the settings). The frame the program's own view is at is not.
struct OnAirShow {
  ChartSettings settings = {};
  float values[kTableSets][kTableLabels] = {};
  KeyFrame keyFrames[kMaxKeyFrames];
  int32_t keyFrameCount = 0;
  float aspectRatio = 0;
  int32_t maxFrame = 0;
  bool fieldSwap = false;

  void Take(const CShow& show) {
    settings = show.settings;
    std::memcpy(values, show.values, sizeof values);
    std::memcpy(keyFrames, show.keyFrames, sizeof keyFrames);
    keyFrameCount = show.keyFrameCount;
    aspectRatio = show.aspectRatio;
    maxFrame = show.maxFrame;
    fieldSwap = show.fieldSwap;
  }
  bool Same(const CShow& show) const {
    return std::memcmp(&settings, &show.settings, sizeof settings) == 0 &&
           std::memcmp(values, show.values, sizeof values) == 0 &&
           std::memcmp(keyFrames, show.keyFrames, sizeof keyFrames) == 0 && keyFrameCount == show.keyFrameCount &&
           aspectRatio == show.aspectRatio && maxFrame == show.maxFrame && fieldSwap == show.fieldSwap;
  }
};

// A LOAD from the control connection, carried out on the program's thread at its next status
// tick (the thread that loads shows), and its answer.
class LoadMailbox {
public:
  // On the control connection's thread: waits for the program's answer, ten seconds at most (a
  // modal form or message holds the program's ticks back). One not yet taken by then is
  // withdrawn and never carried out.
  std::string Ask(const std::string& path, bool cut) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (closed_)
      return "ERR the play-out is ending";
    const int64_t asked = ++asked_;
    path_ = path;
    cut_ = cut;
    waiting_ = true;
    const auto done = [&] { return closed_ || answered_ >= asked; };
    if (!changed_.wait_for(lock, std::chrono::seconds(10), done) && waiting_) {
      waiting_ = false;
      return "ERR the program did not take the show: a form or message may be open there";
    }
    // Answered, or taken and being loaded: that goes to its end.
    changed_.wait(lock, done);
    return answered_ >= asked ? reply_ : std::string("ERR the play-out is ending");
  }
  // On the program's thread: the LOAD waiting, if any.
  bool Take(std::string& path, bool& cut) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!waiting_ || closed_)
      return false;
    waiting_ = false;
    path = path_;
    cut = cut_;
    return true;
  }
  void Answer(const std::string& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = reply;
    answered_ = asked_;
    changed_.notify_all();
  }
  // Off air: a LOAD waiting is answered so, and later ones at once.
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string path_;
  bool cut_ = false;
  bool waiting_ = false;
  bool closed_ = false;
  int64_t asked_ = 0;
  int64_t answered_ = 0;
  std::string reply_;
};

struct PlayOutState {
  CPlayoutThread job;
  std::string address;
  OnAirShow handedOver;
  std::shared_ptr<LoadMailbox> loads = std::make_shared<LoadMailbox>();
  bool loading = false; // a LOAD is being read into the show: no edit is handed over meanwhile
};

// The one play-out of the run, while on air or ended and not yet told.
std::unique_ptr<PlayOutState>& Air() {
  static std::unique_ptr<PlayOutState> air;
  return air;
}

void SetMenus(bool onAir) {
  if (!gMenuBar)
    return;
  gMenuBar->SetMenuItemState(kCmdPlayOut, onAir ? kMenuGrayed : kMenuPlain);
  gMenuBar->SetMenuItemState(kCmdStopPlayOut, onAir ? kMenuPlain : kMenuGrayed);
}

bool ReadSize(const char* text, int& width, int& height) {
  char w[64] = {};
  const char* x = std::strchr(text, 'x');
  if (!x || x - text >= 63)
    return false;
  std::memcpy(w, text, static_cast<size_t>(x - text));
  return CheckMovieSide(w, width).empty() && CheckMovieSide(x + 1, height).empty();
}

bool ReadPort(const char* text, int& port) {
  if (!*text || std::strlen(text) > 5 || std::strspn(text, "0123456789") != std::strlen(text))
    return false;
  port = std::atoi(text);
  return port >= 1 && port <= 65535;
}

// Addresses a stream can leave the program for; standard output is the tool's.
bool StreamAddress(const char* text, LiveContainer& container) {
  return std::strcmp(text, "-") != 0 && LiveContainerFor(text, false, container);
}

enum class Attempt { kOnAir, kEnded, kFailed };

Attempt TryPlayOut(CShow& show, PlayOutFormValues& values) {
  const int answer = RunItemDialog(gSceneView, 50, 50, kPlayOutFormItems, kPlayOutFormLabels, values, "Play Out",
                                   kWidestAddress);
  show.GoToFrame(gCurrentFrame, true);
  if (answer != kItemOK)
    return Attempt::kEnded;
  if (const std::string problem = PlayOutFormProblem(values); !problem.empty()) {
    ShowMessage(problem.c_str());
    return Attempt::kFailed;
  }
  PlayoutOptions options;
  LiveStreamOptions& fill = options.fill;
  fill.address = values[kAddress];
  StreamAddress(values[kAddress], fill.container);
  fill.codec = FindLiveCodec(fill.container, "avc1");
  ReadSize(values[kSize], fill.width, fill.height);
  // At the rate movies are written at: exactly (30000/1001) when Compression Settings says so.
  fill.rate = StoredMovieRate(gFrameRate);
  options.keyAddress = values[kKey];
  // The key is made from the fill's alpha.
  fill.bitsPerPixel = options.keyAddress.empty() ? 24 : 32;
  DisplayAspectFor(show.aspectRatio, fill.picture.aspectX, fill.picture.aspectY);
  // On air the programme plays once and stays on its last frame, where edits keep arriving.
  options.holdLast = true;
  options.end = show.LastKeyFrameOnTimeline();
  options.morphFrames = gFrameRate / 200; // half a second
  int port = 0;
  const std::string control = ReadPort(values[kControl], port) ? "127.0.0.1:" + std::to_string(port) : "";

  auto air = std::make_unique<PlayOutState>();
  // LOAD on the control connection loads the show here, as Load Show would, and puts it on air.
  options.load = [loads = air->loads](const std::string& path, bool cut) { return loads->Ask(path, cut); };
  air->address = fill.address;
  air->handedOver.Take(show);
  // A receiver that goes away is an error of the send, not a signal that ends the program.
  std::signal(SIGPIPE, SIG_IGN);
  std::string why;
  if (!air->job.Start(show.RenderCopy(), options, control, ApplyChangeText, why)) {
    ShowMessage(("The play-out could not start: " + why).c_str());
    return Attempt::kFailed;
  }
  StorePlayOutForm(values);
  Air() = std::move(air);
  SetMenus(true);
  if (gMainWindow)
    SetWindowTimer(gMainWindow->Handle(), kPlayOutTimer, kTickMilliseconds);
  PlayOutTick();
  return Attempt::kOnAir;
}

std::string StatusText(const PlayOutState& air, const PlayoutStatus& status) {
  return "Play Out to " + air.address + ": " + PlayoutStatusLine(status);
}

// A LOAD from the control connection: the show read as Load Show reads it and put on air, its
// programme from the start. Nobody at the program is asked anything: a show with unsaved changes
// is not replaced, and what Load Show would tell in a message is the answer.
std::string LoadForAir(PlayOutState& air, const std::string& path, bool cut) {
  if (!gShow || !gMainWindow)
    return "ERR the program has no show to load into";
  if (gShow->modified)
    return "ERR the show in the program has unsaved changes: save it there first";
  FileSpec spec;
  if (!spec.SetPath(path.c_str()))
    return "ERR LOAD takes the path of a show";
  air.loading = true;
  const CShow::LoadResult loaded = gMainWindow->ReadShowFile(spec);
  air.loading = false;
  if (std::string refused = LoadRefusal(path, loaded); !refused.empty())
    return refused;
  air.handedOver.Take(*gShow);
  air.job.TakeShow(gShow->RenderCopy(), cut ? ShowTake::kNextShowCut : ShowTake::kNextShow);
  if (gPanes)
    gPanes->ShowChanged();
  std::string reply = "OK loaded " + std::filesystem::path(gShow->showFile.name).filename().string();
  const std::vector<std::string> missing = gShow->MissingFiles();
  if (!missing.empty())
    reply += ", without these missing files: " + JoinTexts(missing, ", ");
  return reply;
}

} // namespace

void ReadPlayOutForm(PlayOutFormValues& values) {
  const RateDefaults rate = MovieDefaultsForRate(gFrameRate);
  const std::string size = std::to_string(rate.width) + "x" + std::to_string(rate.height);
  const char* defaults[kPlayOutFormItems] = {"udp://127.0.0.1:5000", "", size.c_str(), ""};
  for (int i = 0; i < kPlayOutFormItems; ++i)
    ReadPrefString(kFormKeys[i], defaults[i], values[i], 63);
}

void StorePlayOutForm(const PlayOutFormValues& values) {
  for (int i = 0; i < kPlayOutFormItems; ++i)
    WritePrefString(kFormKeys[i], values[i]);
}

std::string PlayOutFormProblem(const PlayOutFormValues& values) {
  const auto wrong = [&](int item, const char* problem) {
    return std::string(kPlayOutFormLabels[item]) + " \"" + values[item] + "\" " + problem + ".";
  };
  constexpr const char* kNoAddress = "is not a udp://, srt://, rist://, rtp:// or tcp:// address";
  LiveContainer container;
  if (!StreamAddress(values[kAddress], container))
    return wrong(kAddress, kNoAddress);
  if (values[kKey][0] && !StreamAddress(values[kKey], container))
    return wrong(kKey, kNoAddress);
  if (values[kKey][0] && std::strcmp(values[kKey], values[kAddress]) == 0)
    return wrong(kKey, "is the fill's own address: the key needs one of its own");
  int width = 0;
  int height = 0;
  if (!ReadSize(values[kSize], width, height))
    return wrong(kSize, "is not a width and height such as 1920x1080, each from 1 to 4096");
  int port = 0;
  if (values[kControl][0] && !ReadPort(values[kControl], port))
    return wrong(kControl, "is not a port number from 1 to 65535 (or nothing, for no control connection)");
  return {};
}

void PlayOut() {
  if (!gShow || !gSceneView || PlayingOut())
    return;
  PlayOutFormValues values = {};
  ReadPlayOutForm(values);
  while (TryPlayOut(*gShow, values) == Attempt::kFailed) {
  }
}

void StopPlayOut() {
  std::unique_ptr<PlayOutState>& air = Air();
  if (!air)
    return;
  // A LOAD waiting for the program stops waiting, so the control connection can end.
  air->loads->Close();
  air->job.Stop();
  air.reset();
  if (gMainWindow)
    KillWindowTimer(gMainWindow->Handle(), kPlayOutTimer);
  SetMenus(false);
  gControlStrip.SetStatusText("");
}

void PlayOutTick() {
  std::unique_ptr<PlayOutState>& air = Air();
  if (!air)
    return;
  std::string why;
  if (air->job.EndedByItself(why)) {
    const std::string last = StatusText(*air, air->job.Status());
    StopPlayOut();
    // QUIT on the control connection ends it as Stop Play Out does; a failure is told.
    if (!why.empty())
      ShowMessage(("The play-out stopped: " + why + " (" + last + ")").c_str());
    return;
  }
  std::string path;
  bool cut = false;
  if (air->loads->Take(path, cut))
    air->loads->Answer(LoadForAir(*air, path, cut));
  PlayOutShowEdited();
  gControlStrip.SetStatusText(StatusText(*air, air->job.Status()));
}

void PlayOutShowEdited() {
  std::unique_ptr<PlayOutState>& air = Air();
  if (!air || !gShow || air->loading || air->handedOver.Same(*gShow))
    return;
  air->handedOver.Take(*gShow);
  air->job.TakeShow(gShow->RenderCopy());
}

bool PlayingOut() { return Air() && Air()->job.OnAir(); }

bool PlayOutStatus(PlayoutStatus& status) {
  if (!Air())
    return false;
  status = Air()->job.Status();
  return true;
}
