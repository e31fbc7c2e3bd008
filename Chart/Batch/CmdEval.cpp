#include "BatchSupport.h"
#include "ShowJson.h"

#include "../../Common/Utilities/Globals.h"

namespace {
constexpr long kMostFrames = 1000000;
}

int RunEval(const BatchArgs& args, std::ostream& out, std::ostream& err) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!ParseArgs(args, {"--frame", "--frames", "--rate"}, {}, parsed, err, status))
    return status;
  if (parsed.positional.size() != 1)
    return UsageError(err, "eval", "needs exactly one show: plotvane-cli eval SHOW.pvn --frame N");
  if (parsed.Has("--frame") == parsed.Has("--frames"))
    return UsageError(err, "eval", "give either --frame N or --frames A:B");

  long first = 0;
  long last = 0;
  const bool range = parsed.Has("--frames");
  if (!range) {
    const auto frame = ParseInteger(*parsed.Value("--frame"));
    if (!frame)
      return UsageError(err, "--frame", "'" + *parsed.Value("--frame") + "' is not a whole number");
    first = last = *frame;
  } else {
    const std::string text = *parsed.Value("--frames");
    const size_t colon = text.find(':');
    const auto a = colon == std::string::npos ? std::nullopt : ParseInteger(text.substr(0, colon));
    const auto b = colon == std::string::npos ? std::nullopt : ParseInteger(text.substr(colon + 1));
    if (!a || !b || *a > *b)
      return UsageError(err, "--frames", "'" + text + "' is not a range A:B of whole numbers with A <= B");
    first = *a;
    last = *b;
    if (last - first >= kMostFrames)
      return UsageError(err, "--frames", "'" + text + "' spans more than a million frames");
  }
  std::optional<int> rate;
  if (parsed.Has("--rate")) {
    rate = ParseInteger(*parsed.Value("--rate"));
    if (!rate || (*rate != 2997 && *rate != 2500 && *rate != 2397))
      return UsageError(err, "--rate", "'" + *parsed.Value("--rate") + "' is not 2997, 2500 or 2397");
  }

  BatchShow show;
  show.UseFrameRate(rate);
  if (!show.Load(parsed.positional[0], err, status))
    return status;

  if (range)
    out << "[\n";
  for (long frame = first; frame <= last; ++frame) {
    show->GoToFrame(static_cast<int>(frame), false);
    out << DumpJson(EvaluatedToJson(*show, gCurrentFrame), -1);
    if (range)
      out << (frame < last ? ",\n" : "\n");
  }
  out << (range ? "]\n" : "\n");
  return kExitOk;
}
