#include "Show.h"

#include "Panes.h"
#include "ShowSettings.h"
#include "../../Common/CrossPlatform/Prefs.h"
#include "../../Common/MovieReader/BackgroundMovie.h"
#include "../../Common/OpenGL/GLRenderer.h"
#include "../../Common/Utilities/Globals.h"
#include "../../Common/Utilities/TextUtils.h"

#include <algorithm>
#include <cstdio>
#include <algorithm>
#include <cstring>

CShow* gShow = nullptr;
CPanes* gPanes = nullptr;

namespace {

void MakeBlank(CDib& image) {
  if (image.Create(8, 8, 24) && image.Pixels())
    std::memset(image.Pixels(), 0, static_cast<size_t>(image.RowLength()) * static_cast<size_t>(image.Height()));
}

} // namespace

int32_t MaxFrameForRate(int rate) { return static_cast<int32_t>(static_cast<int64_t>(rate) * 60 / 100 * 10); }

int ReadFrameRateSetting() {
  // A hand-edited settings file may hold anything: a rate below one frame a second divides by
  // zero in every timecode and timeline step, while one past 120 frames a second gives a
  // timeline no one can scroll.
  const int32_t rate = ReadPrefInt("FrameRate", 2997);
  return rate >= 100 && rate <= 12000 ? rate : 2997;
}

CShow::CShow(int frameRate) {
  clipKeyFrame.frame = kNoClip;
  Reset();
  // A ratio of 0 in a hand-edited settings file would make the projection infinite.
  const int32_t aspect = ReadPrefInt("AspectMode", 7500);
  aspectRatio = static_cast<float>((aspect >= 1000 && aspect <= 20000 ? aspect : 7500) * 0.0001);
  fieldSwap = ReadPrefInt("FieldSwap", 0) != 0;
  maxFrame = MaxFrameForRate(frameRate);
}

CShow::~CShow() = default;

CGLRenderer& CShow::MakeRenderer(GLPresentTarget* window) {
  renderer = std::make_unique<CGLRenderer>(window, aspectRatio);
  return *renderer;
}

void CShow::Reset() {
  keyFrameCount = 1;
  for (KeyFrame& key : keyFrames)
    key = KeyFrame{};
  ResetKeyFrame(keyFrames[0]);

  showId = 0;
  selectedKeyFrame = 0;
  showFile = FileSpec{};
  assetLinks.clear();

  std::memset(values, 0, sizeof(values));

  ResetChartSettings(settings);
  // The data table's own defaults: two sets of four values.
  const float set1[4] = {100.5f, 102.5f, 103.5f, 102.0f};
  const float set2[4] = {102.5f, 104.0f, 100.5f, 101.0f};
  for (int j = 0; j < 4; ++j) {
    values[0][j] = set1[j];
    values[1][j] = set2[j];
  }

  MakeBlank(backgroundImage);
  ClearHistory();
}

namespace {
// The image: the chart settings block, the data table, the keyframe count and all 64 keyframe
// slots, as they lie in memory. What a frame's evaluation writes (currentValues, the evaluated
// state), the file's name and id and the clipboard are not part of it.
constexpr size_t kImageSettings = 0;
constexpr size_t kImageValues = kImageSettings + sizeof(ChartSettings);
constexpr size_t kImageCount = kImageValues + sizeof(float) * kTableSets * kTableLabels;
constexpr size_t kImageKeys = kImageCount + sizeof(int32_t);
constexpr size_t kImageBytes = kImageKeys + sizeof(KeyFrame) * kMaxKeyFrames;
} // namespace

HistoryImage CShow::Image() const {
  HistoryImage image(kImageBytes);
  std::memcpy(image.data() + kImageSettings, &settings, sizeof settings);
  std::memcpy(image.data() + kImageValues, values, sizeof values);
  std::memcpy(image.data() + kImageCount, &keyFrameCount, sizeof keyFrameCount);
  std::memcpy(image.data() + kImageKeys, keyFrames, sizeof keyFrames);
  return image;
}

void CShow::PutImage(const HistoryImage& image) {
  if (image.size() != kImageBytes)
    return;
  std::memcpy(&settings, image.data() + kImageSettings, sizeof settings);
  std::memcpy(values, image.data() + kImageValues, sizeof values);
  std::memcpy(&keyFrameCount, image.data() + kImageCount, sizeof keyFrameCount);
  std::memcpy(keyFrames, image.data() + kImageKeys, sizeof keyFrames);
  keyFrameCount = std::clamp<int32_t>(keyFrameCount, 1, kMaxKeyFrames);
}

void CShow::SetModified(bool on) {
  modified = on;
  // Only the program's own show has an Edit menu and a title; copies made for movies and play-out
  // tell no pane.
  if (this == gShow && gPanes)
    gPanes->ModifiedChanged();
}

void CShow::ClearHistory() {
  history_.Clear(Image());
  SetModified(false);
}

int CShow::LastKeyFrameOnTimeline() const {
  const int frame = keyFrames[std::clamp(keyFrameCount - 1, 0, kMaxKeyFrames - 1)].frame;
  return std::clamp(frame, 0, std::max(maxFrame, 0));
}

void CShow::GetKeyFrame(int index, KeyFrame& destination) const {
  if (index >= 0 && index < kMaxKeyFrames)
    destination = keyFrames[index];
}

void CShow::SetKeyFrame(int index, const KeyFrame& source) {
  if (index < 0 || index >= kMaxKeyFrames)
    return;
  keyFrames[index] = source;
}

// Case-sensitive, as the show has always told its background movies from pictures.
bool IsMovieName(const char* name) { return std::strstr(name, ".avi") || std::strstr(name, ".mov"); }

std::vector<std::string> CShow::MissingFiles(bool forFrames) const {
  std::vector<std::string> missing;
  auto check = [&](const FileSpec& file) {
    if (file.IsEmpty() || IsRegularFile(file.name))
      return;
    if (std::find(missing.begin(), missing.end(), file.name) == missing.end())
      missing.emplace_back(file.name);
  };
  if (!forFrames || settings.seeVideo)
    check(settings.background);
  check(settings.wallTexture);
  for (const FileSpec& texture : settings.setTexture)
    check(texture);
  return missing;
}

std::string CShow::UnreadableTexturesMessage(const FileSpec* only) const {
  std::vector<std::string> unreadable;
  std::vector<std::string> seen;
  for (const FileSpec* texture : {&settings.wallTexture, &settings.setTexture[0], &settings.setTexture[1],
                                  &settings.setTexture[2], &settings.setTexture[3]}) {
    if (only)
      texture = only;
    // A texture that is gone is named with the show's missing files.
    if (!texture->IsEmpty() && IsRegularFile(texture->name) &&
        std::find(seen.begin(), seen.end(), texture->name) == seen.end()) {
      seen.emplace_back(texture->name);
      bool opened = false;
      const std::string problem = PictureLoadProblem(*texture, opened);
      if (!problem.empty())
        unreadable.push_back(FileMessage(texture->name, problem));
    }
    if (only)
      break;
  }
  if (unreadable.empty())
    return {};
  return (unreadable.size() == 1 ? "Can't open texture file " : "Can't open texture files ") +
         JoinTexts(unreadable, "; ") + "; the chart is drawn without " + (unreadable.size() == 1 ? "it." : "them.");
}

bool CShow::SetBackground(const FileSpec& spec, bool showMessages) {
  if (spec.IsEmpty()) {
    MakeBlank(backgroundImage);
    return false;
  }
  const FileSpec chosen = spec; // spec may be settings.background itself
  if (IsMovieName(chosen.name)) {
    if (OpenBackgroundMovie(chosen, backgroundImage) == 0)
      return false;
  } else if (backgroundImage.LoadFile(chosen, showMessages) != kLoadFileLoaded) {
    return false;
  }
  settings.background = chosen;
  return true;
}

bool CShow::FetchBackgroundFrame(int frame) {
  if (!IsMovieName(settings.background.name))
    return true;
  if (ownMovie_ && ownMovie_->IsOpen())
    return ownMovie_->ReadFrame(frame, backgroundImage);
  if (renderCopy_)
    return false;
  return ReadBackgroundFrame(frame, backgroundImage);
}

bool CShow::OpenOwnBackgroundMovie() {
  CloseOwnBackgroundMovie();
  if (!IsMovieName(settings.background.name))
    return false;
  if (!ownMovie_)
    ownMovie_ = std::make_unique<CBackgroundMovie>();
  return ownMovie_->Open(settings.background, backgroundImage) != 0;
}

void CShow::CloseOwnBackgroundMovie() {
  if (ownMovie_)
    ownMovie_->Close();
}

bool CShow::HasOwnBackgroundMovie() const { return ownMovie_ && ownMovie_->IsOpen(); }

bool CShow::StillBackground() const { return !IsMovieName(settings.background.name); }

bool CShow::ShowsBackgroundMovie() const { return settings.seeVideo && IsMovieName(settings.background.name); }

namespace {

// What a render copy takes of its show.
void CopyRenderFields(const CShow& from, CShow& to) {
  to.showFile = from.showFile;
  to.maxFrame = from.maxFrame;
  to.aspectRatio = from.aspectRatio;
  to.fieldSwap = from.fieldSwap;
  std::memcpy(to.keyFrames, from.keyFrames, sizeof(to.keyFrames));
  to.keyFrameCount = from.keyFrameCount;
  to.selectedKeyFrame = from.selectedKeyFrame;
  to.evaluatedFrame = from.evaluatedFrame;
  to.currentState = from.currentState;
  std::memcpy(to.values, from.values, sizeof(to.values));
  std::memcpy(to.currentValues, from.currentValues, sizeof(to.currentValues));
  to.settings = from.settings;
}

} // namespace

std::unique_ptr<CShow> CShow::RenderCopy() const {
  auto copy = std::make_unique<CShow>();
  copy->renderCopy_ = true;
  CopyRenderFields(*this, *copy);
  if (!IsMovieName(settings.background.name) && !copy->backgroundImage.CopyFrom(backgroundImage))
    return nullptr;
  return copy;
}


void CShow::SetAspectRatio(float value) {
  aspectRatio = value;
  if (renderer)
    renderer->SetAspectRatio(value);
}
