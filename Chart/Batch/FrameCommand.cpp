/*
 * Renders one frame of a show to a picture file in a fixed order: the arguments fill a
 * FrameRequest, defaults replace what they left at 0, the show is loaded, a renderer is attached
 * and the picture is written last. Arguments are judged before the show is touched, so a usage
 * error ends with 1 and loads nothing, while later failures end with 2. The request's rate is
 * stored in the global gFrameRate and stays there after the command returns.
 */
#include "FrameCommand.h"

#include "BatchRenderer.h"
#include "ImageWrite.h"

#include "../../Common/Utilities/Globals.h"
#include "../Doc/Show.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// strtol stops at the first character it cannot use, so *end must be the terminator: "12a" fails.
// Empty text is refused first, because strtol would give 0 for it. out is written only on success.
bool ParseInt(const std::string& text, long low, long high, int& out) {
  if (text.empty())
    return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || value < low || value > high)
    return false;
  out = static_cast<int>(value);
  return true;
}

// Splits at the first x, so "640x480x2" leaves "480x2" for the height, which ParseInt refuses.
bool ParseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos)
    return false;
  return ParseInt(text.substr(0, x), 1, kMaxFrameSide, width) &&
         ParseInt(text.substr(x + 1), 1, kMaxFrameSide, height);
}

} // namespace

bool ParseFrameArgs(const std::vector<std::string>& args, FrameRequest& request, std::string& error) {
  request = FrameRequest{};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--frame" || a == "--size" || a == "--rate" || a == "-o") {
      if (!hasValue) {
        error = a + " needs a value";
        return false;
      }
      // The value is taken whatever it starts with: "--frame -5" fails ParseInt's range instead of
      // being read as an option.
      const std::string& v = args[++i];
      if (a == "--frame" && !ParseInt(v, 0, 0x7fffffff, request.frame)) {
        error = "--frame: not a frame number: " + v;
        return false;
      }
      if (a == "--size" && !ParseSize(v, request.width, request.height)) {
        error = "--size: not a size from 1x1 to 4096x4096: " + v;
        return false;
      }
      if (a == "--rate" && (!ParseInt(v, 0, 9999, request.rate) ||
                            (request.rate != 2997 && request.rate != 2500 && request.rate != 2397))) {
        error = "--rate: must be 2997, 2500 or 2397: " + v;
        return false;
      }
      if (a == "-o")
        request.outPath = v;
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else if (request.showPath.empty()) {
      request.showPath = a;
    } else {
      error = "unexpected argument " + a;
      return false;
    }
  }
  if (request.showPath.empty()) {
    error = "frame: name the show file";
    return false;
  }
  // ParseInt accepts frames from 0, so the initial -1 still here means --frame was not given.
  if (request.frame < 0) {
    error = "frame: --frame N is required";
    return false;
  }
  if (request.outPath.empty()) {
    error = "frame: -o OUT.png|.bmp|.tga is required";
    return false;
  }
  if (ImageFormatFor(request.outPath.c_str()) == ImageFormat::Unknown) {
    error = request.outPath + ": the picture's name must end in .png, .bmp or .tga";
    return false;
  }
  return true;
}

int FrameCommand(const std::vector<std::string>& args) {
  FrameRequest request;
  std::string error;
  if (!ParseFrameArgs(args, request, error)) {
    std::fprintf(stderr, "plotvane-cli: %s\n", error.c_str());
    return 1;
  }
  // The rate is settled before the size, because the default size depends on it. ParseSize gives
  // sides of at least 1, so a width of 0 means no --size.
  if (request.rate == 0)
    request.rate = gFrameRate;
  if (request.width == 0)
    DefaultFrameSize(request.rate, request.width, request.height);

  auto show = std::make_unique<CShow>();
  gFrameRate = request.rate;
  // Ten minutes in whole frames: 2997 * 60 / 100 is 1798 a minute, so 17980; a rate of 2500 gives
  // 15000.
  show->maxFrame = (gFrameRate * 60 / 100) * 10;
  FileSpec spec;
  if (!spec.SetPath(request.showPath.c_str()) || !show->LoadShowFile(spec, false)) {
    std::fprintf(stderr, "plotvane-cli: %s: not a readable show file\n", request.showPath.c_str());
    return 2;
  }
  if (!AttachBatchRenderer(*show, request.width, request.height, error)) {
    std::fprintf(stderr, "plotvane-cli: %s\n", error.c_str());
    return 2;
  }
  CDib image(16, 16, 24);
  show->RenderFrame(request.frame, &image);
  // An image that does not have the requested size after RenderFrame counts as a failed read, and
  // no picture is written.
  if (image.Width() != request.width || image.Height() != request.height) {
    std::fprintf(stderr, "plotvane-cli: %s: the frame could not be read back\n", request.outPath.c_str());
    return 2;
  }
  if (!WriteImageFile(image, request.outPath.c_str(), error)) {
    std::fprintf(stderr, "plotvane-cli: %s: %s\n", request.outPath.c_str(), error.c_str());
    return 2;
  }
  return 0;
}
