#include "Commands.h"

#include "BatchSupport.h"

#include "../../Common/CrossPlatform/Messages.h"
#include "../../Common/CrossPlatform/Prefs.h"

#include <cstring>
#include <ostream>

const BatchCommand kBatchCommands[] = {
    {"new", "OUT.pvn [--force]", "write a default show", RunNew},
    {"info", "SHOW.pvn", "print the show as JSON", RunInfo},
    {"eval", "SHOW.pvn (--frame N | --frames A:B) [--rate 2997|2500|2397]",
     "print the evaluated chart state of frames as JSON", RunEval},
    {"import", "SHOW.pvn DATA.txt|DATA.csv [--at COL,ROW] [--csv] [--csv-separator C] [--replace] [-o OUT.pvn]",
     "lay tab-delimited or CSV data over the data grid (--replace: empty the rest first) and save",
     RunImport},
    {"apply", "SHOW.pvn CHANGES.json|- [-o OUT.pvn]",
     "set the settings, keyframes and data given as JSON (the keys info prints) and save", RunApply},
    {"frame", "SHOW.pvn --frame N [--size WxH] [--rate 2997|2500|2397] [--alpha] [--aspect 4:3|16:9] -o OUT.png|.bmp|.tga",
     "render one frame as a movie frame and write it as a picture", RunFrame},
    {"render",
     "SHOW.pvn OUT.avi|.mov|.dps|.rtv|.png|.tga|.tif [--size WxH] [--start TC] [--end TC] [--hold TC] [--fps F] "
     "[--quality Q] [--reverse] [--codec FOURCC] [--rate R] [--alpha] [--key KEY_OUT] [--fields] "
     "[--field-order upper|lower] [--aspect 4:3|16:9] [--jobs N] [--force]",
     "render the movie the Make Movie command would (codes: plotvane-cli codecs)", RunRender},
    {"codecs", "", "list the compressors each kind of movie file offers", RunCodecs},
    {nullptr, nullptr, nullptr, nullptr},
};

namespace {

void PrintUsage(std::ostream& to) {
  to << "usage: plotvane-cli COMMAND ARGUMENTS\n\ncommands:\n";
  for (const BatchCommand* c = kBatchCommands; c->name; ++c)
    to << "  " << c->name << " " << c->usage << "\n      " << c->summary << "\n";
}

// Messages the show would put in a box (a background that does not load) go to stderr.
class BatchMessages : public MessageHandler {
public:
  explicit BatchMessages(std::ostream& err) : err_(err) {}
  void Show(const char* text) override { err_ << "plotvane-cli: " << text << "\n"; }
  int AskYesNoCancel(const char*, const char*) override { return -1; }
  bool AskYesNo(const char*, const char*) override { return false; }

private:
  std::ostream& err_;
};

} // namespace

int RunBatch(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  if (argc < 2) {
    PrintUsage(err);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(out);
    return kExitOk;
  }
  const BatchCommand* command = nullptr;
  for (const BatchCommand* c = kBatchCommands; c->name; ++c)
    if (name == c->name)
      command = c;
  if (!command) {
    UsageError(err, name, "unknown command (try plotvane-cli --help)");
    return kExitUsage;
  }
  BatchArgs args(argv + 2, argv + argc);
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      out << "usage: plotvane-cli " << command->name << " " << command->usage << "\n";
      return kExitOk;
    }
  }

  LoadPrefs();
  BatchMessages messages(err);
  MessageHandler* previous = SetMessageHandler(&messages);
  int status;
  try {
    status = command->run(args, out, err);
  } catch (const std::exception& e) {
    status = InputError(err, command->name, std::string("internal error: ") + e.what());
  }
  SetMessageHandler(previous);
  out.flush();
  return status;
}
