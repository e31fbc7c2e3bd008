// The one OpenGL renderer: context, fixed state, projection, chart transform, light, textures,
// anti-aliasing passes, read-back, the chart primitives and 3D text.
// Chart units: the chart box runs from -0.75 to 0.75 across and -0.5 to 0.5 up (y up), depth
// toward the viewer. Images are bottom row first. Every operation does nothing (and returns 0,
// false or null) while the renderer is not ready.
#pragma once

#include "../CDib/CDib.h"
#include "../CrossPlatform/FileSpec.h"
#include "../CrossPlatform/Types.h"
#include "ChartRecords.h"

#include <cstdint>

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

// Text alignment of DrawText3D.
enum TextAlign : int { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

constexpr int kTextureSlots = 64;
constexpr int kFontSlots = 4;
constexpr unsigned kBackgroundTextureName = 99999;

class CGLRenderer {
public:
  // With window null the renderer draws off-screen only; ready tells whether OpenGL started.
  CGLRenderer(GLPresentTarget* window, float aspectRatio);
  ~CGLRenderer();
  CGLRenderer(const CGLRenderer&) = delete;
  CGLRenderer& operator=(const CGLRenderer&) = delete;

  bool IsReady() const { return ready; }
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

  // Anti-aliasing: step 0 prepare, 1 first pass, 2 further pass, 3 finish.
  void Accumulate(int step, int passCount);
  // Reads the viewport into image (re-made at its size, 24 bits, bottom row first).
  void ReadFrame(CDib& image);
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

  // Read by the primitives: a cached texture is bound.
  bool textured = false;

private:
  int nextTextureSlot = 0;
  bool ready = false;
  float aspectRatio = 0.75f;
  GLPresentTarget* window_ = nullptr;
  FileSpec textureCache_[kTextureSlots];
  struct FontSlot {
    int listBase = 0;
    char face[128] = " ";
    int style = 0;
  } fontCache_[kFontSlots];
  int nextFontSlot_ = 0;
  CDib accumulation_{16, 16, 8};
  CDib pass_{16, 16, 8};
  struct Context;
  Context* context_ = nullptr; // EGL display, context and framebuffer; owned
};

// Formats a value as the chart shows it: prefix, number with decimals places, suffix.
// Writes into out (at least 256 bytes) and returns out.
char* FormatValue(char* out, float value, int decimals, const char* prefix, const char* suffix);
