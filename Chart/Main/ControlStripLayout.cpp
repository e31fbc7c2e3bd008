#include "ControlStripLayout.h"

#include "../../Common/Utilities/Interpolate.h"

#include <cstdio>

StripLayout LayoutControlStrip(const Rect& window, const Rect& scene, const Rect& client, const StripMetrics& metrics) {
  StripLayout g;
  g.m = window.Width() / 30;
  g.right = client.right + metrics.dialogFrame - g.m + 1;
  g.sceneLeft = g.right - scene.Width();
  g.sceneTop = scene.top - window.top - metrics.caption - metrics.menu - metrics.dialogFrame - 1;
  g.sceneBottom = g.sceneTop + scene.Height();
  const int L = g.sceneLeft;
  const int B = g.sceneBottom;
  g.panel = {window.left + g.m, B + 8, L - 8, B + 8 + metrics.scrollArrow + 48};
  for (int k = 0; k < 3; ++k) {
    g.modeLabel[k] = {L - 31, B + 16 + 17 * k};
    g.modeMark[k] = {L - 27, B + 18 + 17 * k, L - 16, B + 29 + 17 * k};
  }
  g.rateText = {client.right - g.m, client.bottom - g.m / 2 - 4};
  const int X = g.right - 184;
  const int Y = client.bottom - g.m - 24;
  g.transportBox = MakeRect(X, Y + 4, 184, 27);
  g.playBackward = MakeRect(X + 4, Y + 8, kButtonSize, kButtonSize);
  g.stop = MakeRect(X + 28, Y + 8, kButtonSize, kButtonSize);
  g.playForward = MakeRect(X + 52, Y + 8, kButtonSize, kButtonSize);
  g.keyFrame = MakeRect(X + 161, Y + 8, kButtonSize, kButtonSize);
  g.timecodeBox = {X + 76, Y + 8, X + 156, Y + 27};
  return g;
}

int ModeAtPoint(const StripLayout& g, int x, int y) {
  const int L = g.sceneLeft;
  const int B = g.sceneBottom;
  if (x <= L - 100 || x >= L - 8)
    return -1;
  if (y > B + 8 && y < B + 30)
    return 0;
  if (y > B + 30 && y < B + 47)
    return 1;
  if (y > B + 47 && y < B + 64)
    return 2;
  return -1;
}

void FormatReadouts(const KeyFrame& s, char* position, char* size, char* rotation) {
  // A state from a show file may hold any float: far-off values saturate, not a number reads 0.
  std::snprintf(position, 32, "%d,%d", TruncToInt(s.x * 1000), TruncToInt(s.y * 1000));
  std::snprintf(size, 32, "%d,%d", TruncToInt(s.widthScale * 100), TruncToInt(s.heightScale * 100));
  std::snprintf(rotation, 32, "%d,%d", TruncToInt(s.spin), TruncToInt(s.tilt));
}

void FormatRateText(char* out, int frameRate, bool fieldSwap) {
  // Hundredths are written as integers so the text never depends on the process locale.
  int whole = frameRate / 100;
  int hundredths = frameRate % 100;
  std::snprintf(out, 64, "%d.%02d fps%s", whole, hundredths < 0 ? -hundredths : hundredths,
                fieldSwap ? " / Field order swapped" : "");
}
