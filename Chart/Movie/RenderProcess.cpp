#include "RenderProcess.h"

#include "../../Common/Workers/WorkerProcess.h"
#include "../../Common/OpenGL/GLRenderer.h"
#include "../../Common/Utilities/Globals.h"
#include "../Doc/Show.h"

#include <algorithm>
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
  uint64_t frameBytes; // the frame in the shared block: its header, then its pixels
  uint64_t blockBytes; // the shared block, the same for every movie of the process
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

// What a setup message asks of the renderer process: the record and the show after it.
enum class SetupTaken { kReady, kBroken, kNoShow, kNoRenderer };

// Takes one movie's setup: the show's render copy and its renderer replace the last movie's
// (deleted first, while its context is this thread's). The shared block is mapped at the first
// setup and stays the process's: every later one must name the same block.
SetupTaken TakeSetup(const WorkerMessage& message, CSharedBlock& block, SetupRecord& setup, MovieFrameStep& step,
                     std::unique_ptr<CShow>& show) {
  show.reset();
  if (message.payload.size() < sizeof(SetupRecord))
    return SetupTaken::kBroken;
  std::memcpy(&setup, message.payload.data(), sizeof setup);
  if (setup.magic != kSetupMagic || setup.frameBytes != FrameBytes(setup.width, setup.height, setup.bits) ||
      setup.frameBytes > setup.blockBytes || (block.Data() && setup.blockBytes != block.Size()))
    return SetupTaken::kBroken;
  gFrameRate = setup.frameRate;
  step.bits = setup.bits;
  step.fields = static_cast<FieldOrder>(setup.fields);
  show = CShow::FromRenderState(message.payload.data() + sizeof setup, message.payload.size() - sizeof setup);
  if (!show || (!block.Data() && !block.Attach(kWorkerMemoryFd, setup.blockBytes)))
    return SetupTaken::kNoShow;
  return GiveMovieRenderer(*show, setup.width, setup.height) ? SetupTaken::kReady : SetupTaken::kNoRenderer;
}

// The renderer process: one render copy of a show and its renderer, frames on request; a new
// setup between movies replaces them, so a kept process makes the next movie's frames too.
int ServeFrames() {
  WorkerMessage message;
  CSharedBlock block;
  SetupRecord setup{};
  MovieFrameStep step;
  std::unique_ptr<CShow> show;
  CDib image(16, 16, 24);
  CDib scratch(16, 16, 24);
  int code = 0;
  // Until the parent closes the channel: the pool let go, or the parent gone.
  while (ReceiveWorkerMessage(kWorkerChannelFd, message, kMostSetupBytes)) {
    if (message.kind == kSetupMessage) {
      const SetupTaken taken = TakeSetup(message, block, setup, step, show);
      message.payload = {};
      if (taken == SetupTaken::kBroken) {
        code = 2;
        break;
      }
      const bool ready = taken == SetupTaken::kReady;
      if (!Reply(kReadyMessage, ready) || !ready) {
        code = ready ? 0 : taken == SetupTaken::kNoRenderer ? 3 : 2;
        break;
      }
      continue;
    }
    if ((message.kind != kRenderMessage && message.kind != kRenderBackMessage) || !message.payload.empty() ||
        !show) {
      code = 2;
      break;
    }
    const size_t headerBytes = FrameHeaderBytes(setup.bits);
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
  show.reset(); // deletes the renderer while its context is this thread's
  CGLRenderer::ReleaseThread();
  return code;
}

// The shared block is made for frames up to 1920 x 1080 at 32 bits (or the first movie's, when
// larger), so a kept process takes the next movie's frames without a new block; its pages are
// only taken when written.
size_t BlockBytesFor(size_t frameBytes) { return std::max(frameBytes, FrameBytes(1920, 1080, 32)); }

class ProcessFrameWorker : public CMovieFrameWorker {
public:
  ~ProcessFrameWorker() override {
    if (started_ && !process_.Stop())
      ++gFailed;
  }

  bool Start(const RenderProcessSetup& setup) {
    std::vector<std::string> env;
    if (setup.rasterThreads > 0)
      env.push_back("LP_NUM_THREADS=" + std::to_string(setup.rasterThreads));
    if (!block_.Create(BlockBytesFor(FrameBytes(setup.width, setup.height, setup.step.bits))) ||
        !process_.Start(block_, env))
      return false;
    started_ = true;
    if (!TakeMovie(setup))
      return false;
    ++gStarted;
    return true;
  }

  bool TakeMovie(int, MovieWork& work) override { return work.processes && TakeMovie(*work.processes); }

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
    std::memcpy(image.Pixels(), block_.Data() + headerBytes, frameBytes_ - headerBytes);
    return true;
  }

private:
  // Hands the process a movie's setup and waits until its renderer is ready.
  bool TakeMovie(const RenderProcessSetup& setup) {
    const size_t frameBytes = FrameBytes(setup.width, setup.height, setup.step.bits);
    if (broken_ || frameBytes > block_.Size())
      return false;
    width_ = setup.width;
    height_ = setup.height;
    bits_ = setup.step.bits;
    frameBytes_ = frameBytes;
    const SetupRecord record{kSetupMagic, width_, height_, bits_, static_cast<int32_t>(setup.step.fields),
                             gFrameRate, frameBytes, block_.Size()};
    std::vector<unsigned char> payload(sizeof record + setup.show.size());
    std::memcpy(payload.data(), &record, sizeof record);
    std::memcpy(payload.data() + sizeof record, setup.show.data(), setup.show.size());
    if (!SendWorkerMessage(process_.Channel(), kSetupMessage, 0, payload.data(), payload.size()))
      return Broken();
    pollfd wait{process_.Channel(), POLLIN, 0};
    WorkerMessage ready;
    if (poll(&wait, 1, kStartMilliseconds) != 1 || !ReceiveWorkerMessage(process_.Channel(), ready, 0) ||
        ready.kind != kReadyMessage || ready.value != 1)
      return Broken();
    return true;
  }
  bool Broken() {
    broken_ = true;
    return false;
  }

  int width_ = 0;
  int height_ = 0;
  int bits_ = 24;
  size_t frameBytes_ = 0;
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

std::unique_ptr<CMovieFrameWorker> StartRenderProcess(const RenderProcessSetup& setup) {
  auto worker = std::make_unique<ProcessFrameWorker>();
  if (!worker->Start(setup))
    return nullptr;
  return worker;
}

int RenderProcessesStarted() { return gStarted; }
int RenderProcessesFailed() { return gFailed; }
