// The show document: data, chart settings, keyframes and the state evaluated at the current frame.
#pragma once

#include "../../Common/CDib/CDib.h"
#include "../../Common/CDib/FrameOps.h"
#include "../../Common/CrossPlatform/FileSpec.h"
#include "../../Common/CrossPlatform/Types.h"
#include "../../Common/Utilities/ChartRecords.h"
#include "../../Common/Utilities/Globals.h"
#include "ShowAssets.h"
#include "UndoHistory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBackgroundMovie;
class CGLRenderer;
enum class RangeFit;
class GLPresentTarget;
struct FrameDescription;

constexpr int kMaxKeyFrames = 64;
constexpr const char* kKeyFrameLimitText =
    "This show already holds 64 keyframes, the most a show can hold. Change one of them, or delete one "
    "to set a new one.";
constexpr int kMaxSets = 4;     // data sets shown; the table has one more row
constexpr int kMaxLabels = 32;  // labels shown; the table has one more column
constexpr int kTableSets = 5;
constexpr int kTableLabels = 33;
constexpr int kTextSize = 64;   // names, labels, title, prefix and suffix
constexpr int kNoClip = -9999;  // clipKeyFrame.frame while nothing was copied

// Easing codes of a keyframe's segment.
constexpr float kEaseAuto = 0;
constexpr float kEaseInOut = 1000;
constexpr float kEaseIn = 2000;
constexpr float kEaseOut = 3000;
constexpr float kEaseNone = 4000;

// Chart styles and placements.
enum ChartStyle : int32_t { kStyleBar = 0, kStyleArea = 1, kStyleLine = 2, kStyleMarker = 3, kStylePie = 4 };
enum SetPlacement : int32_t { kPlaceAside = 0, kPlaceStacked = 1 };

#pragma pack(push, 1)
// Every chart setting, in the order and widths the show file stores them: 5105 bytes.
struct ChartSettings {
  char setNames[kTableSets][kTextSize];
  char labels[kTableLabels][kTextSize];
  int32_t style;
  int32_t visibility;
  int32_t lighting;
  FontSpec titleFont;
  FontSpec reservedFont;
  uint8_t seeVideo;
  int32_t chartWidth;
  int32_t chartHeight;
  int32_t gridLines;
  PackedColour gridColour;
  int32_t tickLength;
  int32_t tickLines;
  PackedColour tickColour;
  PackedColour wallColour;
  FileSpec wallTexture;
  uint8_t seeBack;
  uint8_t seeLeft;
  uint8_t seeBottom;
  float dataMin;
  float dataMax;
  int32_t antiAliasing;
  int32_t placement;
  int32_t reservedInt;
  int32_t seriesWidth;
  int32_t seriesDepth;
  uint8_t animateData;
  int32_t showSet;
  PackedColour setColour[kMaxSets];
  FileSpec setTexture[kMaxSets];
  FontSpec valuesFont;
  char prefix[kTextSize];
  char suffix[kTextSize];
  int32_t decimalPlaces;
  FileSpec background;
  char title[kTextSize];
  int32_t spacing;
};
#pragma pack(pop)

static_assert(sizeof(ChartSettings) == 5105);
static_assert(offsetof(ChartSettings, style) == 3240 - 808);
static_assert(offsetof(ChartSettings, seeVideo) == 3788 - 808);
static_assert(offsetof(ChartSettings, wallTexture) == 3821 - 808);
static_assert(offsetof(ChartSettings, animateData) == 4114 - 808);
static_assert(offsetof(ChartSettings, setTexture) == 4135 - 808);
static_assert(offsetof(ChartSettings, background) == 5583 - 808);
static_assert(offsetof(ChartSettings, spacing) == 5909 - 808);

// The rows of a data file and the cells of each row, before they are laid over the grid.
using DataCells = std::vector<std::vector<std::string>>;

class CShow {
public:
  // The show with its defaults and the stored aspect ratio and field order; its timeline is ten
  // minutes at frameRate (hundredths of a frame per second). Changes no process-wide value.
  explicit CShow(int frameRate = gFrameRate);
  ~CShow();
  CShow(const CShow&) = delete;
  CShow& operator=(const CShow&) = delete;

  // A copy to describe a movie's frames from (DescribeAt) while the show itself moves on: data,
  // settings, keyframes, the evaluated state and the still background picture, without
  // renderer, undo or clipboard. Its GoToFrame and Describe touch no process-wide value and no
  // pane, and it reads no background movie (the movie reader is the program's one) unless it
  // opens one of its own (OpenOwnBackgroundMovie). Null when memory runs out.
  std::unique_ptr<CShow> RenderCopy() const;
  bool IsRenderCopy() const { return renderCopy_; }
  // Whether frames show a background movie, which is read in frame order by the one reader.
  bool ShowsBackgroundMovie() const;
  // A render copy drawn on a thread of its own beside the program (a play-out's) reads its
  // background movie with a reader of its own: opens the movie settings.background names there
  // (closing any it had); false when the background is no movie or it cannot be opened, and the
  // frames then have no background. Its frames' backgrounds are read from it.
  bool OpenOwnBackgroundMovie();
  void CloseOwnBackgroundMovie();
  bool HasOwnBackgroundMovie() const;

  // Defaults; leaves maxFrame, aspectRatio, fieldSwap, the clipboard, the renderer and currentState.
  void Reset();
  void GetKeyFrame(int index, KeyFrame& destination) const;
  // The frame of the last keyframe, kept on the timeline (0 to maxFrame) whatever a file gave it:
  // where a movie ends by default and End goes.
  int LastKeyFrameOnTimeline() const;
  // Stores the keyframe; its caller makes the undo step (BeginEdit, EndEdit).
  void SetKeyFrame(int index, const KeyFrame& source);
  // Loads the background picture or opens the movie; false when it could not. The picture's
  // reader says why unless showMessages is false.
  bool SetBackground(const FileSpec& spec, bool showMessages = true);
  // The pictures and movies the show names that are not there (no regular file at the path):
  // the background (with forFrames only while "See Video?" shows it), the wall texture and the
  // set textures, in that order, each path once.
  std::vector<std::string> MissingFiles(bool forFrames = false) const;
  // The message for the textures the show names that are there and cannot be read (only, when
  // given, that one), each named with its reason; "" when every one reads. The chart is drawn
  // without them; the renderer says nothing while it draws, so playback never stops for them.
  std::string UnreadableTexturesMessage(const FileSpec* only = nullptr) const;
  bool FetchBackgroundFrame(int frame);
  void SetAspectRatio(float value);
  // Makes the show's renderer at its aspect ratio, presenting to window (null: read back only),
  // in place of any it had. Returns it; check IsReady before drawing.
  CGLRenderer& MakeRenderer(GLPresentTarget* window);

  // Evaluation at a frame.
  void GoToFrame(int frame, bool redraw);
  // The same at a time between frames (the second field of a frame is half a frame on); the
  // current frame becomes the whole frame it lies in. At a whole frame exactly GoToFrame.
  void GoToTime(double frame, bool redraw);
  // Evaluates the frame without redrawing panes, draws it at full quality without presenting and,
  // when image is given, reads the pixels into it (24 bits, bottom row first).
  bool RenderFrame(int frame, CDib* image);
  // The same at a time between frames, read at 24 bits or, with bitsPerPixel 32, with the
  // coverage as straight alpha (the renderer's alpha output is switched on for the frame).
  bool RenderTime(double frame, CDib* image, int bitsPerPixel);
  // What the current state shows, for the chart renderer (DrawFrameDescription): level 0..100
  // sets the anti-aliasing passes; noBackground leaves the background picture out. The
  // placement the user may be dragging in the scene view wins over the keyframed one (and
  // becomes currentState), and a background movie is moved to the current frame. The
  // description points at backgroundImage, which must outlive its drawing.
  void Describe(FrameDescription& out, int level, bool noBackground);
  // Evaluates the show at a time without redrawing panes (GoToTime) and describes it as a movie
  // frame: at its own anti-aliasing, background allowed.
  void DescribeMovieFrame(double frame, FrameDescription& out);
  // What the show shows at a time (clamped as GoToTime clamps it) at its own anti-aliasing,
  // evaluated without changing the show, so several renderers may ask at once while nothing
  // edits it. A background movie is not read here: such frames have no background picture.
  void DescribeAt(double frame, FrameDescription& out) const;

  // An interlaced movie frame: its lines alternately from the chart at the frame and half a
  // frame on in the direction of play (later with direction 1; earlier with -1, in a reversed
  // pass), the first field in order from the frame itself. scratch holds the other render.
  bool RenderFields(int frame, CDib& image, CDib& scratch, int bitsPerPixel, FieldOrder order, int direction = 1);

  // Show file image. WriteShow fills buffer (at least kMaxShowBytes) and returns its length.
  long WriteShow(unsigned char* buffer);
  // size is the number of bytes in buffer; false, with the show unchanged, when they are not a
  // whole show (wrong magic, a keyframe count outside 1..64, too few bytes for the keyframes).
  // The background is opened from its stored path unless openBackground is false.
  bool ReadShow(const unsigned char* buffer, long size, bool redraw, bool openBackground = true);
  // Resets the show and reads the file into it; false, with the show unchanged, when the file
  // cannot be read or is not a show. On success the file becomes showFile.
  bool LoadShowFile(const FileSpec& spec, bool redraw);
  // The same, telling the failures apart: kDamaged for a file that starts as a show but is cut
  // short or spoilt (its keyframe count outside 1..64).
  enum class LoadResult { kLoaded, kCannotOpen, kNotAShow, kDamaged };
  LoadResult LoadShow(const FileSpec& spec, bool redraw);
  // Points every texture and background reference that is missing at its stored path at the
  // file of that name beside showFile or in assetFolders (the reference now names it, as a
  // relinked file in an editor does), and opens the background again when its reference
  // changed. assetLinks lists every reference with where it was found; returns how many are
  // still missing. With openBackground the background is opened in any case (LoadShow does
  // this instead of opening it from the stored path).
  int RelinkAssets(bool openBackground = false);
  int MissingAssets() const;
  // Puts back the paths the show file stores into the references RelinkAssets changed.
  void UseStoredAssetPaths();

  // Writes the show beside the file and renames it over, so a failed save keeps the old file;
  // false then, with modified and showId as they were. On success the file becomes showFile.
  bool SaveShowFile(const FileSpec& spec);

  // Lays tab-delimited Windows-1252 text over the data grid, its first line on row and its
  // first field on column col; length bytes at most, up to the first NUL.
  void ImportText(const char* text, long length, int col, int row);
  // Lays rows of Windows-1252 cells over the data grid the way ImportText lays its lines and
  // fields, the first row on row and the first cell on column col.
  void ImportCells(const DataCells& cells, int col, int row);
  // Empties every set name and label and sets every value to 0; the title stays.
  void ClearData();
  // Reads a data file for ImportText: at most kMaxDataFileBytes, UTF-8 and UTF-16 converted to
  // Windows-1252. kNotText for a file no text editor or spreadsheet writes (a NUL byte, control
  // characters other than tabs and line ends, bytes Windows-1252 does not define): a picture
  // loaded by mistake; then *problem, when given, says what is wrong on which line. text is set
  // only for kRead.
  enum class DataFileRead { kRead, kCannotRead, kNotText };
  static DataFileRead ReadDataFile(const FileSpec& spec, std::string& text, std::string* problem = nullptr);

  // Keyframe editing. SetKey stores the scene view's placement at the current frame, in the
  // keyframe within 5 frames or a new one; true when one was added. With kMaxKeyFrames
  // keyframes and none near, it says so (kKeyFrameLimitText) and changes nothing. It is one undo
  // step ("Add Keyframe" or "Set Keyframe"); DeleteKeyFrame records none of its own.
  bool SetKey();
  void DeleteKeyFrame(int index);
  void SortKeyFrames();
  int FindKeyNear(int frame) const;

  // The undo history: one step for each edit of the show, in the order they were made. An edit
  // calls BeginEdit before it changes the show and EndEdit when it is done; EndEdit records the
  // bytes that changed as one step named for the Edit menu ("Style" gives "Undo Style") and
  // returns false, recording nothing, when nothing changed. Reset and loading empty the history.
  void BeginEdit();
  bool EndEdit(const char* name);
  // Undo puts the show back as it was before the newest step, Redo as it was after the step last
  // undone; a background whose reference changes is opened again. The caller evaluates the frame.
  void Undo();
  void Redo();
  bool CanUndo() const;
  bool CanRedo() const;
  // What Undo and Redo would take back or do again ("Style"); empty when nothing.
  std::string UndoName() const;
  std::string RedoName() const;
  const CUndoHistory& History() const;
  // The show as it is now is in its file: the modified mark goes, and comes back once the history
  // moves away from here.
  void MarkSaved();
  // The one place the modified mark changes; the program's own show tells the panes
  // (ModifiedChanged), whose Edit menu and window title follow the history.
  void SetModified(bool on);
  // The bytes of the show the history keeps: settings, data and keyframes.
  HistoryImage Image() const;
  void PutImage(const HistoryImage& image);
  // The Edit commands.
  void CopyKey();
  void CutKey();
  void DeleteKey();
  void PasteKey();
  void UndoCommand();
  void RedoCommand();

  // The chart settings block, as the file stores it.
  ChartSettings& Settings() { return settings; }

  // Sets Data Min and Max to the range that shows every value (FitDataRange, DataRange.h): an undo
  // step of its own ("Fit Range"), apart from the import before it, when they change.
  // The caller redraws.
  RangeFit FitRangeToData();

  // 1. document status; read it freely, change it through SetModified
  bool modified = false;
  FileSpec showFile;
  int16_t showId = 0;
  // 2. timeline and output
  int32_t maxFrame = 1;
  float aspectRatio = 0.75f;
  bool fieldSwap = false;
  // 3. keyframes
  KeyFrame keyFrames[kMaxKeyFrames];
  int32_t keyFrameCount = 1;
  int32_t selectedKeyFrame = 0;
  KeyFrame clipKeyFrame;
  // 4. evaluated state; values and currentValues lie together as the file stores them
  int32_t evaluatedFrame = 0; // the frame the last GoToFrame evaluated
  // The chart state at the current frame; dragging in the scene view and the tab panel's size
  // sliders change it in place until the next evaluation, and SetKey stores it.
  KeyFrame currentState;
  float values[kTableSets][kTableLabels] = {};
  float currentValues[kTableLabels] = {};
  // 5. chart settings; fields are reached as settings.style and so on
  ChartSettings settings = {};
  // 7. background picture or current movie frame
  CDib backgroundImage{16, 16, 8};
  // 8. the renderer, made by MakeRenderer (the scene view's, the batch tool's, a movie
  // renderer's) and deleted with the show
  std::unique_ptr<CGLRenderer> renderer;
  // Where pictures and movies missing at their stored paths are looked for after the show's own
  // folder; not part of the show, so a reset or a load keeps them.
  std::vector<std::string> assetFolders;
  // The references of the show last loaded or relinked, as RelinkAssets found them.
  std::vector<AssetLink> assetLinks;

private:
  // Evaluates every channel at frame (already clamped; gCurrentFrame already set but on a render
  // copy).
  void Evaluate(double frame, bool redraw);
  // The evaluated state at frame (already clamped) and, while "Animate Data?" is on, the animated
  // values into animated (left alone otherwise).
  void EvaluateAt(double frame, KeyFrame& state, float animated[kTableLabels]) const;
  double ClampTime(double frame) const;
  // The description of state with the show's settings; showSet and the animated values given.
  void FillDescription(const KeyFrame& state, int32_t showSet, const float animated[kTableLabels],
                       FrameDescription& out) const;
  bool StillBackground() const;
  // Empties the history: the show as it is now is where it starts, and is saved.
  void ClearHistory();
  bool MoveHistory(bool back);
  // SetKey without a step of its own, for Paste.
  bool StoreKey();
  // Deletes the selected keyframe (never the first) as a step of that name.
  void DeleteSelected(const char* step);
  void HistoryCommand(bool back);

  CUndoHistory history_;

  bool renderCopy_ = false;
  std::unique_ptr<CBackgroundMovie> ownMovie_;
};

constexpr long kShowHeaderBytes = 5917;
constexpr long kMaxShowBytes = kShowHeaderBytes + 56L * kMaxKeyFrames + 4;
constexpr long kShowReadBytes = 32768;     // the most a show file read takes
// A background the movie reader rather than the image loader opens: ".avi" or ".mov" in the name.
bool IsMovieName(const char* name);
constexpr long kMaxDataFileBytes = 32767;  // the most a data file import takes

// The timeline length fixed at start-up: ten minutes of video at rate (hundredths of a frame per
// second), e.g. 17980 frames at 2997.
int32_t MaxFrameForRate(int rate);
// The stored "FrameRate" setting in hundredths of a frame per second; 2997 when it is absent or
// absurd. Start-up and each batch command read it once and set gFrameRate from it.
int ReadFrameRateSetting();

extern CShow* gShow;
