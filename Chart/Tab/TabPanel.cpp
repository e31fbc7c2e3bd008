#include "TabPanel.h"

#include "../../Common/CrossPlatform/Dialogs.h"
#include "../../Common/CrossPlatform/Draw.h"
#include "../../Common/CrossPlatform/Messages.h"
#include "../../Common/Utilities/ColorChooser.h"
#include "../../Common/Utilities/Controls.h"
#include "../../Common/Utilities/Globals.h"
#include "../../Common/Utilities/TextUtils.h"
#include "../../Common/Utilities/PaneLinks.h"
#include "../Doc/DataRange.h"
#include "../Doc/Panes.h"
#include "TabPages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace tabs;

CTabPanel* gTabPanel = nullptr;
int gArmedSliderRow = -1;

namespace {
constexpr int kEditFieldId = 123457;
constexpr int kEditWidth = 70;
constexpr int kEditHeight = 15;
constexpr int kEditTextMost = 63;

CWindow* SceneWindow() { return gPanes ? gPanes->Window(PaneId::SceneView) : nullptr; }
// The chart state the scene view shows, which the size sliders and Show Set change at once.
KeyFrame* SceneState() { return gShow && SceneWindow() ? &gShow->currentState : nullptr; }

void DrawScene() {
  if (gPanes)
    gPanes->ShowChanged();
}
} // namespace

CTabPanel::CTabPanel(CWindow* parent) {
  owner = parent;
  if (!Create(owner ? owner->Handle() : nullptr, kStylePopup))
    return;
  Show(kShowNormal);
  RegisterPane(this);
  HandleEvent(WM_MOVE, 0, 0);
}

CTabPanel::~CTabPanel() {
  UnregisterPane(this);
  editField.Destroy();
  Destroy();
}

int CTabPanel::Middle() const {
  Rect client;
  GetClientRect(client);
  return client.Width() / 2;
}

void CTabPanel::Place() {
  Rect r{0, 0, 640, 480};
  if (owner) {
    Rect p;
    Rect s;
    CWindow* scene = SceneWindow();
    if (!owner->GetWindowRect(p) || !scene || !scene->GetWindowRect(s))
      return;
    r = Rect{p.left + p.Width() / 30, s.top, s.left - 8, s.bottom};
  }
  tabWidth = (r.Width() - 4) / kTabCount;
  MoveTo(r, true); // the move asks for the repaint
}

long CTabPanel::HandleEvent(uint32_t message, uint32_t wParam, int32_t lParam) {
  const int x = LowSigned(lParam);
  const int y = HighSigned(lParam);
  if (HandlePaneEvent(*this, message, wParam, lParam))
    return 1;
  switch (message) {
  case WM_MOVE:
  case WM_SIZE:
    Place();
    break;
  case kCancelDragEvent:
    EndSliderDrag();
    break;
  case WM_LBUTTONDOWN:
    Press(x, y);
    break;
  case WM_MOUSEMOVE:
    Move(x);
    break;
  case WM_LBUTTONUP:
    Release(x, y);
    break;
  default:
    break;
  }
  return 1;
}

void CTabPanel::Press(int, int y) {
  // The press only arms a slider; the value follows the pointer from the first move.
  const int row = RowAt(y);
  const PageRow* r = y >= kTabStripBottom ? RowOf(currentTab, row) : nullptr;
  if (r && r->control == Control::Slider) {
    // The whole drag, from here to the release, is one undo step.
    EndSliderDrag();
    if (gShow)
      gShow->BeginEdit();
    sliderDrag_.Arm(row);
  }
}

void CTabPanel::EndSliderDrag() {
  const PageRow* r = sliderDrag_.Armed() ? RowOf(currentTab, sliderDrag_.Slider()) : nullptr;
  sliderDrag_.Disarm();
  if (r && r->control == Control::Slider && gShow)
    gShow->EndEdit(StepName(*r).c_str());
}

void CTabPanel::Move(int x) {
  const PageRow* r = sliderDrag_.Armed() ? RowOf(currentTab, sliderDrag_.Slider()) : nullptr;
  int v = 0;
  if (!r || r->control != Control::Slider || !gShow ||
      !sliderDrag_.Follow(x, SliderTravel{Middle() + kSliderInset, kSliderTravel, 100}, v))
    return;
  SetIntValue(gShow->settings, r->field, v);
  if (KeyFrame* state = SceneState()) {
    if (r->field.Is("chartWidth"))
      state->widthScale = static_cast<float>(0.5 + v * 0.005);
    else if (r->field.Is("chartHeight"))
      state->heightScale = static_cast<float>(0.5 + v * 0.005);
  }
  DrawPage();
  DrawScene();
}

void CTabPanel::CloseEditField() {
  if (!editField.Exists())
    return;
  char text[kEditTextMost + 1] = {};
  editField.GetText(text, kEditTextMost);
  editField.Destroy();
  const PageRow* r = RowOf(currentTab, editRow);
  // Text left as it opened is not stored again: the field shows a number with at most three
  // decimals, and merely clicking in and out would round the setting.
  if (gShow && r && IsEditRow(*r) && openedText_ != text) {
    gShow->BeginEdit();
    StoreFieldText(gShow->settings, r->field, text);
    gShow->EndEdit(StepName(*r).c_str());
  }
  editRow = -1;
  DrawScene();
}

void CTabPanel::OpenEditField(int row, double number, const char* text) {
  char shown[256];
  if (!text) {
    FormatValue(shown, static_cast<float>(number), 3, nullptr, nullptr);
    text = shown;
  }
  const int top = kFirstRowTop + 1 + kRowHeight * row;
  if (!editField.Create(*this, Middle() + 8, top, kEditWidth, kEditHeight, kEditFieldId, FontSans12))
    return;
  editField.SetText(text, true);
  openedText_ = text;
  editRow = row;
}

void CTabPanel::Release(int x, int y) {
  EndSliderDrag();
  CancelDragInOtherPanes(this);
  CloseEditField();
  // A drag that ends outside the panel only ends: no tab and no row lies under the pointer.
  Rect client;
  GetClientRect(client);
  if (x < 0 || y < 0 || x >= client.right || y >= client.bottom || !gShow)
    return;

  const int row = RowAt(y);
  const PageRow* r = RowOf(currentTab, row);
  if (r && IsEditRow(*r)) {
    char text[256];
    FieldText(gShow->settings, r->field, text);
    OpenEditField(row, 0, text);
  }
  if (y < kTabStripBottom) {
    currentTab = std::min(x / std::max(tabWidth, 1), kTabCount - 1);
    Draw();
    editRow = -1;
    DrawScene();
    return;
  }
  RunRowAction(row, y);
  DrawPage();
  DrawScene();
}

void CTabPanel::RunRowAction(int row, int y) {
  const PageRow* r = RowOf(currentTab, row);
  if (!r)
    return;
  ChartSettings& s = gShow->settings;
  // Each action is one undo step; one that changes nothing (the radio button already chosen, a
  // cancelled chooser) makes none and leaves the show unmodified.
  gShow->BeginEdit();
  std::string step = StepName(*r);
  switch (r->control) {
  case Control::Radio:
    if (r->field.Is("showSet")) {
      // With the data animating there is no "all sets": set 1 stands for it, in the chart
      // state a keyframe would take as well as in the setting.
      const int set = s.animateData ? std::max(r->value, 1) : r->value;
      if (KeyFrame* state = SceneState())
        state->dataSet = static_cast<float>(set);
      s.showSet = set;
    } else {
      SetIntValue(s, r->field, r->value);
    }
    break;
  case Control::CheckBox:
    SetFlagValue(s, r->field, !FlagValue(s, r->field));
    if (r->field.Is("animateData"))
      gShow->GoToFrame(gCurrentFrame, false);
    break;
  case Control::Swatch:
  case Control::FontColour: {
    if (RowDisabled(s, *r))
      break;
    PackedColour colour = ColourValue(s, r->field);
    FileSpec* texture = r->textured ? TextureOf(s, r->field) : nullptr;
    const std::string textureBefore = texture ? texture->name : "";
    RunColorChooser(SceneWindow(), 0, y, colour, texture, r->chooserTitle);
    SetColourValue(s, r->field, colour);
    // A texture chosen that cannot be read is said now, not while the chart is drawn.
    if (texture && textureBefore != texture->name) {
      step = "Texture";
      if (const std::string unreadable = gShow->UnreadableTexturesMessage(texture); !unreadable.empty())
        ShowMessage(unreadable.c_str());
    }
    break;
  }
  case Control::FontSpec:
    if (FontSpec* font = FontOf(s, r->field))
      ChooseFontDialog(this, *font);
    break;
  case Control::Button:
    // "Fit Range to Data": Data Min and Max take the data's range; the redraw follows.
    switch (gShow->FitRangeToData()) {
    case RangeFit::kFitted: break;
    case RangeFit::kNoValues: ShowMessage("The data hold no numbers, so there is no range to fit."); break;
    case RangeFit::kTooWide:
      ShowMessage("The numbers span more than the value axis can hold, so Data Min and Max stay as they are.");
      break;
    }
    break;
  case Control::Slider:
  case Control::TextField:
    break; // the drag stored the value; the edit field is open
  }
  gShow->EndEdit(step.c_str());
}
