// QuickTime movies through libavformat's mov muxer: one video track of the frame size whose media
// time scale is the frame rate x 100, every sample lasting 100 (or, with the rate written
// exactly, 30000 and 1001 for 29.97), the movie resource in the file.
#pragma once

#include "../CDib/CDib.h"
#include "MovieFault.h"
#include "MovieWriter.h"
#include "VideoEncoder.h"

// The spatial quality QuickTime's compression settings have for a 0 to 100 quality: 0 (minimum),
// 256 (low), 512 (normal), 768 (high) or 1023 (maximum) in steps of 20. The compressor is given
// that step back on 0 to 100, so every quality of one step makes the same movie.
int SpatialQualityFor(int quality);

// One QuickTime movie being written, or an MP4, Matroska or NUT movie through the same
// libavformat path (kind says which). Several may be open at once (a fill and its key). A
// Matroska or NUT movie to "-" goes to standard output, streamed.
class CQuickTimeWriter : public CMovieWriter {
public:
  explicit CQuickTimeWriter(MovieKind kind = kMovieQuickTime);
  ~CQuickTimeWriter() override;
  CQuickTimeWriter(const CQuickTimeWriter&) = delete;
  CQuickTimeWriter& operator=(const CQuickTimeWriter&) = delete;

  MovieKind Kind() const override { return kind_; }
  // The compressor's code "" is the kind's default (DefaultCodecFor). The media time scale is
  // the rate's TimeScale, every sample lasting its FrameTicks.
  MovieFault Open(const char* path, const CDib& image, const MovieWriterOptions& options) override;
  MovieFault AddFrame(const CDib& image) override;
  MovieFault AddPacket(const unsigned char* data, int size, bool key) override;
  MovieFault Close() override;
  bool IsOpen() const override;

private:
  struct Movie;
  MovieKind kind_;
  std::unique_ptr<Movie> movie_;
};
