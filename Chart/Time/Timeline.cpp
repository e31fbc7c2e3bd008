#include "Timeline.h"

#include "../../Common/CrossPlatform/Draw.h"
#include "../../Common/CrossPlatform/Prefs.h"
#include "../../Common/Utilities/Globals.h"
#include "../../Common/Utilities/PaneLinks.h"
#include "../../Common/Utilities/Timecode.h"
#include "../Doc/Panes.h"
#include "KeyFrameOptions.h"
#include "TimelineGeometry.h"
#include "../../Common/CrossPlatform/WindowSurface.h"

#include <algorithm>
#include <cstring>

using namespace timeline;

CTimeline* gTimeline = nullptr;

namespace {
constexpr PackedColour kRed = 0x0000ff;
constexpr PackedColour kCyan = 0xffff00;
constexpr const char* kHoldText = " HOLD ";
// The x of the last ghost ring, in client pixels.
int gGhostX = 0;

CWindow* SceneWindow() { return gPanes ? gPanes->Window(PaneId::SceneView) : nullptr; }

void Repaint(PanePart part, int frame = 0) {
  if (gPanes)
    gPanes->Repaint(part, frame);
}
} // namespace

CTimeline::CTimeline(CWindow* parent) {
  owner = parent;
  scale = ReadPrefInt("TimeScale", (gFrameRate + 50) / 100);
  if (!Create(owner ? owner->Handle() : nullptr, kStylePopup | kStyleBorder | kStyleHScroll))
    return;
  ShowScrollBars(true, false);
  SetLength(gShow ? gShow->maxFrame : 1);
  Show(kShowNormal);
  RegisterPane(this);
}

CTimeline::~CTimeline() {
  UnregisterPane(this);
  Destroy();
}

void CTimeline::SetLength(int frames) {
  scale = ChooseScale(frames, scale, gFrameRate);
  contentWidth = ContentWidth(frames, scale);
  Place();
}

void CTimeline::Place() {
  if (!owner) {
    MoveTo(0, 0, 640, 480, true);
    return;
  }
  Rect p;
  if (!owner->GetWindowRect(p))
    return;
  Rect s;
  if (CWindow* scene = SceneWindow())
    scene->GetWindowRect(s);
  const int a = p.Width() / 30;
  Rect r;
  r.bottom = p.bottom - a - 32;
  r.top = r.bottom - HScrollArrowWidth() - 48;
  r.right = p.right - a;
  r.left = r.right - std::min(s.Width(), contentWidth - 1);
  SetScrollRanges(contentWidth, 0, r.Width(), 0, true);
  ShowScrollBars(true, false);
  MoveTo(r, true);
}

void CTimeline::ScrollToCurrent() {
  Rect client;
  GetClientRect(client);
  const int x = FrameToX(gCurrentFrame, scale);
  const int position = GetHScrollPos();
  const int wanted = ScrollPosToShow(x, position, client.left, client.right);
  if (wanted != position)
    SetHScrollPos(wanted, false);
  Draw();
}

long CTimeline::HandleEvent(uint32_t message, uint32_t wParam, int32_t lParam) {
  const int x = LowSigned(lParam);
  const int y = HighSigned(lParam);
  if (HandlePaneEvent(*this, message, wParam, lParam))
    return 1;
  switch (message) {
  case WM_MOVE:
  case WM_SIZE:
    Place();
    break;
  case WM_HSCROLL:
    HandleScroll(message, wParam, 60);
    break;
  case kCancelDragEvent:
    scrubbing = false;
    dragKeyFrame = -1;
    ghostShown_ = false;
    break;
  case WM_LBUTTONDOWN:
    dragKeyFrame = gShow ? HitTest(gShow->keyFrames, gShow->keyFrameCount, x, y, GetHScrollPos(), scale) : -1;
    scrubbing = dragKeyFrame == -1;
    ghostShown_ = false;
    break;
  case WM_MOUSEMOVE: {
    if (!gShow)
      break;
    const int frame = XToFrame(x + GetHScrollPos(), scale);
    if (scrubbing) {
      gShow->GoToFrame(frame, false);
      Repaint(PanePart::SceneView);
      Repaint(PanePart::FrameDisplay, frame);
      Draw(); // the frame cursor follows the pointer while scrubbing, not only at the release
    } else if (dragKeyFrame > 0) {
      MoveGhostRing(x);
      Repaint(PanePart::FrameDisplay, frame);
    } else {
      int hit = HitTest(gShow->keyFrames, gShow->keyFrameCount, x, y, GetHScrollPos(), scale);
      if (hit == -1)
        SetCursorKind(kCursorArrow);
      else if (hit > 0)
        SetCursorKind(kCursorSizeWE);
    }
    break;
  }
  case WM_LBUTTONUP:
    LeftButtonUp(x);
    break;
  case WM_RBUTTONUP:
    RightButtonUp(x, y);
    break;
  default:
    break;
  }
  return 1;
}

void CTimeline::MoveGhostRing(int x) {
  CWindowSurface surface(this);
  if (!surface)
    return;
  SetDrawOrigin(0, 0);
  if (ghostShown_)
    InvertEllipse({gGhostX - 6, kMarkerTop, gGhostX - 6 + kMarkerSize, kMarkerTop + kMarkerSize});
  InvertEllipse({x - 6, kMarkerTop, x - 6 + kMarkerSize, kMarkerTop + kMarkerSize});
  gGhostX = x;
  ghostShown_ = true;
}

void CTimeline::LeftButtonUp(int x) {
  scrubbing = false;
  ghostShown_ = false;
  CancelDragInOtherPanes(this);
  if (!gShow)
    return;
  const int frame = XToFrame(x + GetHScrollPos(), scale);
  const int k = dragKeyFrame;
  dragKeyFrame = -1;
  if (k >= 1 && k < gShow->keyFrameCount && gShow->keyFrames[k].frame != frame) {
    gShow->BeginEdit();
    const char* step = "Move Keyframe";
    KeyFrame key;
    gShow->GetKeyFrame(k, key);
    key.frame = frame;
    gShow->SetKeyFrame(k, key);
    KeyFrame stored;
    gShow->GetKeyFrame(k, stored);
    gShow->SortKeyFrames();
    if (frame < DeleteBelowFrame(scale)) {
      // Dropped on the start of the ruler: remove it, wherever the sort has put it. Keyframe 0
      // stays first among equal frames, so it is never the one found.
      for (int i = 1; i < gShow->keyFrameCount; ++i) {
        if (std::memcmp(&gShow->keyFrames[i], &stored, sizeof stored) == 0) {
          gShow->DeleteKeyFrame(i);
          step = "Delete Keyframe";
          break;
        }
      }
    }
    gShow->EndEdit(step);
  }
  gShow->GoToFrame(frame, true);
  Repaint(PanePart::ControlStrip);
}

void CTimeline::RightButtonUp(int x, int y) {
  CWindow* sceneView = SceneWindow();
  if (!gShow || !sceneView)
    return;
  const int k = HitTest(gShow->keyFrames, gShow->keyFrameCount, x, y, GetHScrollPos(), scale);
  if (k < 0)
    return;
  KeyFrame key;
  gShow->GetKeyFrame(k, key);
  Rect mine, scene;
  GetWindowRect(mine);
  sceneView->GetWindowRect(scene);
  // Over the lower part of the scene view, above the pointer; never above the view's top.
  const int formTop = std::max(scene.Height() - 320, 0);
  if (RunKeyFrameOptions(*sceneView, mine.left - scene.left + x, formTop, key, false)) {
    gShow->BeginEdit();
    gShow->SetKeyFrame(k, key);
    gShow->EndEdit("Keyframe Options");
  }
  // The marker is drawn selected, so the chart shows its keyframe, not the frame a few pixels
  // beside it under the pointer. This repaints the whole scene view over the form, and the
  // other panes; the readouts follow.
  gShow->GoToFrame(gShow->keyFrames[k].frame, true);
  Repaint(PanePart::ControlStrip);
}

void CTimeline::FollowCurrentFrame() {
  Rect client;
  GetClientRect(client);
  const int position = GetHScrollPos();
  const int x = FrameToX(gCurrentFrame, scale);
  if (drawnCursor_ < 0 || position != drawnScroll_ ||
      ScrollPosToShow(x, position, client.left, client.right) != position) {
    ScrollToCurrent();
    return;
  }
  // The frame line is 2 pixels wide; a margin each side takes all of the old one away.
  const int cursor = std::max(3, x);
  const Rect columns{std::min(cursor, drawnCursor_) - position - 4, client.top,
                     std::max(cursor, drawnCursor_) - position + 5, client.bottom};
  const int selected = gShow ? gShow->selectedKeyFrame : -1;
  DrawPart(&columns);
  // A marker the line reaches or leaves changes colour beyond those columns: show all of it.
  if (gShow && gShow->selectedKeyFrame != selected)
    Draw();
}

void CTimeline::Draw() { DrawPart(nullptr); }

void CTimeline::DrawPart(const Rect* area) {
  {
    Rect client;
    GetClientRect(client);
    CWindowSurface surface = area ? CWindowSurface(*this, *area) : CWindowSurface(this);
    if (!surface)
      return;
    const int scroll = GetHScrollPos();
    SetDrawOrigin(scroll, 0);
    const int left = scroll + (area ? area->left : client.left);
    const int right = scroll + (area ? area->right : client.right);
    DrawRuler(client.Height(), left, right, scroll + client.right);
    if (gShow)
      DrawLane(client.Height());
    SetDrawOrigin(0, 0);
    drawnCursor_ = std::max(3, FrameToX(gCurrentFrame, scale));
    drawnScroll_ = scroll;
  }
  ShowScrollBars(true, false);
  // The paint found the selected keyframe: the Edit menu follows it.
  if (gPanes)
    gPanes->SelectionChanged();
}

void CTimeline::DrawRuler(int H, int drawLeft, int drawRight, int visibleRight) {
  const int W = contentWidth;
  // The edges as far as they are redrawn: the blocks are drawn over them.
  const int left = std::max(0, drawLeft);
  const int right = std::min(W, drawRight + 1);
  FillRect(kLightGrey, {left, 0, right, 5});
  FillRect(kLightGrey, {left, H - 4, right, H + 1});
  FillRect(kLightGrey, {0, 0, 8, H});
  SelectFont(FontSans10, -1, 1);
  bool closing = false;
  // A block a step: the light half, then the dark half with its label. Only the blocks in view
  // are drawn (the ruler of a long show is many screens wide, and it is drawn every frame while
  // a movie is made).
  for (int k = std::max(0, (drawLeft - 4) / 120 - 1);; ++k) {
    const int light = 4 + 120 * k;
    const int dark = 64 + 120 * k;
    if (light > drawRight)
      break;
    FillRect(kLightGrey, {light, 0, light + 61, 15});
    FillRect(kLightGrey, {light, 29, light + 61, H});
    FillRect(kDarkGrey, {dark, 4, dark + 60, 15});
    FillRect(kDarkGrey, {dark, 29, dark + 60, H});
    if (closing)
      break;
    char label[16];
    FrameToTimecode(label, (2 * k + 1) * scale, true);
    DrawText(kWhite, label, dark + 30, H - 15, kTextCentre);
    closing = light + 61 >= W;
  }
  SelectFont(nullptr);
  FillRect(kLightGrey, {visibleRight - 6, 0, visibleRight + 1, H});
}

void CTimeline::DrawLane(int H) {
  const int W = contentWidth;
  gShow->selectedKeyFrame = -1;
  const Rect lane{4, kLaneTop, W, kLaneBottom};
  FillRect(kCyan, lane);
  FrameRect(kBlack, lane);
  const int cursor = std::max(3, FrameToX(gCurrentFrame, scale));
  StrokeLine(kRed, cursor, 5, cursor, H - 5, 2);

  SelectFont(FontSans10, -1, 1);
  const int holdWidth = MeasureText(kHoldText);
  const int count = std::clamp(gShow->keyFrameCount, 0, kMaxKeyFrames);
  int lefts[kMaxKeyFrames] = {};
  for (int i = 0; i < count; ++i) {
    const KeyFrame& key = gShow->keyFrames[i];
    const int left = MarkerLeft(i, key.frame, scale, W);
    lefts[i] = left;
    if (i >= 1 && IsHold(gShow->keyFrames[i - 1], key)) {
      HoldSegment h = LayoutHold(i - 1, gShow->keyFrames[i - 1].frame, key.frame, scale, holdWidth);
      if (h.leftLine)
        StrokeLine(kBlack, h.x0, 22, h.t, 22);
      if (h.rightLine)
        StrokeLine(kBlack, h.t + holdWidth, 22, h.x1 - 8, 22);
      if (h.label)
        DrawText(kBlack, kHoldText, h.labelCentre, 16, kTextCentre);
    }
    const bool selected = key.selectedMark != 0 || MarkerCoversCursor(i, key.frame, gCurrentFrame, scale);
    if (selected)
      gShow->selectedKeyFrame = i;
    DrawResourceBitmap({left, kMarkerTop, left + kMarkerSize, kMarkerTop + kMarkerSize},
                       selected ? kBitmapMarkerRed : kBitmapMarkerBlack);
    for (int j = 0; j < i; ++j) {
      if (std::abs(lefts[j] - left) < 4) {
        // Two keyframes too close to tell apart on the ruler.
        FrameEllipse(kRed, {left - 6, 10, left + 18, 34});
        break;
      }
    }
  }
  SelectFont(nullptr);
}
