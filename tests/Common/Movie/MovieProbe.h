// Test helpers: synthetic frames, and a real reader (ffprobe, ffmpeg) to check the files we write.
#pragma once

#include "Common/CDib/CDib.h"
#include "Common/Movie/MovieWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>
#include <filesystem>

namespace movietest {

// A file reference to path.
inline FileSpec SpecOf(const std::string& path) {
  FileSpec spec;
  spec.SetPath(path.c_str());
  return spec;
}

// Writer options: the rate in hundredths, the compressor's code and the quality.
inline MovieWriterOptions WriterOptions(int hundredths, const char* code = "", int quality = 100) {
  MovieWriterOptions options;
  options.rate = MovieRate{hundredths};
  std::snprintf(options.compressor.code, sizeof options.compressor.code, "%s", code);
  options.quality = quality;
  return options;
}

// A frame whose every pixel depends on its place and on seed; smooth when asked, so lossy
// compressors come close.
inline void FillFrame(CDib& image, int seed, bool smooth = false) {
  const int bytes = image.BitsPerPixel() / 8;
  for (int y = 0; y < image.Height(); ++y) {
    uint8_t* row = image.Row(y);
    for (int x = 0; x < image.Width(); ++x) {
      uint8_t* p = row + x * bytes;
      if (smooth) {
        p[0] = static_cast<uint8_t>(x * 255 / image.Width());
        p[1] = static_cast<uint8_t>(y * 255 / image.Height());
        p[2] = static_cast<uint8_t>(seed * 37);
      } else {
        p[0] = static_cast<uint8_t>(x * 7 + seed);
        p[1] = static_cast<uint8_t>(y * 5 + seed * 3);
        p[2] = static_cast<uint8_t>(x + y + seed * 11);
      }
      if (bytes == 4)
        p[3] = static_cast<uint8_t>(seed);
    }
  }
}

inline std::string Run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[65536];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

// ffprobe's key=value lines for the first video stream, frames counted by decoding.
inline std::map<std::string, std::string> Probe(const std::string& path) {
  const std::string text = Run("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                               "stream=codec_name,codec_tag_string,width,height,r_frame_rate,time_base,nb_read_frames "
                               "-of default=noprint_wrappers=1 '" + path + "' 2>&1");
  std::map<std::string, std::string> fields;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    const std::string line = text.substr(at, end - at);
    const size_t equals = line.find('=');
    if (equals != std::string::npos)
      fields[line.substr(0, equals)] = line.substr(equals + 1);
    at = end + 1;
  }
  return fields;
}

// Packet durations of the first video stream, in its time base.
inline std::vector<long> PacketDurations(const std::string& path) {
  const std::string text = Run("ffprobe -v error -select_streams v:0 -show_entries packet=duration -of csv=p=0 '" +
                               path + "'");
  std::vector<long> durations;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    if (end > at)
      durations.push_back(std::atol(text.substr(at, end - at).c_str()));
    at = end + 1;
  }
  return durations;
}

// Positions of the key-frame packets of the first video stream, from 0.
inline std::vector<int> KeyFrameIndices(const std::string& path) {
  const std::string text = Run("ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 '" +
                               path + "'");
  std::vector<int> keys;
  int index = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    if (end > at) {
      if (text[at] == 'K')
        keys.push_back(index);
      ++index;
    }
    at = end + 1;
  }
  return keys;
}

// While it lives, files this process writes may grow to at most bytes: the system then refuses
// the write part-way, as a full disk would (the signal it would send is ignored).
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

// Every frame decoded by ffmpeg as 24-bit blue, green, red rows, top row first, unpadded.
inline std::string DecodeBgr(const std::string& path) {
  return Run("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt bgr24 -");
}

// One stream entry of ffprobe for the first video stream (pix_fmt, field_order, display_aspect_ratio).
inline std::string StreamEntry(const std::string& path, const std::string& entry) {
  std::string text = Run("ffprobe -v error -select_streams v:0 -show_entries stream=" + entry +
                         " -of default=noprint_wrappers=1:nokey=1 '" + path + "'");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

// Every frame's alpha decoded by ffmpeg, one byte a pixel, top row first.
inline std::string DecodeAlpha(const std::string& path) {
  return Run("ffmpeg -v error -i '" + path + "' -vf alphaextract -f rawvideo -pix_fmt gray -");
}

// Every frame decoded as one grey byte a pixel (the key movie's pictures are grey already).
inline std::string DecodeGrey(const std::string& path) {
  return Run("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt gray -");
}

// The image as ffmpeg's bgr24 output lays it out: top row first, no padding, no alpha.
inline std::string TopDownBgr(const CDib& image) {
  std::string out;
  const int bytes = image.BitsPerPixel() / 8;
  for (int y = image.Height() - 1; y >= 0; --y) {
    const uint8_t* row = image.Row(y);
    for (int x = 0; x < image.Width(); ++x)
      out.append(reinterpret_cast<const char*>(row + x * bytes), 3);
  }
  return out;
}

inline double MeanDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty())
    return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    sum += std::abs(static_cast<int>(static_cast<uint8_t>(a[i])) - static_cast<int>(static_cast<uint8_t>(b[i])));
  return sum / static_cast<double>(a.size());
}

// A path in a folder of the running test's own: ctest runs tests side by side.
inline std::string TempPath(const std::string& name) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string folder = std::string(PV_BINARY_DIR) + "/tests/movie-output/" +
                             (test ? std::string(test->test_suite_name()) + "." + test->name() : "shared");
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder + "/" + name;
}

inline bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

inline std::string ReadFile(const std::string& path) {
  std::string out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      out.append(buffer, got);
    std::fclose(f);
  }
  return out;
}

} // namespace movietest
