// plotvane-cli join OUT SEGMENT...: a movie rendered in segments made one again, without
// re-encoding.
#include "BatchSupport.h"

#include "../../Common/Movie/MovieJoin.h"
#include "../../Common/Movie/MovieWriter.h"

#include <sys/stat.h>

int RunJoin(const BatchArgs& args, std::ostream& out, std::ostream& err) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!ParseArgs(args, {}, {"--force"}, parsed, err, status))
    return status;
  if (parsed.positional.size() < 2)
    return UsageError(err, "join", "needs the movie and its segments: plotvane-cli join OUT.mov PART1.mov PART2.mov ...");
  const std::string& path = parsed.positional[0];
  const std::vector<std::string> segments(parsed.positional.begin() + 1, parsed.positional.end());
  struct stat existing {};
  if (!parsed.Has("--force") && MovieKindForPath(path.c_str()) != kMovieSequence && stat(path.c_str(), &existing) == 0)
    return InputError(err, path, "already exists (use --force to replace it)");
  const JoinResult joined = JoinMovieSegments(path, segments, parsed.Has("--force"));
  if (!joined.joined)
    return InputError(err, joined.subject, joined.reason);
  out << path << ": " << joined.frames << (MovieKindForPath(path.c_str()) == kMovieSequence ? " pictures" : " frames")
      << " from " << segments.size() << (segments.size() == 1 ? " segment" : " segments") << "\n";
  return kExitOk;
}
