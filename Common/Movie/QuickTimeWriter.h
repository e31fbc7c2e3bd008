// QuickTime movies through libavformat's mov muxer: one video track of the frame size whose media
// time scale is the frame rate x 100, every sample lasting 100, the movie resource in the file.
#pragma once

#include "../CDib/CDib.h"
#include "MovieFault.h"
#include "VideoEncoder.h"

class CWindow;

// The compressors QuickTime movies offer; the table ends with a null code.
extern const CodecEntry kQuickTimeCodecs[];
// Used when CodecType is empty: Animation, lossless like the AVI writer's full frames.
constexpr const char* kQuickTimeDefaultCodec = "rle ";

// The spatial quality of the compression settings for a 0 to 100 quality: 0 (minimum), 256
// (low), 512 (normal), 768 (high) or 1023 (maximum) in steps of 20.
int SpatialQualityFor(int quality);
// The temporal frame rate of the settings as 16.16 fixed point: n x 65536 / 100 with
// n = round(fps x 100) as a 16-bit number (1964113 for 29.97).
int32_t TemporalRateFor(float framesPerSecond);

// The compression settings a movie is written with; they last for the run.
struct QuickTimeCompression {
  char codecType[5] = {}; // four characters, as CodecType holds them
  int spatialQuality = 512;
  int32_t temporalRate = 0;
  int keyFrameRate = 0; // frames between key frames for a compressor with key frames; 0 its default
  bool chosen = false;
};
const QuickTimeCompression& CurrentQuickTimeCompression();

// A dialog that lets the user change the settings; the windows install one. Returns false
// when the user cancels.
using QuickTimeCompressionDialog = bool (*)(CWindow* window, QuickTimeCompression& settings);
void SetQuickTimeCompressionDialog(QuickTimeCompressionDialog dialog);

// Always true here: libavformat is part of the program.
bool StartQuickTime();
// Takes codecType (four characters, "" for the default) and the quality into the settings and,
// when a dialog is installed, lets the user change them. False when the dialog was cancelled,
// and the settings are then kept as they were.
bool ChooseQuickTimeCompression(CWindow* window, float framesPerSecond, int quality, const char* codecType);

// One QuickTime movie being written. Several may be open at once (a fill and its key).
class CQuickTimeWriter {
public:
  CQuickTimeWriter();
  ~CQuickTimeWriter();
  CQuickTimeWriter(const CQuickTimeWriter&) = delete;
  CQuickTimeWriter& operator=(const CQuickTimeWriter&) = delete;

  // Opens path with the settings given; a 32-bit image asks for alpha, which the compressor must
  // carry. On failure nothing stays open and a file it created is removed.
  MovieFault Open(const char* path, const CDib& image, float framesPerSecond, const QuickTimeCompression& settings,
                  const MoviePicture& picture = {});
  MovieFault AddFrame(const CDib& image);
  MovieFault Close();
  bool IsOpen() const;

private:
  struct Movie;
  Movie* movie_; // owned
};

// The program's one QuickTime movie, with the current settings or with settings given for it.
MovieFault OpenQuickTimeMovie(const char* path, const CDib& image, float framesPerSecond);
MovieFault OpenQuickTimeMovie(const char* path, const CDib& image, float framesPerSecond,
                              const QuickTimeCompression& settings, const MoviePicture& picture = {});
MovieFault AddQuickTimeFrame(const CDib& image);
MovieFault CloseQuickTimeMovie();
