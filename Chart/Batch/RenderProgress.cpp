#include "RenderProgress.h"

#include <cmath>
#include <cstdio>

std::string FormatRenderProgress(long written, long total, double elapsedSeconds, int width) {
  const double fraction = total > 0 ? std::fmin(1.0, static_cast<double>(written) / static_cast<double>(total)) : 1.0;
  const int filled = static_cast<int>(fraction * width);
  std::string line = "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(width - filled), '.') + "]";
  char text[96];
  std::snprintf(text, sizeof text, " %3d%%  %ld/%ld frames", static_cast<int>(fraction * 100), written, total);
  line += text;
  if (written > 0 && written < total) {
    const long left = std::lround(elapsedSeconds * static_cast<double>(total - written) / static_cast<double>(written));
    if (left >= 3600)
      std::snprintf(text, sizeof text, "  %ld:%02ld:%02ld to go", left / 3600, left / 60 % 60, left % 60);
    else
      std::snprintf(text, sizeof text, "  %ld:%02ld to go", left / 60, left % 60);
    line += text;
  }
  return line;
}
