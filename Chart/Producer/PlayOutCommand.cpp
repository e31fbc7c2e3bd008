#include "PlayOutCommand.h"

#include "../../Common/CrossPlatform/Events.h"
#include "../../Common/CrossPlatform/Messages.h"
#include "../../Common/CrossPlatform/Prefs.h"
#include "../../Common/CrossPlatform/Window.h"
#include "../../Common/Utilities/Globals.h"
#include "../Batch/ShowKeys.h"
#include "../Doc/Show.h"
#include "../Live/PlayoutThread.h"
#include "../Main/ControlStrip.h"
#include "../Main/MainWindow.h"
#include "../Movie/MakeMovie.h"
#include "../Scene/SceneView.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

// The form is as wide as its widest label, and an address wants the room: the labels say what
// each field takes.
const ItemText kPlayOutFormLabels[kPlayOutFormItems] = {"Address (udp://, srt://, rist://, rtp://, tcp://)",
                                                        "Key Address (none: no key)", "Size (width x height)",
                                                        "Control Port (none: no control)"};

namespace {

// What the messages call the fields.
constexpr const char* kFieldNames[kPlayOutFormItems] = {"Address", "Key Address", "Size", "Control Port"};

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

struct PlayOutState {
  CPlayoutThread job;
  std::string address;
  OnAirShow handedOver;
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
  const int answer = RunItemDialog(gSceneView, 50, 50, kPlayOutFormItems, kPlayOutFormLabels, values, "Play Out");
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
  fill.rate = MovieRate{gFrameRate};
  options.keyAddress = values[kKey];
  // The key is made from the fill's alpha.
  fill.bitsPerPixel = options.keyAddress.empty() ? 24 : 32;
  DisplayAspectFor(show.aspectRatio, fill.picture.aspectX, fill.picture.aspectY);
  // On air the programme plays once and stays on its last frame, where edits keep arriving.
  options.holdLast = true;
  options.end = show.LastKeyFrameOnTimeline();
  options.morphFrames = gFrameRate / 200; // half a second
  options.takesLoad = false;
  int port = 0;
  const std::string control = ReadPort(values[kControl], port) ? "127.0.0.1:" + std::to_string(port) : "";

  auto air = std::make_unique<PlayOutState>();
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
    return std::string(kFieldNames[item]) + " \"" + values[item] + "\" " + problem + ".";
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
  PlayOutShowEdited();
  gControlStrip.SetStatusText(StatusText(*air, air->job.Status()));
}

void PlayOutShowEdited() {
  std::unique_ptr<PlayOutState>& air = Air();
  if (!air || !gShow || air->handedOver.Same(*gShow))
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
