// Frame numbers as timecode text: HH:MM:SS:FF (long) or MM:SS:FF (short), two digits a field.
// Rates are hundredths of a frame per second (2997, 2500, 2397, 3000 ...).
#pragma once

#include "Globals.h"

#include <string>

// Writes the timecode of frame into text (at least 12 bytes). A negative frame shows its
// magnitude with "." before the frame field. Hours wrap at 12.
void FrameToTimecode(char* text, int frame, bool shortForm, int rate = gFrameRate);
// Parses text into frame, which holds the current value on entry: the last two-digit group is
// frames, then seconds, minutes, hours. A leading "+" or "-" moves relative to the old value.
void TimecodeToFrame(int& frame, const char* text, int rate = gFrameRate);
// The long timecode of frame, HH:MM:SS:FF, for messages.
std::string TimecodeText(int frame, int rate = gFrameRate);
