// The colour and texture chooser: a small modal panel drawn onto an existing window, with three
// sliders in the RGB or the HLS model, a grey ramp, a hue ramp and, where the caller allows it,
// a texture image file instead of a colour.
#pragma once

#include "../CrossPlatform/Types.h"
#include "ColorConvert.h"

class CWindow;
struct FileSpec;

// The colour model the chooser opens in; remembered for the run of the program, HLS at start.
constexpr int kModelRgb = 0;
constexpr int kModelHls = 1;
constexpr int kModelTexture = 2;
int ColorChooserModel();
void SetColorChooserModel(int model);

// Runs the panel (230 by 230 pixels) on the window's client area with its top left corner at
// (left, top). Returns 1 when the user confirmed, 0 when the user cancelled (Esc, Cancel, a
// release outside the panel or on another window, the program quitting) or no window was given.
// colour holds the result and is restored on cancel. texture, when given, is changed in place by
// the texture file choice: a chosen file sets it, a cancelled choice empties its name (that is
// how a texture is removed). Without a texture the Texture model cannot be chosen. The caller
// repaints the window afterwards. A release that comes before any press in the panel (that of
// the click that opened it) is ignored. The folder of the last texture chosen is kept in the settings
// ("TextureFolder", "TextureVrefnum", "TextureParID").
int RunColorChooser(CWindow* window, int left, int top, PackedColour& colour, FileSpec* texture, const char* title);
