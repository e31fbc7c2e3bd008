#include "Globals.h"

int gCurrentFrame = 0;
int gFrameRate = 2997;
