// The movie writer interface, one class a kind of file (CAviWriter, CQuickTimeWriter,
// CPictureSequence, CDpsWriter, CRtvWriter), and the one factory that picks the kind.
//
// Writers read no settings and ask the user nothing: the front ends (the program's Make Movie
// command, plotvane-cli render) choose the compressor and hand it in with the options.
#pragma once

#include "../CDib/CDib.h"
#include "VideoEncoder.h"
#include "CodecTable.h"
#include "MovieFault.h"
#include "MovieRate.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Writer kinds; the numbers are the ones the program has always used, and 400 for pictures.
enum MovieKind : int {
  kMovieAvi = 0,
  kMovieDps = 100,
  kMovieQuickTime = 200,
  kMovieVideoToaster = 300,
  kMovieSequence = 400,
  kMovieMp4 = 500,      // MP4 through libavformat: H.264 only
  kMovieMatroska = 600, // Matroska through libavformat: every compressor but Animation
  kMovieNut = 700,      // NUT through libavformat, to standard output: Matroska's compressors
};

// By substring tests on the whole path, in this order: ".mov", ".dps", ".rtv", then a name
// ending in .png, .tga, .tif or .tiff (a picture sequence), else AVI. A folder named clips.mov
// makes every file in it a QuickTime movie.
MovieKind MovieKindForPath(const char* path);
// A name ending in .mp4 is MP4, one ending in .mkv (or "-", standard output) Matroska; both are
// checked after ".mov", ".dps" and ".rtv" anywhere in the path.
// True for "-": the movie is streamed to standard output as it is made. There is no file of ours
// then: nothing is written beside it, put in place or removed.
bool IsStreamedMoviePath(const char* path);
inline bool IsStreamedMoviePath(const std::string& path) { return IsStreamedMoviePath(path.c_str()); }
// True when the path names a kind of movie the program writes: ".mov", ".dps" or ".rtv" in it, or
// an ending of kMovieNameEndings, or "-" (standard output, as Matroska). The front ends refuse any other name rather than write an AVI.
bool IsWritableMovieName(const char* path);
// What IsWritableMovieName takes, as a message lists it.
constexpr const char* kMovieNameEndings = ".avi, .mov, .mp4, .mkv, .dps, .rtv, .png, .tga, .tif or .tiff";

// The compressor one movie is written with, as the front end chose it (the Compression Settings
// dialog, or plotvane-cli render --codec). Only AVI and QuickTime movies take one.
struct MovieCompressor {
  char code[5] = {};        // four characters in reading order; "" the container's default
  int quality = -1;         // 0 to 100; below 0 the movie's quality
  int keyFrameInterval = 0; // frames between key frames, for compressors with key frames; 0 their default
  bool alpha = false;       // "Millions of Colors+": frames with alpha (the compressor keeps it)
  bool keyMovie = false;    // a key movie beside the fill
};

// A movie made in segments: this file holds the frames at places first to last (from 0) of a
// movie of total frames. A segment says so in the file (SegmentTag), so join can check the
// parts follow on one from another; a picture sequence numbers its pictures from first.
struct MovieSegment {
  long first = 0;
  long last = -1;
  long total = 0;
  bool Whole() const { return last < first; }
};
// Everything a writer is opened with besides the path and the frames' size and depth.
struct MovieWriterOptions {
  MovieRate rate;
  int quality = 100;          // 0 to 100: the compressor's unless compressor.quality says otherwise
  long frameCount = 0;        // the frames the movie will get (the DPS library announces them)
  MovieCompressor compressor; // AVI and QuickTime only
  MoviePicture picture;       // field order and display shape
  // The kind a front end chose outright; without it the path decides (MovieKindForPath).
  std::optional<MovieKind> kind;
  MovieSegment segment; // whole unless the movie is made in segments
  // The frames come compressed, through AddPacket (join): the compressor is set up for the
  // headers only and converts no images.
  bool compressedFrames = false;
  // Whether a picture of a sequence takes the place of a file found at its name; without it the
  // picture takes its name only while the name is free. (A movie file is put in place by the
  // movie job.)
  bool replace = true;
};

// The text a segment carries as its comment: the frames it holds and everything its writer was
// opened with, so join opens the whole movie's writer the same way and checks the segments are
// of one movie: "plotvane segment: frames 30 to 59 of 120; 1920x1080x24; rate 2997; ...".
std::string SegmentTag(const MovieWriterOptions& options, const CDib& image);
// The options and frame size a segment's comment names; false when it names none.
bool ReadSegmentTag(const std::string& text, MovieWriterOptions& options, int& width, int& height, int& bits);

// The one rule: the kind the options name, else the path's.
MovieKind MovieKindFor(const char* path, const MovieWriterOptions& options);

// Where the kind of file's compressors come from (CodecPlace bits); 0 for kinds that take none.
unsigned CodecPlaceFor(MovieKind kind);
// The compressors the kind of file offers, in order; none for DPS, VideoToaster and pictures.
std::vector<const CodecEntry*> MovieCodecsFor(MovieKind kind);
// The code "" stands for in a movie of kind: AVI "" itself (its full frames), QuickTime "rle "
// (Animation), MP4 "avc1", Matroska and NUT "FFV1"; any other code stands for itself.
const char* DefaultCodecFor(MovieKind kind, const char* code);
// The compressor a movie of kind with code (four characters, "" the default) is written with;
// null for a code the kind does not know, and for kinds without compressors.
const CodecEntry* MovieCodecFor(MovieKind kind, const char* code);
// True when the kind of file can hold the alpha of 32-bit frames with the compressor code (four
// characters, "" for the kind's default); DPS and VideoToaster never can.
bool MovieCarriesAlpha(MovieKind kind, const char* codecCode);

class CMovieWriter {
public:
  virtual ~CMovieWriter() = default;
  virtual MovieKind Kind() const = 0;
  // Opens path for frames of image's size and depth (32 bits: alpha, which the compressor must
  // carry). On failure nothing is left open and a file it created is removed.
  virtual MovieFault Open(const char* path, const CDib& image, const MovieWriterOptions& options) = 0;
  // Appends image (the movie's size and depth) as the next frame.
  virtual MovieFault AddFrame(const CDib& image) = 0;
  // Appends one frame as the movie's compressor made it (what a segment of this movie holds:
  // size bytes, a key frame or not) without encoding anything; what join writes. The movie is
  // opened as for its frames, with the options the segments were made with.
  virtual MovieFault AddPacket(const unsigned char* /*data*/, int /*size*/, bool /*key*/) {
    return MovieFault::NoPackets;
  }
  // Finishes the file; closed afterwards either way.
  virtual MovieFault Close() = 0;
  virtual bool IsOpen() const = 0;
  // What the user reads for fault (the DPS writer adds its library's error number). A file
  // the system would not create is told in the words a failed show save uses ("the folder does
  // not exist", "permission denied").
  virtual std::string Reason(MovieFault fault) const;
  // Gives up an unfinished movie: closes it, if open, and removes the file it was writing when
  // that is a regular file. A picture sequence keeps the pictures written, each one whole.
  virtual void Discard();
  // The path of the movie last opened.
  const std::string& Path() const { return path_; }

protected:
  // The system's error number (errno) for a file that could not be created; 0 when none.
  int createError_ = 0;
  std::string path_;
};

// The writer of the kind MovieKindFor picks, not yet open.
std::unique_ptr<CMovieWriter> MakeMovieWriter(const char* path, const MovieWriterOptions& options);
