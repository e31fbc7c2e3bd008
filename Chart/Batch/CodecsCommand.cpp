#include "BatchSupport.h"

#include "../../Common/Movie/CompanionAbi.h"
#include "../../Common/Movie/CompanionLibrary.h"
#include "../../Common/Movie/MovieWriter.h"

#include <ostream>

namespace {

void ListCodecs(std::ostream& out, const char* title, MovieKind kind) {
  out << title << "\n";
  const char* fallback = DefaultCodecFor(kind, "");
  for (const CodecEntry* entry : MovieCodecsFor(kind)) {
    const bool isDefault = std::string(entry->code) == fallback;
    out << "  '" << entry->code << "'" << std::string(4 - std::string(entry->code).size(), ' ') << "  "
        << entry->name << (entry->lossless ? ", lossless" : "") << (CodecCarriesAlpha(*entry) ? ", alpha" : "")
        << (isDefault ? " (default)" : "")
        << (CodecAvailable(*entry) ? "" : std::string(" -- not available: libavcodec lacks ") + entry->encoder) << "\n";
  }
}

const char* Presence(const char* library) {
  CCompanionLibrary loaded;
  return loaded.Load(library) ? "installed" : "not installed";
}

} // namespace

int RunCodecs(const BatchArgs& args, std::ostream& out, std::ostream& err) {
  if (!args.empty())
    return UsageError(err, "codecs", "takes no arguments");
  out << "Give the code to plotvane-cli render with --codec.\n\n";
  ListCodecs(out, "AVI files (.avi):", kMovieAvi);
  out << "\n";
  ListCodecs(out, "QuickTime movies (.mov):", kMovieQuickTime);
  out << "\n";
  ListCodecs(out, "MP4 movies (.mp4):", kMovieMp4);
  out << "\n";
  ListCodecs(out, "Matroska movies (.mkv, and - for standard output, or NUT there with --nut):", kMovieMatroska);
  out << "\nDPS files (.dps): Motion JPEG through " << kMjpegEncoderLibrary << " ("
      << Presence(kMjpegEncoderLibrary) << ") and " << kDpsMakerLibrary << " (" << Presence(kDpsMakerLibrary)
      << "); 720x486, or 720x576 at 25 fps\n";
  out << "VideoToaster files (.rtv): through " << kVideoToasterLibrary << " (" << Presence(kVideoToasterLibrary)
      << ")\n";
  out << "Picture sequences (.png, .tga, .tif): one picture a frame, NAME_00000.png on or a %05d in the name; "
         "alpha in all three\n";
  out << "Companion libraries are looked for in";
  for (const std::string& folder : CompanionFolders())
    out << " " << folder << ",";
  out << " then on the system's library path.\n";
  return kExitOk;
}
