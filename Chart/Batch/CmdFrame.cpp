// plotvane-cli frame SHOW.pvn --frame N [--size WxH] [--rate R] [--alpha] [--aspect A] -o OUT.png|.bmp|.tga:
// renders one frame as a movie frame would be (the show's anti-aliasing, background allowed) and
// writes it; with --alpha the picture (PNG or Targa) keeps the chart's coverage as alpha.
#include "BatchRenderer.h"
#include "BatchSupport.h"
#include "../../Common/CDib/ImageWrite.h"
#include "../Doc/FrameDescription.h"

#include "../../Common/Utilities/Globals.h"

namespace {

std::optional<int> ParseSide(const std::string& text) {
  const auto side = ParseInteger(text);
  if (!side || *side < 1 || *side > kMaxFrameSide)
    return std::nullopt;
  return side;
}

} // namespace

int RunFrame(const BatchArgs& args, std::ostream&, std::ostream& err) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!ParseArgs(args, {"--frame", "--size", "--rate", "--aspect", "-o"}, {"--alpha", "--allow-missing"}, parsed, err, status))
    return status;
  if (parsed.positional.size() != 1)
    return UsageError(err, "frame", "needs exactly one show: plotvane-cli frame SHOW.pvn --frame N -o OUT.png");
  if (!parsed.Has("--frame"))
    return UsageError(err, "frame", "--frame N is required");
  if (!parsed.Has("-o"))
    return UsageError(err, "frame", "-o OUT.png|.bmp|.tga is required");
  const auto frame = ParseInteger(*parsed.Value("--frame"));
  if (!frame || *frame < 0)
    return UsageError(err, "--frame", "'" + *parsed.Value("--frame") + "' is not a frame number");
  const std::string outPath = *parsed.Value("-o");
  if (ImageFormatFor(outPath.c_str()) == ImageFormat::Unknown)
    return UsageError(err, outPath, "the picture's name must end in .png, .bmp, .tga or .tif");
  const bool alpha = parsed.Has("--alpha");
  if (alpha && ImageFormatFor(outPath.c_str()) == ImageFormat::Bmp)
    return UsageError(err, outPath, "--alpha needs a picture that holds alpha: .png, .tga or .tif");
  std::optional<int> rate;
  if (parsed.Has("--rate")) {
    rate = ParseInteger(*parsed.Value("--rate"));
    if (!rate || (*rate != 2997 && *rate != 2500 && *rate != 2397))
      return UsageError(err, "--rate", "'" + *parsed.Value("--rate") + "' is not 2997, 2500 or 2397");
  }
  int width = 0;
  int height = 0;
  if (parsed.Has("--size")) {
    const std::string text = *parsed.Value("--size");
    const size_t x = text.find_first_of("xX");
    const auto w = x == std::string::npos ? std::nullopt : ParseSide(text.substr(0, x));
    const auto h = x == std::string::npos ? std::nullopt : ParseSide(text.substr(x + 1));
    if (!w || !h)
      return UsageError(err, "--size", "'" + text + "' is not a size WxH from 1x1 to 4096x4096");
    width = *w;
    height = *h;
  }

  BatchShow show;
  show.UseFrameRate(rate);
  if (width == 0)
    DefaultFrameSize(gFrameRate, width, height);
  if (!show.Load(parsed.positional[0], err, status, !parsed.Has("--allow-missing")))
    return status;
  if (!ReadAspect(parsed, *show, err, status))
    return status;
  std::string error;
  if (!AttachBatchRenderer(*show, width, height, error))
    return InputError(err, "frame", error);
  FrameDescription description;
  show->DescribeMovieFrame(*frame, description);
  CDib image(16, 16, 24);
  RenderDescription(*show->renderer, description, &image, alpha ? 32 : 24);
  if (image.Width() != width || image.Height() != height)
    return InputError(err, outPath, "the frame could not be read back from OpenGL");
  if (!WriteImageFile(image, outPath.c_str(), error))
    return InputError(err, outPath, error);
  return kExitOk;
}
