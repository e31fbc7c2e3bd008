// plotvane-cli render: the frames the Make Movie command writes, from a script.
#pragma once

#include "../Movie/MakeMovie.h"

#include <iosfwd>
#include <string>

class CShow;

// The movie job's options, with the progress line on stderr or not.
struct RenderJob : MovieOptions {
  bool progress = false;
  bool sayWhySerial = false; // a line on err when several renderers were asked for and cannot apply
};

// Renders the job's passes off show (which needs its renderer) into the movie. 0 on success;
// otherwise the exit status, with one line on err naming the file, the frame and the reason.
// A movie that failed part-way is removed. With pool, the renderers come from it and stay in it.
int RenderMovieFile(CShow& show, const RenderJob& job, std::ostream& err, long* framesWritten = nullptr,
                    CMovieRendererPool* pool = nullptr);
