#include "RenderProcess.h"

#include "../../Common/Workers/WorkerProcess.h"
#include "../../Common/OpenGL/GLRenderer.h"
#include "../../Common/Utilities/Globals.h"
#include "../Doc/Show.h"

#include <atomic>
#include <cstring>
#include <poll.h>
#include <string>

namespace {

enum : uint32_t {
  kSetupMessage = 1,    // parent: SetupRecord, then the show's render state
  kReadyMessage = 2,    // helper: value 1 when its renderer works at the frame size
  kRenderMessage = 3,   // parent: render frame value into the shared block
  kRenderedMessage = 4, // helper: value 1 when the frame is in the block
  kRenderBackMessage = 5, // parent: as kRenderMessage, for a reversed pass's frame
};

constexpr uint32_t kSetupMagic = 0x50565257; // "PVRW"
// Setup comes with a still background of at most 8192 x 8192 at 32 bits.
constexpr size_t kMostSetupBytes = (size_t{8192} * 8192 * 4) + (size_t{1} << 20);
// A renderer that has not started in this time is taken for one that never will.
constexpr int kStartMilliseconds = 60000;

// Everything of the frame step and the process that a frame depends on besides the show.
#pragma pack(push, 1)
struct SetupRecord {
  uint32_t magic;
  int32_t width;
  int32_t height;
  int32_t bits;
  int32_t fields; // FieldOrder
  int32_t frameRate;
  uint64_t frameBytes; // the shared block: the frame's header, then its pixels
};
#pragma pack(pop)

std::atomic<int> gStarted{0};
std::atomic<int> gFailed{0};

// The shared block's layout for a frame of this size: header (and palette), then the rows.
size_t FrameHeaderBytes(int bits) { return CDib(1, 1, bits).HeaderBytes(); }
size_t FrameBytes(int width, int height, int bits) {
  return FrameHeaderBytes(bits) + static_cast<size_t>(CDib::RowLengthFor(width, bits)) * static_cast<size_t>(height);
}

bool Reply(uint32_t kind, bool ok) { return SendWorkerMessage(kWorkerChannelFd, kind, ok ? 1 : 0); }

// The renderer process: one render copy of the show and its renderer, frames on request.
int ServeFrames() {
  WorkerMessage message;
  if (!ReceiveWorkerMessage(kWorkerChannelFd, message, kMostSetupBytes) || message.kind != kSetupMessage ||
      message.payload.size() < sizeof(SetupRecord))
    return 2;
  SetupRecord setup{};
  std::memcpy(&setup, message.payload.data(), sizeof setup);
  if (setup.magic != kSetupMagic || setup.frameBytes != FrameBytes(setup.width, setup.height, setup.bits))
    return 2;
  gFrameRate = setup.frameRate;
  MovieFrameStep step;
  step.bits = setup.bits;
  step.fields = static_cast<FieldOrder>(setup.fields);
  std::unique_ptr<CShow> show =
      CShow::FromRenderState(message.payload.data() + sizeof setup, message.payload.size() - sizeof setup);
  message.payload = {};
  CSharedBlock block;
  if (!show || !block.Attach(kWorkerMemoryFd, setup.frameBytes)) {
    Reply(kReadyMessage, false);
    return 2;
  }
  const bool ready = GiveMovieRenderer(*show, setup.width, setup.height);
  int code = 0;
  if (!Reply(kReadyMessage, ready) || !ready) {
    code = ready ? 0 : 3;
  } else {
    CDib image(16, 16, 24);
    CDib scratch(16, 16, 24);
    const size_t headerBytes = FrameHeaderBytes(setup.bits);
    // Until the parent closes the channel: a finished movie, a cancel, or the parent gone.
    while (ReceiveWorkerMessage(kWorkerChannelFd, message, 0)) {
      if (message.kind != kRenderMessage && message.kind != kRenderBackMessage) {
        code = 2;
        break;
      }
      const int direction = message.kind == kRenderBackMessage ? -1 : 1;
      bool ok = RenderMovieFrame(*show, message.value, direction, image, scratch, step) && image.Pixels() &&
                image.Width() == setup.width && image.Height() == setup.height &&
                image.BitsPerPixel() == setup.bits && image.HeaderBytes() == headerBytes;
      if (ok) {
        std::memcpy(block.Data(), image.Header(), headerBytes);
        std::memcpy(block.Data() + headerBytes, image.Pixels(), setup.frameBytes - headerBytes);
      }
      if (!Reply(kRenderedMessage, ok))
        break;
    }
  }
  show.reset(); // deletes the renderer while its context is this thread's
  CGLRenderer::ReleaseThread();
  return code;
}

class ProcessFrameWorker : public CFrameWorker {
public:
  ProcessFrameWorker(int width, int height, int bits) : width_(width), height_(height), bits_(bits) {}
  ~ProcessFrameWorker() override {
    if (started_ && !process_.Stop())
      ++gFailed;
  }

  bool Start(const RenderProcessSetup& setup) {
    const size_t frameBytes = FrameBytes(width_, height_, bits_);
    std::vector<std::string> env;
    if (setup.rasterThreads > 0)
      env.push_back("LP_NUM_THREADS=" + std::to_string(setup.rasterThreads));
    if (!block_.Create(frameBytes) || !process_.Start(block_, env))
      return false;
    started_ = true;
    const SetupRecord record{kSetupMagic, width_, height_, bits_, static_cast<int32_t>(setup.step.fields),
                             gFrameRate, frameBytes};
    std::vector<unsigned char> payload(sizeof record + setup.show.size());
    std::memcpy(payload.data(), &record, sizeof record);
    std::memcpy(payload.data() + sizeof record, setup.show.data(), setup.show.size());
    if (!SendWorkerMessage(process_.Channel(), kSetupMessage, 0, payload.data(), payload.size()))
      return false;
    pollfd wait{process_.Channel(), POLLIN, 0};
    WorkerMessage ready;
    if (poll(&wait, 1, kStartMilliseconds) != 1 || !ReceiveWorkerMessage(process_.Channel(), ready, 0) ||
        ready.kind != kReadyMessage || ready.value != 1)
      return false;
    ++gStarted;
    return true;
  }

  bool Render(int frame, int direction, CDib& image) override {
    if (broken_)
      return false;
    WorkerMessage reply;
    if (!SendWorkerMessage(process_.Channel(), direction < 0 ? kRenderBackMessage : kRenderMessage, frame) ||
        !ReceiveWorkerMessage(process_.Channel(), reply, 0) || reply.kind != kRenderedMessage) {
      // The process died or broke off: this frame fails, and so would every later one.
      broken_ = true;
      return false;
    }
    if (reply.value != 1)
      return false;
    if (!image.Create(width_, height_, bits_) || !image.Pixels())
      return false;
    const size_t headerBytes = image.HeaderBytes();
    std::memcpy(image.Header(), block_.Data(), headerBytes);
    std::memcpy(image.Pixels(), block_.Data() + headerBytes, block_.Size() - headerBytes);
    return true;
  }

private:
  int width_;
  int height_;
  int bits_;
  CSharedBlock block_;
  CWorkerProcess process_;
  bool started_ = false;
  bool broken_ = false;
};

} // namespace

bool RunRenderWorkerIfAsked(int argc, char** argv, int& code) {
  if (argc >= 2 && argv[1] && std::strcmp(argv[1], kWorkerArgument) == 0) {
    code = BecomeWorkerProcess(argc >= 3 ? argv[2] : nullptr) ? ServeFrames() : 2;
    return true;
  }
  EnableWorkerProcesses();
  return false;
}

std::unique_ptr<CFrameWorker> StartRenderProcess(const RenderProcessSetup& setup) {
  auto worker = std::make_unique<ProcessFrameWorker>(setup.width, setup.height, setup.step.bits);
  if (!worker->Start(setup))
    return nullptr;
  return worker;
}

int RenderProcessesStarted() { return gStarted; }
int RenderProcessesFailed() { return gFailed; }
