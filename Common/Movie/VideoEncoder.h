// One libavcodec compressor fed with the program's images, shared by the AVI and QuickTime writers.
#pragma once

#include "../CDib/CDib.h"
#include "../CDib/FrameOps.h"
#include "CodecTable.h"
#include "MovieFault.h"
#include "MovieRate.h"

#include <cstdint>
#include <functional>
#include <memory>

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

// The shape of one pixel that makes the frame show at the picture's display aspect: the sample
// aspect every stream and container of the movie carries. 1:1 when the picture has none.
void SampleAspectFor(const MoviePicture& picture, int width, int height, int& num, int& den);

// The colour a movie's frames are coded in, as the H.264 VUI, ProRes frame headers, the QuickTime
// colr atom and Matroska's colour elements say it. YUV: BT.709 from 720 lines up, BT.601 below
// (SMPTE 170M at 525-line heights, BT.470 BG at 576 and other SD ones), limited range; the JPEG
// compressors keep JPEG's own BT.601 matrix at full range. RGB compressors: full range, BT.709 primaries
// and transfer (what the rendered sRGB picture is), RGB matrix.
struct MovieColour {
  int primaries = 0; // libavutil's AVColorPrimaries
  int transfer = 0;  // AVColorTransferCharacteristic
  int matrix = 0;    // AVColorSpace
  int range = 0;     // AVColorRange
};
// pixelFormat: the compressor's layout by libavutil's name; null for uncompressed RGB rows.
MovieColour MovieColourFor(const char* pixelFormat, int height);

// Frames between key frames when the user chose no interval.
constexpr int kDefaultKeyFrameInterval = 250;

// Takes each finished packet; returning false stops the encoding with a write fault.
using PacketSink = std::function<bool(const AVPacket& packet)>;

// Frames are compressed while the caller goes on: Encode copies the image and returns, and a few
// threads of the encoder's own convert the copies to the compressor's pixels at once and feed the
// compressor in frame order; finished packets reach the sink on the caller's thread, in order,
// during a later Encode or the Flush. The bytes are those of one frame after the other. A
// low-latency encoder compresses each frame inside Encode instead.
class CVideoEncoder {
public:
  CVideoEncoder();
  ~CVideoEncoder();
  CVideoEncoder(const CVideoEncoder&) = delete;
  CVideoEncoder& operator=(const CVideoEncoder&) = delete;

  // Packets carry time stamps in frames: the time base is one frame at rate (100 / 2997, or
  // 1001 / 30000 for an exact 29.97, reduced), which the H.264 VUI timing says too. quality 0 to 100. globalHeader puts parameter sets in the extradata (QuickTime).
  // keyFrameInterval: frames from one key frame to the next for a compressor that is not
  // intra-only; 0 or less takes kDefaultKeyFrameInterval. picture: how the frames were drawn and
  // are shown; the stream carries its pixel shape and, for H.264 and Motion JPEG, its fields:
  // H.264 codes them as two fields in that order (in 4:2:2 where a height that is no multiple
  // of 4 leaves 4:2:0 no whole chroma lines a field), so decoders read the order from the stream.
  MovieFault Open(const CodecEntry& codec, int width, int height, int bitsPerPixel, MovieRate rate, int quality,
                  bool globalHeader, int keyFrameInterval = 0, const MoviePicture& picture = {});
  // Hands over image (the opened size and depth, bottom row first) as frame index; the frames
  // come in order, from 0. A fault of an earlier frame comes back here once it is known.
  MovieFault Encode(const CDib& image, int64_t index, const PacketSink& sink);
  // Hands over the packets the compressor still holds; the encoder takes no frames afterwards.
  MovieFault Flush(const PacketSink& sink);
  void Close();
  // Threads that turn one image into the compressor's pixels, for the next Open: 0 (the
  // default) one a processor when frames are compressed inside Encode, one a frame when they are
  // compressed ahead. The pixels are the same whatever the number.
  void SetConversionThreads(int threads) { conversionThreads_ = threads; }
  // For the next Open: a compressor that can trade size for delay does (H.264 sends each frame
  // as soon as it is coded, with no frames held back to look ahead), and each frame is
  // compressed inside Encode.
  void SetLowLatency(bool on) { lowLatency_ = on; }
  // For the next Open: whether frames are compressed ahead on the encoder's threads (the
  // default) or inside Encode. Either way the bytes are the same.
  void SetWorkAhead(bool on) { workAhead_ = on; }
  // For the next Open: the frames come compressed already (a join's), so only the compressor's
  // parameters are set up, which the container's headers take, and no conversion of images;
  // Encode refuses.
  void SetPacketsOnly(bool on) { packetsOnly_ = on; }

  bool IsOpen() const { return context_ != nullptr; }
  // Owned by the encoder; null while closed. While frames are compressed ahead only its
  // settings may be read.
  AVCodecContext* Context() const { return context_; }

private:
  struct Ahead;
  // Hands the packets the compressor has finished to sink, one at a time through packet.
  MovieFault Drain(AVPacket* packet, const PacketSink& sink);
  // Converts image into frame (given fresh memory when the compressor still holds the last
  // picture) as frame index; source is the caller's spare frame that points into image.
  MovieFault Convert(SwsContext* scaler, AVFrame* frame, AVFrame* source, const CDib& image, int64_t index) const;
  // A converter from the images to the compressor's pixels with threads threads (0 one a
  // processor); null when it cannot be made. The caller frees it.
  SwsContext* MakeScaler(int threads) const;
  bool StartAhead();
  void StopAhead();
  void RunAhead();
  // Hands the packets finished ahead to sink; the first fault of any frame so far.
  MovieFault DeliverAhead(const PacketSink& sink);

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVFrame* source_ = nullptr; // points into the image being encoded
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  std::unique_ptr<Ahead> ahead_; // while frames are compressed ahead
  int width_ = 0;
  int height_ = 0;
  int bits_ = 0;
  int target_ = 0;       // the compressor's AVPixelFormat
  int sourceFormat_ = 0; // the images'
  MovieColour colour_;
  bool interlaced_ = false;
  bool topFieldFirst_ = false;
  int globalQuality_ = 0;
  bool flushed_ = false;
  int conversionThreads_ = 0;
  bool lowLatency_ = false;
  bool workAhead_ = true;
  bool packetsOnly_ = false;
};

// The memory x264's own pictures may take for frames larger than HD: there the encoder gives it
// fewer frame threads and a shorter look-ahead than its defaults, which at 3840 x 2160 hold
// gigabytes. HD and smaller frames keep the defaults.
constexpr double kH264PictureMemory = 448.0 * 1024 * 1024;
// The frame threads and frames of look-ahead x264 gets for width by height frames on processors
// processors, and true, when it does not keep its defaults.
bool H264MemoryLimits(int width, int height, int processors, int& threads, int& lookAhead);

// The compressor's quality knob for a 0 to 100 quality (100 best).
int MjpegScaleFor(int quality);  // 1 (best) to 31
int H264RateFactorFor(int quality); // constant rate factor 10 (best) to 51
