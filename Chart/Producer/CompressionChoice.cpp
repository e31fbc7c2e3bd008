#include "CompressionChoice.h"

#include "../../Common/CrossPlatform/Dialogs.h"
#include "../../Common/CrossPlatform/Prefs.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxOffers = 16;

// What the compression dialog remembers for the run, per container.
struct KeyFrameMemory {
  int avi = kDefaultKeyFrameInterval;
  int quickTime = kDefaultKeyFrameInterval;
  int& For(MovieKind kind) { return kind == kMovieQuickTime ? quickTime : avi; }
};
KeyFrameMemory gKeyFrames;

void ReadCodecType(char (&code)[5]) { ReadPrefString("CodecType", "", code, 4); }

// The exact-rate box for a movie at rate: offered where the rate has an exact form, named by both.
void OfferExactRate(const MovieRate& rate, CompressionChoice& choice) {
  MovieRate exact = rate;
  exact.exact = true;
  choice.exactRateOffered = rate.HasExactForm();
  choice.exactRate = ReadPrefInt("MovieRateExact", 0) != 0;
  char text[128];
  if (choice.exactRateOffered)
    std::snprintf(text, sizeof text, "E&xact rate: %d/%d frames a second, not %d/100", exact.TimeScale(),
                  exact.FrameTicks(), rate.hundredths);
  else
    std::snprintf(text, sizeof text, "E&xact rate (for 23.976, 29.97 and 59.94 frames a second)");
  choice.exactRateText = text;
}

} // namespace

MovieRate StoredMovieRate(int hundredths) {
  MovieRate rate{hundredths};
  rate.exact = rate.HasExactForm() && ReadPrefInt("MovieRateExact", 0) != 0;
  return rate;
}

bool ChooseMovieCompression(CWindow* window, MovieKind kind, int quality, MovieCompressor& compressor,
                            MovieRate* rate) {
  compressor = MovieCompressor{};
  if (rate)
    rate->exact = false;
  const bool alphaKept = ReadPrefInt("MovieAlpha", 0) != 0;
  const bool keyKept = ReadPrefInt("MovieKey", 0) != 0;
  const std::vector<const CodecEntry*> codecs = MovieCodecsFor(kind);
  if (codecs.empty() && kind == kMovieSequence) {
    // Pictures have no compressor to pick, but their colour depth (with alpha or not) and a key
    // sequence beside them are asked and kept as for movies, not taken silently from the last one.
    CompressorOffer pictures;
    pictures.name = "Pictures, one a frame (PNG, Targa, TIFF)";
    pictures.alpha = MovieCarriesAlpha(kind, "");
    CompressionChoice choice;
    choice.quality = quality;
    choice.alpha = alphaKept && pictures.alpha;
    choice.keyMovie = keyKept;
    if (!CompressionSettingsDialog(window, &pictures, 1, choice))
      return false;
    compressor.alpha = choice.alpha && pictures.alpha;
    compressor.keyMovie = compressor.alpha && choice.keyMovie;
    WritePrefInt("MovieAlpha", compressor.alpha ? 1 : 0);
    WritePrefInt("MovieKey", compressor.keyMovie ? 1 : 0);
    return true;
  }
  if (codecs.empty()) {
    compressor.alpha = alphaKept && MovieCarriesAlpha(kind, "");
    compressor.keyMovie = compressor.alpha && keyKept;
    return true;
  }
  char stored[5] = {};
  ReadCodecType(stored);
  const CodecEntry* preselected = MovieCodecFor(kind, stored);

  // One line a compressor: codes that are another name for the same one (AVI's "" and "DIB ")
  // share the first one's line.
  const CodecEntry* entries[kMaxOffers] = {};
  CompressorOffer offers[kMaxOffers];
  CompressionChoice choice;
  int count = 0;
  for (const CodecEntry* entry : codecs) {
    if (count == kMaxOffers)
      break;
    int line = 0;
    while (line < count && std::strcmp(entries[line]->name, entry->name) != 0)
      ++line;
    if (line == count) {
      entries[count] = entry;
      offers[count].name = entry->name;
      offers[count].keyFrames = !entry->intraOnly;
      offers[count].available = CodecAvailable(*entry);
      offers[count].alpha = CodecCarriesAlpha(*entry);
      ++count;
    }
    if (entry == preselected)
      choice.selected = line;
  }
  choice.quality = quality;
  choice.keyFrameInterval = gKeyFrames.For(kind);
  choice.alpha = alphaKept;
  choice.keyMovie = keyKept;
  if (rate)
    OfferExactRate(*rate, choice);
  if (!CompressionSettingsDialog(window, offers, count, choice))
    return false;
  if (rate && choice.exactRateOffered) {
    rate->exact = choice.exactRate;
    WritePrefInt("MovieRateExact", choice.exactRate ? 1 : 0);
  }

  const CodecEntry& chosen = *entries[choice.selected];
  std::snprintf(compressor.code, sizeof compressor.code, "%s", chosen.code);
  compressor.quality = choice.quality;
  if (!chosen.intraOnly) {
    gKeyFrames.For(kind) = choice.keyFrameInterval;
    compressor.keyFrameInterval = choice.keyFrameInterval;
  }
  compressor.alpha = choice.alpha;
  compressor.keyMovie = choice.keyMovie;
  WritePrefString("CodecType", compressor.code);
  WritePrefInt("MovieAlpha", choice.alpha ? 1 : 0);
  WritePrefInt("MovieKey", choice.keyMovie ? 1 : 0);
  return true;
}
