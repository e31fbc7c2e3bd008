// Joining a movie made in segments (render --segments or --frames) into one file without
// re-encoding: each segment's compressed frames go into the whole movie's writer as they are.
#pragma once

#include <string>
#include <vector>

struct JoinResult {
  bool joined = false;
  std::string subject; // the file the reason is about
  std::string reason;
  long frames = 0; // frames (or pictures) in the joined movie
};

// Joins segments, in any order, into path, a movie of the same kind. Each segment's comment
// names its frames and the options its writer had: they must be the same for every segment
// (size, depth and so alpha, rate, compressor, quality, key-frame interval, fields, shape) and
// the frames must follow on one from another from the movie's first to its last. A segment of a
// compressor with key frames (H.264) must start with one. AVI and QuickTime movies go through
// their writers, so the joined movie is the file a one-piece render writes. Picture sequences
// are joined as they are: a segment's pictures are numbered by their places in the movie and
// are moved to path's names (they stay where they are when the names are the same). A movie is
// written under a temporary name beside path and takes path only when whole: a join that fails
// (or is killed) leaves what was at path as it was. Without replace a file that appeared at path
// meanwhile is kept and the join fails.
JoinResult JoinMovieSegments(const std::string& path, const std::vector<std::string>& segments, bool replace);
