// Process-wide values of the running program.
#pragma once

// The frame shown, from 0.
extern int gCurrentFrame;
// Hundredths of a frame per second: 2997 NTSC, 2500 PAL, 2397 Film.
extern int gFrameRate;
