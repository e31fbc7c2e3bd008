// plotvane-cli frame SHOW.pvn --frame N [--size WxH] [--rate R] -o OUT.png|.bmp|.tga
#pragma once

#include <string>
#include <vector>

struct FrameRequest {
  std::string showPath;
  std::string outPath;
  int frame = -1;
  int width = 0; // 0: the movie default for the rate
  int height = 0;
  int rate = 0;  // hundredths of a frame per second; 0: the settings' FrameRate, else 2997
};

// Reads the command's arguments (those after "frame"); false with the reason in error.
bool ParseFrameArgs(const std::vector<std::string>& args, FrameRequest& request, std::string& error);

// Renders the frame as a movie frame would be and writes the picture. 0 on success; otherwise
// the exit status, with one line on stderr saying why: 1 for a usage error, 2 for a failure.
int FrameCommand(const std::vector<std::string>& args);
