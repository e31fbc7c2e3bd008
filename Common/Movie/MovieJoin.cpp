#include "MovieJoin.h"

#include "MovieOutput.h"
#include "MovieWriter.h"
#include "PictureSequence.h"

extern "C" {
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace {

JoinResult Refused(const std::string& subject, const std::string& reason) {
  JoinResult result;
  result.subject = subject;
  result.reason = reason;
  return result;
}

// A segment's bytes, mapped read-only and in memory at once, with zeroed room past the end for
// what libavcodec may read beyond a frame: its frames are written to the movie from here, so
// each byte is copied once, into the movie's file.
class MappedFile {
public:
  MappedFile() = default;
  ~MappedFile() { Unmap(); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool Map(const std::string& path) {
    Unmap();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    const bool mapped = fd >= 0 && fstat(fd, &info) == 0 && MapFrom(fd, static_cast<size_t>(info.st_size));
    const int error = errno;
    if (fd >= 0)
      close(fd);
    errno = error;
    return mapped;
  }
  const unsigned char* Data() const { return data_; }
  size_t Size() const { return size_; }

private:
  bool MapFrom(int fd, size_t size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t room = (size + AV_INPUT_BUFFER_PADDING_SIZE + page - 1) / page * page;
    void* at = mmap(nullptr, room, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
      return false;
    data_ = static_cast<const unsigned char*>(at);
    size_ = size;
    mapped_ = room;
    if (size == 0 || mmap(at, size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0) != MAP_FAILED)
      return true;
    // A file system that maps no files: the bytes are read instead.
    munmap(at, room);
    at = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    data_ = at == MAP_FAILED ? nullptr : static_cast<const unsigned char*>(at);
    for (size_t done = 0; data_ && done < size;) {
      const ssize_t n = pread(fd, static_cast<unsigned char*>(at) + done, size - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        if (n == 0)
          errno = EIO; // the file grew shorter while it was read
        Unmap();
        return false;
      }
      done += static_cast<size_t>(n);
    }
    return data_ != nullptr;
  }

  void Unmap() {
    if (data_)
      munmap(const_cast<unsigned char*>(data_), mapped_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
  }

  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
  size_t mapped_ = 0;
};

// Where a frame of a segment lies in its file.
struct FramePlace {
  int64_t at = 0;
  int size = 0;
  bool key = false;
};

struct InputCloser {
  void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

// One segment file, open for its packets.
struct Segment {
  std::string path;
  Input input;
  int stream = -1;
  MovieWriterOptions options;
  int width = 0;
  int height = 0;
  int bits = 0;
};

std::string OpenSegment(Segment& segment) {
  if (!IsRegularFile(segment.path.c_str()))
    return std::string("cannot read: ") + (errno ? std::strerror(errno) : "not a regular file");
  AVFormatContext* format = nullptr;
  // The name tells the kind (as it told the writer), so the contents need not be probed for it.
  const AVInputFormat* kind = av_find_input_format(MovieKindForPath(segment.path.c_str()) == kMovieAvi ? "avi" : "mov");
  if (avformat_open_input(&format, segment.path.c_str(), kind, nullptr) < 0)
    return "cannot be read as a movie";
  segment.input.reset(format);
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && segment.stream < 0)
      segment.stream = static_cast<int>(i);
  const AVDictionaryEntry* comment = av_dict_get(format->metadata, "comment", nullptr, 0);
  if (segment.stream < 0 || !comment ||
      !ReadSegmentTag(comment->value, segment.options, segment.width, segment.height, segment.bits))
    return "is not a segment of a movie (render --segments or --frames makes them)";
  const AVCodecParameters* codec = format->streams[segment.stream]->codecpar;
  if (codec->width != segment.width || codec->height != segment.height)
    return "holds frames of another size than its comment says";
  return {};
}

// The places of the segment's frames in order, from the index its demuxer read when it opened
// the file (the sample table of a QuickTime movie, the idx1 or OpenDML index of an AVI), each
// checked to lie inside the file; "" when they do, else why not.
std::string FramePlaces(Segment& s, const MappedFile& bytes, std::vector<FramePlace>& places) {
  AVStream* stream = s.input->streams[s.stream];
  // An AVI index points at each frame's chunk: its code ("00dc", "00db") and size come first.
  const bool chunks = std::strcmp(s.input->iformat->name, "avi") == 0;
  const int count = avformat_index_get_entries_count(stream);
  places.clear();
  places.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
    FramePlace place;
    place.at = entry->pos + (chunks ? 8 : 0);
    place.size = entry->size;
    place.key = (entry->flags & AVINDEX_KEYFRAME) != 0;
    if (entry->pos < 0 || place.size < 0 || place.at + place.size > static_cast<int64_t>(bytes.Size()))
      return "holds frame " + std::to_string(i + 1) + " past its end (a segment cut short?)";
    if (chunks) {
      const unsigned char* header = bytes.Data() + entry->pos;
      const uint32_t size = header[4] | header[5] << 8 | header[6] << 16 | static_cast<uint32_t>(header[7]) << 24;
      if (header[2] != 'd' || size != static_cast<uint32_t>(place.size))
        return "has an index that does not match its frames";
    }
    places.push_back(place);
  }
  return {};
}

// Why b cannot follow in the movie of a ("" when it can), by what users check first.
std::string Mismatch(const Segment& a, const Segment& b) {
  const MovieWriterOptions& x = a.options;
  const MovieWriterOptions& y = b.options;
  if (a.width != b.width || a.height != b.height)
    return "its frames are " + std::to_string(b.width) + "x" + std::to_string(b.height) + ", not " +
           std::to_string(a.width) + "x" + std::to_string(a.height) + " as in " + a.path;
  if (a.bits != b.bits || x.compressor.alpha != y.compressor.alpha)
    return std::string(b.bits == 32 ? "it has alpha and " : "it has no alpha and ") + a.path +
           (a.bits == 32 ? " has" : " has not");
  if (!(x.rate == y.rate)) {
    const auto written = [](MovieRate rate) {
      return std::to_string(rate.TimeScale()) + "/" + std::to_string(rate.FrameTicks());
    };
    return "its rate is written " + written(y.rate) + " frames a second, " + a.path + "'s " + written(x.rate);
  }
  if (std::strcmp(x.compressor.code, y.compressor.code) != 0 || x.quality != y.quality ||
      x.compressor.quality != y.compressor.quality || x.compressor.keyFrameInterval != y.compressor.keyFrameInterval)
    return std::string("it was compressed otherwise than ") + a.path + " (compressor '" + y.compressor.code +
           "' against '" + x.compressor.code + "', or its quality or key frames)";
  if (x.picture.fields != y.picture.fields)
    return "its fields are not those of " + a.path;
  if (x.picture.aspectX != y.picture.aspectX || x.picture.aspectY != y.picture.aspectY)
    return "it is drawn for another shape than " + a.path;
  if (x.segment.total != y.segment.total)
    return "it is a segment of a movie of " + std::to_string(y.segment.total) + " frames, " + a.path + " of one of " +
           std::to_string(x.segment.total);
  return {};
}

std::string Frames(long first, long last) {
  return first == last ? "frame " + std::to_string(first)
                       : "frames " + std::to_string(first) + " to " + std::to_string(last);
}

// The segments in movie order, each following on the one before, from the first frame to the
// last; "" when they do, else why not (subject names the file).
std::string CheckOrder(std::vector<Segment>& segments, std::string& subject) {
  std::stable_sort(segments.begin(), segments.end(),
                   [](const Segment& a, const Segment& b) { return a.options.segment.first < b.options.segment.first; });
  long next = 0;
  for (const Segment& s : segments) {
    subject = s.path;
    const MovieSegment& part = s.options.segment;
    if (part.first > next)
      return "the movie's " + Frames(next, part.first - 1) + " are in no segment given";
    if (part.first < next)
      return "its " + Frames(part.first, std::min(part.last, next - 1)) + " are in another segment too";
    next = part.last + 1;
  }
  const long total = segments.front().options.segment.total;
  if (next < total) {
    subject = segments.back().path;
    return "the movie's " + Frames(next, total - 1) + " are in no segment given";
  }
  return {};
}

JoinResult JoinMovies(const std::string& path, std::vector<Segment>& segments, bool replace) {
  for (Segment& s : segments)
    if (std::string problem = OpenSegment(s); !problem.empty())
      return Refused(s.path, problem);
  for (size_t i = 1; i < segments.size(); ++i)
    if (std::string problem = Mismatch(segments[0], segments[i]); !problem.empty())
      return Refused(segments[i].path, problem);
  std::string subject;
  if (std::string problem = CheckOrder(segments, subject); !problem.empty())
    return Refused(subject, problem);

  const Segment& first = segments.front();
  MovieWriterOptions options = first.options;
  options.segment = MovieSegment{};
  options.frameCount = first.options.segment.total;
  options.compressedFrames = true;
  const CDib image(first.width, first.height, first.bits);
  std::unique_ptr<CMovieWriter> writer = MakeMovieWriter(path.c_str(), options);
  if (!writer)
    return Refused(path, "cannot be written as this kind of movie");
  const CodecEntry* codec = MovieCodecFor(writer->Kind(), options.compressor.code);
  const bool keyFrames = codec && !codec->intraOnly;
  CMovieOutput movie;
  if (!movie.Open(std::move(writer), path, image, options))
    return Refused(path, "cannot write: " + movie.Reason());
  auto fail = [&](const std::string& who, const std::string& reason) {
    movie.Discard();
    return Refused(who, reason);
  };
  AVPacket* packet = av_packet_alloc();
  const std::unique_ptr<AVPacket, void (*)(AVPacket*)> owned(packet, [](AVPacket* p) { av_packet_free(&p); });
  long frames = 0;
  MappedFile bytes;
  std::vector<FramePlace> places;
  for (Segment& s : segments) {
    const long expected = s.options.segment.last - s.options.segment.first + 1;
    if (!bytes.Map(s.path))
      return fail(s.path, std::string("cannot read: ") + std::strerror(errno));
    if (std::string problem = FramePlaces(s, bytes, places); !problem.empty())
      return fail(s.path, problem);
    const long got = static_cast<long>(places.size());
    if (got == 0)
      return fail(s.path, "has no index of its frames (an unfinished segment?)");
    if (got != expected)
      return fail(s.path, "holds " + std::to_string(got) + " frames where its comment says " +
                            std::to_string(expected) + " (an unfinished segment?)");
    // QuickTime keeps H.264 as length-prefixed units, which its writer makes of the start-code
    // units the encoder hands over: the frames go back to that form first.
    AVBSFContext* annexB = nullptr;
    const AVCodecParameters* codecpar = s.input->streams[s.stream]->codecpar;
    if (codecpar->codec_id == AV_CODEC_ID_H264 && codecpar->extradata_size > 0 && codecpar->extradata[0] == 1) {
      const AVBitStreamFilter* filter = av_bsf_get_by_name("h264_mp4toannexb");
      if (!filter || av_bsf_alloc(filter, &annexB) < 0 || avcodec_parameters_copy(annexB->par_in, codecpar) < 0 ||
          av_bsf_init(annexB) < 0) {
        av_bsf_free(&annexB);
        return fail(s.path, "its H.264 frames cannot be taken apart (libavcodec lacks h264_mp4toannexb)");
      }
    }
    const std::unique_ptr<AVBSFContext, void (*)(AVBSFContext*)> filterOwned(annexB,
                                                                            [](AVBSFContext* f) { av_bsf_free(&f); });
    if (keyFrames && !places.empty() && !places.front().key)
      return fail(s.path, "does not start with a key frame, so it cannot be joined without re-encoding");
    for (const FramePlace& place : places) {
      const unsigned char* data = bytes.Data() + place.at;
      int size = place.size;
      if (annexB) {
        // The filter keeps what it is sent: it gets a copy of its own.
        if (av_new_packet(packet, size) < 0)
          return fail(s.path, "cannot take its H.264 frames apart: out of memory");
        std::memcpy(packet->data, data, static_cast<size_t>(size));
        if (av_bsf_send_packet(annexB, packet) < 0 || av_bsf_receive_packet(annexB, packet) < 0) {
          av_packet_unref(packet);
          return fail(s.path, "holds an H.264 frame that cannot be taken apart");
        }
        data = packet->data;
        size = packet->size;
      }
      const bool written = movie.AddPacket(data, size, place.key);
      av_packet_unref(packet);
      if (!written)
        return fail(path, "cannot write: " + movie.Reason());
    }
    frames += got;
  }
  if (!movie.Close() || !movie.Place(replace))
    return fail(path, "cannot finish the movie: " + movie.Reason());
  JoinResult result;
  result.joined = true;
  result.frames = frames;
  return result;
}

// The pictures of sequence path that exist, by number: its names differ from one number to the
// next only in the digits.
std::map<long, std::string> PicturesOf(const std::string& path) {
  std::map<long, std::string> pictures;
  const std::string zero = SequencePictureName(path, 0);
  const std::string nines = SequencePictureName(path, 99999);
  size_t begin = 0;
  while (begin < zero.size() && zero[begin] == nines[begin])
    ++begin;
  size_t end = zero.size();
  while (end > begin && zero[end - 1] == nines[end - 1 + nines.size() - zero.size()])
    --end;
  const size_t slash = zero.rfind('/', begin);
  const std::string folder = slash == std::string::npos ? "." : zero.substr(0, slash == 0 ? 1 : slash);
  const std::string prefix = zero.substr(slash == std::string::npos ? 0 : slash + 1, begin - (slash == std::string::npos ? 0 : slash + 1));
  const std::string suffix = zero.substr(end);
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir)
    return pictures;
  const size_t digits = end - begin;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + digits + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string number = name.substr(prefix.size(), digits);
    if (number.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const long index = std::stol(number);
    const std::string whole = (slash == std::string::npos ? "" : folder + "/") + name;
    if (SequencePictureName(path, index) == whole || SequencePictureName(path, index) == "./" + name)
      pictures[index] = whole;
  }
  return pictures;
}

JoinResult JoinSequences(const std::string& path, const std::vector<std::string>& segments) {
  // Each segment's pictures, which must be one run of numbers; together every number from 0.
  std::map<long, std::string> all;
  std::vector<std::pair<long, std::string>> runs;
  for (const std::string& segment : segments) {
    const std::map<long, std::string> pictures = PicturesOf(segment);
    if (pictures.empty())
      return Refused(segment, "has no pictures");
    const long first = pictures.begin()->first;
    const long last = pictures.rbegin()->first;
    if (static_cast<long>(pictures.size()) != last - first + 1)
      return Refused(segment, "misses pictures between " + std::to_string(first) + " and " + std::to_string(last));
    for (const auto& [index, name] : pictures) {
      if (all.count(index) && all[index] != name)
        return Refused(name, "is picture " + std::to_string(index) + " of another segment too");
      all[index] = name;
    }
    runs.emplace_back(first, segment);
  }
  long expected = 0;
  for (const auto& [index, name] : all) {
    if (index != expected)
      return Refused(path, "pictures " + std::to_string(expected) + " to " + std::to_string(index - 1) +
                             " are in no segment given");
    ++expected;
  }
  // The same size and depth throughout: one picture of each segment is read.
  int width = 0;
  int height = 0;
  int bits = 0;
  for (const auto& [first, segment] : runs) {
    CDib picture(16, 16, 24);
    FileSpec spec;
    if (!spec.SetPath(all[first].c_str()) || picture.LoadFile(spec, false) != kLoadFileLoaded)
      return Refused(all[first], "cannot be read as a picture");
    if (width == 0) {
      width = picture.Width();
      height = picture.Height();
      bits = picture.BitsPerPixel();
    } else if (picture.Width() != width || picture.Height() != height || picture.BitsPerPixel() != bits) {
      return Refused(all[first], "is not of the size and depth of the first segment's pictures");
    }
  }
  for (const auto& [index, name] : all) {
    const std::string target = SequencePictureName(path, index);
    if (target != name && std::rename(name.c_str(), target.c_str()) != 0)
      return Refused(target, std::string("cannot move ") + name + " there: " + std::strerror(errno));
  }
  JoinResult result;
  result.joined = true;
  result.frames = static_cast<long>(all.size());
  return result;
}

} // namespace

JoinResult JoinMovieSegments(const std::string& path, const std::vector<std::string>& segments, bool replace) {
  if (segments.empty())
    return Refused("join", "needs the segments to join");
  const MovieKind kind = MovieKindForPath(path.c_str());
  for (const std::string& segment : segments) {
    if (segment == path && kind != kMovieSequence)
      return Refused(segment, "is the movie to write: name the joined movie otherwise");
    if (MovieKindForPath(segment.c_str()) != kind)
      return Refused(segment, "is another kind of file than " + path);
  }
  if (kind == kMovieSequence)
    return JoinSequences(path, segments);
  if (kind != kMovieAvi && kind != kMovieQuickTime)
    return Refused(path, "DPS and VideoToaster movies cannot be joined (their libraries take frames, not parts)");
  std::vector<Segment> parts(segments.size());
  for (size_t i = 0; i < segments.size(); ++i)
    parts[i].path = segments[i];
  return JoinMovies(path, parts, replace);
}
