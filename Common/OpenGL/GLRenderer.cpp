#include "GLRenderer.h"

#include <cstdio>

// Placeholder until the EGL context lands: the renderer never becomes ready, so every
// operation does nothing and the rest of the program runs without pictures.
CGLRenderer::CGLRenderer(GLPresentTarget* window, float ratio) : aspectRatio(ratio), window_(window) {}
CGLRenderer::~CGLRenderer() = default;
bool CGLRenderer::AttachWindow(GLPresentTarget* window) {
  window_ = window;
  return false;
}
void CGLRenderer::SetViewAndProjection(int, int, double, double) {}
void CGLRenderer::SetChartTransform(const KeyFrame&) {}
void CGLRenderer::SetLighting(int) {}
void CGLRenderer::ViewportSize(int& width, int& height) const { width = height = 0; }
void CGLRenderer::BindTexture(const FileSpec*) { textured = false; }
unsigned CGLRenderer::UploadTexture(const CDib&, bool) { return 0; }
void CGLRenderer::ConvertToRGBA(const CDib&, int, int, uint8_t*, long) {}
void CGLRenderer::DrawBackgroundImage(const CDib&) {}
void CGLRenderer::Accumulate(int, int) {}
void CGLRenderer::ReadFrame(CDib&) {}
uint8_t* CGLRenderer::BeginOffscreen(int, int, int, CDib&) { return nullptr; }
void CGLRenderer::Present(bool) {}
void CGLRenderer::Clear(bool) {}
void CGLRenderer::MakeVertex(GLVertex& out, PackedColour colour, float x, float y, float z, float alpha) {
  const float k = 0.0039215689f;
  out = GLVertex{x, y, z, ColourRed(colour) * k, ColourGreen(colour) * k, ColourBlue(colour) * k, alpha};
}
GLVertex CGLRenderer::QuadNormal(const GLVertex&, const GLVertex&, const GLVertex&) { return {}; }
void CGLRenderer::DrawLine(const GLVertex&, const GLVertex&, float, const GLVertex*) {}
void CGLRenderer::DrawPanel(const GLVertex[4], int) {}
void CGLRenderer::DrawBox(const GLVertex[4], float) {}
void CGLRenderer::DrawPieSlice(const GLVertex&, float, float, float, float, float) {}
int CGLRenderer::BuildFontLists(const char*, int) { return 0; }
void CGLRenderer::DrawText3D(const char*, const GLVertex&, const FontSpec&, int, float) {}
float CGLRenderer::TextWidth(const char*, const FontSpec&) { return 0; }
char* FormatValue(char* out, float value, int decimals, const char* prefix, const char* suffix) {
  std::snprintf(out, 256, "%s%.*f%s", prefix ? prefix : "", decimals, value, suffix ? suffix : "");
  return out;
}
