#include "ItemDialog.h"

#include "../CrossPlatform/Dialogs.h"
#include "../CrossPlatform/Draw.h"
#include "../CrossPlatform/Events.h"
#include "../CrossPlatform/Window.h"
#include "../CrossPlatform/WindowSurface.h"
#include "ColorChooser.h"
#include "Controls.h"
#include "FormKeys.h"
#include "TextUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {
// The buttons reach 68 pixels left of the form's right edge (2W + 16 from its left).
constexpr int kMinLabelWidth = 38;

enum class ItemKind { Text, Check, Radio, Slider, Colour, Folder, Inert };

ItemKind KindOf(const char* label) {
  if (label[0] != '@')
    return ItemKind::Text;
  switch (label[1]) {
  case 'C':
    return ItemKind::Check;
  case 'R':
    return ItemKind::Radio;
  case 'S':
    return ItemKind::Slider;
  case 'L':
    return ItemKind::Colour;
  case 'F':
    return ItemKind::Folder;
  default:
    return ItemKind::Inert;
  }
}

bool IsOn(const char* value) { return value[0] != 0; }

// Copies at most 63 characters into a value slot.
void StoreValue(ItemText& slot, const char* text) { std::snprintf(slot, kItemSlot, "%s", text); }

// The caption drawn in the label column: the whole label of a text field, the text after the
// prefix with ":" for sliders, swatches and folders, without for check boxes.
void CaptionOf(const char* label, ItemKind kind, char* out, int capacity) {
  out[0] = 0;
  switch (kind) {
  case ItemKind::Text:
    std::snprintf(out, capacity, "%s", label);
    break;
  case ItemKind::Check:
    std::snprintf(out, capacity, "%s", label + 2);
    break;
  case ItemKind::Slider:
  case ItemKind::Colour:
  case ItemKind::Folder:
    std::snprintf(out, capacity, "%s:", label + 2);
    break;
  default:
    break;
  }
}

// The group caption's frame and text beside the radio options; first is the captioned item.
void DrawRadioGroupCaption(const ItemDialogLayout& form, int first, int count, const ItemText* labels) {
  const char* bar = std::strchr(labels[first] + 2, '|');
  if (!bar)
    return;
  char caption[kItemSlot];
  std::snprintf(caption, sizeof caption, "%.*s", static_cast<int>(bar - (labels[first] + 2)), labels[first] + 2);
  int n = 0;
  for (int i = 0; i < count; ++i)
    n += KindOf(labels[i]) == ItemKind::Radio;
  const int c = MeasureText(caption);
  const int B = form.RowBottom(first);
  const int X = form.ColumnLeft() - c;
  const int hook = form.ColumnLeft() - 8;
  StrokeLine(kBlack, X, B - 8, X, B + 10 * (n - 1) - 16);
  StrokeLine(kBlack, X, B + 10 * (n - 1), X, B + 20 * (n - 1) - 8);
  StrokeLine(kBlack, X, B - 8, hook, B - 8);
  StrokeLine(kBlack, X, B + 20 * (n - 1) - 8, hook, B + 20 * (n - 1) - 8);
  DrawText(kBlack, caption, X, B + 10 * (n - 1) - 14, kTextCentre);
}

void DrawItem(const ItemDialogLayout& form, int i, int count, const ItemText* labels, const ItemText* values,
              bool& captionDrawn) {
  const char* label = labels[i];
  const char* value = values[i];
  const ItemKind kind = KindOf(label);
  const int top = form.RowTop(i);
  const int bottom = form.RowBottom(i);
  const int column = form.ColumnLeft();
  const Rect box{column, top, form.ColumnRight(), bottom};
  char caption[kItemSlot + 1];
  CaptionOf(label, kind, caption, sizeof caption);
  if (caption[0])
    DrawText(kBlack, caption, form.left + form.labelWidth + 12, bottom - 14, kTextRight);
  switch (kind) {
  case ItemKind::Text:
    DrawTextField(box, value, bottom - 14);
    break;
  case ItemKind::Check:
    DrawCheckBoxControl(Rect{column, bottom - 14, column + 12, bottom - 2}, IsOn(value));
    break;
  case ItemKind::Radio: {
    DrawRadioButton(Rect{column, bottom - 12, column + 9, bottom - 3}, IsOn(value));
    const char* bar = std::strchr(label + 2, '|');
    const char* option = bar ? bar + 1 : label + 2;
    DrawText(kBlack, option, form.left + form.labelWidth + 30, bottom - 14, kTextLeft);
    if (bar && !captionDrawn) {
      DrawRadioGroupCaption(form, i, count, labels);
      captionDrawn = true;
    }
    break;
  }
  case ItemKind::Slider:
    DrawSliderControl(Rect{column, top + 5, form.ColumnRight() - 19, bottom}, std::atoi(value), 100);
    break;
  case ItemKind::Colour:
    DrawColourSwatch(box, static_cast<PackedColour>(std::strtoul(value, nullptr, 10)));
    break;
  case ItemKind::Folder:
    DrawTextField(box, value, bottom - 14, kFolderFill, true);
    break;
  case ItemKind::Inert:
    break;
  }
}

// The slider value a press at x gives (a drag goes on through CSliderDrag::Follow).
void SetSliderFromX(const ItemDialogLayout& form, ItemText& value, int x) {
  std::snprintf(value, kItemSlot, "%d", form.Slider().ValueAt(x));
}

// Items the keyboard focus stops at: all but the inert rows.
bool TakesFocus(const char* label) { return KindOf(label) != ItemKind::Inert; }

// The next item that takes the focus after from (before it with step -1), round the form; -1
// when none does. From -1 the first (or, with step -1, the last) such item.
int NextFocus(const ItemText* labels, int count, int from, int step) {
  int i = from;
  for (int k = 0; k < count; ++k) {
    i = i < 0 ? (step > 0 ? 0 : count - 1) : (i + step + count) % count;
    if (TakesFocus(labels[i]))
      return i;
  }
  return -1;
}

// The focus when the form opens: the first text field, else the first item that takes it.
int FirstFocus(const ItemText* labels, int count) {
  for (int i = 0; i < count; ++i)
    if (KindOf(labels[i]) == ItemKind::Text)
      return i;
  return NextFocus(labels, count, -1, 1);
}

// Around the item's value column, a little outside what it draws there.
Rect FocusRect(const ItemDialogLayout& form, int item) {
  return Rect{form.ColumnLeft() - 3, form.RowTop(item) - 2, form.ColumnRight() + 3, form.RowBottom(item) + 3};
}

} // namespace

ItemDialogLayout MeasureItemDialog(int left, int top, int count, const ItemText* labels, const char* title,
                                   const char* widestValue) {
  ItemDialogLayout form;
  form.left = left;
  form.top = top;
  form.count = std::max(count, 0);
  SelectFont(FontSans10, -1, 1);
  for (int i = 0; i < form.count; ++i)
    form.labelWidth = std::max(form.labelWidth, MeasureText(labels[i]));
  form.labelWidth = std::max({form.labelWidth, kMinLabelWidth, MeasureText(title) / 2 + 4});
  // The field shows the sample with the room a field's text has inside its frame to spare.
  form.valueWidth = std::max(form.labelWidth, widestValue ? MeasureText(widestValue) + 24 : 0);
  SelectFont(nullptr);
  return form;
}

void DrawItemDialog(int left, int top, int count, const ItemText* labels, const ItemText* values, const char* title,
                    bool hasApply, int focus, const char* widestValue) {
  const ItemDialogLayout form = MeasureItemDialog(left, top, count, labels, title, widestValue);
  SelectFont(FontSans10, -1, 1);
  DrawFormPanel(Rect{left, top, form.Right(), form.Bottom()});
  DrawTitleBar(Rect{left + 8, top + 8, form.Right() - 8, top + 24}, title ? title : "", top + 9);
  bool captionDrawn = false;
  for (int i = 0; i < form.count; ++i)
    DrawItem(form, i, form.count, labels, values, captionDrawn);
  const int n = form.count;
  const int right = form.Right();
  DrawRoundedButton(Rect{right - 68, form.RowTop(n), right - 8, form.RowBottom(n)}, "OK", 10, form.RowBottom(n) - 14);
  DrawRoundedButton(Rect{right - 68, form.RowTop(n + 1), right - 8, form.RowBottom(n + 1)}, "Cancel", 10,
                    form.RowBottom(n + 1) - 14);
  if (hasApply)
    DrawRoundedButton(Rect{left + 8, form.RowTop(n + 1), left + 68, form.RowBottom(n + 1)}, "Apply", 10,
                      form.RowBottom(n + 1) - 14);
  if (focus >= 0 && focus < form.count)
    DrawFocusFrame(FocusRect(form, focus));
  SelectFont(nullptr);
}

int RunItemDialog(CWindow* window, int left, int top, int count, const ItemText* labels, ItemText* values,
                  const char* title, const char* widestValue) {
  if (!window)
    return kItemCancel;
  const bool hasApply = count < 0;
  count = std::abs(count);
  std::optional<CWindowSurface> surface(std::in_place, window);
  if (!*surface)
    return kItemCancel;
  const ItemDialogLayout form = MeasureItemDialog(left, top, count, labels, title, widestValue);
  const Rect whole{left, top, form.Right(), form.Bottom()};
  int focus = FirstFocus(labels, count);
  auto redraw = [&] {
    if (surface && *surface)
      DrawItemDialog(left, top, count, labels, values, title, hasApply, focus, widestValue);
  };
  // Keys typed before the form opened belong to what was there then.
  DropQueuedKeys();

  CEditField edit;
  int editRow = -1;
  auto storeEdit = [&] {
    if (!edit.Exists())
      return;
    char text[kItemSlot];
    edit.GetText(text, kItemSlot - 1);
    StoreValue(values[editRow], text);
    edit.Destroy();
    editRow = -1;
  };
  // A text field is typed into through an edit field over its row, which hands Tab, Enter and
  // Esc back to the form.
  auto openEdit = [&](int r) {
    focus = r;
    redraw();
    edit.Create(*window, left + form.labelWidth + 15, form.RowTop(r), form.valueWidth - 8, 20, 0, FontSans10);
    edit.ReportKeys(CEditField::kReportTab | CEditField::kReportEnter | CEditField::kReportEscape);
    edit.SetText(values[r], true);
    edit.Focus();
    editRow = r;
  };
  auto focusOn = [&](int r) {
    storeEdit();
    focus = r;
    if (r >= 0 && KindOf(labels[r]) == ItemKind::Text)
      openEdit(r);
    else
      redraw();
  };
  // What a click on an item's value or Space on the focused one does (x: the pointer's, for a
  // slider); the form is drawn again after it.
  auto act = [&](int r, int x) {
    switch (KindOf(labels[r])) {
    case ItemKind::Radio:
      for (int i = 0; i < count; ++i)
        if (KindOf(labels[i]) == ItemKind::Radio)
          values[i][0] = 0;
      StoreValue(values[r], "1");
      break;
    case ItemKind::Check:
      StoreValue(values[r], IsOn(values[r]) ? "" : "1");
      break;
    case ItemKind::Slider:
      SetSliderFromX(form, values[r], x);
      break;
    case ItemKind::Colour: {
      surface.reset();
      PackedColour colour = static_cast<PackedColour>(std::strtoul(values[r], nullptr, 10));
      RunColorChooser(window, left, top, colour, nullptr, "Choose Color");
      std::snprintf(values[r], kItemSlot, "%lu", static_cast<unsigned long>(colour));
      surface.emplace(window);
      break;
    }
    case ItemKind::Folder: {
      surface.reset();
      FileSpec chosen;
      if (OpenFileDialog(window, chosen, "All Files (*.*)|*.*|", ".bmp", nullptr)) {
        FolderOf(chosen.name);
        StoreValue(values[r], chosen.name);
      }
      surface.emplace(window);
      break;
    }
    case ItemKind::Text:
    case ItemKind::Inert:
      break;
    }
    redraw();
  };
  // Left, Right, Page Up and Page Down on a focused slider.
  auto nudge = [&](int r, int by) {
    std::snprintf(values[r], kItemSlot, "%d", std::clamp(std::atoi(values[r]) + by, 0, 100));
    redraw();
  };
  if (focus >= 0 && KindOf(labels[focus]) == ItemKind::Text)
    openEdit(focus);
  else
    redraw();

  // The drag follows whichever slider row the pointer is on, so the armed number is only "on".
  CSliderDrag drag;
  int result = kItemOK;
  for (;;) {
    Event e;
    if (!WaitEvent(e)) {
      result = kItemCancel; // the program is quitting; the quit event stays queued
      break;
    }
    if (edit.Exists() && e.window == edit.Handle()) {
      DispatchEvent(e);
      continue;
    }
    const int x = LowSigned(e.lParam);
    const int y = HighSigned(e.lParam);
    const bool onHost = e.window == window->Handle();
    if (e.message == kEditFieldKeyEvent && onHost) {
      if (e.wParam == VK_TAB) {
        focusOn(NextFocus(labels, count, focus, ShiftHeld(e.lParam) ? -1 : 1));
        continue;
      }
      if (e.wParam == VK_ESCAPE)
        result = kItemCancel;
      if (e.wParam == VK_ESCAPE || e.wParam == VK_RETURN)
        break;
      continue;
    }
    if (e.message == WM_KEYDOWN || e.message == WM_CHAR) {
      if (IsEscapeKey(e) || IsEnterKey(e)) {
        if (IsEscapeKey(e))
          result = kItemCancel;
        TakeCharacterOf(e);
        break;
      }
      if (e.message != WM_KEYDOWN)
        continue; // the characters of the keys below, and typing with no field open
      const bool slider = focus >= 0 && KindOf(labels[focus]) == ItemKind::Slider;
      if (e.wParam == VK_TAB) {
        TakeCharacterOf(e);
        focusOn(NextFocus(labels, count, focus, ShiftHeld(e.lParam) ? -1 : 1));
      } else if (e.wParam == VK_SPACE && focus >= 0 && !slider) {
        TakeCharacterOf(e);
        act(focus, 0);
      } else if (slider && (e.wParam == VK_LEFT || e.wParam == VK_RIGHT)) {
        nudge(focus, e.wParam == VK_LEFT ? -1 : 1);
      } else if (slider && (e.wParam == VK_PRIOR || e.wParam == VK_NEXT)) {
        nudge(focus, e.wParam == VK_PRIOR ? 10 : -10);
      }
      continue;
    }
    if (e.message == WM_LBUTTONUP) {
      drag.Disarm();
      continue;
    }
    if (e.message == WM_MOUSEMOVE) {
      const int r = form.RowAt(y);
      int v = 0;
      if (onHost && r >= 0 && r < count && KindOf(labels[r]) == ItemKind::Slider && drag.Follow(x, form.Slider(), v)) {
        std::snprintf(values[r], kItemSlot, "%d", v);
        redraw();
      }
      continue;
    }
    if (e.message != WM_LBUTTONDOWN)
      continue; // right buttons, paints and the rest of the other windows' events
    if (!onHost) {
      result = kItemCancel;
      break;
    }
    const bool hadEdit = edit.Exists();
    storeEdit();
    const int r = form.RowAt(y);
    if (r < 0) {
      if (hadEdit)
        redraw();
      continue;
    }
    if (!RectContains(whole, x, y)) {
      result = kItemCancel;
      break;
    }
    if (r >= count) {
      if (hasApply && x < left + 80)
        result = kItemApply;
      else
        result = r > count ? kItemCancel : kItemOK;
      break;
    }
    if (x <= left + form.labelWidth + 12) {
      if (hadEdit)
        redraw();
      continue;
    }
    if (TakesFocus(labels[r]))
      focus = r;
    if (KindOf(labels[r]) == ItemKind::Text) {
      openEdit(r);
      continue;
    }
    if (KindOf(labels[r]) == ItemKind::Slider)
      drag.Arm(r);
    else
      drag.Disarm();
    act(r, x);
  }
  // Esc and a dismissing click keep what was typed.
  storeEdit();
  surface.reset();
  return result;
}
