// plotvane-cli render: the frames the Make Movie command writes, from a script.
#pragma once

#include <iosfwd>
#include <string>

class CShow;

struct RenderJob {
  std::string outPath; // the movie; empty renders the frames and writes them nowhere
  int width = 720;
  int height = 486;
  int start = 0; // frames
  int end = 0;
  int hold = 0;
  float framesPerSecond = 29.97f;
  int quality = 100;
  bool reverse = false;
  std::string codec; // four characters for CodecType; "" the container's default
  bool progress = false; // draw the progress line on stderr
  int jobs = 1;          // renderers making frames at once; 1 is one frame after the other
  bool sayWhySerial = false; // a line on err when several renderers were asked for and cannot apply
};

// Renders the job's passes off show (which needs its renderer) into the movie. 0 on success;
// otherwise the exit status, with one line on err naming the file, the frame and the reason.
// A movie that failed part-way is removed.
int RenderMovieFile(CShow& show, const RenderJob& job, std::ostream& err, long* framesWritten = nullptr);
