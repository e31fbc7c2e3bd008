// Painting the tab panel: the tab strip over a tiled top edge, the framed body and the rows of
// the current page. Rows are 18 pixels from y = 36; m is the middle of the client area, with
// the captions right-aligned 8 pixels left of it and the controls 8 pixels right of it.
#include "TabPanel.h"

#include "../../Common/CrossPlatform/Draw.h"
#include "../../Common/CrossPlatform/WindowSurface.h"
#include "../../Common/Utilities/Controls.h"
#include "../../Common/Utilities/TextUtils.h"
#include "../Doc/Panes.h"
#include "TabPages.h"

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace tabs;

namespace {
constexpr PackedColour kOtherTabGrey = MakeColour(160, 160, 160);
constexpr int kPointLeft = 270;
constexpr int kTabHeight = 24;
constexpr int kTabCorner = 12;
constexpr int kBodyTop = 18;
constexpr int kControlBox = 11;
constexpr int kFieldWidth = 70;
constexpr int kFontAreaRight = 103; // the font description's grey area reaches m + 103
constexpr int kTextureWidth = 70;
constexpr int kButtonPadding = 6;
constexpr int kButtonCorner = 6;
} // namespace

void CTabPanel::Draw() {
  CWindowSurface surface(this);
  if (!surface)
    return;
  Rect client;
  GetClientRect(client);
  SelectFont(FontSans12, -1, 1);
  for (int x = 0; x <= client.right; x += kBackgroundTileSize)
    DrawResourceBitmap(RectAt(x, 0, kBackgroundTileSize, kBackgroundTileSize), kBitmapBackgroundTile);

  Rect current;
  for (int i = 0; i < kTabCount; ++i) {
    Rect tab = RectAt(i * (tabWidth + 2), 0, tabWidth, kTabHeight);
    if (i == kTabCount - 1)
      tab.right = client.right;
    const bool on = i == currentTab;
    if (on)
      current = tab;
    FillRoundRect(on ? kLightGrey : kOtherTabGrey, tab, kTabCorner);
    FrameRoundRect(kBlack, tab, kTabCorner);
    DrawText(on ? kBlack : kWhite, PageOf(i).name, (tab.left + tab.right) / 2, 2, kTextCentre);
  }
  // The body covers the lower part of the tabs; a grey line opens it into the current one.
  const Rect body{0, kBodyTop, client.right, client.bottom};
  FillRect(kLightGrey, body);
  FrameRect(kBlack, body);
  StrokeLine(kLightGrey, current.left + 1, kBodyTop, current.right - 1, kBodyTop);

  const int rows = DrawPage(surface.Get());
  const int m = client.Width() / 2;
  StrokeLine(kBlack, m, kFirstRowTop, m, kFirstRowTop + kRowHeight * rows);
  SelectFont(nullptr);
}

int CTabPanel::DrawPage(DrawSurface* given) {
  // Without a surface of the caller's, the page takes the window's own for its rows.
  std::optional<CWindowSurface> own;
  if (!given) {
    own.emplace(this);
    if (!*own)
      return 0;
  }
  const int m = Middle();
  const Page& page = PageOf(currentTab);
  for (int row = 0; row < page.rowCount; ++row)
    DrawRow(row, m);
  if (currentTab == kTabSets)
    DrawSetDecorations(m);
  SelectFont(FontSans12, -1, 1);
  return page.rowCount;
}

void CTabPanel::DrawRow(int row, int m) {
  const PageRow& r = PageOf(currentTab).rows[row];
  const ChartSettings* s = gShow ? &gShow->settings : nullptr;
  const int top = kFirstRowTop + kRowHeight * row;
  const bool disabled = s && RowDisabled(*s, r);

  // The caption: bold, or plain as the continuation of the one above ("|").
  const bool continuation = r.caption[0] == '|';
  const bool plain = continuation || r.control == Control::FontSpec;
  char caption[64];
  std::snprintf(caption, sizeof caption, "%s", r.caption);
  if (continuation)
    caption[0] = ' ';
  const bool greyCaption = disabled && r.control == Control::Swatch;
  SelectFont(plain ? FontSans12 : FontSans13Bold, -1, 1);
  DrawText(greyCaption ? kDisabledGrey : kBlack, caption, m - 8, r.control == Control::TextField ? top + 1 : top,
           kTextRight);
  SelectFont(FontSans12, -1, 1);
  if (!s)
    return;

  const Rect box = RectAt(m + 8, top + 3, kControlBox, kControlBox);
  switch (r.control) {
  case Control::Radio:
    DrawRadioButton(box, RadioSelected(*s, r), !disabled);
    DrawText(disabled ? kDisabledGrey : kBlack, r.label, m + 24, top + 1, kTextLeft);
    break;
  case Control::CheckBox:
    DrawCheckBoxControl(box, FlagValue(*s, r.field));
    break;
  case Control::Slider:
    DrawSliderControl(RectAt(m + 8, top + 3, kFieldWidth, kControlBox), IntValue(*s, r.field), r.value);
    break;
  case Control::TextField: {
    char text[256];
    FieldText(*s, r.field, text);
    DrawTextField(RectAt(m + 8, top + 1, kFieldWidth, 15), text, top + 1);
    break;
  }
  case Control::Swatch:
  case Control::FontColour:
    DrawColourSwatch(box, ColourValue(*s, r.field), !disabled);
    if (r.textured) {
      char name[256];
      TextureName(*TextureOf(gShow->settings, r.field), name);
      FitTextToWidth(name, sizeof name, kTextureWidth, "...", MeasureText);
      FillRect(kLightGrey, RectAt(m + 24, top + 3, kTextureWidth, 14));
      DrawText(kBlack, name, m + 24, top + 1, kTextLeft);
    }
    break;
  case Control::Button: {
    const int width = std::max(kFieldWidth, MeasureText(r.label) + 2 * kButtonPadding);
    const Rect button = RectAt(m + 8, top + 1, width, 16);
    FillRoundRect(kWhite, button, kButtonCorner);
    FrameRoundRect(kBlack, button, kButtonCorner);
    DrawText(kBlack, r.label, (button.left + button.right) / 2, top + 2, kTextCentre);
    break;
  }
  case Control::FontSpec: {
    char text[300];
    FontDescription(*FontOf(gShow->settings, r.field), text, sizeof text);
    FillRect(kLightGrey, Rect{m + 8, top, m + kFontAreaRight, top + kRowHeight});
    DrawText(kBlack, text, m + 8, top + 1, kTextLeft);
    break;
  }
  }
}

void CTabPanel::DrawSetDecorations(int m) {
  // A bracket right of the set buttons carries a keyframe marker: the set is keyframed.
  const int y1 = kFirstRowTop + kRowHeight * 6;
  StrokeLine(kBlack, m + 38, y1 + 8, m + 53, y1 + 8);
  StrokeLine(kBlack, m + 53, y1 + 8, m + 53, y1 + 63);
  StrokeLine(kBlack, m + 53, y1 + 63, m + 38, y1 + 62);
  const int marker = kFirstRowTop + kRowHeight * 8 - 8;
  DrawResourceBitmap(RectAt(m + 47, marker, kMarkerSize, kMarkerSize), kBitmapMarkerBlack);
  // While the data animates, a connector leads from "Animate Data?" to the marker: the
  // keyframes' sets drive the values. Otherwise it is drawn in the body's grey.
  const PackedColour c = gShow && gShow->settings.animateData ? kBlack : kLightGrey;
  const int yA = kFirstRowTop + kRowHeight * 4;
  StrokeLine(c, m + 24, yA + 8, m + 72, yA + 8);
  StrokeLine(c, m + 72, yA + 8, m + 72, yA + 71);
  StrokeLine(c, m + 65, yA + 70, m + 72, yA + 70);
  FillTriangle(c, m + 65, yA + 70, 2, kPointLeft);
}
