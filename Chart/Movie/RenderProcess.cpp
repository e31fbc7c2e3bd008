#include "RenderProcess.h"

#include "../../Common/OpenGL/GLRenderer.h"
#include "../../Common/Workers/WorkerProcess.h"
#include "../Doc/FrameWire.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>

namespace {

enum : uint32_t {
  kSetupMessage = 1,    // parent: SetupRecord, before the first frame and between movies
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

// A movie's frame size and step; everything else a frame depends on comes with its descriptions.
#pragma pack(push, 1)
struct SetupRecord {
  uint32_t magic;
  int32_t width;
  int32_t height;
  int32_t bits;
  int32_t fields;      // FieldOrder
  uint64_t frameBytes; // the frame's pixels at the start of the shared block, bottom row first
  uint64_t blockBytes; // the shared block, the same for every movie of the process
};
#pragma pack(pop)

std::atomic<int> gStarted{0};
std::atomic<int> gFailed{0};

size_t FrameBytes(int width, int height, int bits) {
  return static_cast<size_t>(CDib::RowLengthFor(width, bits)) * static_cast<size_t>(height);
}

// The shared block is made for frames up to 1920 x 1080 at 32 bits (or the first movie's, when
// larger), so a kept process takes the next movie's frames without a new block; its pages are
// only taken when written.
size_t BlockBytesFor(size_t frameBytes) { return std::max(frameBytes, FrameBytes(1920, 1080, 32)); }

// What the helper can draw: a frame of 1 to 4096 pixels a side, 24 or 32 bits, whole or two
// fields, whose pixels fit the block; after the first setup the block is the one it mapped.
bool SetupAddsUp(const SetupRecord& setup, const CSharedBlock& block) {
  const auto side = [](int32_t v) { return v >= 1 && v <= CGLRenderer::kMaxFrameSide; };
  return setup.magic == kSetupMagic && side(setup.width) && side(setup.height) &&
         (setup.bits == 24 || setup.bits == 32) &&
         (setup.fields == static_cast<int32_t>(FieldOrder::kProgressive) ||
          setup.fields == static_cast<int32_t>(FieldOrder::kUpperFirst) ||
          setup.fields == static_cast<int32_t>(FieldOrder::kLowerFirst)) &&
         setup.frameBytes == FrameBytes(setup.width, setup.height, setup.bits) &&
         setup.frameBytes <= setup.blockBytes && (!block.Data() || setup.blockBytes == block.Size());
}

bool Reply(uint32_t kind, bool ok) { return SendWorkerMessage(kWorkerChannelFd, kind, ok ? 1 : 0); }

// A frame the helper could not make: the reason goes to the parent and to standard error.
bool ReplyFailed(int frame, const std::string& reason) {
  std::fprintf(stderr, "plotvane renderer: frame %d: %s\n", frame, reason.c_str());
  const std::string text = reason.substr(0, kMostReasonBytes);
  return SendWorkerMessage(kWorkerChannelFd, kRenderedMessage, 0, text.data(), text.size());
}

// The renderer process: a renderer and the reader of its channel, frames on request. A setup
// between movies gives the next movie's frame size and step; the renderer, with its textures
// and glyph sets, stays.
int ServeFrames() {
  WorkerMessage message;
  CSharedBlock block;
  SetupRecord setup{};
  MovieFrameStep step;
  std::unique_ptr<CGLRenderer> renderer;
  CFrameWireReader reader;
  CDib image(16, 16, 24);
  CDib scratch(16, 16, 24);
  int code = 0;
  // Until the parent closes the channel: the pool let go, or the parent gone. A message too long
  // to be a request ends the channel: nothing after it could be read in step.
  while (ReceiveWorkerMessage(kWorkerChannelFd, message, kMostRequestBytes)) {
    if (message.kind == kSetupMessage) {
      if (message.payload.size() != sizeof setup) {
        code = 2;
        break;
      }
      std::memcpy(&setup, message.payload.data(), sizeof setup);
      if (!SetupAddsUp(setup, block) || (!block.Data() && !block.Attach(kWorkerMemoryFd, setup.blockBytes))) {
        Reply(kReadyMessage, false);
        code = 2;
        break;
      }
      step.bits = setup.bits;
      step.fields = static_cast<FieldOrder>(setup.fields);
      // The parent sends the next movie's pictures afresh.
      reader = CFrameWireReader();
      if (!renderer)
        renderer = MakeMovieRenderer(setup.width, setup.height);
      const bool ready = renderer && FitMovieRenderer(*renderer, setup.width, setup.height);
      if (!Reply(kReadyMessage, ready) || !ready) {
        code = ready ? 0 : 3;
        break;
      }
      continue;
    }
    if (message.kind != kRenderMessage || !renderer) {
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
  renderer.reset(); // deleted while its context is this thread's
  CGLRenderer::ReleaseThread();
  return code;
}

} // namespace

struct CRenderProcess::Channel {
  CSharedBlock block;
  CWorkerProcess process;
};

CRenderProcess::CRenderProcess() : channel_(std::make_unique<Channel>()) {}

CRenderProcess::~CRenderProcess() {
  if (started_ && !reaped_ && !channel_->process.Stop())
    ++gFailed;
}

void CRenderProcess::Interrupt() { channel_->process.Kill(); }

void CRenderProcess::Lost() {
  broken_ = true;
  if (!reaped_) {
    reaped_ = true;
    if (!channel_->process.Stop())
      ++gFailed;
  }
  const std::string how = channel_->process.EndText();
  failure_ = how.empty() ? "ended" : "ended (" + how + ")";
}

bool CRenderProcess::Start(const RenderProcessSetup& setup) {
  if (!setup.source)
    return false;
  std::vector<std::string> env;
  if (setup.rasterThreads > 0)
    env.push_back("LP_NUM_THREADS=" + std::to_string(setup.rasterThreads));
  if (!channel_->block.Create(BlockBytesFor(FrameBytes(setup.width, setup.height, setup.source->Step().bits))) ||
      !channel_->process.Start(channel_->block, env))
    return false;
  started_ = true;
  if (!TakeSetup(setup.source, setup.width, setup.height))
    return false;
  ++gStarted;
  return true;
}

bool CRenderProcess::TakeMovie(int, MovieWork& work) { return TakeSetup(work.source, work.width, work.height); }

bool CRenderProcess::TakeSetup(const std::shared_ptr<const CMovieFrameSource>& source, int width, int height) {
  if (broken_ || !source)
    return false;
  const int bits = source->Step().bits;
  const size_t frameBytes = FrameBytes(width, height, bits);
  if (frameBytes > channel_->block.Size())
    return false;
  const int channel = channel_->process.Channel();
  const SetupRecord record{kSetupMagic, width, height, bits, static_cast<int32_t>(source->Step().fields),
                           frameBytes, channel_->block.Size()};
  if (!SendWorkerMessage(channel, kSetupMessage, 0, &record, sizeof record))
    return Broken();
  pollfd wait{channel, POLLIN, 0};
  WorkerMessage ready;
  if (poll(&wait, 1, kStartMilliseconds) != 1 || !ReceiveWorkerMessage(channel, ready, 0) ||
      ready.kind != kReadyMessage || ready.value != 1)
    return Broken();
  width_ = width;
  height_ = height;
  bits_ = bits;
  frameBytes_ = frameBytes;
  source_ = source;
  // The process reads this movie's pictures afresh: every picture goes over again.
  wire_.Forget();
  return true;
}

bool CRenderProcess::Broken() {
  broken_ = true;
  return false;
}

bool CRenderProcess::Render(int frame, int direction, CDib& image) {
  FrameDescription frames[kMostFrameDescriptions];
  const int count = source_->Describe(frame, direction, frames);
  request_.clear();
  if (!wire_.Write(frames, count, request_)) {
    failure_ = "not enough memory to describe the frame";
    return false;
  }
  return RenderRequest(frame, request_, image);
}

bool CRenderProcess::RenderRequest(int frame, const std::vector<unsigned char>& request, CDib& image) {
  failure_.clear();
  if (broken_) {
    Lost();
    return false;
  }
  const int channel = channel_->process.Channel();
  WorkerMessage reply;
  if (!SendWorkerMessage(channel, kRenderMessage, frame, request.data(), request.size()) ||
      !ReceiveWorkerMessage(channel, reply, kMostReasonBytes) || reply.kind != kRenderedMessage) {
    // The process died or broke off: this frame fails, and so would every later one.
    Lost();
    return false;
  }
  if (reply.value != 1) {
    failure_.assign(reply.payload.begin(), reply.payload.end());
    if (failure_.empty())
      failure_ = "the renderer process could not draw it";
    return false;
  }
  // The frame is rebuilt here at the size this side asked for; the block holds its pixels alone.
  if (!image.Create(width_, height_, bits_) || !image.Pixels() ||
      static_cast<size_t>(image.RowLength()) * static_cast<size_t>(image.Height()) != frameBytes_) {
    failure_ = "not enough memory for the frame";
    return false;
  }
  std::memcpy(image.Pixels(), channel_->block.Data(), frameBytes_);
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
  auto worker = std::make_unique<CRenderProcess>();
  if (!worker->Start(setup))
    return nullptr;
  return worker;
}

int RenderProcessesStarted() { return gStarted; }
int RenderProcessesFailed() { return gFailed; }
