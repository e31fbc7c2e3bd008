// One libavcodec compressor fed with the program's images, shared by the AVI and QuickTime writers.
#pragma once

#include "../CDib/CDib.h"
#include "../CDib/FrameOps.h"
#include "CodecTable.h"
#include "MovieFault.h"

#include <cstdint>
#include <functional>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// How a movie's frames are to be shown, written into the file's headers.
struct MoviePicture {
  FieldOrder fields = FieldOrder::kProgressive;
  // The display aspect of the whole frame (4:3 or 16:9); 0 leaves the pixels square.
  int aspectX = 0;
  int aspectY = 0;
};

// Frames between key frames when the user chose no interval.
constexpr int kDefaultKeyFrameInterval = 250;

// Takes each finished packet; returning false stops the encoding with a write fault.
using PacketSink = std::function<bool(const AVPacket& packet)>;

class CVideoEncoder {
public:
  CVideoEncoder() = default;
  ~CVideoEncoder() { Close(); }
  CVideoEncoder(const CVideoEncoder&) = delete;
  CVideoEncoder& operator=(const CVideoEncoder&) = delete;

  // rate: hundredths of a frame per second; packets carry time stamps in frames (time base
  // 100 / rate, reduced). quality 0 to 100. globalHeader puts parameter sets in the extradata (QuickTime).
  // keyFrameInterval: frames from one key frame to the next for a compressor that is not
  // intra-only; 0 or less takes kDefaultKeyFrameInterval. fields: how the frames were drawn; H.264
  // then codes them as two fields in that order where its 4:2:0 layout allows (a height that is
  // a multiple of 4), so decoders read the field order from the stream itself.
  MovieFault Open(const CodecEntry& codec, int width, int height, int bitsPerPixel, int rate, int quality,
                  bool globalHeader, int keyFrameInterval = 0, FieldOrder fields = FieldOrder::kProgressive);
  // Compresses image (the opened size and depth, bottom row first) as frame index.
  MovieFault Encode(const CDib& image, int64_t index, const PacketSink& sink);
  // Hands over the packets the compressor still holds; the encoder takes no frames afterwards.
  MovieFault Flush(const PacketSink& sink);
  void Close();
  // Threads that turn each image into the compressor's pixels, for the next Open: 0 (the default)
  // one a processor. The pixels are the same whatever the number.
  void SetConversionThreads(int threads) { conversionThreads_ = threads; }

  bool IsOpen() const { return context_ != nullptr; }
  // Owned by the encoder; null while closed.
  AVCodecContext* Context() const { return context_; }

private:
  MovieFault Drain(const PacketSink& sink);

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVFrame* source_ = nullptr; // points into the image being encoded
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int bits_ = 0;
  bool flushed_ = false;
  int conversionThreads_ = 0;
};

// The compressor's quality knob for a 0 to 100 quality (100 best).
int MjpegScaleFor(int quality);  // 1 (best) to 31
int H264RateFactorFor(int quality); // constant rate factor 10 (best) to 51
