// The progress line plotvane-cli render draws on a terminal.
#pragma once

#include <string>

// "[#########...........]  45%  135/300 frames  0:12 to go": a bar of width characters, the
// frames written of all, and the time still to go at the pace so far (none before the first frame).
std::string FormatRenderProgress(long written, long total, double elapsedSeconds, int width = 30);
