#include "Controls.h"

#include "../CrossPlatform/Draw.h"
#include "TextUtils.h"

#include <algorithm>
#include <cstdio>

void DrawFormPanel(const Rect& r) {
  FillRect(kLightGrey, r);
  DrawBevel(kWhite, kBevelDark, Rect{r.left, r.top, r.right - 1, r.bottom - 1}, 1);
}

void DrawTitleBar(const Rect& r, const char* title, int textTop) {
  FillRoundRect(kBlack, r, 4);
  DrawText(kWhite, title, (r.left + r.right) / 2, textTop, kTextCentre);
}

void DrawRadioMark(PackedColour colour, const Rect& r, bool on) {
  FrameEllipse(colour, r, 1, kPenSolid);
  if (on)
    FillEllipse(colour, Rect{r.left + 2, r.top + 2, r.right - 1, r.bottom - 1});
}

void DrawCheckBox(PackedColour colour, const Rect& r, bool checked) {
  FillRect(colour, r);
  FrameRect(kBlack, r, 1, kPenSolid);
  if (!checked)
    return;
  const Rect in{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  StrokeLine(kBlack, in.left, in.top, in.right, in.bottom, 1, kPenSolid);
  StrokeLine(kBlack, in.right - 1, in.top, in.left - 1, in.bottom, 1, kPenSolid);
}

long SliderLabelValue(int percent, int maximum) {
  const long value = static_cast<long>(maximum) * percent / 100;
  const long top = maximum >= 100 ? maximum : maximum - 1;
  return value > top ? top : value;
}

void DrawSlider(PackedColour back, PackedColour mark, const Rect& r, int percent, int maximum, bool centredLabel) {
  FillRect(back, SliderArea(r));
  const Rect track{r.left + 4, r.bottom - 3, r.right - 4, r.bottom};
  FillRect(mark, track);
  const int w = track.Width();
  FillTriangle(mark, track.left + percent * (w - 3) / 100 + 1, r.top + 3, 3, kPointDown);
  char label[32];
  std::snprintf(label, sizeof label, "%ld", SliderLabelValue(percent, maximum));
  if (centredLabel)
    DrawText(kBlack, label, track.right + 16, r.top - 2, kTextCentre);
  else
    DrawText(kBlack, label, track.right + 6, r.top - 2, kTextLeft);
}

void DrawRadioButton(const Rect& box, bool on, bool enabled) {
  const PackedColour ink = enabled ? kBlack : kDisabledGrey;
  const Rect inside{box.left + 2, box.top + 2, box.right - 1, box.bottom - 1};
  if (!on || !enabled)
    FillRect(kLightGrey, inside);
  DrawRadioMark(ink, box, on);
}

void DrawCheckBoxControl(const Rect& box, bool on) { DrawCheckBox(kWhite, box, on); }

void DrawSliderControl(const Rect& r, int percent, int maximum) {
  DrawSlider(kLightGrey, kSliderMark, r, percent, maximum, false);
}

Rect SliderArea(const Rect& r) { return Rect{r.left, r.top, r.right + MeasureText("100") + 6, r.bottom}; }

int SliderTravel::ValueAt(int x) const {
  if (travel <= 0)
    return 0;
  if (fraction) {
    const double f = std::clamp(static_cast<double>(x - origin) / travel, 0.0, 1.0);
    return static_cast<int>(f * 100);
  }
  const float factor = 1.0f / static_cast<float>(travel);
  const int v = static_cast<int>(static_cast<float>(x - origin) * factor * 100.0f);
  return std::clamp(v, 0, std::max(maximum, 0));
}

bool CSliderDrag::Follow(int x, const SliderTravel& travel, int& value) const {
  if (!Armed())
    return false;
  value = travel.ValueAt(x);
  return true;
}

int ControlRowAt(int y, int firstRowTop, int rowHeight) { return rowHeight > 0 ? (y - firstRowTop) / rowHeight : 0; }

void DrawTextField(const Rect& box, const char* text, int textTop, PackedColour fill, bool fitToBox) {
  FillRect(fill, box);
  FrameRect(kBlack, box);
  if (!text || !*text)
    return;
  char shown[256];
  std::snprintf(shown, sizeof shown, "%s", text);
  if (fitToBox)
    FitTextToWidth(shown, sizeof shown, box.Width() - 9, "...", MeasureText);
  DrawText(kBlack, shown, box.left + 4, textTop, kTextLeft);
}

void DrawColourSwatch(const Rect& box, PackedColour colour, bool enabled) {
  FillRect(enabled ? colour : kDisabledGrey, box);
  FrameRect(enabled ? kBlack : kDisabledGrey, box);
}

void DrawFocusFrame(const Rect& r) { FrameRect(kBlack, r, 1, kPenDot); }

void DrawRoundedButton(const Rect& box, const char* label, int cornerSize, int labelTop) {
  FrameRoundRect(kBlack, box, cornerSize);
  DrawText(kBlack, label, (box.left + box.right) / 2, labelTop, kTextCentre);
}
