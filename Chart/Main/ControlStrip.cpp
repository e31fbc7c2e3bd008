#include "ControlStrip.h"

#include "../../Common/CrossPlatform/Draw.h"
#include "../../Common/Utilities/Controls.h"
#include "../../Common/Utilities/Globals.h"
#include "../../Common/Utilities/PaneLinks.h"
#include "../../Common/Utilities/Timecode.h"
#include "../Doc/DataRange.h"
#include "../Doc/Panes.h"
#include "../Doc/Show.h"
#include "../../Common/CrossPlatform/WindowSurface.h"

#include <algorithm>
#include <cstdio>
#include <vector>

CControlStrip gControlStrip;

namespace {
CWindow* SceneWindow() { return gPanes ? gPanes->Window(PaneId::SceneView) : nullptr; }
} // namespace

void CImageButton::Init(CWindow* host, int up, int pressed, int disabled, int latched) {
  host_ = host;
  ids_[0] = up;
  ids_[1] = pressed;
  ids_[2] = disabled;
  ids_[3] = latched;
  state_ = kButtonUp;
}

void CImageButton::SetButtonState(int state) {
  state_ = state;
  int id = 0;
  switch (state) {
  case kButtonUp: id = ids_[0]; break;
  case kButtonPressed: id = ids_[1]; break;
  case kButtonLatched: id = ids_[3]; break;
  case kButtonDisabled: id = ids_[2]; break;
  default: return;
  }
  if (id == 0)
    return;
  CWindowSurface surface(host_);
  if (surface)
    DrawResourceBitmap(rect_, id);
}

void CImageButton::PlaceButton(const Rect& rect) {
  rect_ = rect;
  SetButtonState(state_);
}

bool CImageButton::HitButton(int x, int y, int state) {
  if (state_ == kButtonDisabled || !RectContains(rect_, x, y))
    return false;
  SetButtonState(state);
  return true;
}

void CControlStrip::Attach(CWindow* host) {
  host_ = host;
  closeButton.Init(host, kBitmapCloseUp, kBitmapClosePressed, 0, 0);
  playBackward.Init(host, kBitmapBackwardUp, kBitmapBackwardPressed, 0, kBitmapBackwardLatched);
  stop.Init(host, kBitmapStopUp, kBitmapStopPressed, 0, kBitmapStopUp);
  playForward.Init(host, kBitmapForwardUp, kBitmapForwardPressed, 0, kBitmapForwardLatched);
  keyFrame.Init(host, kBitmapKeyFrameUp, kBitmapKeyFramePressed, 0, 0);
  direction_ = 0;
  ticksPerFrame_ = TicksPerFrameAt(gFrameRate);
  laidOut_ = false;
}

int64_t TicksPerFrameAt(int rate) {
  const int64_t ticks = PerfFrequency() * 100 / (rate > 0 ? rate : 2997);
  return ticks > 0 ? ticks : 1;
}

void CControlStrip::Detach() {
  host_ = nullptr;
  laidOut_ = false;
}

bool CControlStrip::ComputeLayout() {
  if (!host_)
    return false;
  Rect window, client, scene;
  if (!host_->GetWindowRect(window) || !host_->GetClientRect(client))
    return false;
  if (CWindow* sceneView = SceneWindow())
    sceneView->GetWindowRect(scene);
  StripMetrics metrics{CaptionHeight(), MenuBarHeight(), HScrollArrowWidth(), DialogFrameWidth()};
  layout_ = LayoutControlStrip(window, scene, client, metrics);
  laidOut_ = true;
  return true;
}

void CControlStrip::Draw() {
  // Without a scene view the readouts show an all-zero chart state.
  const KeyFrame none;
  const KeyFrame& state = gShow && SceneWindow() ? gShow->currentState : none;
  if (!ComputeLayout())
    return;
  {
    CWindowSurface surface(host_);
    if (!surface)
      return;
    const StripLayout& g = layout_;
    FillRoundRect(kLightGrey, g.panel, 12);
    FrameRoundRect(kBlack, g.panel, 12);

    SelectFont(FontSans12, -1, 1);
    static const char* const kModes[3] = {"Move Chart", "Spin Chart", "Edit Data"};
    const int mode = gPanes ? gPanes->Mode() : kModeMove;
    for (int k = 0; k < 3; ++k) {
      DrawText(kBlack, kModes[k], g.modeLabel[k].x, g.modeLabel[k].y, kTextRight);
      DrawRadioMark(kBlack, g.modeMark[k], mode == k);
    }
    char position[32], size[32], rotation[32];
    FormatReadouts(state, position, size, rotation);
    const int P = g.panel.left;
    const int Q = g.panel.top;
    const char* const labels[3] = {"Pos", "Size", "Rot"};
    const char* const values[3] = {position, size, rotation};
    for (int k = 0; k < 3; ++k) {
      DrawText(kBlack, labels[k], P + 8, Q + 6 + 17 * k, kTextLeft);
      DrawText(kBlack, values[k], P + 40, Q + 6 + 17 * k, kTextLeft);
    }
    SelectFont(nullptr);

    SelectFont(FontSans10, -1, 1);
    char rate[64];
    FormatRateText(rate, gFrameRate, gShow && gShow->fieldSwap);
    DrawText(kBlack, rate, g.rateText.x, g.rateText.y, kTextRight);
    SelectFont(nullptr);

    FillRoundRect(kLightGrey, g.transportBox, 10);
    FrameRoundRect(kBlack, g.transportBox, 10);
    playBackward.PlaceButton(g.playBackward);
    stop.PlaceButton(g.stop);
    playForward.PlaceButton(g.playForward);
    keyFrame.PlaceButton(g.keyFrame);
  }
  DrawFrameDisplay(gCurrentFrame);
  DrawStatus();
}

void CControlStrip::DrawStatus() {
  if (!laidOut_ || !host_ || status_.empty())
    return;
  const Rect box = StatusBox();
  CWindowSurface surface(*host_, box);
  if (!surface)
    return;
  FillRoundRect(kLightGrey, box, 8);
  FrameRoundRect(kBlack, box, 8);
  SelectFont(FontSans10, -1, 1);
  DrawText(kBlack, status_.c_str(), box.left + 8, box.top + 2, kTextLeft);
  SelectFont(nullptr);
}

Rect CControlStrip::StatusBox() const {
  const StripLayout& g = layout_;
  return Rect{g.panel.left, g.rateText.y - 3, std::max(g.panel.left + 40, g.transportBox.left - 8), g.rateText.y + 15};
}

void CControlStrip::SetStatusText(const std::string& text) {
  if (text == status_)
    return;
  const bool cleared = text.empty();
  status_ = text;
  // Gone: the tiles under it come back with the window's own paint.
  if (cleared && host_)
    host_->Draw();
  else
    DrawStatus();
}

void CControlStrip::DrawFrameDisplay(int frame) {
  if (!laidOut_ || !host_)
    return;
  const Rect& box = layout_.timecodeBox;
  CWindowSurface surface(*host_, box);
  if (!surface)
    return;
  FillRoundRect(kWhite, box, 6);
  FrameRoundRect(kBlack, box, 6);
  char text[16];
  FrameToTimecode(text, frame, false);
  SelectFont(FontSans12, -1, 1);
  DrawText(kBlack, text, box.left + box.Width() / 2, box.bottom - 17, kTextCentre);
  SelectFont(nullptr);
}

void CControlStrip::MouseDown(int x, int y) {
  playBackward.HitButton(x, y, kButtonPressed);
  stop.HitButton(x, y, kButtonPressed);
  playForward.HitButton(x, y, kButtonPressed);
  keyFrame.HitButton(x, y, kButtonPressed);
}

void CControlStrip::MouseUp(int x, int y) {
  CancelDragInOtherPanes(nullptr);
  Rect client;
  if (!host_ || !host_->GetClientRect(client) || x < client.left || x >= client.right || y < client.top ||
      y >= client.bottom)
    return;
  int mode = laidOut_ ? ModeAtPoint(layout_, x, y) : -1;
  if (mode >= 0 && SceneWindow()) {
    // Leaving the data editor stores its grid into the show: new numbers there are an import too.
    const bool leavesEditor = gPanes->Mode() == kModeEditData && mode != kModeEditData;
    std::vector<float> before;
    if (gShow)
      before.assign(&gShow->values[0][0], &gShow->values[0][0] + kTableSets * kTableLabels);
    gPanes->ModeChanged(mode);
    host_->Draw();
    gPanes->Repaint(PanePart::SceneView);
    if (leavesEditor && gShow && !std::equal(before.begin(), before.end(), &gShow->values[0][0]))
      OfferRangeFit(*gShow);
  }
  if (playBackward.HitButton(x, y, kButtonUp))
    Play(-1);
  else if (stop.HitButton(x, y, kButtonUp))
    Play(0);
  else if (playForward.HitButton(x, y, kButtonUp))
    Play(1);
  else if (keyFrame.HitButton(x, y, kButtonUp) && gShow)
    gShow->SetKey();
}
