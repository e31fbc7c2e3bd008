// A live stream: compressed frames sent to an address (udp, srt, rist, rtp, tcp) or to standard
// output as they are made, through libavformat. Frames carry the tick they are shown at, so a
// repeated frame is simply the same picture with the next time stamp.
#pragma once

#include "../CDib/CDib.h"
#include "../CDib/FrameOps.h"
#include "CodecTable.h"
#include "VideoEncoder.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVPacket;
struct AVStream;

enum class LiveContainer {
  kTransportStream, // MPEG-TS: udp, srt, rist; RTP carries it as rtp_mpegts
  kMatroska,        // streamable Matroska: tcp and standard output; carries alpha
  kNut,             // NUT, the same places
};

struct LiveStreamOptions {
  std::string address; // a URL, or "-" for standard output
  LiveContainer container = LiveContainer::kTransportStream;
  const CodecEntry* codec = nullptr; // the compressor
  int width = 720;
  int height = 486;
  int bitsPerPixel = 24; // 32 sends the alpha where the compressor keeps it
  MovieRate rate;        // 29.97 unless told; exact writes 30000/1001 in the stream and its container
  int quality = 75;      // 0 to 100
  MoviePicture picture;  // fields and display aspect
};

// The container an address calls for: MPEG-TS for udp, srt, rist and rtp; Matroska for tcp and
// standard output unless NUT is asked for. False for a scheme we cannot stream to.
bool LiveContainerFor(const std::string& address, bool nut, LiveContainer& container);
// The compressors a live stream offers, by their four-character codes (H.264 alone in MPEG-TS).
const CodecEntry* FindLiveCodec(LiveContainer container, const char* code);
// What every live compressor is called by, for messages: "avc1" or "avc1, FFV1, png , ...".
std::string LiveCodecList(LiveContainer container);

// One frame's compressed packets, not yet sent, and the tick they were compressed for.
class LivePackets {
public:
  LivePackets() = default;
  ~LivePackets() { Clear(); }
  LivePackets(const LivePackets&) = delete;
  LivePackets& operator=(const LivePackets&) = delete;
  void Clear();
  // Trades contents with other.
  void Swap(LivePackets& other) noexcept;

private:
  friend class CLiveStream;
  std::vector<AVPacket*> packets_; // owned
  int64_t tick_ = 0;
};

class CLiveStream {
public:
  CLiveStream() = default;
  ~CLiveStream() { Close(); }
  CLiveStream(const CLiveStream&) = delete;
  CLiveStream& operator=(const CLiveStream&) = delete;

  // Opens the compressor and the address; false with the reason (which names the address).
  bool Open(const LiveStreamOptions& options, std::string& why);
  // Compresses image (the opened size and depth, bottom row first) to be shown at tick (frames
  // from the start of the stream) into packets, to be sent with WriteAt, perhaps from another
  // thread while the next frame is compressed. False with the reason when the compressor failed.
  bool Encode(const CDib& image, int64_t tick, LivePackets& packets, std::string& why);
  // Sends packets (emptied) shown at tick: their own tick, or a later one when the frame could not
  // leave on its own (its time stamps move on by the difference, never back). Each frame's tick
  // must come after the last one's. False, with the reason, when the receiver or the network
  // refused them: the stream is over then.
  bool WriteAt(LivePackets& packets, int64_t tick, std::string& why);
  // Both at once, on the frame's own tick.
  bool Send(const CDib& image, int64_t tick, std::string& why) {
    LivePackets packets;
    return Encode(image, tick, packets, why) && WriteAt(packets, tick, why);
  }
  // Sends what the compressor still holds and the container's end; the address is closed.
  void Close();
  bool IsOpen() const { return context_ != nullptr; }

private:
  // Writes one coded packet with the stream's time base, its time stamps moved on by shift
  // frames; libavformat's result.
  int WritePacket(const AVPacket& packet, int64_t shift = 0);

  CVideoEncoder encoder_;
  AVFormatContext* context_ = nullptr;
  AVStream* stream_ = nullptr;
  std::string address_;
  int64_t shift_ = 0; // frames the last WriteAt moved its time stamps on by
  std::atomic<bool> failed_{false};
};
