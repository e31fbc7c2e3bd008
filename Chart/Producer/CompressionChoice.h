// The program's side of a movie's compressor: the "Compression Settings" dialog, and what it
// remembers in the settings (CodecType, MovieAlpha, MovieKey, MovieRateExact) and for the run (the key-frame
// interval of each container). The writers are handed the choice; they ask nothing themselves.
#pragma once

#include "../../Common/Movie/MovieWriter.h"

class CWindow;

// For an AVI or QuickTime movie: the container's compressors with the one CodecType names
// preselected, the quality (from quality) and, for compressors with key frames, the interval the
// last movie of the run used. On OK fills compressor, stores its code in CodecType (the four
// characters in reading order) and returns true; false on cancel with nothing stored. The colours
// ("Millions of Colors" or "Millions of Colors+" with alpha) and the key movie choice are kept in
// MovieAlpha and MovieKey. Other kinds of file take no compressor: true at once with compressor
// cleared but for those two choices as last kept (a picture sequence keeps alpha).
// With rate (the movie's), the dialog also offers to write a rate of the 1000/1001 family
// exactly (29.97 as 30000/1001); the choice goes into rate->exact and MovieRateExact, which
// preselects it next time. Kinds without compressors leave the rate in hundredths.
bool ChooseMovieCompression(CWindow* window, MovieKind kind, int quality, MovieCompressor& compressor,
                            MovieRate* rate = nullptr);
// A rate (hundredths of a frame a second) as the last choice in the dialog writes it: exactly
// where MovieRateExact is on and the rate has an exact form, else in hundredths.
MovieRate StoredMovieRate(int hundredths);
