// The renderer's context and frame: attachment, fixed state, projection, chart transform, the
// light, anti-aliasing passes, read-back and presenting.
#include "GLRenderer.h"

#include "GLContext.h"
#include "GLGlyphs.h"
#include "GLHeaders.h"
#include "PassAverage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

// The context and the framebuffer every frame is drawn into (no window surface exists).
struct CGLRenderer::Context {
  void* handle = nullptr; // from OpenGLContextCreate
  GLuint framebuffer = 0;
  GLuint colour = 0;
  GLuint depth = 0;
  int width = 0; // pixels
  int height = 0;
  int maxSide = 0;
  // The spare colour buffer and its framebuffer (with the depth buffer above); 0 until needed.
  GLuint spareFramebuffer = 0;
  GLuint spareColour = 0;
  int spareWidth = 0;
  int spareHeight = 0;
};

CGLRenderer::CGLRenderer(GLPresentTarget* window, float ratio) : faces_(std::make_unique<OutlineFaces>()) {
  // The context has no window surface, so it is made once and lives as long as the renderer:
  // attaching only says where frames are presented, and textures and glyph lists stay.
  if (!MakeContext())
    return;
  SetFixedState();
  window_ = window;
  ready = true;
  aspectRatio = ratio;
}

CGLRenderer::~CGLRenderer() {
  if (!ready)
    return;
  for (FileSpec& slot : textureCache_)
    slot = FileSpec{};
  DropContext();
}

void CGLRenderer::ReleaseThread() { OpenGLThreadEnd(); }

bool CGLRenderer::AttachWindow(GLPresentTarget* window) {
  if (!ready)
    return false;
  window_ = window;
  if (offscreen_) {
    // Back from the test rendering: draw at the window's viewport again.
    offscreen_ = false;
    viewWidth_ = windowViewWidth_;
    viewHeight_ = windowViewHeight_;
    if (!Live() || !EnsureFramebuffer(viewWidth_, viewHeight_))
      return false;
    glViewport(0, 0, viewWidth_, viewHeight_);
  }
  return true;
}

std::string OpenGLProblemText(const OpenGLProblem& problem, int width, int height) {
  const std::string frame =
      width > 0 && height > 0 ? " a " + std::to_string(width) + "x" + std::to_string(height) + " frame" : "";
  switch (problem.failure) {
  case OpenGLFailure::kNoMemory:
    return "not enough memory to render" + frame + (problem.reason.empty() ? "" : ": " + problem.reason);
  case OpenGLFailure::kNoOpenGL:
    return "no OpenGL: install the Debian packages libegl-mesa0 libgl1-mesa-dri" +
           (problem.reason.empty() ? "" : " (" + problem.reason + ")");
  case OpenGLFailure::kNone: break;
  }
  if (frame.empty())
    return "OpenGL could not be started";
  return "OpenGL cannot draw a frame of " + std::to_string(width) + " by " + std::to_string(height) + " pixels";
}

bool CGLRenderer::MakeContext() {
  auto context = std::make_unique<Context>();
  context->handle = OpenGLContextCreate(&problem_);
  if (!context->handle)
    return false;
  // Framebuffer objects are core from OpenGL 3.0; older contexts cannot draw without a surface.
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  if (glGetError() != GL_NO_ERROR || major < 3) {
    OpenGLContextDestroy(context->handle);
    problem_ = OpenGLProblem{OpenGLFailure::kNoOpenGL, "OpenGL 3.0 or later is needed"};
    return false;
  }
  GLint maxRenderbuffer = 0;
  GLint maxViewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
  context->maxSide = std::min({kMaxFrameSide, static_cast<int>(maxRenderbuffer), static_cast<int>(maxViewport[0]),
                               static_cast<int>(maxViewport[1])});
  glGenFramebuffers(1, &context->framebuffer);
  glGenRenderbuffers(1, &context->colour);
  glGenRenderbuffers(1, &context->depth);
  context_ = std::move(context);
  if (!EnsureFramebuffer(viewWidth_, viewHeight_)) {
    DropContext();
    return false;
  }
  glViewport(0, 0, viewWidth_, viewHeight_);
  return true;
}

bool CGLRenderer::Live() {
  // Whatever is done next may draw: the framebuffer then no longer holds just the average.
  averageShown_ = false;
  return ready && context_ && OpenGLContextMakeCurrent(context_->handle);
}

bool CGLRenderer::LiveKeepingAverage() {
  const bool shown = averageShown_;
  if (!Live())
    return false;
  averageShown_ = shown;
  return true;
}

void CGLRenderer::DropContext() {
  if (!context_)
    return;
  OpenGLContextMakeCurrent(context_->handle);
  if (pendingFence_)
    glDeleteSync(static_cast<GLsync>(pendingFence_));
  pendingFence_ = nullptr;
  if (context_->spareFramebuffer) {
    glDeleteRenderbuffers(1, &context_->spareColour);
    glDeleteFramebuffers(1, &context_->spareFramebuffer);
  }
  glDeleteRenderbuffers(1, &context_->colour);
  glDeleteRenderbuffers(1, &context_->depth);
  glDeleteFramebuffers(1, &context_->framebuffer);
  OpenGLContextDestroy(context_->handle);
  context_.reset();
}

namespace {

// Drops the errors a failed allocation leaves behind, which nothing later should find.
void DropGLErrors() {
  for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

// Attaches colour and depth to framebuffer, which is left bound, drawn into and read from;
// whether it is complete.
bool AttachBuffers(GLuint framebuffer, GLuint colour, GLuint depth) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

} // namespace

bool CGLRenderer::EnsureFramebuffer(int width, int height) {
  Context& c = *context_;
  width = std::clamp(width, 1, c.maxSide);
  height = std::clamp(height, 1, c.maxSide);
  if (width <= c.width && height <= c.height)
    return true;
  const int newWidth = std::max(width, c.width);
  const int newHeight = std::max(height, c.height);
  // What a frame of that size takes beside the framebuffer: the anti-aliasing sum, the frame read
  // back, the movie's images.
  constexpr long long kBytesAPixel = 16;
  constexpr long long kBeside = 32 << 20;
  problem_ = OpenGLProblem{};
  if (!AddressSpaceFits(kBytesAPixel * newWidth * newHeight + kBeside, &problem_))
    return false;
  DropGLErrors();
  glBindRenderbuffer(GL_RENDERBUFFER, c.colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, newWidth, newHeight);
  glBindRenderbuffer(GL_RENDERBUFFER, c.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, newWidth, newHeight);
  const bool outOfMemory = glGetError() == GL_OUT_OF_MEMORY;
  if (!AttachBuffers(c.framebuffer, c.colour, c.depth)) {
    if (outOfMemory)
      problem_ = OpenGLProblem{OpenGLFailure::kNoMemory, "GL_OUT_OF_MEMORY"};
    // The storage may be half made: the next size asked for is made afresh.
    c.width = 0;
    c.height = 0;
    return false;
  }
  c.width = newWidth;
  c.height = newHeight;
  return true;
}

bool CGLRenderer::EnsureSpareFramebuffer() {
  Context& c = *context_;
  if (c.spareFramebuffer && c.spareWidth == c.width && c.spareHeight == c.height)
    return true;
  if (!c.spareFramebuffer) {
    glGenFramebuffers(1, &c.spareFramebuffer);
    glGenRenderbuffers(1, &c.spareColour);
  }
  // The spare colour buffer and the pass read back whole beside the sum.
  if (!AddressSpaceFits(8LL * c.width * c.height, nullptr))
    return false;
  glBindRenderbuffer(GL_RENDERBUFFER, c.spareColour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, c.width, c.height);
  const bool complete = AttachBuffers(c.spareFramebuffer, c.spareColour, c.depth);
  glBindFramebuffer(GL_FRAMEBUFFER, c.framebuffer);
  DropGLErrors();
  c.spareWidth = complete ? c.width : 0;
  c.spareHeight = complete ? c.height : 0;
  return complete;
}

void CGLRenderer::BindDrawingFramebuffer() {
  glBindFramebuffer(GL_FRAMEBUFFER, drawingSpare_ ? context_->spareFramebuffer : context_->framebuffer);
}

void CGLRenderer::ReadPendingPass() {
  if (pendingFence_) {
    glClientWaitSync(static_cast<GLsync>(pendingFence_), GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
    glDeleteSync(static_cast<GLsync>(pendingFence_));
    pendingFence_ = nullptr;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, pendingInSpare_ ? context_->spareFramebuffer : context_->framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, accumulationWidth_, accumulationHeight_, GL_RGBA, GL_UNSIGNED_BYTE, pendingPass_.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, drawingSpare_ ? context_->spareFramebuffer : context_->framebuffer);
}

void CGLRenderer::SetFixedState() {
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_DEPTH_TEST);
  glAlphaFunc(GL_GREATER, 0.1f);
  SetBlending();
  glEnable(GL_BLEND);
  glEnable(GL_ALPHA_TEST);
  glEnable(GL_TEXTURE_2D);
  glDepthFunc(GL_LEQUAL);
  nextTextureSlot = 0;
  for (FileSpec& slot : textureCache_)
    slot = FileSpec{};
  for (FontSlot& slot : fontCache_)
    slot = FontSlot{};
  nextFontSlot_ = 0;
  textured = false;
  backgroundTextureWidth_ = 0;
  backgroundTextureHeight_ = 0;
  backgroundContentWidth_ = 0;
  backgroundContentHeight_ = 0;
}

void CGLRenderer::SetBlending() {
  // Colour blends the same either way; only the coverage kept in alpha differs.
  if (alphaOutput_)
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  else
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void CGLRenderer::SetAlphaOutput(bool on) {
  alphaOutput_ = on;
  if (Live())
    SetBlending();
}

void CGLRenderer::ViewportSize(int& width, int& height) const {
  width = context_ ? viewWidth_ : 0;
  height = context_ ? viewHeight_ : 0;
}

void CGLRenderer::SetViewAndProjection(int width, int height, double jitterX, double jitterY) {
  if (!Live())
    return;
  if (height > 0) {
    width = std::clamp(width, 1, context_->maxSide);
    height = std::min(height, context_->maxSide);
    if (!EnsureFramebuffer(width, height))
      return;
    viewWidth_ = width;
    viewHeight_ = height;
    if (!offscreen_) {
      windowViewWidth_ = width;
      windowViewHeight_ = height;
    }
    glViewport(0, 0, width, height);
  }
  // The half-angle is a hair under 15 degrees; the picture's shape comes from the aspect ratio.
  const double halfHeight = std::tan(0.26178333333333337);
  const double halfWidth = halfHeight / aspectRatio;
  const double shiftX = -2.0 * halfWidth * jitterX / viewWidth_;
  const double shiftY = -2.0 * halfHeight * jitterY / viewHeight_;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(shiftX - halfWidth, shiftX + halfWidth, shiftY - halfHeight, shiftY + halfHeight, 1.0, 20.0);
  glTranslatef(0.0f, 0.0f, -4.0f);
  glMatrixMode(GL_MODELVIEW);
}

void CGLRenderer::SetChartTransform(const KeyFrame& state) {
  if (!Live())
    return;
  const float sx = state.widthScale;
  const float sy = state.heightScale;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScalef(sx, sy, sx + 0.5f * sy);
  glTranslatef(state.x, state.y, 0.0f);
  glRotatef(state.spin, 0.0f, 1.0f, 0.0f);
  glRotatef(state.tilt, 1.0f, 0.0f, 0.0f);
}

void CGLRenderer::SetLighting(int level) {
  if (!Live())
    return;
  if (level == 0) {
    glDisable(GL_LIGHTING);
    return;
  }
  const float half[4] = {0.5f, 0.5f, 0.5f, 0.0f};
  const float full[4] = {1.0f, 1.0f, 1.0f, 0.0f};
  const float position[4] = {-0.5f, 0.5f, 0.5f, 1.0f};
  glLightfv(GL_LIGHT0, GL_DIFFUSE, level < 50 ? half : full);
  glLightfv(GL_LIGHT0, GL_AMBIENT, half);
  // The light stays fixed to the eye, so a frame never depends on the one drawn before it.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glPopMatrix();
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
}

void CGLRenderer::ReadViewportRows(const std::function<void(int row, const uint8_t* rgba)>& visit) {
  // Read-back as RGBA is the framebuffer's own layout and many times faster than BGR; strips
  // keep the scratch memory small even for 4096 by 4096 frames.
  const int w = viewWidth_;
  const int h = viewHeight_;
  const int strip = std::max(1, std::min(h, kReadStripBytes / std::max(1, w * 4)));
  readScratch_.resize(static_cast<size_t>(w) * strip * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  for (int y = 0; y < h; y += strip) {
    const int rows = std::min(strip, h - y);
    glReadPixels(0, y, w, rows, GL_RGBA, GL_UNSIGNED_BYTE, readScratch_.data());
    for (int r = 0; r < rows; ++r)
      visit(y + r, readScratch_.data() + static_cast<size_t>(r) * w * 4);
  }
}

void CGLRenderer::ReadViewport(CDib& image) {
  // Rows land as the image buffer keeps them: blue, green, red, bottom row first, 4-byte padded.
  const int w = viewWidth_;
  auto convert = [&](int row, const uint8_t* rgba) { BgrFromRgba(image.Row(row), rgba, w); };
  // Right after the averaged frame was drawn the framebuffer holds exactly the sum (the picture
  // maps texel for pixel), so the read-back can come from the sum without waiting for the GL.
  if (averageShown_ && accumulationWidth_ == w && accumulationHeight_ == viewHeight_) {
    for (int row = 0; row < viewHeight_; ++row)
      convert(row, accumulation_.data() + static_cast<size_t>(row) * w * 4);
    return;
  }
  ReadViewportRows(convert);
}

void CGLRenderer::Accumulate(int step, int passCount) {
  if (!Live() || passCount < 2)
    return;
  const int w = viewWidth_;
  const int h = viewHeight_;
  const bool sized = accumulationWidth_ == w && accumulationHeight_ == h;
  switch (step) {
  case kAccumulatePrepare:
    // The first pass sets every byte of the sum; only a new size needs fresh memory.
    if (!sized)
      accumulation_.assign(static_cast<size_t>(w) * h * 4, 0);
    accumulationWidth_ = w;
    accumulationHeight_ = h;
    alphaSum_.clear();
    if (alphaOutput_)
      alphaSum_.resize(static_cast<size_t>(w) * h);
    passPending_ = false;
    if (pendingFence_)
      glDeleteSync(static_cast<GLsync>(pendingFence_));
    pendingFence_ = nullptr;
    drawingSpare_ = false;
    BindDrawingFramebuffer();
    passesDoubled_ = readBackOnly_ && static_cast<size_t>(w) * h * 4 <= kPendingPassBytes && EnsureSpareFramebuffer();
    break;
  case kAccumulateFirstPass:
  case kAccumulateFurtherPass: {
    if (!sized)
      return;
    FindPassShare(passCount);
    const bool first = step == kAccumulateFirstPass;
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    if (passMultiplier_ != 0 && passesDoubled_) {
      // This pass's drawing starts on the GL's threads, and the next goes into the other colour
      // buffer, while the pass before is read back and added here.
      GLsync drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
      glFlush();
      pendingPass_.resize(bytes);
      if (passPending_) {
        ReadPendingPass();
        AddPendingPass();
      }
      pendingFence_ = drawn;
      pendingInSpare_ = drawingSpare_;
      passPending_ = true;
      pendingFirst_ = first;
      drawingSpare_ = !drawingSpare_;
      BindDrawingFramebuffer();
      break;
    }
    if (passMultiplier_ != 0 && bytes <= kPendingPassBytes) {
      if (passPending_) {
        // This pass's drawing starts on the GL's threads while the one before is added here.
        glFlush();
        AddPendingPass();
      }
      pendingPass_.resize(bytes);
      glPixelStorei(GL_PACK_ALIGNMENT, 4);
      glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pendingPass_.data());
      passPending_ = true;
      pendingFirst_ = first;
      break;
    }
    const float k = 1.0f / static_cast<float>(passCount);
    const uint32_t m = passMultiplier_;
    const bool sumAlpha = alphaSum_.size() == static_cast<size_t>(w) * h;
    // Every byte b of a pass adds trunc(b / passes), truncated after every addition: white over
    // four passes ends at 252. The multiplier form is the same arithmetic where it was found to be.
    ReadViewportRows([&](int row, const uint8_t* rgba) {
      uint8_t* a = accumulation_.data() + static_cast<size_t>(row) * w * 4;
      const int n = w * 4;
      if (m != 0) {
        AddPassShares(a, rgba, n, static_cast<uint16_t>(m), first);
      } else {
        for (int i = 0; i < n; ++i)
          a[i] = static_cast<uint8_t>(
              static_cast<int>(static_cast<float>(rgba[i]) * k + (first ? 0.0f : static_cast<float>(a[i]))));
      }
      if (sumAlpha)
        AddAlphaSums(alphaSum_.data() + static_cast<size_t>(row) * w, rgba, w, first);
    });
    break;
  }
  case kAccumulateFinish:
    if (passPending_ && sized) {
      if (passesDoubled_)
        ReadPendingPass();
      AddPendingPass();
    }
    passPending_ = false;
    if (drawingSpare_) {
      drawingSpare_ = false;
      BindDrawingFramebuffer();
    }
    if (sized) {
      // A frame that is only read back is read from the sum itself; drawing the average over
      // the viewport is for frames that are shown or drawn on.
      if (!readBackOnly_)
        DrawRgbaOverViewport(accumulation_.data(), w, h);
      averageShown_ = true;
    }
    break;
  default:
    break;
  }
}

void CGLRenderer::AddPendingPass() {
  passPending_ = false;
  const int pixels = accumulationWidth_ * accumulationHeight_;
  AddPassShares(accumulation_.data(), pendingPass_.data(), pixels * 4, static_cast<uint16_t>(passMultiplier_),
                pendingFirst_);
  if (alphaSum_.size() == static_cast<size_t>(pixels))
    AddAlphaSums(alphaSum_.data(), pendingPass_.data(), pixels, pendingFirst_);
}

void CGLRenderer::FindPassShare(int passCount) {
  if (passShareCount_ == passCount)
    return;
  passShareCount_ = passCount;
  passMultiplier_ = 0;
  const float k = 1.0f / static_cast<float>(passCount);
  const uint32_t m = (65536u + static_cast<uint32_t>(passCount) - 1) / static_cast<uint32_t>(passCount);
  for (int b = 0; b < 256; ++b)
    if (static_cast<uint32_t>(static_cast<int>(static_cast<float>(b) * k)) != ((b * m) >> 16))
      return;
  for (int a = 0; a < 256; ++a)
    for (int p = 0; p < 256; ++p)
      if (static_cast<int>(static_cast<float>(p) * k + static_cast<float>(a)) != a + static_cast<int>((p * m) >> 16))
        return;
  passMultiplier_ = m;
}

void CGLRenderer::ReadFrame(CDib& image, int bitsPerPixel) {
  if (!LiveKeepingAverage())
    return;
  const int bits = bitsPerPixel == 32 ? 32 : 24;
  if (!image.Create(viewWidth_, viewHeight_, bits) || !image.Pixels())
    return;
  if (bits == 32)
    ReadViewportWithAlpha(image);
  else
    ReadViewport(image);
}

void CGLRenderer::ReadViewportWithAlpha(CDib& image) {
  // Colour drawn over transparent black is premultiplied by its coverage; editors and keyers
  // take it straight.
  const int w = viewWidth_;
  const int h = viewHeight_;
  const bool fromSum = averageShown_ && accumulationWidth_ == w && accumulationHeight_ == h;
  if (fromSum && passShareCount_ > 1 && alphaSum_.size() == static_cast<size_t>(w) * h) {
    // The rounded average of every alpha sum the passes can give, looked up rather than divided.
    const unsigned passes = static_cast<unsigned>(passShareCount_);
    std::vector<uint8_t> average(255 * passes + 1);
    for (unsigned sum = 0; sum < average.size(); ++sum)
      average[sum] = static_cast<uint8_t>((sum + passes / 2) / passes);
    std::vector<uint8_t> alpha(static_cast<size_t>(w));
    for (int row = 0; row < h; ++row) {
      const uint16_t* sums = alphaSum_.data() + static_cast<size_t>(row) * w;
      for (int x = 0; x < w; ++x)
        alpha[x] = average[sums[x]];
      StraightFromPremultiplied(image.Row(row), accumulation_.data() + static_cast<size_t>(row) * w * 4, alpha.data(),
                                w);
    }
    return;
  }
  if (fromSum) {
    for (int row = 0; row < h; ++row)
      StraightFromPremultiplied(image.Row(row), accumulation_.data() + static_cast<size_t>(row) * w * 4, nullptr, w);
    return;
  }
  ReadViewportRows([&](int row, const uint8_t* rgba) { StraightFromPremultiplied(image.Row(row), rgba, nullptr, w); });
}

uint8_t* CGLRenderer::BeginOffscreen(int width, int height, int bitsPerPixel, CDib& image) {
  if (!Live())
    return nullptr;
  if (!image.Create(width, height, bitsPerPixel))
    return nullptr;
  if (!offscreenMade_) {
    if (!offscreenImage_.Create(width, height, 24) || !offscreenImage_.Pixels())
      return nullptr;
    offscreenMade_ = true;
  }
  // The same context draws, into a viewport of the off-screen image's size; the caches stay
  // valid. Every call switches over, so a second test rendering shows a new frame too.
  window_ = nullptr;
  offscreen_ = true;
  const int w = offscreenImage_.Width();
  const int h = offscreenImage_.Height();
  if (!EnsureFramebuffer(w, h))
    return nullptr;
  viewWidth_ = w;
  viewHeight_ = h;
  glViewport(0, 0, w, h);
  return offscreenImage_.Pixels();
}

void CGLRenderer::Present(bool swap) {
  if (!LiveKeepingAverage())
    return;
  glFlush();
  if (offscreen_) {
    if (offscreenImage_.Width() == viewWidth_ && offscreenImage_.Height() == viewHeight_)
      ReadViewport(offscreenImage_);
    return;
  }
  if (!swap || !window_)
    return;
  if (!presentImage_.Create(viewWidth_, viewHeight_, 24) || !presentImage_.Pixels())
    return;
  ReadViewport(presentImage_);
  window_->PresentFrame(presentImage_.Pixels(), viewWidth_, viewHeight_, presentImage_.RowLength());
}

void CGLRenderer::Clear(bool withDepth) {
  if (!Live())
    return;
  glClear(withDepth ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
}
