#include "ColorChooser.h"

#include "../CrossPlatform/Dialogs.h"
#include "../CrossPlatform/Draw.h"
#include "../CrossPlatform/Events.h"
#include "../CrossPlatform/FileSpec.h"
#include "../CrossPlatform/Prefs.h"
#include "../CrossPlatform/Window.h"
#include "../CrossPlatform/WindowSurface.h"
#include "Controls.h"
#include "FormKeys.h"
#include "TextUtils.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {
int gModel = kModelHls;

constexpr int kPanelSize = 230;
constexpr const char* kTextureFilter =
    "All Graphics Files|*.bmp;*.tga;*.tif;*.jpg;*.psd;*.png"
    "|BMP Files (*.bmp)|*.bmp|Targa Files (*.tga)|*.tga|TIFF Files (*.tif)|*.tif"
    "|Photoshop Files (*.psd)|*.psd"
    "|Jpeg Files (*.jpg)|*.jpg"
    "|PNG Files (*.png)|*.png"
    "|All Files (*.*)|*.*|";

PackedColour FromRgb(const RgbColour& c) { return MakeColour(c.red, c.green, c.blue); }

struct Chooser {
  int left = 0;
  int top = 0;
  int cx = 0;
  int d = 0;
  PackedColour& colour;
  FileSpec* texture = nullptr;
  const char* title = "";

  int Maximum() const { return gModel == kModelHls ? 240 : 255; }

  // The three components of the colour in the current model.
  void Components(int (&c)[3]) const {
    if (gModel == kModelHls) {
      const HlsColour hls = RgbToHls(ColourRed(colour), ColourGreen(colour), ColourBlue(colour));
      c[0] = hls.hue;
      c[1] = hls.luminance;
      c[2] = hls.saturation;
    } else {
      c[0] = ColourRed(colour);
      c[1] = ColourGreen(colour);
      c[2] = ColourBlue(colour);
    }
  }
  void SetComponent(int which, int value) {
    int c[3];
    Components(c);
    c[which] = value;
    colour = gModel == kModelHls ? FromRgb(HlsToRgb(c[0], c[1], c[2])) : MakeColour(c[0], c[1], c[2]);
  }

  void DrawFrame() const {
    DrawFormPanel(Rect{left, top, left + kPanelSize, top + kPanelSize});
    DrawTitleBar(Rect{left + 4, top + 4, left + 226, top + 24}, title, top + 6);
  }

  void DrawBody() const {
    static const char* const kRgbCaptions[3] = {"Red", "Green", "Blue"};
    static const char* const kHlsCaptions[3] = {"Hue", "Luminance", "Saturation"};
    const char* const* captions = gModel == kModelHls ? kHlsCaptions : kRgbCaptions;
    int c[3];
    Components(c);
    const int maximum = Maximum();
    for (int i = 0; i < 3; ++i) {
      const int y = d + 18 * i;
      SelectFont(FontSans13Bold);
      DrawText(kBlack, captions[i], cx - 8, y, kTextRight);
      SelectFont(nullptr);
      DrawSliderControl(RectAt(cx + 8, y + 3, 70, 11), c[i] * 100 / maximum, maximum);
    }
    DrawColourSwatch(Rect{cx - 40, d + 58, cx - 8, d + 86}, colour);

    static const char* const kModelNames[3] = {"RGB", "HLS", "Texture"};
    for (int m = 0; m < 3; ++m) {
      const bool enabled = m != kModelTexture || texture;
      DrawRadioButton(RectAt(cx + 8, d + 57 + 18 * m, 11, 11), gModel == m, enabled);
      DrawText(enabled ? kBlack : kDisabledGrey, kModelNames[m], cx + 24, d + 55 + 18 * m, kTextLeft);
    }

    const PackedColour nameInk = gModel == kModelTexture && texture ? kBlack : kDisabledGrey;
    const Rect nameBox{cx - 100, d + 90, cx - 8, d + 106};
    FillRect(kLightGrey, nameBox);
    FrameRoundRect(nameInk, nameBox, 8);
    char name[256] = "None";
    if (texture && !texture->IsEmpty()) {
      std::snprintf(name, sizeof name, "%s", texture->name);
      FileNameOf(name);
      CutAtDot(name);
      FitTextToWidth(name, sizeof name, 80, "...", MeasureText);
    }
    DrawText(nameInk, name, cx - 54, d + 91, kTextCentre);

    for (int k = 0; k < 32; ++k) {
      const int x = cx - 100 + static_cast<int>(6.25 * k);
      FillRect(MakeColour(8 * k, 8 * k, 8 * k), RectAt(x, d + 111, 8, 19));
      FillRect(FromRgb(HlsToRgb(static_cast<int>(7.5 * k), 120, 240)), RectAt(x, d + 129, 8, 19));
    }
    DrawRoundedButton(Rect{cx + 50, d + 166, cx + 100, d + 181}, "OK", 8, d + 166);
    DrawRoundedButton(Rect{cx - 30, d + 166, cx + 40, d + 181}, "Cancel", 8, d + 166);
  }

  // The texture file dialog, starting in the folder of the last texture chosen.
  void ChooseTexture(CWindow* window) {
    FileSpec initial;
    char folder[256] = {};
    ReadPrefString("TextureFolder", "", folder, 255);
    initial.SetPath(folder);
    initial.volume = static_cast<int16_t>(ReadPrefInt("TextureVrefnum", 0));
    initial.parentId = ReadPrefInt("TextureParID", 0);
    if (OpenFileDialog(window, *texture, kTextureFilter, ".tga", &initial)) {
      std::snprintf(folder, sizeof folder, "%s", texture->name);
      FolderOf(folder);
      WritePrefString("TextureFolder", folder);
      WritePrefInt("TextureVrefnum", texture->volume);
      WritePrefInt("TextureParID", texture->parentId);
    } else {
      texture->name[0] = 0; // cancelling the choice removes the texture
    }
  }
};

} // namespace

int ColorChooserModel() { return gModel; }
void SetColorChooserModel(int model) { gModel = std::clamp(model, kModelRgb, kModelTexture); }

int RunColorChooser(CWindow* window, int left, int top, PackedColour& colour, FileSpec* texture, const char* title) {
  if (!window)
    return 0;
  std::optional<CWindowSurface> surface(std::in_place, window);
  if (!*surface)
    return 0;
  if (texture && !texture->IsEmpty())
    gModel = kModelTexture;
  else if (gModel == kModelTexture)
    gModel = kModelHls;
  const PackedColour entry = colour;
  Chooser chooser{left, top, left + 115, top + 40, colour, texture, title ? title : ""};
  const int cx = chooser.cx;
  SelectFont(FontSans12, -1, 1);
  chooser.DrawFrame();
  chooser.DrawBody();
  // Keys typed before the panel opened belong to what was there then.
  DropQueuedKeys();

  // Rows 0 and 1 both arm the first slider (row 0 is the area above it), 2 and 3 the others.
  CSliderDrag drag;
  bool pressed = false;
  bool confirmed = false;
  for (;;) {
    Event e;
    if (!WaitEvent(e))
      break; // the program is quitting; the quit event stays queued
    const int x = LowSigned(e.lParam);
    const int y = HighSigned(e.lParam);
    const bool onHost = e.window == window->Handle();
    const int r = std::max(ControlRowAt(y, top + 22, 18), 0);
    if (IsEscapeKey(e)) {
      TakeCharacterOf(e);
      break;
    }
    if (e.message == WM_LBUTTONDOWN) {
      pressed = true;
      if (onHost && r <= 3)
        drag.Arm(r);
      continue;
    }
    if (e.message == WM_MOUSEMOVE) {
      int v = 0;
      if (onHost && drag.Follow(x, SliderTravel{cx, 35, chooser.Maximum()}, v)) {
        chooser.SetComponent(drag.Slider() <= 1 ? 0 : drag.Slider() - 1, v);
        chooser.DrawBody();
      }
      continue;
    }
    if (e.message != WM_LBUTTONUP)
      continue;
    drag.Disarm();
    // A form opens the chooser on a press: the release of that press is not a click in the panel.
    if (!pressed)
      continue;
    const bool buttonRow = onHost && top + 200 < y && y < top + 220;
    if (buttonRow && cx + 50 < x && x < cx + 100) {
      confirmed = true;
      break;
    }
    if (buttonRow && cx - 30 < x && x < cx + 40)
      break;
    if (!onHost || y < top || y > top + kPanelSize || x < left || x > left + kPanelSize)
      break;
    if (r >= 4 && r <= 6 && cx < x && x < cx + 20) {
      FillRect(kLightGrey, Rect{left + 12, top + 38, cx - 7, top + 96});
      gModel = r - 4;
      if (gModel == kModelTexture && !texture)
        gModel = kModelHls;
    } else if (r == 6 && gModel == kModelTexture && x < cx && texture) {
      surface.reset();
      chooser.ChooseTexture(window);
      surface.emplace(window);
      if (!*surface)
        break;
      SelectFont(FontSans12, -1, 1);
      chooser.DrawFrame();
    } else if (r == 7) {
      const int v = std::clamp(((x - cx) * 128 + 12800) / 100, 0, 255);
      colour = MakeColour(v, v, v);
    } else if (r == 8) {
      const int h = std::min(((x - cx) * 12 + 1200) / 10, 255);
      colour = FromRgb(HlsToRgb(h, 120, 240));
    }
    chooser.DrawBody();
  }
  if (!confirmed)
    colour = entry;
  if (surface && *surface) {
    FillRect(kLightGrey, Rect{left - 1, top - 1, left + kPanelSize + 1, top + kPanelSize + 1});
    SelectFont(nullptr);
  }
  return confirmed ? 1 : 0;
}
