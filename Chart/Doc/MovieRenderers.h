// Several renderers making one movie's frames at once, each on a thread of its own with its own
// GL context and its own copy of the show; the movie job takes the frames in order from them.
#pragma once

#include "../../Common/CDib/CDib.h"
#include "../../Common/MovieCore/FramePipeline.h"

#include <functional>
#include <memory>
#include <string>

class CShow;

// Renderers a movie uses at most, and by default: the processors, at most that.
constexpr int kMostMovieJobs = 8;
int DefaultMovieJobs();

// Draws frame of show (a render copy with its renderer) into image as the movie wants it;
// scratch is the worker's own spare image (the second field, say). False when it failed.
using MovieFrameRender = std::function<bool(CShow& show, int frame, CDib& image, CDib& scratch)>;

// jobs renderers for show's movie frames of width by height pixels, or null when the frames
// must be made one at a time on the caller's renderer; why then says so for the user ("" when
// one renderer was asked for). The copies of the show are made here, on the caller's thread.
std::unique_ptr<CFramePipeline> StartMovieRenderers(const CShow& show, int jobs, int width, int height,
                                                    const MovieFrameRender& render, std::string& why);
