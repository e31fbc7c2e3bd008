#include "BackgroundMovie.h"

// Placeholder until the decoder lands: no movie opens.
long OpenBackgroundMovie(const FileSpec&, CDib&) { return 0; }
bool ReadBackgroundFrame(int, CDib&) { return false; }
bool CloseBackgroundMovie() { return true; }
