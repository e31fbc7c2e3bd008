#include "RenderProcess.h"

#include "../../Common/OpenGL/GLRenderer.h"
#include "../../Common/Workers/WorkerProcess.h"
#include "../Doc/FrameWire.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>

namespace {

enum : uint32_t {
  kSetupMessage = 1,    // parent: SetupRecord
  kReadyMessage = 2,    // helper: value 1 when its renderer works at the frame size
  kRenderMessage = 3,   // parent: value the frame, payload its descriptions (FrameWire)
  kRenderedMessage = 4, // helper: value 1 when the frame is in the block, else 0 and the reason
};

constexpr uint32_t kSetupMagic = 0x50565258; // "XRVP"
// A request carries two descriptions and at most one picture of 8192 x 8192 at 32 bits.
constexpr size_t kMostRequestBytes = (size_t{8192} * 8192 * 4) + (size_t{1} << 20);
// A reason for a failed frame is a line of text.
constexpr size_t kMostReasonBytes = 1024;
// A renderer that has not started in this time is taken for one that never will.
constexpr int kStartMilliseconds = 60000;

// The frame size and step; everything else a frame depends on comes with its descriptions.
#pragma pack(push, 1)
struct SetupRecord {
  uint32_t magic;
  int32_t width;
  int32_t height;
  int32_t bits;
  int32_t fields; // FieldOrder
  uint64_t frameBytes; // the shared block: the frame's pixels, bottom row first
};
#pragma pack(pop)

std::atomic<int> gStarted{0};
std::atomic<int> gFailed{0};

size_t FrameBytes(int width, int height, int bits) {
  return static_cast<size_t>(CDib::RowLengthFor(width, bits)) * static_cast<size_t>(height);
}

// What the helper can draw: a frame of 1 to 4096 pixels a side, 24 or 32 bits, whole or two
// fields, in a block of exactly its pixels.
bool SetupAddsUp(const SetupRecord& setup) {
  const auto side = [](int32_t v) { return v >= 1 && v <= CGLRenderer::kMaxFrameSide; };
  return setup.magic == kSetupMagic && side(setup.width) && side(setup.height) &&
         (setup.bits == 24 || setup.bits == 32) &&
         (setup.fields == static_cast<int32_t>(FieldOrder::kProgressive) ||
          setup.fields == static_cast<int32_t>(FieldOrder::kUpperFirst) ||
          setup.fields == static_cast<int32_t>(FieldOrder::kLowerFirst)) &&
         setup.frameBytes == FrameBytes(setup.width, setup.height, setup.bits);
}

bool Reply(uint32_t kind, bool ok) { return SendWorkerMessage(kWorkerChannelFd, kind, ok ? 1 : 0); }

// A frame the helper could not make: the reason goes to the parent and to standard error.
bool ReplyFailed(int frame, const std::string& reason) {
  std::fprintf(stderr, "plotvane renderer: frame %d: %s\n", frame, reason.c_str());
  const std::string text = reason.substr(0, kMostReasonBytes);
  return SendWorkerMessage(kWorkerChannelFd, kRenderedMessage, 0, text.data(), text.size());
}

// The renderer process: a renderer and the reader of its channel, frames on request.
int ServeFrames() {
  WorkerMessage message;
  if (!ReceiveWorkerMessage(kWorkerChannelFd, message, sizeof(SetupRecord)) || message.kind != kSetupMessage ||
      message.payload.size() != sizeof(SetupRecord))
    return 2;
  SetupRecord setup{};
  std::memcpy(&setup, message.payload.data(), sizeof setup);
  if (!SetupAddsUp(setup)) {
    Reply(kReadyMessage, false);
    return 2;
  }
  MovieFrameStep step;
  step.bits = setup.bits;
  step.fields = static_cast<FieldOrder>(setup.fields);
  CSharedBlock block;
  if (!block.Attach(kWorkerMemoryFd, setup.frameBytes)) {
    Reply(kReadyMessage, false);
    return 2;
  }
  std::unique_ptr<CGLRenderer> renderer = MakeMovieRenderer(setup.width, setup.height);
  int code = 0;
  if (!Reply(kReadyMessage, renderer != nullptr) || !renderer) {
    code = renderer ? 0 : 3;
  } else {
    CFrameWireReader reader;
    CDib image(16, 16, 24);
    CDib scratch(16, 16, 24);
    // Until the parent closes the channel: a finished movie, a cancel, or the parent gone. A
    // request too long to be one ends the channel: nothing after it could be read in step.
    while (ReceiveWorkerMessage(kWorkerChannelFd, message, kMostRequestBytes)) {
      if (message.kind != kRenderMessage) {
        code = 2;
        break;
      }
      FrameDescription frames[kMostFrameDescriptions];
      int count = 0;
      std::string why;
      if (!reader.Read(message.payload.data(), message.payload.size(), frames, count, why)) {
        if (!ReplyFailed(message.value, why))
          break;
        continue;
      }
      if (count != MovieFrameDescriptions(step)) {
        if (!ReplyFailed(message.value, std::to_string(count) + " descriptions came for a frame of " +
                                            std::to_string(MovieFrameDescriptions(step))))
          break;
        continue;
      }
      const bool ok = DrawMovieFrame(*renderer, frames, count, step, image, scratch) && image.Pixels() &&
                      image.Width() == setup.width && image.Height() == setup.height &&
                      image.BitsPerPixel() == setup.bits;
      if (ok)
        std::memcpy(block.Data(), image.Pixels(), setup.frameBytes);
      if (!(ok ? Reply(kRenderedMessage, true) : ReplyFailed(message.value, "the frame could not be drawn")))
        break;
    }
  }
  renderer.reset(); // deleted while its context is this thread's
  CGLRenderer::ReleaseThread();
  return code;
}

} // namespace

struct CRenderProcess::Channel {
  CSharedBlock block;
  CWorkerProcess process;
};

CRenderProcess::CRenderProcess(int width, int height, int bits)
  : width_(width), height_(height), bits_(bits), channel_(std::make_unique<Channel>()) {}

CRenderProcess::~CRenderProcess() {
  if (started_ && !channel_->process.Stop())
    ++gFailed;
}

bool CRenderProcess::Start(const RenderProcessSetup& setup) {
  source_ = setup.source;
  if (!source_)
    return false;
  const size_t frameBytes = FrameBytes(width_, height_, bits_);
  std::vector<std::string> env;
  if (setup.rasterThreads > 0)
    env.push_back("LP_NUM_THREADS=" + std::to_string(setup.rasterThreads));
  if (!channel_->block.Create(frameBytes) || !channel_->process.Start(channel_->block, env))
    return false;
  started_ = true;
  const int channel = channel_->process.Channel();
  const SetupRecord record{kSetupMagic, width_, height_, bits_, static_cast<int32_t>(source_->Step().fields),
                           frameBytes};
  if (!SendWorkerMessage(channel, kSetupMessage, 0, &record, sizeof record))
    return false;
  pollfd wait{channel, POLLIN, 0};
  WorkerMessage ready;
  if (poll(&wait, 1, kStartMilliseconds) != 1 || !ReceiveWorkerMessage(channel, ready, 0) ||
      ready.kind != kReadyMessage || ready.value != 1)
    return false;
  ++gStarted;
  return true;
}

bool CRenderProcess::Render(int frame, int direction, CDib& image) {
  FrameDescription frames[kMostFrameDescriptions];
  const int count = source_->Describe(frame, direction, frames);
  request_.clear();
  // The process keeps no picture from one movie to the next: the first request sends it again.
  if (!wire_.Write(frames, count, request_)) {
    failure_ = "not enough memory to describe the frame";
    return false;
  }
  return RenderRequest(frame, request_, image);
}

bool CRenderProcess::RenderRequest(int frame, const std::vector<unsigned char>& request, CDib& image) {
  failure_.clear();
  if (broken_) {
    failure_ = "the renderer process has ended";
    return false;
  }
  const int channel = channel_->process.Channel();
  WorkerMessage reply;
  if (!SendWorkerMessage(channel, kRenderMessage, frame, request.data(), request.size()) ||
      !ReceiveWorkerMessage(channel, reply, kMostReasonBytes) || reply.kind != kRenderedMessage) {
    // The process died or broke off: this frame fails, and so would every later one.
    broken_ = true;
    failure_ = "the renderer process ended";
    return false;
  }
  if (reply.value != 1) {
    failure_.assign(reply.payload.begin(), reply.payload.end());
    if (failure_.empty())
      failure_ = "the renderer process could not draw it";
    return false;
  }
  // The frame is rebuilt here at the size this side asked for; the block holds its pixels alone.
  if (!image.Create(width_, height_, bits_) || !image.Pixels()) {
    failure_ = "not enough memory for the frame";
    return false;
  }
  std::memcpy(image.Pixels(), channel_->block.Data(), channel_->block.Size());
  return true;
}

bool RunRenderWorkerIfAsked(int argc, char** argv, int& code) {
  if (argc >= 2 && argv[1] && std::strcmp(argv[1], kWorkerArgument) == 0) {
    code = BecomeWorkerProcess(argc >= 3 ? argv[2] : nullptr) ? ServeFrames() : 2;
    return true;
  }
  EnableWorkerProcesses();
  return false;
}

std::unique_ptr<CRenderProcess> StartRenderProcess(const RenderProcessSetup& setup) {
  if (!setup.source)
    return nullptr;
  auto worker = std::make_unique<CRenderProcess>(setup.width, setup.height, setup.source->Step().bits);
  if (!worker->Start(setup))
    return nullptr;
  return worker;
}

int RenderProcessesStarted() { return gStarted; }
int RenderProcessesFailed() { return gFailed; }
