// The program's movie writer. OpenMovie chooses the kind of file from its path and routes every
// later call to that kind's writer. The Make Movie command has one; a key movie beside a fill is
// a second CMovieWriter of the same kind (AVI, QuickTime or a picture sequence).
#pragma once

#include "../CDib/CDib.h"
#include "../CrossPlatform/FileSpec.h"
#include "CodecTable.h"
#include "MovieFault.h"
#include "QuickTimeWriter.h"
#include "AviWriter.h"
#include "PictureSequence.h"

class CWindow;

// Writer kinds; the numbers are the ones the program has always used, and 400 for pictures.
enum MovieKind : int {
  kMovieAvi = 0,
  kMovieDps = 100,
  kMovieQuickTime = 200,
  kMovieVideoToaster = 300,
  kMovieSequence = 400,
};

// By substring tests on the whole path, in this order: ".mov", ".dps", ".rtv", then a name
// ending in .png, .tga, .tif or .tiff (a picture sequence), else AVI. A folder named clips.mov
// makes every file in it a QuickTime movie.
MovieKind MovieKindForPath(const char* path);
// The compressor one movie is written with, as the front end chose it (the Compression Settings
// dialog, or plotvane-cli render --codec). Only AVI and QuickTime movies take one.
struct MovieCompressor {
  char code[5] = {};        // four characters in reading order; "" the container's default
  int quality = -1;         // 0 to 100; below 0 the movie's quality
  int keyFrameInterval = 0; // frames between key frames, for compressors with key frames; 0 their default
  bool alpha = false;       // "Millions of Colors+": frames with alpha (the compressor keeps it)
  bool keyMovie = false;    // a key movie beside the fill
};

// The compressor table of the kind of file (AVI or QuickTime), null for the others.
const CodecEntry* CodecTableFor(MovieKind kind);

// The "Compression Settings" dialog for an AVI or QuickTime movie: the container's compressors
// with the one CodecType names preselected, the quality (from quality) and, for compressors
// with key frames, the interval the last movie of the run used. On OK fills compressor, stores
// its code in CodecType (the four characters in reading order: for AVI the code's lowest byte
// first, for QuickTime its most significant byte first) and returns true; false on cancel with
// nothing stored. The colours ("Millions of Colors" or "Millions of Colors+" with alpha) and the
// key movie choice are kept in MovieAlpha and MovieKey. Other kinds of file take no compressor:
// true at once with compressor cleared but for those two choices as last kept (a picture
// sequence keeps alpha).
bool ChooseMovieCompression(CWindow* window, MovieKind kind, int quality, MovieCompressor& compressor);
// True when the kind of file can hold the alpha of 32-bit frames with the compressor code (four
// characters, "" for the kind's default); DPS and VideoToaster never can.
bool MovieCarriesAlpha(MovieKind kind, const char* codecCode);

class CMovieWriter {
public:
  CMovieWriter() = default;
  ~CMovieWriter();
  CMovieWriter(const CMovieWriter&) = delete;
  CMovieWriter& operator=(const CMovieWriter&) = delete;

  // image gives the frames' size and depth (32 bits: alpha); frameCount is the number of frames
  // the caller will add (the DPS writer announces it). QuickTime takes the last compression
  // settings with this movie's compressor. False when the movie could not be opened; then
  // nothing is left open.
  bool Open(const FileSpec& spec, const CDib& image, float framesPerSecond, int quality, long frameCount,
            const MovieCompressor& compressor, const MoviePicture& picture = {});
  bool AddFrame(const CDib& image);
  bool Close();
  bool IsOpen() const { return open_; }

  long FrameCounter() const { return frameCounter_; }
  MovieKind Kind() const { return kind_; }
  MovieFault Fault() const { return fault_; }
  int DpsError() const { return dpsError_; }
  void SetAviSegmentLimit(long long bytes) { avi_.SetSegmentLimit(bytes); }

private:
  bool Report(MovieFault fault) {
    fault_ = fault;
    return fault == MovieFault::None;
  }

  MovieKind kind_ = kMovieAvi;
  long frameCounter_ = 0;
  bool open_ = false;
  MovieFault fault_ = MovieFault::None;
  int dpsError_ = 0;
  CAviWriter avi_;
  CQuickTimeWriter quickTime_;
  CPictureSequence sequence_;
};

// The Make Movie command's writer.
CMovieWriter& ProgramMovieWriter();

// Before OpenMovie. With quickTime, takes the compressor from CodecType and the quality into the
// QuickTime settings (and runs their dialog when the windows installed one); false when that
// dialog was cancelled. Otherwise true at once.
bool ChooseCompression(CWindow* window, float framesPerSecond, int quality, bool quickTime);
// The program writer's operations, as CMovieWriter's. Without a compressor, AVI takes it from
// CodecType ("" for full frames) and QuickTime from the last ChooseCompression.
bool OpenMovie(const FileSpec& spec, const CDib& image, float framesPerSecond, int quality, long frameCount);
bool OpenMovie(const FileSpec& spec, const CDib& image, float framesPerSecond, int quality, long frameCount,
               const MovieCompressor& compressor, const MoviePicture& picture = {});
bool AddFrame(const CDib& image);
bool CloseMovie();

// The index of the next frame.
long MovieFrameCounter();
// The kind the last OpenMovie chose.
MovieKind CurrentMovieKind();
// Why the last operation failed (MovieFault::None after a success), and for a DPS open the
// library's error number.
MovieFault LastMovieFault();
int LastDpsError();

// Tests lower the AVI segment size to reach the OpenDML extension without gigabytes.
void SetAviSegmentLimit(long long bytes);
