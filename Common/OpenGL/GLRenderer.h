// The one OpenGL renderer: context, fixed state, projection, chart transform, light, textures,
// anti-aliasing passes, read-back, the chart primitives and 3D text.
// Chart units: the chart box runs from -0.75 to 0.75 across and -0.5 to 0.5 up (y up), depth
// toward the viewer. Images are bottom row first. Every operation does nothing (and returns 0,
// false or null) while the renderer is not ready.
#pragma once

#include "../CDib/CDib.h"
#include "../CrossPlatform/FileSpec.h"
#include "../CrossPlatform/Types.h"
#include "../Utilities/ChartRecords.h"
#include "GLContext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class OutlineFaces;

// A vertex as the chart parts pass it: position in chart units, colour and alpha 0..1.
struct GLVertex {
  float x = 0, y = 0, z = 0;
  float r = 0, g = 0, b = 0;
  float a = 1;
};

// Where a finished frame goes on screen. The window layer implements it for the scene view;
// pixels are 24-bit blue, green, red rows, bottom row first, each rowBytes long (4-byte padded).
class GLPresentTarget {
public:
  virtual ~GLPresentTarget() = default;
  virtual void PresentFrame(const uint8_t* pixels, int width, int height, int rowBytes) = 0;
};

// The steps of CGLRenderer::Accumulate.
enum AccumulateStep : int {
  kAccumulatePrepare = 0,
  kAccumulateFirstPass = 1,
  kAccumulateFurtherPass = 2,
  kAccumulateFinish = 3,
};

// Text alignment of DrawText3D.
enum TextAlign : int { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

constexpr int kTextureSlots = 64;
constexpr int kFontSlots = 4;
constexpr unsigned kBackgroundTextureName = 99999;
// UploadTexture's answer when all texture slots of the context are taken.
constexpr unsigned kNoTextureName = 0xffffffffu;

// The one line both front ends give when a renderer cannot start or cannot draw a frame of
// width by height (0 by 0: no size in question): no OpenGL installed, not enough memory, or a
// size beyond the GL.
std::string OpenGLProblemText(const OpenGLProblem& problem, int width, int height);

class CGLRenderer {
public:
  // With window null the renderer draws off-screen only; ready tells whether OpenGL started.
  CGLRenderer(GLPresentTarget* window, float aspectRatio);
  ~CGLRenderer();
  CGLRenderer(const CGLRenderer&) = delete;
  CGLRenderer& operator=(const CGLRenderer&) = delete;

  bool IsReady() const { return ready; }
  // Why the renderer is not ready, or why the last frame size asked for could not be had
  // (failure kNone: nothing went wrong, or the size is beyond what the GL draws).
  const OpenGLProblem& Problem() const { return problem_; }
  // Several renderers may draw at once, each made, used and deleted on one thread of its own.
  // A thread that made renderers calls this last, after deleting them.
  static void ReleaseThread();
  // Where Present(true) hands frames from now on (null: nowhere), and back from off-screen
  // drawing to the window's viewport. The context, its textures and glyph sets are kept.
  bool AttachWindow(GLPresentTarget* window);
  GLPresentTarget* AttachedWindow() const { return window_; }

  // Frame setup (height <= 0 keeps the current viewport). Jitter in pixels.
  void SetViewAndProjection(int width, int height, double jitterX, double jitterY);
  void SetChartTransform(const KeyFrame& state);
  void SetLighting(int level);
  void SetAspectRatio(float value) { aspectRatio = value; }
  float AspectRatio() const { return aspectRatio; }
  void ViewportSize(int& width, int& height) const;

  // Textures.
  void BindTexture(const FileSpec* file);
  unsigned UploadTexture(const CDib& image, bool asBackground);
  static void ConvertToRGBA(const CDib& image, int textureWidth, int textureHeight, uint8_t* destination,
                            long keyColour);
  void DrawBackgroundImage(const CDib& image);

  // Anti-aliasing, step by step (AccumulateStep): prepare, after the first pass, after each
  // further pass, finish.
  void Accumulate(int step, int passCount);
  // Reads the viewport into image (re-made at its size, bottom row first): 24 bits blue, green,
  // red; or with bitsPerPixel 32 blue, green, red, alpha in straight (not premultiplied) colour.
  void ReadFrame(CDib& image, int bitsPerPixel = 24);
  // Coverage as alpha: the frame is cleared to transparent, alpha blends as src + dst * (1 - src)
  // and a background picture makes the frame opaque. Off, every pixel is drawn as it always was.
  void SetAlphaOutput(bool on);
  bool AlphaOutput() const { return alphaOutput_; }
  // While on, an anti-aliased frame is kept for ReadFrame and Present alone, not drawn back into
  // the framebuffer; for a renderer whose frames are only read (movie frames). Off by default.
  void SetReadBackOnly(bool on) { readBackOnly_ = on; }
  // Pixel memory of a 24-bit off-screen surface, or null.
  uint8_t* BeginOffscreen(int width, int height, int bitsPerPixel, CDib& image);
  void Present(bool swap);
  void Clear(bool withDepth);

  // Primitives.
  static void MakeVertex(GLVertex& out, PackedColour colour, float x, float y, float z, float alpha);
  static GLVertex QuadNormal(const GLVertex& p0, const GLVertex& p1, const GLVertex& p2);
  void DrawLine(const GLVertex& a, const GLVertex& b, float width, const GLVertex* normal);
  void DrawPanel(const GLVertex quad[4], int edgeMask);
  void DrawBox(const GLVertex quad[4], float depth);
  void DrawPieSlice(const GLVertex& centre, float startAngle, float endAngle, float radius, float thickness,
                    float explode);

  // 3D text. The list base of a new glyph set, or 0.
  int BuildFontLists(const char* face, int styleFlags);
  void DrawText3D(const char* text, const GLVertex& anchor, const FontSpec& font, int alignment, float tilt);
  float TextWidth(const char* text, const FontSpec& font);
  // The typeface of glyph-set slot 0..3 and its style flags; "" while the slot is empty.
  std::string FontSlotFace(int slot, int* styleFlags = nullptr) const;

  // Read by the primitives: a cached texture is bound.
  bool textured = false;

  // Texture side for an image side: the smallest power of two not below it, at least 2, and
  // never above maxSize (the GL's largest texture).
  static int TextureSide(int imageSide, int maxSize);
  // Caps texture sides below what the GL takes (0: no cap); pictures larger than the cap are
  // scaled down to it as they would be for the GL's own limit.
  void SetTextureSideLimit(int side) { textureSideLimit_ = side; }
  // The framebuffer's size in pixels; it grows to the largest viewport asked for.
  static constexpr int kMaxFrameSide = 4096;

private:
  struct Context;
  struct FontSlot {
    int listBase = 0; // 0: empty
    std::string face = " ";
    int style = 0;
  };

  // True when the renderer can draw; makes its context current (another renderer may have
  // been drawing on this thread).
  bool Live();
  // Live, for the operations that only read the frame.
  bool LiveKeepingAverage();
  bool MakeContext();
  void DropContext();
  void SetFixedState();
  bool EnsureFramebuffer(int width, int height);
  // Reads the viewport into image, which must already be its size at 24 bits.
  void ReadViewport(CDib& image);
  void ReadViewportWithAlpha(CDib& image);
  void SetBlending();
  void ReadViewportRows(const std::function<void(int row, const uint8_t* rgba)>& visit);
  void FindPassShare(int passCount);
  // Uploads image as texture name, scaled down first when it is larger than the GL takes;
  // coverS and coverT get the part of the texture the picture fills.
  void UploadImage(const CDib& image, unsigned name, float* coverS, float* coverT);
  int MaxTextureSide() const;
  // Binds name with the fixed texture parameters and gives it storage of the texture size whose
  // part beyond the content is opaque black.
  void PrepareTexture(unsigned name, int textureWidth, int textureHeight, int contentWidth, int contentHeight);
  // Draws the background texture over the whole viewport, behind everything; upload fills it.
  void DrawViewportTexture(const std::function<void(float* coverS, float* coverT)>& upload);
  void DrawRgbaOverViewport(const uint8_t* rgba, int width, int height);
  // Adds pendingPass_ to the sum.
  void AddPendingPass();
  // A second colour buffer, beside the framebuffer's and sharing its depth buffer, that every
  // other pass of a read-back frame is drawn into; false when it cannot be had.
  bool EnsureSpareFramebuffer();
  // Waits for the pending pass's drawing and reads it into pendingPass_ from the buffer it was
  // drawn into.
  void ReadPendingPass();
  void BindDrawingFramebuffer();
  int FontSlotFor(const FontSpec& font);

  int nextTextureSlot = 0;
  bool ready = false;
  OpenGLProblem problem_;
  float aspectRatio = 0.75f;
  GLPresentTarget* window_ = nullptr;
  FileSpec textureCache_[kTextureSlots];
  FontSlot fontCache_[kFontSlots];
  int nextFontSlot_ = 0;
  std::vector<uint8_t> readScratch_; // one strip of RGBA rows being read back
  static constexpr int kReadStripBytes = 1 << 21;
  CDib presentImage_{16, 16, 8};   // Present(true) reads into it
  CDib offscreenImage_{16, 16, 8}; // BeginOffscreen's pixel memory
  int textureSideLimit_ = 0;
  int backgroundTextureWidth_ = 0; // storage of the background texture name in this context
  int backgroundTextureHeight_ = 0;
  int backgroundContentWidth_ = 0;
  int backgroundContentHeight_ = 0;
  // The anti-aliasing sum, RGBA, bottom row first, rows of viewport width (the accumulation image).
  std::vector<uint8_t> accumulation_;
  int accumulationWidth_ = 0;
  int accumulationHeight_ = 0;
  // With alpha output, the alpha of every pass summed exactly, so full coverage stays 255.
  std::vector<uint16_t> alphaSum_;
  // The last pass read back whole and not yet added to the sum: it is added while the GL draws
  // the next pass (or at the finish), so the adding and the drawing overlap. Frames larger than
  // kPendingPassBytes are added strip by strip as they are read instead.
  std::vector<uint8_t> pendingPass_;
  bool passPending_ = false;
  bool pendingFirst_ = false;
  // A frame that is only read back draws its passes into the two colour buffers by turns: a
  // pass is read back and added while the next one is drawn. pendingFence_ (a GLsync) marks the
  // end of the pending pass's drawing.
  bool passesDoubled_ = false;
  bool drawingSpare_ = false;
  bool pendingInSpare_ = false;
  void* pendingFence_ = nullptr;
  static constexpr size_t kPendingPassBytes = size_t{1} << 24;
  bool alphaOutput_ = false;
  bool averageShown_ = false;   // the frame is the sum as Accumulate's finish left it
  bool readBackOnly_ = false;   // Accumulate's finish leaves the sum undrawn
  int passShareCount_ = 0;      // the pass count passMultiplier_ was found for; 0 none
  uint32_t passMultiplier_ = 0; // (b * m) >> 16 is trunc(b / passes) and sums as the floats do; 0 none
  bool offscreen_ = false;      // Present copies the frame into offscreenImage_
  bool offscreenMade_ = false;
  int viewWidth_ = 720; // pixels
  int viewHeight_ = 486;
  int windowViewWidth_ = 720; // the viewport to go back to when a window is re-attached
  int windowViewHeight_ = 486;
  std::unique_ptr<Context> context_;    // EGL context and framebuffer
  std::unique_ptr<OutlineFaces> faces_; // typefaces behind the glyph sets and widths
};

