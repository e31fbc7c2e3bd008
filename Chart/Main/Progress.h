// The progress box of long jobs (making a movie), drawn straight onto a window's client area.
#pragma once

#include "../../Common/CrossPlatform/Types.h"

#include <cstdint>

class CWindow;

// fraction is the part done, 0 to 1; startTick the TickCount when the job began, 0 for no
// time estimate. Green is the part done, red the rest.
void DrawProgress(CWindow& window, const Rect& rect, float fraction, const char* message, uint32_t startTick);
// Whole seconds still to go after elapsed milliseconds at the fraction done (0 when nothing is done).
long SecondsToGo(float fraction, uint32_t elapsedMilliseconds);
