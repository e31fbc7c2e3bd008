// The program's one movie writer. OpenMovie chooses the kind of file from its path and routes
// every later call to that kind's writer; only one movie is open at a time.
#pragma once

#include "../CDib/CDib.h"
#include "../CrossPlatform/FileSpec.h"
#include "../MovieCore/CodecTable.h"
#include "../MovieCore/MovieFault.h"

class CWindow;

// Writer kinds; the numbers are the ones the program has always used.
enum MovieKind : int { kMovieAvi = 0, kMovieDps = 100, kMovieQuickTime = 200, kMovieVideoToaster = 300 };

// By substring tests on the whole path, in this order: ".mov", ".dps", ".rtv", else AVI. A
// folder named clips.mov makes every file in it a QuickTime movie.
MovieKind MovieKindForPath(const char* path);

// The compressor one movie is written with, as the front end chose it (the Compression Settings
// dialog, or plotvane-cli render --codec). Only AVI and QuickTime movies take one.
struct MovieCompressor {
  char code[5] = {};        // four characters in reading order; "" the container's default
  int quality = -1;         // 0 to 100; below 0 the movie's quality
  int keyFrameInterval = 0; // frames between key frames, for compressors with key frames; 0 their default
};

// The compressor table of the kind of file (AVI or QuickTime), null for the others.
const CodecEntry* CodecTableFor(MovieKind kind);

// The "Compression Settings" dialog for an AVI or QuickTime movie: the container's compressors
// with the one CodecType names preselected, the quality (from quality) and, for compressors
// with key frames, the interval the last movie of the run used. On OK fills compressor, stores
// its code in CodecType (the four characters in reading order: for AVI the code's lowest byte
// first, for QuickTime its most significant byte first) and returns true; false on cancel with
// nothing stored. Other kinds of file take no compressor: true at once with compressor cleared.
bool ChooseMovieCompression(CWindow* window, MovieKind kind, int quality, MovieCompressor& compressor);

// Before OpenMovie. With quickTime, takes the compressor from CodecType and the quality into the
// QuickTime settings (and runs their dialog when the windows installed one); false when that
// dialog was cancelled. Otherwise true at once.
bool ChooseCompression(CWindow* window, float framesPerSecond, int quality, bool quickTime);
// frameCount is the number of frames the caller will add (the DPS writer announces it).
// AVI takes its compressor from CodecType ("" for full frames). False when the movie could not
// be opened; then nothing is left open.
bool OpenMovie(const FileSpec& spec, const CDib& image, float framesPerSecond, int quality, long frameCount);
// The same with the compressor given, whatever CodecType and the last ChooseCompression hold.
bool OpenMovie(const FileSpec& spec, const CDib& image, float framesPerSecond, int quality, long frameCount,
               const MovieCompressor& compressor);
// Appends image as the next frame; false when that failed (the movie stays open).
bool AddFrame(const CDib& image);
// Finishes the file and releases what OpenMovie acquired; false when the file could not be
// completed.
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
