// plotvane-cli play: a show played out live as a stream.
#include "BatchRenderer.h"
#include "BatchSupport.h"
#include "ShowKeys.h"

#include "../../Common/Utilities/Timecode.h"
#include "../Live/ControlServer.h"
#include "../Live/DataWatcher.h"
#include "../Live/Playout.h"
#include "../Movie/MakeMovie.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <sstream>
#include <thread>

namespace {

using json = nlohmann::ordered_json;

// A watched file's whole text; false when it is not a regular file that can be read.
bool ReadDataText(const std::string& path, std::string& text) {
  if (!IsRegularFile(path.c_str()))
    return false;
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return false;
  std::stringstream whole;
  whole << file.rdbuf();
  text = whole.str();
  return true;
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty())
      items.push_back(item);
  return items;
}

// SIGINT, SIGTERM and SIGHUP end the play-out; SIGUSR1 asks for the status line. They are taken
// on a thread of their own, so the play-out is told through its ordinary calls.
class SignalThread {
public:
  explicit SignalThread(CPlayout& playout, std::ostream& err) {
    sigemptyset(&set_);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGUSR1})
      sigaddset(&set_, s);
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
    thread_ = std::thread([this, &playout, &err] {
      const timespec wait{0, 100 * 1000 * 1000};
      while (!done_) {
        const int s = sigtimedwait(&set_, nullptr, &wait);
        if (s == SIGUSR1) {
          err << "plotvane-cli: play: " << PlayoutStatusLine(playout.Status()) << std::endl;
        } else if (s > 0) {
          signal_ = s;
          playout.Quit();
        }
      }
    });
  }
  ~SignalThread() {
    done_ = true;
    thread_.join();
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  int Signal() const { return signal_; }

private:
  sigset_t set_{};
  sigset_t previous_{};
  std::atomic<bool> done_{false};
  std::atomic<int> signal_{0};
  std::thread thread_;
};

} // namespace

int RunPlay(const BatchArgs& args, std::ostream& out, std::ostream& err) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!ParseArgs(args,
                 {"--to", "--key-to", "--codec", "--size", "--aspect", "--field-order", "--rate", "--quality",
                  "--start", "--end", "--hold", "--watch", "--morph", "--control", "--control-allow", "--for"},
                 {"--alpha", "--nut", "--fields", "--reverse", "--loop", "--hold-last", "--rate-exact"}, parsed, err, status))
    return status;
  if (parsed.positional.size() != 1 || !parsed.Has("--to"))
    return UsageError(err, "play",
                      "needs a show and where to send it: plotvane-cli play SHOW.pvn --to udp://127.0.0.1:5000");
  const std::string& showPath = parsed.positional[0];
  PlayoutOptions options;
  LiveStreamOptions& fill = options.fill;
  fill.address = *parsed.Value("--to");
  if (!LiveContainerFor(fill.address, parsed.Has("--nut"), fill.container))
    return UsageError(err, "--to",
                      "'" + fill.address +
                          "' is not udp://, srt://, rist://, rtp:// (MPEG-TS), tcp:// or - (Matroska, or NUT "
                          "with --nut)");
  if (const auto key = parsed.Value("--key-to"))
    options.keyAddress = *key;
  if (parsed.Has("--loop") && parsed.Has("--hold-last"))
    return UsageError(err, "--hold-last", "a programme that loops never reaches its last frame to hold");
  options.loop = parsed.Has("--loop");
  // A play-out that is timed, cued or fed with data stays on the last frame until it is told
  // otherwise; only a programme played for itself ends with its last frame.
  options.holdLast = parsed.Has("--hold-last") ||
                     (!options.loop && (parsed.Has("--for") || parsed.Has("--control") || parsed.Has("--watch")));
  options.reverse = parsed.Has("--reverse");
  const bool alpha = parsed.Has("--alpha");
  if (alpha && fill.container == LiveContainer::kTransportStream)
    return UsageError(err, "--alpha", "MPEG-TS carries no alpha: send Matroska or NUT (tcp:// or -), or use --key-to");
  std::string code = parsed.Value("--codec").value_or(alpha ? "FFV1" : "avc1");
  if (code.size() > 4)
    return UsageError(err, "--codec", "'" + code + "' is longer than four characters");
  code.resize(4, ' ');
  fill.codec = FindLiveCodec(fill.container, code.c_str());
  if (!fill.codec)
    return UsageError(err, "--codec",
                      "'" + code + "' cannot be streamed there; the compressors are " + LiveCodecList(fill.container));
  if (!CodecAvailable(*fill.codec))
    return InputError(err, "--codec",
                      "'" + code + "' needs " + fill.codec->encoder + ", which this system's libavcodec lacks");
  if (alpha && !CodecCarriesAlpha(*fill.codec))
    return UsageError(err, "--alpha", std::string(fill.codec->name) + " drops the alpha: use FFV1 or png");
  // A key is made from the fill's alpha, so the fill is rendered with it.
  fill.bitsPerPixel = alpha || !options.keyAddress.empty() ? 32 : 24;
  if (const auto quality = parsed.Value("--quality")) {
    const auto value = ParseInteger(*quality);
    if (!value || *value < 0 || *value > 100)
      return UsageError(err, "--quality", "'" + *quality + "' is not a whole number from 0 to 100");
    fill.quality = *value;
  }
  if (const auto morph = parsed.Value("--morph")) {
    const auto value = ParseInteger(*morph);
    if (!value || *value < 0 || *value > 3000)
      return UsageError(err, "--morph", "'" + *morph + "' is not a number of frames from 0 to 3000");
    options.morphFrames = *value;
  }
  std::optional<int> rate;
  if (const auto text = parsed.Value("--rate")) {
    rate = ParseInteger(*text);
    if (!rate || (*rate != 2997 && *rate != 2500 && *rate != 2397))
      return UsageError(err, "--rate", "'" + *text + "' is not 2997, 2500 or 2397");
  }

  BatchShow show;
  show.UseFrameRate(rate);
  if (!show.Load(showPath, err, status))
    return status;
  if (!ReadAspect(parsed, *show, err, status))
    return status;
  fill.rate = MovieRate{gFrameRate, parsed.Has("--rate-exact")};
  if (!parsed.Has("--morph"))
    options.morphFrames = gFrameRate / 200; // half a second
  DefaultFrameSize(gFrameRate, fill.width, fill.height);
  if (!ReadFrameSize(parsed, fill.width, fill.height, err, status))
    return status;
  DisplayAspectFor(show->aspectRatio, fill.picture.aspectX, fill.picture.aspectY);
  if (const auto text = parsed.Value("--field-order")) {
    if (*text != "upper" && *text != "lower")
      return UsageError(err, "--field-order", "'" + *text + "' is not upper or lower");
    fill.picture.fields = *text == "upper" ? FieldOrder::kUpperFirst : FieldOrder::kLowerFirst;
  } else if (parsed.Has("--fields")) {
    fill.picture.fields = FieldOrderForHeight(fill.height);
  }
  options.end = show->keyFrames[show->keyFrameCount - 1].frame;
  const int last = show->maxFrame;
  if (!ReadTimecode(parsed, "--start", options.start, last, err, status) ||
      !ReadTimecode(parsed, "--end", options.end, last, err, status) ||
      !ReadTimecode(parsed, "--hold", options.hold, last, err, status))
    return status;
  if (parsed.Has("--for")) {
    int ticks = 0;
    if (!ReadTimecode(parsed, "--for", ticks, INT32_MAX, err, status))
      return status;
    options.stopAfter = ticks;
  }

  std::string why;
  if (!AttachBatchRenderer(*show, fill.width, fill.height, why))
    return InputError(err, showPath, why);
  // A receiver that goes away is an error of the send, not a signal that ends the process.
  std::signal(SIGPIPE, SIG_IGN);
  CPlayout playout(*show, options, ApplyChangeText);
  if (!playout.Open(why))
    return InputError(err, "play", why);
  // Before any other thread starts, so that every one of them leaves the signals to it.
  SignalThread signals(playout, err);

  CControlServer control;
  if (const auto where = parsed.Value("--control")) {
    const std::vector<std::string> allowed = SplitList(parsed.Value("--control-allow").value_or(""));
    if (!control.Start(
            *where, allowed, [&](const std::string& line) { return playout.Command(line); }, why))
      return UsageError(err, "--control", why);
    if (&err == &std::cerr)
      err << "plotvane-cli: play: control on port " << control.Port() << std::endl;
  }
  std::mutex complaints;
  CDataWatcher watcher;
  if (const auto watch = parsed.Value("--watch")) {
    const std::string path = *watch;
    const auto take = [&playout, path](const std::string& text, std::string& reason) {
      return playout.ChangeData(path, text, reason);
    };
    const auto complain = [&err, &complaints](const std::string& reason) {
      std::lock_guard<std::mutex> lock(complaints);
      err << "plotvane-cli: " << reason << std::endl;
    };
    // What the file holds now goes on air from the first frame.
    std::string text;
    if (!ReadDataText(path, text))
      return InputError(err, path, CannotRead(path));
    if (!playout.LoadData(path, text, why))
      return InputError(err, path, why);
    if (!watcher.Start(path, take, complain, why))
      return InputError(err, path, why);
  }

  const bool played = playout.Run(why);
  const int signal = signals.Signal();
  watcher.Stop();
  control.Stop();
  const PlayoutStatus done = playout.Status();
  out << fill.address << ": sent " << done.sent << ", repeated " << done.repeated << ", late " << done.late
      << ", skipped " << done.skipped << "\n";
  if (!played)
    return InputError(err, "play", why);
  return signal ? 128 + signal : kExitOk;
}
