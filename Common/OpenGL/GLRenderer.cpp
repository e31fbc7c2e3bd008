// The renderer's context and frame: attachment, fixed state, projection, chart transform, the
// light, anti-aliasing passes, read-back and presenting.
#include "GLRenderer.h"

#include "GLContext.h"
#include "GLGlyphs.h"
#include "GLHeaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The context and the framebuffer every frame is drawn into (no window surface exists).
struct CGLRenderer::Context {
  void* handle = nullptr; // from OpenGLContextCreate
  GLuint framebuffer = 0;
  GLuint colour = 0;
  GLuint depth = 0;
  int width = 0; // pixels
  int height = 0;
  int maxSide = 0;
};

CGLRenderer::CGLRenderer(GLPresentTarget* window, float ratio) : faces_(std::make_unique<OutlineFaces>()) {
  if (!Attach(window))
    return;
  accumulation_.Create(16, 16, 8);
  pass_.Create(16, 16, 8);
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

bool CGLRenderer::AttachWindow(GLPresentTarget* window) {
  if (!ready)
    return false;
  return Attach(window);
}

bool CGLRenderer::Attach(GLPresentTarget* window) {
  window_ = window;
  if (offscreen_) {
    viewWidth_ = windowViewWidth_;
    viewHeight_ = windowViewHeight_;
    offscreen_ = false;
  }
  // Textures and glyph lists die with the old context, so every attachment starts afresh.
  DropContext();
  if (!MakeContext())
    return false;
  SetFixedState();
  return true;
}

bool CGLRenderer::MakeContext() {
  auto context = std::make_unique<Context>();
  context->handle = OpenGLContextCreate();
  if (!context->handle)
    return false;
  // Framebuffer objects are core from OpenGL 3.0; older contexts cannot draw without a surface.
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  if (glGetError() != GL_NO_ERROR || major < 3) {
    OpenGLContextDestroy(context->handle);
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

void CGLRenderer::DropContext() {
  if (!context_)
    return;
  glDeleteRenderbuffers(1, &context_->colour);
  glDeleteRenderbuffers(1, &context_->depth);
  glDeleteFramebuffers(1, &context_->framebuffer);
  OpenGLContextDestroy(context_->handle);
  context_.reset();
}

bool CGLRenderer::EnsureFramebuffer(int width, int height) {
  Context& c = *context_;
  width = std::clamp(width, 1, c.maxSide);
  height = std::clamp(height, 1, c.maxSide);
  if (width <= c.width && height <= c.height)
    return true;
  const int newWidth = std::max(width, c.width);
  const int newHeight = std::max(height, c.height);
  glBindFramebuffer(GL_FRAMEBUFFER, c.framebuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, c.colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, newWidth, newHeight);
  glBindRenderbuffer(GL_RENDERBUFFER, c.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, newWidth, newHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c.colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, c.depth);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    return false;
  c.width = newWidth;
  c.height = newHeight;
  return true;
}

void CGLRenderer::SetFixedState() {
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_DEPTH_TEST);
  glAlphaFunc(GL_GREATER, 0.1f);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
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
}

void CGLRenderer::ViewportSize(int& width, int& height) const {
  width = context_ ? viewWidth_ : 0;
  height = context_ ? viewHeight_ : 0;
}

void CGLRenderer::SetViewAndProjection(int width, int height, double jitterX, double jitterY) {
  if (!ready || !context_)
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
  if (!ready || !context_)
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
  if (!ready || !context_)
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

void CGLRenderer::ReadViewport(uint8_t* destination) const {
  // Rows land 4-byte padded, bottom row first: the image buffer's own layout.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, viewWidth_, viewHeight_, GL_BGR, GL_UNSIGNED_BYTE, destination);
}

void CGLRenderer::Accumulate(int step, int passCount) {
  if (!ready || !context_ || passCount < 2)
    return;
  const int w = viewWidth_;
  const int h = viewHeight_;
  const float k = 1.0f / static_cast<float>(passCount);
  switch (step) {
  case 0:
    accumulation_.Create(w, h, 24);
    pass_.Create(w, h, 24);
    break;
  case 1: {
    if (accumulation_.Width() != w || accumulation_.Height() != h || !accumulation_.Pixels())
      return;
    ReadViewport(accumulation_.Pixels());
    for (int row = 0; row < h; ++row) {
      uint8_t* a = accumulation_.Row(row);
      for (int i = 0; i < w * 3; ++i)
        a[i] = static_cast<uint8_t>(static_cast<float>(a[i]) * k);
    }
    break;
  }
  case 2: {
    if (pass_.Width() != w || pass_.Height() != h || !pass_.Pixels() || !accumulation_.Pixels())
      return;
    ReadViewport(pass_.Pixels());
    for (int row = 0; row < h; ++row) {
      uint8_t* a = accumulation_.Row(row);
      const uint8_t* p = pass_.Row(row);
      // Truncation after every addition: white over four passes ends at 252.
      for (int i = 0; i < w * 3; ++i)
        a[i] = static_cast<uint8_t>(static_cast<float>(p[i]) * k + static_cast<float>(a[i]));
    }
    break;
  }
  case 3:
    if (accumulation_.Width() == w && accumulation_.Height() == h && accumulation_.Pixels())
      DrawBackgroundImage(accumulation_);
    break;
  default:
    break;
  }
}

void CGLRenderer::ReadFrame(CDib& image) {
  if (!ready || !context_)
    return;
  if (!image.Create(viewWidth_, viewHeight_, 24) || !image.Pixels())
    return;
  ReadViewport(image.Pixels());
}

uint8_t* CGLRenderer::BeginOffscreen(int width, int height, int bitsPerPixel, CDib& image) {
  if (!ready || !context_)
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
  if (!ready || !context_)
    return;
  glFlush();
  if (offscreen_) {
    if (offscreenImage_.Width() == viewWidth_ && offscreenImage_.Height() == viewHeight_)
      ReadViewport(offscreenImage_.Pixels());
    return;
  }
  if (!swap || !window_)
    return;
  if (!presentImage_.Create(viewWidth_, viewHeight_, 24) || !presentImage_.Pixels())
    return;
  ReadViewport(presentImage_.Pixels());
  window_->PresentFrame(presentImage_.Pixels(), viewWidth_, viewHeight_, presentImage_.RowLength());
}

void CGLRenderer::Clear(bool withDepth) {
  if (!ready || !context_)
    return;
  glClear(withDepth ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
}
