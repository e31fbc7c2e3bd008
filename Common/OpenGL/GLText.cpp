// Outline text: the four-slot glyph-set cache, drawing a string in the scene and measuring it.
#include "GLRenderer.h"

#include "GLGlyphs.h"
#include "GLHeaders.h"

int CGLRenderer::BuildFontLists(const char*, int) { return 0; }
void CGLRenderer::DrawText3D(const char*, const GLVertex&, const FontSpec&, int, float) {}
float CGLRenderer::TextWidth(const char*, const FontSpec&) { return 0; }
