// The off-screen renderer the batch commands draw frames with.
#pragma once

#include <string>

class CShow;

constexpr int kMaxFrameSide = 4096;

// Frame size of a movie at a frame rate (hundredths of a frame per second): 720 by 486, or
// 720 by 576 at PAL's 2500.
void DefaultFrameSize(int rate, int& width, int& height);

// Gives show an off-screen renderer (replacing any it had) with its viewport at width by height
// pixels. False, with the reason in error, when OpenGL cannot start; the show then has none.
bool AttachBatchRenderer(CShow& show, int width, int height, std::string& error);
