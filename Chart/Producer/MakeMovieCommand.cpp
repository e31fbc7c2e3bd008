#include "MakeMovieCommand.h"
#include "CompressionChoice.h"

#include "../../Common/CrossPlatform/Dialogs.h"
#include "../../Common/CrossPlatform/Events.h"
#include "../../Common/CrossPlatform/Messages.h"
#include "../../Common/CrossPlatform/Prefs.h"
#include "../../Common/Movie/MoviePass.h"
#include "../../Common/Movie/PictureSequence.h"
#include "../../Common/OpenGL/GLRenderer.h"
#include "../../Common/Utilities/Globals.h"
#include "../../Common/Utilities/ItemDialog.h"
#include "../../Common/Utilities/TextUtils.h"
#include "../../Common/Utilities/Timecode.h"
#include "../Main/ControlStrip.h"
#include "../Main/MainWindow.h"
#include "../Main/Progress.h"
#include "../Scene/SceneView.h"
#include "../Tab/TabPanel.h"
#include "../Time/Timeline.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const ItemText kMovieFormLabels[kMovieFormItems] = {
    "Width", "Height", "Start Timecode", "End Timecode", "Head/Tail Holds", "FrameRate", "@SQuality",
    "@CRender Fields?", "@CReverse too?"};

namespace {

enum FormItem { kWidth, kHeight, kStart, kEnd, kHold, kFrameRate, kQuality, kFields, kReverse };

// The settings keys of the items the form keeps; the end is never stored.
constexpr const char* kFormKeys[kMovieFormItems] = {"MovieWid",  "MovieHgt",     "MovieStart",  nullptr,       "MovieHold",
                                                    "MovieFPS", "MovieQuality", "MovieFields", "MovieReverse"};

// The show file the kept MovieStart was typed for.
constexpr const char* kStartShowKey = "MovieStartShow";

constexpr int kMaxMovieSide = 4096;
constexpr const char* kRenderingText = "Rendering... (Hit Esc key to cancel)";
constexpr const char* kHoldText = "Rendering Hold... (Hit any key to cancel)";

void WriteTimecode(char (&text)[64], int frame) {
  char timecode[16];
  FrameToTimecode(timecode, frame, true);
  std::snprintf(text, sizeof text, "%s", timecode);
}

int Side(const char* text) {
  const int value = std::atoi(text);
  return value < 1 ? 0 : std::min(value, kMaxMovieSide);
}

} // namespace

Rect MovieProgressRect() {
  Rect panel;
  CWindow* tabs = gTabPanel;
  if (tabs) {
    tabs->GetClientRect(panel);
  } else if (gSceneView) {
    Rect scene;
    Rect main;
    gSceneView->GetClientRect(panel);
    if (gMainWindow && gSceneView->GetWindowRect(scene) && gMainWindow->GetWindowRect(main))
      panel.right = std::clamp(scene.left - main.left, 240, std::max(240, panel.right));
  }
  panel.top = panel.bottom - 70;
  return Rect{panel.left + 6, panel.top + 6, panel.right - 6, panel.bottom - 6};
}

namespace {

void RedisplayCurrentFrame() {
  if (gShow)
    gShow->GoToFrame(gCurrentFrame, true);
}

std::string FrameText(int frame) {
  char timecode[16];
  FrameToTimecode(timecode, frame, true);
  return timecode;
}

// Says why the movie was not made; nothing for the cases that end quietly.
void TellFailure(const MovieResult& made, const std::string& path) {
  switch (made.failure) {
  case MovieFailure::None: return;
  case MovieFailure::NoMemory:
    // The renderer's reason is the line plotvane-cli gives, as a sentence.
    ShowMessage(made.reason.empty() ? "Not Enough Memory to Make Movie" : Sentence(made.reason).c_str());
    return;
  case MovieFailure::NoRenderer: ShowMessage("The movie cannot be made: OpenGL could not be started."); return;
  case MovieFailure::BadOptions:
    ShowMessage(("The movie file " + path + " cannot be made: " + made.reason).c_str());
    return;
  case MovieFailure::PathTooLong:
    ShowMessage(("The movie file " + path + " could not be made: the path is longer than 255 bytes").c_str());
    return;
  case MovieFailure::CannotOpen:
    ShowMessage(("The movie file " + path + " could not be made: " + made.reason).c_str());
    return;
  case MovieFailure::FrameNotRendered:
    ShowMessage(("Frame " + FrameText(made.failedFrame) + " could not be rendered" +
                 (made.reason.empty() ? "" : ": " + made.reason))
                  .c_str());
    return;
  case MovieFailure::FrameNotWritten:
    ShowMessage(("Frame " + FrameText(made.failedFrame) + " could not be written: " + made.reason).c_str());
    return;
  case MovieFailure::CannotFinish:
    ShowMessage(("The movie file " + path + " could not be finished: " + made.reason).c_str());
    return;
  }
}

} // namespace

CMovieProgressBox::CMovieProgressBox(const Rect& box, FieldOrder fields) : box_(box), renderingText_(kRenderingText) {
  // Fields say their order: "Rendering lower field first... (Hit Esc key to cancel)".
  if (fields != FieldOrder::kProgressive)
    renderingText_ = std::string("Rendering ") + FieldOrderText(fields) + "... (Hit Esc key to cancel)";
}

void CMovieProgressBox::PassStarting(int, int) { startTick_ = TickCount(); }

void CMovieProgressBox::FrameStarting(int frame) {
  gCurrentFrame = frame;
  gControlStrip.DrawFrameDisplay(frame);
  if (gTimeline)
    gTimeline->FollowCurrentFrame();
}

void CMovieProgressBox::Show(float fraction, bool inHold) {
  // A hold's time to go is estimated from the hold alone: its frames are copies, written far
  // faster than the frames rendered before it. A tick of 0 would mean no estimate.
  if (inHold && (fraction <= 0 || holdTick_ == 0))
    holdTick_ = std::max<uint32_t>(TickCount(), 1);
  if (!inHold)
    holdTick_ = 0;
  if (gSceneView)
    DrawProgress(*gSceneView, box_, fraction, inHold ? kHoldText : renderingText_.c_str(),
                 inHold ? holdTick_ : startTick_);
}

bool CMovieProgressBox::CancelRequested(bool inHold) {
  waitPolls_ = 0;
  return TakeCancelEvent(inHold);
}

namespace {

// A key, or a close of the main window (its close box or File > Exit).
bool IsStopRequest(const Event& event) {
  const bool onMain = gMainWindow && event.window == gMainWindow->Handle();
  return event.message == WM_KEYDOWN ||
         (onMain && (event.message == WM_CLOSE || (event.message == WM_COMMAND && LowWord(event.wParam) == kCmdExit)));
}

} // namespace

bool CMovieProgressBox::CancelWhileWaiting() {
  constexpr int kPollsBeforeTakingAll = 40; // a tenth of a second each, after the first second
  Event next;
  if (!stopping_ && ++waitPolls_ < kPollsBeforeTakingAll && (!PeekEvent(next) || !IsStopRequest(next)))
    return false;
  return TakeCancelEvent(false);
}

bool CMovieProgressBox::TakeCancelEvent(bool inHold) {
  // Stopping to quit ends every loop and hold that is left, as Esc and a key would: the movie
  // is closed with the frames made and plays.
  if (stopping_)
    return true;
  Event event;
  if (!PollEvent(event))
    return false;
  const bool onMain = gMainWindow && event.window == gMainWindow->Handle();
  if (onMain && (event.message == WM_CLOSE || (event.message == WM_COMMAND && LowWord(event.wParam) == kCmdExit)))
    return AskToStop();
  if (event.message != WM_KEYDOWN)
    return false;
  return inHold || event.wParam == VK_ESCAPE;
}

bool CMovieProgressBox::AskToStop() {
  switch (AskYesNoCancel("A movie is being made. Stop it now and quit? The frames made so far stay in the movie, "
                         "which plays. No quits once the movie is finished.",
                         "Exit Application")) {
  case 1:
    quitAfter_ = true;
    stopping_ = true;
    return true;
  case 0:
    quitAfter_ = true;
    return false;
  default:
    return false;
  }
}

void ReadMovieForm(MovieFormValues& values, int lastKeyFrame, const char* showFile) {
  const RateDefaults rate = MovieDefaultsForRate(gFrameRate);
  const std::string width = std::to_string(rate.width);
  const std::string height = std::to_string(rate.height);
  const char* defaults[kMovieFormItems] = {width.c_str(), height.c_str(), "00:00:00", "", "00:00:00",
                                           rate.fps, "100", "", ""};
  for (int i = 0; i < kMovieFormItems; ++i)
    if (kFormKeys[i])
      ReadPrefString(kFormKeys[i], defaults[i], values[i], 63);
  WriteTimecode(values[kEnd], lastKeyFrame);
  // Options remembered at another rate than the one in force would make a movie of the wrong
  // size or speed: a standard frame of that rate becomes this rate's, and the frames a second
  // always follow. Options kept before the rate was stored with them tell it by their speed.
  const int madeAt = static_cast<int>(ReadPrefInt("MovieRate", RateOfMovieFps(values[kFrameRate])));
  if (madeAt != gFrameRate) {
    const RateDefaults before = MovieDefaultsForRate(madeAt);
    if (std::atoi(values[kWidth]) == before.width && std::atoi(values[kHeight]) == before.height) {
      std::snprintf(values[kWidth], sizeof values[kWidth], "%d", rate.width);
      std::snprintf(values[kHeight], sizeof values[kHeight], "%d", rate.height);
    }
    std::snprintf(values[kFrameRate], sizeof values[kFrameRate], "%s", rate.fps);
  }
  // A start kept from another show's movie would cut this one's beginning off unnoticed.
  char startShow[256];
  ReadPrefString(kStartShowKey, "", startShow, 255);
  if (!showFile || !*showFile || std::strcmp(startShow, showFile) != 0)
    std::snprintf(values[kStart], sizeof values[kStart], "%s", defaults[kStart]);
}

void ParseMovieForm(MovieFormValues& values, int lastKeyFrame, int maxFrame, MovieOptions& options) {
  options.width = Side(values[kWidth]);
  options.height = Side(values[kHeight]);
  const double fps = std::atof(values[kFrameRate]);
  options.rate = MovieRate::FromFramesPerSecond(fps > 60 ? 60 : fps);
  int start = 0;
  int end = lastKeyFrame;
  int hold = 0;
  TimecodeToFrame(start, values[kStart]);
  TimecodeToFrame(end, values[kEnd]);
  TimecodeToFrame(hold, values[kHold]);
  // Frames outside the timeline would be copies of its first or last frame, and a negative hold
  // would announce fewer frames than the movie gets.
  options.start = std::clamp(start, 0, std::max(0, maxFrame));
  options.end = std::clamp(end, 0, std::max(0, maxFrame));
  options.hold = std::clamp(hold, 0, std::max(0, maxFrame));
  options.quality = static_cast<int>(std::clamp(std::atol(values[kQuality]), 0L, 100L));
  options.reverse = values[kReverse][0] != 0;
  WriteTimecode(values[kStart], options.start);
  WriteTimecode(values[kEnd], options.end);
  WriteTimecode(values[kHold], options.hold);
}

std::string MovieFormProblem(const MovieFormValues& values, int lastKeyFrame, int maxFrame) {
  const auto wrong = [&](int item, const std::string& problem) {
    return std::string(kMovieFormLabels[item]) + " \"" + values[item] + "\" " + problem + ".";
  };
  int side = 0;
  for (int item : {kWidth, kHeight})
    if (const std::string problem = CheckMovieSide(values[item], side); !problem.empty())
      return wrong(item, problem);
  // Start and hold count from 0, the end from the frame of the last keyframe.
  int frames[kMovieFormItems] = {};
  frames[kEnd] = lastKeyFrame;
  for (int item : {kStart, kEnd, kHold})
    if (const std::string problem = CheckMovieTimecode(values[item], frames[item], maxFrame); !problem.empty())
      return wrong(item, problem);
  double fps = 0;
  if (const std::string problem = CheckMovieFrameRate(values[kFrameRate], fps); !problem.empty())
    return wrong(kFrameRate, problem);
  if (const std::string range =
          MovieRangeProblem(frames[kStart], frames[kEnd], frames[kHold], values[kReverse][0] != 0);
      !range.empty())
    return "No movie was made: " + range + (frames[kStart] > frames[kEnd] ? " (\"Reverse too?\")." : " (End Timecode).");
  return {};
}

void StoreMovieForm(const MovieFormValues& values, const char* showFile) {
  for (int i = 0; i < kMovieFormItems; ++i)
    if (kFormKeys[i])
      WritePrefString(kFormKeys[i], values[i]);
  WritePrefString(kStartShowKey, showFile ? showFile : "");
  WritePrefInt("MovieRate", gFrameRate);
}

const char* MovieFileFilter(int movieType) {
  // Picture sequences follow the movie kinds, before "All Files"; the stored kind comes first.
  switch (movieType) {
  case 1:
    return "QuickTime Movies (*.mov)|*.mov|MP4 Movies (*.mp4)|*.mp4|Matroska Movies (*.mkv)|*.mkv|AVI Files (*.avi)|*.avi|DPS Files (*.dps)|*.dps|VideoToaster Files "
           "(*.rtv)|*.rtv|PNG Pictures (*.png)|*.png|Targa Pictures (*.tga)|*.tga|TIFF Pictures (*.tif)|*.tif|"
           "All Files *.*|*.*||";
  case 2:
    return "DPS Files (*.dps)|*.dps|AVI Files (*.avi)|*.avi|QuickTime Movies (*.mov)|*.mov|MP4 Movies (*.mp4)|*.mp4|Matroska Movies (*.mkv)|*.mkv|VideoToaster Files "
           "(*.rtv)|*.rtv|PNG Pictures (*.png)|*.png|Targa Pictures (*.tga)|*.tga|TIFF Pictures (*.tif)|*.tif|"
           "All Files *.*|*.*||";
  case 3:
    return "VideoToaster Files (*.rtv)|*.rtv|AVI Files (*.avi)|*.avi|QuickTime Movies (*.mov)|*.mov|MP4 Movies (*.mp4)|*.mp4|Matroska Movies (*.mkv)|*.mkv|DPS Files "
           "(*.dps)|*.dps|PNG Pictures (*.png)|*.png|Targa Pictures (*.tga)|*.tga|TIFF Pictures (*.tif)|*.tif|"
           "All Files *.*|*.*||";
  case 4:
    return "PNG Pictures (*.png)|*.png|Targa Pictures (*.tga)|*.tga|TIFF Pictures (*.tif)|*.tif|AVI Files "
           "(*.avi)|*.avi|QuickTime Movies (*.mov)|*.mov|MP4 Movies (*.mp4)|*.mp4|Matroska Movies (*.mkv)|*.mkv|DPS Files (*.dps)|*.dps|VideoToaster Files (*.rtv)|*.rtv|"
           "All Files *.*|*.*||";
  case 5:
    return "MP4 Movies (*.mp4)|*.mp4|Matroska Movies (*.mkv)|*.mkv|AVI Files (*.avi)|*.avi|QuickTime Movies "
           "(*.mov)|*.mov|DPS Files (*.dps)|*.dps|VideoToaster Files (*.rtv)|*.rtv|PNG Pictures (*.png)|*.png|"
           "Targa Pictures (*.tga)|*.tga|TIFF Pictures (*.tif)|*.tif|All Files *.*|*.*||";
  case 6:
    return "Matroska Movies (*.mkv)|*.mkv|MP4 Movies (*.mp4)|*.mp4|AVI Files (*.avi)|*.avi|QuickTime Movies "
           "(*.mov)|*.mov|DPS Files (*.dps)|*.dps|VideoToaster Files (*.rtv)|*.rtv|PNG Pictures (*.png)|*.png|"
           "Targa Pictures (*.tga)|*.tga|TIFF Pictures (*.tif)|*.tif|All Files *.*|*.*||";
  default:
    return "AVI Files (*.avi)|*.avi|QuickTime Movies (*.mov)|*.mov|MP4 Movies (*.mp4)|*.mp4|Matroska Movies (*.mkv)|*.mkv|DPS Files (*.dps)|*.dps|VideoToaster Files "
           "(*.rtv)|*.rtv|PNG Pictures (*.png)|*.png|Targa Pictures (*.tga)|*.tga|TIFF Pictures (*.tif)|*.tif|"
           "All Files *.*|*.*||";
  }
}

const char* MovieFileExtension(int movieType) {
  switch (movieType) {
  case 1: return ".mov";
  case 2: return ".dps";
  case 3: return ".rtv";
  case 4: return ".png";
  case 5: return ".mp4";
  case 6: return ".mkv";
  default: return ".avi";
  }
}

int MovieTypeForPath(const char* path) {
  switch (MovieKindForPath(path)) {
  case kMovieQuickTime: return 1;
  case kMovieDps: return 2;
  case kMovieVideoToaster: return 3;
  case kMovieSequence: return 4;
  case kMovieMp4: return 5;
  case kMovieMatroska:
  case kMovieNut: // standard output only: the program names files
    return 6;
  case kMovieAvi: break;
  }
  return 0;
}

FieldOrder MovieFieldOrder(const char* fieldsText, int height, bool flop) {
  return MovieFieldOrderFor(fieldsText[0] != 0, height, flop);
}

namespace {

// The program's renderers, kept from one movie to the next so a second movie starts at once.
CMovieRendererPool& KeptRenderers() {
  static CMovieRendererPool pool;
  return pool;
}

enum class Attempt { kMade, kEnded, kFailed };

// One run of the form and, when it is accepted, of the movie. kEnded: the user cancelled the
// form, the file or the compression; kFailed: a wrong field or a movie that was not made, said
// in a message.
Attempt TryMakeMovie(CShow& show, MovieFormValues& values, int lastKeyFrame) {
  const int answer = RunItemDialog(gSceneView, 50, 50, kMovieFormItems, kMovieFormLabels, values, "Make Movie Options");
  RedisplayCurrentFrame();
  if (answer != kItemOK)
    return Attempt::kEnded;
  if (const std::string problem = MovieFormProblem(values, lastKeyFrame, show.maxFrame); !problem.empty()) {
    ShowMessage(problem.c_str());
    return Attempt::kFailed;
  }
  MovieOptions options;
  ParseMovieForm(values, lastKeyFrame, show.maxFrame, options);
  options.fields = MovieFieldOrder(values[kFields], options.height, show.fieldSwap);
  DisplayAspectFor(show.aspectRatio, options.aspectX, options.aspectY);

  FileSpec chosen;
  FileSpec folder;
  gMainWindow->InitialFolder(folder);
  const int movieType = static_cast<int>(ReadPrefInt("MovieType", 0));
  if (!SaveFileDialog(gMainWindow, chosen, MovieFileFilter(movieType), MovieFileExtension(movieType), &folder))
    return Attempt::kEnded;
  gMainWindow->Draw();
  RedisplayCurrentFrame();

  // A name the program does not know is never written as an AVI file under it.
  if (!IsWritableMovieName(chosen.name) || IsStreamedMoviePath(chosen.name)) {
    ShowMessage((std::string("The movie's name must end in ") + kMovieNameEndings + ": " + chosen.name).c_str());
    return Attempt::kFailed;
  }
  const MovieKind kind = MovieKindForPath(chosen.name);
  if (!ChooseMovieCompression(gSceneView, kind, options.quality, options.compressor, &options.rate))
    return Attempt::kEnded;
  WritePrefInt("MovieType", MovieTypeForPath(chosen.name));
  options.path = chosen.name;
  options.alpha = options.compressor.alpha;
  if (options.compressor.keyMovie)
    options.keyPath = KeyMoviePath(options.path);
  // The save dialog asked about the name itself; a sequence's pictures and a key movie beside
  // the fill are asked about once.
  const long count = MovieFrameCount(options.start, options.end, options.hold, options.reverse);
  const auto exists = [&](const std::string& path) {
    return kind == kMovieSequence ? !FirstExistingPicture(path, count).empty() : MovieFileExists(path.c_str());
  };
  const bool replacing = (kind == kMovieSequence && exists(options.path)) ||
                         (!options.keyPath.empty() && exists(options.keyPath));
  if (replacing) {
    const std::string what = kind == kMovieSequence ? "the existing pictures " + SequencePictureName(options.path, 0)
                                                       + " and on"
                                                     : options.keyPath;
    if (!AskYesNo(("Replace " + what + "?").c_str(), "Make Movie File"))
      return Attempt::kEnded;
  }

  CMovieProgressBox progress(MovieProgressRect(), options.fields);
  const MovieResult made = MakeMovieFile(show, options, progress, &KeptRenderers());
  SetCursorKind(1);
  if (show.renderer) {
    Rect client;
    gSceneView->GetClientRect(client);
    show.renderer->SetViewAndProjection(client.Width(), client.Height(), 0, 0);
  }
  gCurrentFrame = made.lastFrame;
  RedisplayCurrentFrame();

  // The options and the folder are kept once the file was begun, so a second try starts from
  // them; a movie that could not even be opened keeps nothing.
  const bool begun = made.Made() || made.failure == MovieFailure::FrameNotRendered ||
                     made.failure == MovieFailure::FrameNotWritten || made.failure == MovieFailure::CannotFinish;
  if (begun) {
    gMainWindow->RememberFolder(chosen);
    StoreMovieForm(values, show.showFile.name);
  }

  gSceneView->HandleEvent(WM_SIZE, 0, 0);
  RedisplayCurrentFrame();
  if (gTabPanel)
    gTabPanel->Draw();
  // Asked to quit while the frames were made: the window's own close follows, with its question
  // about a modified show; only a failure is worth a message on the way out, and the form does
  // not come back after it.
  if (progress.QuitAfter() && gMainWindow)
    PostEvent(gMainWindow->Handle(), WM_CLOSE, 0, 0);
  if (!made.Made()) {
    TellFailure(made, chosen.name);
    return progress.QuitAfter() ? Attempt::kEnded : Attempt::kFailed;
  }
  if (progress.QuitAfter())
    return Attempt::kMade;
  if (made.cancelled)
    ShowMessage(("Movie file made, stopped with Esc: it holds " + std::to_string(made.framesWritten) + " of " +
                 std::to_string(made.frameCount) + " frames")
                    .c_str());
  else
    ShowMessage("Movie file successfully made");
  return Attempt::kMade;
}

} // namespace

void ReleaseMovieRenderers() { KeptRenderers().Release(); }

int MakeMovie() {
  if (!gShow || !gSceneView || !gMainWindow)
    return 0;
  CShow& show = *gShow;
  // Frames drawn without a picture the show names would look finished and be wrong: say so
  // first, and let the user stop.
  const std::vector<std::string> missing = show.MissingFiles(true);
  if (!missing.empty() &&
      !AskYesNo(("The movie will be made without these missing files: " + JoinTexts(missing, ", ") +
                 ". Make it anyway?")
                    .c_str(),
                "Make Movie File"))
    return 0;
  const int lastKeyFrame = show.LastKeyFrameOnTimeline();
  MovieFormValues values = {};
  ReadMovieForm(values, lastKeyFrame, show.showFile.name);
  // After a failure the form comes back with what was typed, until a movie is made or the
  // user cancels.
  for (;;) {
    switch (TryMakeMovie(show, values, lastKeyFrame)) {
    case Attempt::kMade: return 1;
    case Attempt::kEnded: return 0;
    case Attempt::kFailed: break;
    }
  }
}
